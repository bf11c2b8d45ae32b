// Sound sources keep time on the game clock.
#include "platform/audio/Audio.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

// Checks that sound sources advance with game time instead of needing real playback. Tests make a
// source on a fresh object, start it, let the fixture run some seconds, and then read whether it
// plays and where it stands. Clock scale, listener pause and master volume are shared by all
// sources, so a test that changes the first two puts them back before going on.
class AudioTest : public vanta_test::EngineFixture {
protected:
    AudioSource* MakeSource(std::shared_ptr<AudioClip> clip) {
        auto* s = CreateSceneObject("Speaker")->Add<AudioSource>();
        s->clip = std::move(clip);
        return s;
    }
    std::shared_ptr<AudioClip> Clip(float seconds) { return AudioClip::Create("test", seconds, 1000, nullptr); }
};

TEST_F(AudioTest, ClipEndsAfterItsLengthOverPitchInGameTime) {
    struct Case {
        float pitch, lasts;
    };
    // Length over pitch: a 1 s clip at pitch 2 lasts 0.5 s, so it is checked at 0.45 s and again
    // at 0.55 s. The 0.05 s margins leave room for frame steps.
    for (Case c : {Case{1.f, 1.f}, Case{2.f, 0.5f}, Case{0.5f, 2.f}}) {
        AudioSource* s = MakeSource(Clip(1.f));
        s->pitch = c.pitch;
        s->Play();
        Seconds(c.lasts - 0.05f);
        EXPECT_TRUE(s->playing()) << c.pitch;
        Seconds(0.1f);
        EXPECT_FALSE(s->playing()) << c.pitch;
    }
}

TEST_F(AudioTest, PitchChangedHalfwayCountsEachPartAtItsOwnSpeed) {
    AudioSource* s = MakeSource(Clip(1.f));
    s->Play();
    Seconds(0.5f);
    EXPECT_NEAR(s->time(), 0.5f, 1e-3f);
    // Half the clip is left, and 0.5 / 0.25 = 2 s. The checks fall at 1.9 s and 2.1 s after the
    // change; applying the new pitch to the whole clip would move the end.
    s->pitch = 0.25f;  // the last half now takes 2 s
    Seconds(1.9f);
    EXPECT_TRUE(s->playing());
    Seconds(0.2f);
    EXPECT_FALSE(s->playing());
}

TEST_F(AudioTest, TimeStandsStillAtTimeScaleZeroAndWhileTheListenerPauses) {
    AudioSource* s = MakeSource(Clip(1.f));
    s->Play();
    Seconds(0.5f);
    Clock::SetScale(0.f);
    Seconds(5.f);
    EXPECT_TRUE(s->playing());
    EXPECT_NEAR(s->time(), 0.5f, 1e-3f);
    // The scale goes back to 1 first, so that in the next part the listener's pause alone holds
    // the source.
    Clock::SetScale(1.f);

    AudioListener::SetPause(true);
    Seconds(5.f);
    EXPECT_TRUE(s->playing());
    AudioListener::SetPause(false);
    // Half a second was left before both halts, so 0.6 s is enough to finish the clip.
    Seconds(0.6f);
    EXPECT_FALSE(s->playing());

    // Pausing the source itself: not playing meanwhile, resumes where it was.
    s->Play();
    // The clip had run out, so Play starts again from 0 and the pause falls at 0.25 s.
    Seconds(0.25f);
    s->Pause();
    EXPECT_FALSE(s->playing());
    Seconds(3.f);
    s->UnPause();
    EXPECT_TRUE(s->playing());
    EXPECT_NEAR(s->time(), 0.25f, 1e-3f);
}

TEST_F(AudioTest, LoopingPlaysOnUntilStopped) {
    AudioSource* s = MakeSource(Clip(0.5f));
    s->loop = true;
    s->Play();
    // 10.2 s is 20 rounds of 0.5 s plus 0.2 s, which is the time expected within the clip.
    Seconds(10.2f);
    EXPECT_TRUE(s->playing());
    EXPECT_NEAR(s->time(), 0.2f, 1e-2f);
    s->Stop();
    EXPECT_FALSE(s->playing());
}

TEST_F(AudioTest, OneShotsOverlapAndEndOnTheirOwn) {
    // Without a clip of its own, the source counts as playing only through its one-shots.
    AudioSource* s = MakeSource(nullptr);
    s->PlayOnce(Clip(0.5f));
    Seconds(0.25f);
    s->PlayOnce(Clip(0.5f), 0.5f);
    EXPECT_EQ(s->oneShotsPlaying(), 2);
    EXPECT_TRUE(s->playing());
    // The first one-shot ends at 0.5 s and the second at 0.75 s: at 0.6 s one is left, at 0.8 s
    // none.
    Seconds(0.35f);
    EXPECT_EQ(s->oneShotsPlaying(), 1);
    Seconds(0.2f);
    EXPECT_FALSE(s->playing());
    s->PlayOnce(nullptr);  // an unassigned clip is silence
    EXPECT_FALSE(s->playing());
}

TEST_F(AudioTest, ClipAtAPointCleansUpWhenDone) {
    AudioSource* s = AudioSource::PlayAt(AudioClip::Load("crash"), {1, 2, 3}, 0.4f);
    ASSERT_NE(s, nullptr);
    // The object goes away by itself, so its end is checked through this Ref; the raw pointer s
    // must not be used after that.
    Ref<SceneObject> obj(&s->sceneObject());
    EXPECT_EQ(obj->name, "One shot audio");
    EXPECT_EQ(s->positional, 1.f);
    EXPECT_NEAR(s->volume.get(), 0.4f, 1e-6f);
    EXPECT_TRUE(s->playing());
    Seconds(AudioClip::Load("crash")->length() + 0.05f);
    EXPECT_FALSE(obj);
    EXPECT_EQ(AudioSource::PlayAt(nullptr, {0, 0, 0}), nullptr);
}

TEST_F(AudioTest, VolumesStayInRangeAndTheMasterScalesThem) {
    AudioSource* s = MakeSource(Clip(1.f));
    s->volume = 1.7f;  // a skid louder than full is just full
    EXPECT_EQ(s->volume.get(), 1.f);
    s->volume = -1.f;
    EXPECT_EQ(s->volume.get(), 0.f);
    s->volume = 0.5f;
    // The source's 0.5 times the master's 0.4 gives 0.2; the source's own volume is not changed.
    AudioListener::SetVolume(0.4f);
    EXPECT_NEAR(s->effectiveVolume(), 0.2f, 1e-6f);
    s->mute = true;
    EXPECT_EQ(s->effectiveVolume(), 0.f);
    // A new start of the engine puts the master volume back.
    Engine::Shutdown();
    // Shutdown comes first, and s is not touched after it.
    Engine::Init(config);
    EXPECT_EQ(AudioListener::volume(), 1.f);
}

TEST_F(AudioTest, AutoplayAndGeneratedClipsByName) {
    auto engineSound = AudioClip::Load("engine");
    ASSERT_NE(engineSound, nullptr);
    // Loading a name twice gives the same shared clip, not an equal second one.
    EXPECT_EQ(AudioClip::Load("engine"), engineSound);
    EXPECT_GT(engineSound->length(), 0.f);
    EXPECT_EQ(engineSound->data().size(), static_cast<size_t>(engineSound->samples));
    EXPECT_EQ(AudioClip::Load("kazoo"), nullptr);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "Sound clip \"kazoo\" does not exist; that sound stays silent"));

    // Waking with a clip and autoplay starts it; deactivating stops it.
    SceneObject* g = CreateSceneObject("Music");
    // Inactive while it is set up, so the source wakes with its clip already assigned. Nothing
    // here turns autoplay on: the default has to start it.
    g->SetActiveFlag(false);
    auto* s = g->Add<AudioSource>();
    s->clip = engineSound;
    s->loop = true;
    g->SetActiveFlag(true);
    EXPECT_TRUE(s->playing());
    g->SetActiveFlag(false);
    EXPECT_FALSE(s->playing());
}

}  // namespace
