#pragma once
// Boots the engine headless for a test: in-memory store, captured log (console off),
// fixed seed, 1/60 s frames, and every registered engine module (physics, headless
// backends). Advance with Frames(n) or Seconds(s).
#include <memory>

#include <gtest/gtest.h>

#include "platform/core/Core.h"
#include "platform/store/KeyValueStore.h"
#include "platform/store/Store.h"

namespace vanta_test {

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Config used by SetUp; change it in a derived SetUp before calling this one.
    engine::EngineConfig config;

    void Frames(int n) { engine::Engine::RunFrames(n); }
    void Seconds(float s) { engine::Engine::RunFor(s); }

    engine::MemoryStore store;
    std::unique_ptr<engine::LogCapture> log;
};

}  // namespace vanta_test
