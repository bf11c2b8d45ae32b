/*
 * Puts log capture and the in-memory store in place before the engine starts, and removes them
 * only after it shuts down.
 */
#include "tests/support/EngineFixture.h"

namespace vanta_test {

void EngineFixture::SetUp() {
    engine::Log::SetConsole(false);
    log = std::make_unique<engine::LogCapture>();
    engine::Store::Use(&store);
    config.headless = true;
    // Paths a derived fixture set beforehand are kept.
    if (config.contentPath.empty()) config.contentPath = VANTA_SOURCE_DIR "/content";
    if (config.dataPath.empty()) config.dataPath = VANTA_TEST_OUTPUT_DIR "/data";
    engine::Engine::Init(config);
}

void EngineFixture::TearDown() {
    engine::Engine::Shutdown();
    engine::Store::Use(nullptr);
    log.reset();
}

}  // namespace vanta_test
