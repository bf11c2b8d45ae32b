// Each world keeps its own scene, object handles, clocks and store: what one world made is
// nothing in another, and when a binding ends the world bound before it is back as it was.
#include <gtest/gtest.h>

#include "platform/core/Core.h"
#include "platform/core/World.h"
#include "platform/store/Store.h"

using namespace engine;

namespace {

void Start(MemoryStore& store) {
    Log::SetConsole(false);
    Store::Use(&store);
    EngineConfig config;
    config.contentPath = VANTA_SOURCE_DIR "/content";
    config.dataPath = VANTA_TEST_OUTPUT_DIR "/data";
    Engine::Init(config);
}

void Stop() {
    Engine::Shutdown();
    Store::Use(nullptr);
}

}  // namespace

TEST(World, ObjectsClocksAndStoreBelongToTheWorldThatMadeThem) {
    World first, second;
    MemoryStore firstStore, secondStore;
    World::Scope inFirst(first);
    Start(firstStore);
    Ref<SceneObject> racer = CreateSceneObject("Racer");
    Store::SetInt("Laps", 3);
    Engine::RunFrames(3);
    {
        World::Scope inSecond(second);
        // Nothing of the first world shows here, before this world has made anything itself.
        EXPECT_FALSE(racer);
        EXPECT_EQ(Scene::FindByName("Racer"), nullptr);
        EXPECT_EQ(Clock::frame(), 0u);
        Start(secondStore);
        EXPECT_FALSE(Store::Has("Laps"));
        CreateSceneObject("Other");
        Engine::RunFrames(1);
        EXPECT_EQ(Scene::FindByName("Racer"), nullptr);
        Stop();
    }
    // The first world again, as it was left.
    ASSERT_TRUE(racer);
    EXPECT_EQ(racer->name, "Racer");
    EXPECT_EQ(Scene::FindByName("Other"), nullptr);
    EXPECT_EQ(Clock::frame(), 3u);
    EXPECT_EQ(Store::GetInt("Laps"), 3);
    Stop();
}
