// Camera switching with the one audio listener, and the sound manager's volume, playlist and
// one-shots.
#include <memory>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/render/Camera.h"
#include "platform/store/Store.h"
#include "platform/ui/Control.h"
#include "presentation/CameraManager.h"
#include "presentation/SoundManager.h"
#include "presentation/SoundSettings.h"
#include "race/RaceManager.h"
#include "tests/support/EngineFixture.h"

namespace vanta_test {
namespace {

using Vanta::CameraManager;
using Vanta::SoundManager;

// Camera and sound managers are run in small scenes built in code, and the state they leave on
// cameras, listeners and audio sources is checked. Both managers are added to an inactive object,
// given their fields and only then activated, because they set themselves up at that moment. The
// sound tests write volumes to the store, which a manager or settings panel reads and passes on to
// the static listener volumes that scale each source. Music changes and the clean-up of finished
// sounds take game time, so those tests run frames before looking.
class CameraManagerTest : public EngineFixture {
protected:
    // The listener is optional, so a test can start with too many listeners or with cameras that
    // have none.
    engine::Camera* MakeCamera(const char* name, bool withListener) {
        engine::SceneObject* g = engine::CreateSceneObject(name);
        if (withListener) g->Add<engine::AudioListener>();
        return g->Add<engine::Camera>();
    }
};

TEST_F(CameraManagerTest, OneCameraRendersAndCarriesTheOnlyListener) {
    engine::Camera* grid = MakeCamera("Grid", true);
    engine::Camera* player = MakeCamera("Player", true);
    engine::Camera* cinematic = MakeCamera("Cinematic", false);
    // The manager is set up when created, so its cameras come from a file or a copy.
    engine::SceneObject* g = engine::CreateSceneObject("Cameras");
    // Kept inactive while the cameras are assigned; if the manager were set up before that, it
    // would see none of them.
    g->SetActiveFlag(false);
    auto* cm = g->Add<CameraManager>();
    cm->startingGridCamera = grid;
    cm->playerCamera = player;
    cm->cinematicCamera = cinematic;
    g->SetActiveFlag(true);
    ASSERT_EQ(cm->CameraList().size(), 3u);
    Frames(1);
    // Grid and Player each brought a listener; after one frame a single one may be left in the
    // whole scene.
    EXPECT_EQ(engine::Scene::FindAll<engine::AudioListener>(true).size(), 1u);

    struct Case {
        // A pointer to a member function, so that one loop can run all three switches through the
        // same checks.
        void (CameraManager::*activate)();
        engine::Camera* on;
    };
    const Case cases[] = {{&CameraManager::ActivateStartingGridCamera, grid},
                          {&CameraManager::ActivatePlayerCamera, player},
                          {&CameraManager::ActivateCinematicCamera, cinematic}};
    for (const Case& c : cases) {
        (cm->*c.activate)();
        // Checking all three cameras each time also shows that the one used before was turned off.
        for (engine::Camera* cam : {grid, player, cinematic}) EXPECT_EQ(cam->enabled(), cam == c.on) << cam->name();
        engine::Transform& listener = cm->Listener()->transform();
        // The one listener moves along: it becomes a child of the active camera with no offset, so
        // sound is heard from where the picture is taken. This holds for Cinematic too, which had
        // no listener of its own.
        EXPECT_EQ(listener.parent(), &c.on->transform());
        EXPECT_EQ(listener.localPosition(), engine::Vector3(0.f));
    }

    // The replay's camera button leaves the cinematic view for the player's.
    cm->SwicthBetweenReplayCameras();
    // The loop ended on the cinematic camera, so this one call has to turn it off and the player's
    // on.
    EXPECT_TRUE(player->enabled());
    EXPECT_FALSE(cinematic->enabled());
}

TEST_F(CameraManagerTest, AMissingCameraChangesNothingAndTheMinimapRunsOnlyWhileRacing) {
    engine::Camera* player = MakeCamera("Player", false);
    engine::Camera* minimap = MakeCamera("Minimap", false);
    engine::SceneObject* g = engine::CreateSceneObject("Cameras");
    g->SetActiveFlag(false);
    auto* cm = g->Add<CameraManager>();
    cm->playerCamera = player;
    cm->minimapCamera = minimap;
    g->SetActiveFlag(true);
    cm->ActivatePlayerCamera();
    cm->ActivateCinematicCamera();  // not assigned
    // With no cinematic camera to turn on, the player's must not be turned off, or nothing would
    // render.
    EXPECT_TRUE(player->enabled());

    auto* race = engine::CreateSceneObject("RaceManager")->Add<Vanta::RaceManager>();
    for (auto state : {Vanta::RaceManager::RaceState::StartingGrid, Vanta::RaceManager::RaceState::Racing,
                       Vanta::RaceManager::RaceState::Paused, Vanta::RaceManager::RaceState::Complete}) {
        // The state is set directly, without running a race; the manager picks it up in the frame
        // that follows.
        race->_raceState = state;
        Frames(1);
        EXPECT_EQ(minimap->enabled(), state == Vanta::RaceManager::RaceState::Racing);
    }
}

class SoundManagerTest : public EngineFixture {
protected:
    // Builds a manager that is ready to run, with its playlist and mode in place before it is
    // activated. An empty playlist is allowed.
    SoundManager* Make(std::vector<std::shared_ptr<engine::AudioClip>> music, SoundManager::PlayMode mode) {
        engine::SceneObject* g = engine::CreateSceneObject("SoundManager");
        g->SetActiveFlag(false);
        // This source is for the manager's signals and one-shots; the music is played by the
        // separate MusicSource.
        g->Add<engine::AudioSource>()->autoplay = false;
        auto* sm = g->Add<SoundManager>();
        sm->backgroundMusic = std::move(music);
        sm->playMode = mode;
        g->SetActiveFlag(true);
        return sm;
    }
    // Only the length matters to these tests, since it decides when a track ends; no samples are
    // given.
    static std::shared_ptr<engine::AudioClip> Clip(const char* name, float seconds) {
        return engine::AudioClip::Create(name, seconds, 100, {});
    }
    // Index of every track started (a new clip, or the same one from its start again), over
    // `seconds`.
    std::vector<int> Tracks(SoundManager* sm, float seconds) {
        std::vector<int> seen;
        const engine::AudioClip* lastClip = nullptr;
        float lastTime = 0;
        // Each frame is counted as a sixtieth of a second, so 4.5 seconds is about 270 frames.
        for (float t = 0; t < seconds; t += 1.f / 60.f) {
            Frames(1);
            engine::AudioSource* src = sm->MusicSource();
            if (!src || !src->clip) continue;
            // A new clip is seen by its pointer; the same clip started again is seen by its time
            // jumping back. Without the second check a repeat in random order would go unnoticed.
            if (src->clip.get() != lastClip || src->time() < lastTime) seen.push_back(sm->lastIndex());
            lastClip = src->clip.get();
            lastTime = src->time();
        }
        return seen;
    }
};

TEST_F(SoundManagerTest, MasterVolumeComesFromTheSettings) {
    SoundManager* sm = Make({}, SoundManager::PlayMode::Order);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.f);
    // Writing the store alone changes nothing that is heard; SetVolume reads the value and applies
    // it.
    engine::Store::SetFloat("MasterVolume", 0.4f);
    sm->SetVolume();
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.4f);
    // No playlist: no music object.
    Frames(1);
    EXPECT_EQ(engine::Scene::FindByName("Background Music"), nullptr);
}

// The player's music and effects settings scale the music and every other sound apart, on
// top of the master volume.
TEST_F(SoundManagerTest, MusicAndEffectsVolumesComeFromTheSettings) {
    engine::Store::SetFloat("MasterVolume", 0.5f);
    engine::Store::SetFloat("MusicVolume", 0.2f);
    engine::Store::SetFloat("EffectsVolume", 0.8f);
    SoundManager* sm = Make({Clip("tune", 5.f)}, SoundManager::PlayMode::Order);
    // At 1 the manager's own music volume adds no further scaling to the products below.
    sm->musicVolume = 1.f;
    Frames(1);
    ASSERT_NE(sm->MusicSource(), nullptr);
    auto* signals = sm->Get<engine::AudioSource>();
    // Master times music is 0.5 * 0.2 = 0.1, and master times effects is 0.5 * 0.8 = 0.4.
    EXPECT_FLOAT_EQ(sm->MusicSource()->effectiveVolume(), 0.1f);
    EXPECT_FLOAT_EQ(signals->effectiveVolume(), 0.4f);

    // Changed in the settings, heard once the manager reads them again.
    engine::Store::SetFloat("MusicVolume", 0.f);
    sm->SetVolume();
    EXPECT_FLOAT_EQ(sm->MusicSource()->effectiveVolume(), 0.f);
    // Silencing the music must leave the signals at their earlier level.
    EXPECT_FLOAT_EQ(signals->effectiveVolume(), 0.4f);
}

// The pause panel's sliders start at the stored settings, and a drag stores and applies the
// new one at once, leaving the master volume (zero while paused) alone.
TEST_F(SoundManagerTest, TheVolumeSlidersStoreAndApplyTheirSetting) {
    engine::Store::SetFloat("EffectsVolume", 0.6f);
    engine::SceneObject* g = engine::CreateSceneObject("Settings");
    auto* music = engine::CreateSceneObject("Music")->Add<engine::Slider>();
    auto* effects = engine::CreateSceneObject("Effects")->Add<engine::Slider>();
    auto* settings = g->Add<Vanta::SoundSettings>();
    settings->musicSlider = music;
    settings->effectsSlider = effects;
    // Stands for the paused state; the drag below must not bring the sound back.
    engine::AudioListener::SetVolume(0.f);
    Frames(1);
    // No music volume was stored, so the slider starts at full; the effects slider shows the
    // stored 0.6.
    EXPECT_FLOAT_EQ(music->value, 1.f);
    EXPECT_FLOAT_EQ(effects->value, 0.6f);
    music->Drag(0.3f);
    EXPECT_FLOAT_EQ(engine::Store::GetFloat("MusicVolume"), 0.3f);
    // The drag reaches both places in one step, the store and the listener, with no call to
    // SetVolume.
    EXPECT_FLOAT_EQ(engine::AudioListener::musicVolume(), 0.3f);
    EXPECT_FLOAT_EQ(engine::AudioListener::effectsVolume(), 0.6f);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.f);
}

TEST_F(SoundManagerTest, PlaylistInOrderWrapsAndRandomNeverRepeats) {
    SoundManager* order = Make({Clip("a", 1.f), Clip("b", 1.f), Clip("c", 1.f)}, SoundManager::PlayMode::Order);
    const std::vector<int> played = Tracks(order, 4.5f);
    // The clips last one second each, so starts fall near 0, 1, 2, 3 and 4 seconds; after index 2
    // the list begins again at 0.
    EXPECT_EQ(played, (std::vector<int>{0, 1, 2, 0, 1}));
    ASSERT_NE(order->MusicSource(), nullptr);
    // With several tracks a looping source would never end its clip, and the next track would
    // never come.
    EXPECT_FALSE(order->MusicSource()->loop);
    // Changed while music plays, it has to reach the source by the next frame.
    order->musicVolume = 0.7f;
    Frames(1);
    EXPECT_FLOAT_EQ(order->MusicSource()->volume, 0.7f);
    engine::Destroy(&order->sceneObject());
    // The music plays on an object of its own, so it is removed separately before the second
    // manager is made.
    engine::Destroy(engine::Scene::FindByName("Background Music"));
    Frames(1);

    SoundManager* random = Make({Clip("x", 0.5f), Clip("y", 0.5f)}, SoundManager::PlayMode::Random);
    const std::vector<int> shuffled = Tracks(random, 5.f);
    // Ten half-second tracks fit in five seconds; asking for eight leaves room for frames lost
    // between tracks.
    ASSERT_GE(shuffled.size(), 8u);
    // With only two clips, never repeating means that they take turns.
    for (size_t i = 1; i < shuffled.size(); ++i) EXPECT_NE(shuffled[i], shuffled[i - 1]);
}

TEST_F(SoundManagerTest, OneTrackLoopsForever) {
    SoundManager* sm = Make({Clip("only", 0.5f)}, SoundManager::PlayMode::Random);
    Frames(1);
    ASSERT_NE(sm->MusicSource(), nullptr);
    // There is no other track to change to, so even random mode has to loop the clip.
    EXPECT_TRUE(sm->MusicSource()->loop);
    // Six times the clip's length, so it has to have started over several times.
    Seconds(3.f);
    EXPECT_TRUE(sm->MusicSource()->playing());
}

TEST_F(SoundManagerTest, NamedSoundsAllPlayAndImpactSoundsTidyUp) {
    SoundManager* sm = Make({}, SoundManager::PlayMode::Order);
    // Two sounds share the name "Button", and one call must start both of them, but not the Horn.
    sm->additionalGameSounds = {{"Button", Clip("click1", 0.2f)}, {"Button", Clip("click2", 0.2f)},
                                {"Horn", Clip("horn", 0.2f)}};
    Frames(1);
    auto* src = sm->Get<engine::AudioSource>();
    sm->PlaySound("button", true);  // names match exactly
    EXPECT_EQ(src->oneShotsPlaying(), 0);
    sm->PlaySound("Button", true);
    EXPECT_EQ(src->oneShotsPlaying(), 2);
    EXPECT_EQ(src->positional, 0.f);

    sm->PlayClip(Clip("crash", 0.5f), {1, 2, 3}, 0.6f, 1.f);
    // The impact sound gets an object of its own at the given position, so it does not depend on
    // the manager's source.
    engine::SceneObject* shot = engine::Scene::FindByName("One shot audio");
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->transform().position(), engine::Vector3(1, 2, 3));
    EXPECT_EQ(shot->Get<engine::AudioSource>()->positional, 1.f);
    // Just longer than the half-second clip, after which the object must have removed itself.
    Seconds(0.6f);
    EXPECT_EQ(engine::Scene::FindByName("One shot audio"), nullptr);
}

}  // namespace
}  // namespace vanta_test
