#include "tests/support/EngineFixture.h"

namespace vanta_test {

void EngineFixture::SetUp() {
    engine::Debug::SetConsole(false);
    log = std::make_unique<engine::LogCapture>();
    engine::Prefs::Use(&store);
    config.headless = true;
    if (config.contentPath.empty()) config.contentPath = VANTA_SOURCE_DIR "/content";
    config.dataPath = VANTA_TEST_OUTPUT_DIR "/data";
    engine::Engine::Init(config);
}

void EngineFixture::TearDown() {
    engine::Engine::Shutdown();
    engine::Prefs::Use(nullptr);
    log.reset();
}

}  // namespace vanta_test
