// Replay recording, the replay panel's controls, playback looping; the ghost's lap records
// and its life as a ghost.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/audio/Audio.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Widget.h"
#include "presentation/RaceUI.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "replay/GhostVehicle.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayManager.h"
#include "tests/support/EngineFixture.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/Skidmark.h"
#include "vehicles/Wheels.h"

namespace vanta_test {
namespace {

using Vanta::ReplayManager;

// Runs frames until one physics step has run.
void Step() {
    for (int i = 0; i < 4; ++i) {
        engine::Engine::RunFrames(1);
        if (engine::Engine::lastTickPhysicsSteps() > 0) return;
    }
}

class ReplayTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        race = engine::CreateSceneObject("RaceManager")->Add<Vanta::RaceManager>();
        replay = race->sceneObject().Add<ReplayManager>();
    }

    // A racer that drives itself along +x: its controller stays switched off (the test writes
    // its inputs), a script moves it every physics step.
    struct Mover : engine::Component {
        void OnPhysicsStep() override {
            transform().SetPosition(transform().position() + engine::Vector3(1, 0, 0));
        }
        BOOST_DESCRIBE_CLASS(Mover, (engine::Component), (), (), ())
    };

    Vanta::Statistics* CarRacer(const char* name) {
        engine::SceneObject* g = engine::CreateSceneObject(name);
        auto* body = g->Add<engine::RigidBody>();
        body->useGravity = false;
        auto* car = g->Add<Vanta::Car_Controller>();
        car->SetEnabled(false);
        car->motorInput = 0.5f;
        car->handbrakeInput = 1.f;
        auto* s = g->Add<Vanta::Statistics>();
        s->SetEnabled(false);
        g->Add<Mover>();
        return s;
    }
    Vanta::Statistics* BikeRacer(const char* name) {
        engine::SceneObject* g = engine::CreateSceneObject(name);
        g->Add<engine::RigidBody>()->useGravity = false;
        engine::SceneObject* chassis = engine::CreateSceneObject("Chassis", &g->transform());
        auto* bike = g->Add<Vanta::Motorbike_Controller>();
        bike->SetEnabled(false);
        bike->chassis = chassis;
        bike->steerInput = -0.25f;
        auto* s = g->Add<Vanta::Statistics>();
        s->SetEnabled(false);
        return s;
    }

    Vanta::RaceManager* race = nullptr;
    ReplayManager* replay = nullptr;
};

TEST_F(ReplayTest, RecordsEveryRacerEachPhysicsStepUntilStopped) {
    Vanta::Statistics* car = CarRacer("Car");
    Vanta::Statistics* bike = BikeRacer("Bike");
    Frames(1);
    ASSERT_EQ(replay->racers.size(), 100u);
    replay->GetRacersAndStartRecording({car, bike});
    ASSERT_EQ(replay->racers.size(), 2u);
    EXPECT_EQ(replay->replayState, ReplayManager::ReplayState::Recording);
    Seconds(0.5f);
    replay->StopRecording();
    const int frames = replay->TotalFrames;
    EXPECT_GE(frames, 20);
    EXPECT_EQ(replay->replayState, ReplayManager::ReplayState::NONE);
    Seconds(0.2f);

    const auto& carSlot = replay->racers[0];
    const auto& bikeSlot = replay->racers[1];
    EXPECT_EQ(static_cast<int>(carSlot.vehicleState.size()), frames);
    EXPECT_EQ(static_cast<int>(bikeSlot.vehicleState.size()), frames);
    EXPECT_EQ(static_cast<int>(bikeSlot.motorbikeChassisState.size()), frames);
    EXPECT_TRUE(carSlot.motorbikeChassisState.empty());
    // Inputs are kept to steps of 1/255, 0 and 1 exactly.
    EXPECT_NEAR(carSlot.vehicleState[3].Throttle, 0.5f, 1.f / 255);
    EXPECT_EQ(carSlot.vehicleState[3].Handbrake, 1.f);
    EXPECT_EQ(bikeSlot.vehicleState[3].Handbrake, 0.f);  // bikes have none
    EXPECT_NEAR(bikeSlot.vehicleState[3].Steer, -0.25f, 1.f / 255);
    // One sample per step: the car moved one metre between two samples.
    EXPECT_NEAR(carSlot.vehicleState[4].Position.x - carSlot.vehicleState[3].Position.x, 1.f, 1e-4f);
}

TEST_F(ReplayTest, SpeedAndPauseControls) {
    EXPECT_EQ(replay->PlaybackSpeed(), 1);
    replay->AdjustPlaybackSpeed(2);
    EXPECT_EQ(replay->PlaybackSpeed(), 2);
    replay->AdjustPlaybackSpeed(2);  // the same speed twice is normal speed
    EXPECT_EQ(replay->PlaybackSpeed(), 1);

    replay->AdjustPlaybackSpeed(4);
    replay->PauseReplay();
    EXPECT_EQ(replay->PlaybackSpeed(), 0);
    EXPECT_EQ(engine::Clock::scale(), 0.f);
    replay->PauseReplay();  // unpausing plays at speed 1 whatever it was
    EXPECT_EQ(replay->PlaybackSpeed(), 1);
    EXPECT_EQ(engine::Clock::scale(), 1.f);

    replay->PauseReplay();
    replay->AdjustPlaybackSpeed(2);  // a speed pressed while paused resumes
    EXPECT_EQ(replay->PlaybackSpeed(), 2);
    EXPECT_EQ(engine::Clock::scale(), 1.f);
}

// Slow motion shows one recorded frame every two or four steps with the poses between
// blended; the position bar puts every racer at the moment picked at once, paused or not.
TEST_F(ReplayTest, SlowMotionBlendsBetweenFramesAndTheBarJumpsToAnyMoment) {
    Vanta::Statistics* car = CarRacer("Car");
    Frames(1);
    replay->GetRacersAndStartRecording({car});
    Seconds(1.f);
    replay->StopRecording();
    car->Get<Mover>()->SetEnabled(false);
    const auto& frames = replay->racers[0].vehicleState;
    ASSERT_GE(replay->TotalFrames, 40);
    replay->ViewReplay();
    replay->Seek(0.25f);
    const int at = replay->CurrentFrame;
    EXPECT_NEAR(at, replay->TotalFrames / 4, 1);
    EXPECT_NEAR(car->transform().position().x, frames[static_cast<size_t>(at)].Position.x, 1e-3f);

    replay->SlowMotion(4);
    EXPECT_EQ(replay->SlowDivisor(), 4);
    Step();
    Step();  // halfway from this frame to the next: half a metre on
    EXPECT_EQ(replay->CurrentFrame, at);
    EXPECT_NEAR(car->transform().position().x, frames[static_cast<size_t>(at)].Position.x + 0.5f, 1e-3f);
    EXPECT_TRUE(car->Get<engine::RigidBody>()->kinematic);
    Step();
    Step();
    EXPECT_EQ(replay->CurrentFrame, at + 1);
    replay->SlowMotion(4);  // twice: normal speed again
    EXPECT_EQ(replay->SlowDivisor(), 1);
    replay->SlowMotion(2);
    replay->AdjustPlaybackSpeed(2);  // any speed ends slow motion
    EXPECT_EQ(replay->SlowDivisor(), 1);
    EXPECT_EQ(replay->PlaybackSpeed(), 2);

    // Paused, the bar still moves the racers.
    replay->PauseReplay();
    replay->Seek(0.75f);
    EXPECT_NEAR(replay->CurrentFrame, replay->TotalFrames * 3 / 4, 1);
    EXPECT_NEAR(car->transform().position().x, frames[static_cast<size_t>(replay->CurrentFrame)].Position.x, 1e-3f);
    replay->Seek(1.f);  // the end is the last frame that plays
    EXPECT_LT(replay->CurrentFrame, static_cast<int>(frames.size()) - 1);
    replay->PauseReplay();
}

TEST_F(ReplayTest, PlaybackLoopsBeforeTheLastFrameAndRunsBackwardsToTheStart) {
    // A display with a fade, to see the restart's fade-out.
    engine::SceneObject* uiObject = engine::CreateSceneObject("RaceUI");
    auto* ui = uiObject->Add<Vanta::RaceUI>();
    ui->fadeOnStart = false;
    ui->screenFade = engine::CreateSceneObject("Fade", &uiObject->transform())->Add<engine::Image>();
    ui->screenFade->color = {0, 0, 0, 0};

    // Tyre marks on the track, to see the replay clear them.
    auto* marks = engine::CreateSceneObject("Skidmarks")->Add<Vanta::Skidmark>();
    auto markSome = [&] {
        const int at = marks->AddSkidMark(engine::Vector3(0, 0, 0), engine::Vector3(0, 1, 0), 1.f, -1);
        marks->AddSkidMark(engine::Vector3(0, 0, 2), engine::Vector3(0, 1, 0), 1.f, at);
        return marks->pendingUpload();
    };
    // Marks waiting for the mesh or in it: cleared marks leave the mesh empty.
    auto marked = [&] { return marks->pendingUpload() || (marks->mesh() && !marks->mesh()->triangles.empty()); };
    ASSERT_TRUE(markSome());

    Vanta::Statistics* car = CarRacer("Car");
    Frames(1);
    replay->ViewReplay();  // nothing recorded yet: stays idle
    EXPECT_EQ(replay->replayState, ReplayManager::ReplayState::NONE);
    EXPECT_TRUE(log->Contains("0"));

    replay->GetRacersAndStartRecording({car});
    for (int i = 0; i < 30; ++i) Frames(1);
    replay->StopRecording();
    const int frames = replay->TotalFrames;
    ASSERT_GT(frames, 10);
    car->sceneObject().Get<Mover>()->SetEnabled(false);

    ASSERT_TRUE(marked());
    replay->ViewReplay();
    EXPECT_FALSE(marked());  // the race's marks go when the replay starts
    ASSERT_TRUE(markSome());
    EXPECT_EQ(replay->replayState, ReplayManager::ReplayState::Playing);
    EXPECT_EQ(race->_raceState, Vanta::RaceManager::RaceState::Replay);
    EXPECT_TRUE(car->finishedRace);  // its driver is switched off

    // At double speed (past the first frames, where play falls back to speed 1) the body is
    // frozen to the recorded poses.
    for (int i = 0; i < 4; ++i) Step();
    replay->AdjustPlaybackSpeed(2);
    auto* body = car->sceneObject().Get<engine::RigidBody>();
    const auto& recorded = replay->racers[0].vehicleState;
    bool restarted = false;
    float highest = 0;
    for (int step = 0; step < frames; ++step) {
        const int before = replay->CurrentFrame;
        Step();
        highest = std::max(highest, replay->ReplayPercent);
        if (replay->CurrentFrame < before) {
            restarted = true;
            EXPECT_GT(ui->screenFade->color.a, 0.5f);  // the restart fades in again
            EXPECT_FALSE(marked());                     // and the marks go again
            EXPECT_LE(replay->CurrentFrame, 2);
            break;
        }
        const int f = replay->CurrentFrame;
        EXPECT_LT(f, frames - 1);  // the last frame is never applied
        EXPECT_TRUE(body->kinematic);
        EXPECT_NEAR(car->transform().position().x, recorded[static_cast<size_t>(f)].Position.x, 1e-4f) << f;
    }
    EXPECT_TRUE(restarted);
    EXPECT_LT(highest, 1.f);

    // Backwards from the middle: at frame 2 or below play turns forward at speed 1.
    replay->CurrentFrame = frames / 2;
    replay->AdjustPlaybackSpeed(-3);
    for (int step = 0; step < frames / 2 && replay->PlaybackSpeed() != 1; ++step) Step();
    EXPECT_EQ(replay->PlaybackSpeed(), 1);
    EXPECT_LE(replay->CurrentFrame, 2);
    Step();
    EXPECT_FALSE(body->kinematic);  // normal speed: the physics carries the body

    // Leaving goes back to the results while the replay runs on.
    replay->ExitReplay();
    EXPECT_EQ(race->_raceState, Vanta::RaceManager::RaceState::Complete);
    EXPECT_EQ(replay->replayState, ReplayManager::ReplayState::Playing);
    for (int i = 0; i < 10; ++i) Step();
    const int behind = replay->CurrentFrame;
    EXPECT_GT(behind, 2);  // it ran on behind the results

    // Replay chosen again continues where it is, marks and all.
    ASSERT_TRUE(markSome());
    replay->ViewReplay();
    EXPECT_EQ(race->_raceState, Vanta::RaceManager::RaceState::Replay);
    EXPECT_EQ(replay->CurrentFrame, behind);
    EXPECT_TRUE(marked());
}

TEST_F(ReplayTest, FrozenToTheRecordingAtEverySpeedButOneAndStillWhilePaused) {
    Vanta::Statistics* car = CarRacer("Car");
    Frames(1);
    replay->GetRacersAndStartRecording({car});
    for (int i = 0; i < 120; ++i) Frames(1);
    replay->StopRecording();
    car->sceneObject().Get<Mover>()->SetEnabled(false);
    replay->ViewReplay();
    for (int i = 0; i < 5; ++i) Step();
    auto* body = car->sceneObject().Get<engine::RigidBody>();
    const auto& recorded = replay->racers[0].vehicleState;

    for (const int speed : {2, 3, -2, 1}) {
        SCOPED_TRACE(speed);
        replay->CurrentFrame = replay->TotalFrames / 2;
        replay->AdjustPlaybackSpeed(speed);
        ASSERT_EQ(replay->PlaybackSpeed(), speed);
        const int before = replay->CurrentFrame;
        Step();
        EXPECT_EQ(replay->CurrentFrame, before + speed);
        EXPECT_EQ(body->kinematic, speed != 1);
        if (speed != 1) {  // jumps to the recorded pose itself
            EXPECT_EQ(car->transform().position(), recorded[static_cast<size_t>(replay->CurrentFrame)].Position);
        }
        if (speed != 1) replay->AdjustPlaybackSpeed(speed);  // the same control again: back to 1
        EXPECT_EQ(replay->PlaybackSpeed(), 1);
    }

    // Paused, nothing moves: no physics step runs, so neither the replay nor anything else.
    engine::SceneObject* loose = engine::CreateSceneObject("Loose");
    loose->Add<engine::RigidBody>()->useGravity = false;
    loose->Get<engine::RigidBody>()->SetVelocity(engine::Vector3(0, 0, 5));
    replay->PauseReplay();
    const int frame = replay->CurrentFrame;
    const engine::Vector3 loosePosition = loose->transform().position();
    const engine::Vector3 carPosition = car->transform().position();
    Seconds(0.5f);
    EXPECT_EQ(replay->CurrentFrame, frame);
    EXPECT_EQ(loose->transform().position(), loosePosition);
    EXPECT_EQ(car->transform().position(), carPosition);
    replay->PauseReplay();
    Step();
    EXPECT_EQ(replay->CurrentFrame, frame + 1);
    EXPECT_NE(loose->transform().position(), loosePosition);
}

class GhostTest : public EngineFixture {};

TEST_F(GhostTest, LapRecordsCacheRestoreAndClear) {
    engine::SceneObject* g = engine::CreateSceneObject("Player");
    auto* car = g->Add<Vanta::Car_Controller>();
    car->SetEnabled(false);
    auto* ghost = g->Add<Vanta::GhostVehicle>();
    Frames(1);
    ghost->record = true;
    Seconds(0.2f);
    const size_t lap = ghost->vehicleState.size();
    ASSERT_GE(lap, 8u);

    ghost->UseCachedValues();  // no best lap yet: the lap just driven stays
    EXPECT_EQ(ghost->vehicleState.size(), lap);
    ghost->CacheValues();
    ghost->ClearValues();
    EXPECT_TRUE(ghost->vehicleState.empty());
    Seconds(0.1f);
    ghost->UseCachedValues();
    EXPECT_EQ(ghost->vehicleState.size(), lap);
    EXPECT_EQ(ghost->vehicleStateCache.size(), lap);
}

TEST_F(GhostTest, AGhostIsNoRacerAndGoesWhenItsLapEnds) {
    engine::SceneObject* g = engine::CreateSceneObject("Ghost");
    g->Add<engine::RigidBody>()->useGravity = false;
    auto* bike = g->Add<Vanta::Motorbike_Controller>();
    bike->SetEnabled(false);
    bike->brakelightGroup = engine::CreateSceneObject("Brakelights", &g->transform());
    g->Add<Vanta::Statistics>()->SetEnabled(false);
    g->Add<Vanta::ProgressTracker>()->SetEnabled(false);
    auto* engineSound = engine::CreateSceneObject("Engine", &g->transform())->Add<engine::AudioSource>();
    auto* wheel = engine::CreateSceneObject("Wheel", &g->transform())->Add<Vanta::Wheels>();
    auto* ghost = g->Add<Vanta::GhostVehicle>();
    for (int i = 0; i < 10; ++i)
        ghost->vehicleState.emplace_back(engine::Vector3(static_cast<float>(i), 0, 0), engine::QuaternionIdentity,
                                         engine::Vector3(0.f), engine::Vector3(0.f), 1.f, 0.f, 0.f, 0.1f);
    Frames(1);

    ghost->StartGhost();
    Frames(1);
    EXPECT_TRUE(ghost->play);
    EXPECT_FALSE(ghost->record);
    EXPECT_EQ(g->Get<Vanta::Statistics>(), nullptr);
    EXPECT_EQ(g->Get<Vanta::ProgressTracker>(), nullptr);
    EXPECT_EQ(engine::Scene::FindByName("Brakelights"), nullptr);
    EXPECT_FALSE(bike->brakelightGroup);
    EXPECT_TRUE(engineSound->mute);
    EXPECT_FALSE(wheel->enabled());  // no tyre marks, smoke or surface sounds

    // Frames 1 .. 8 play (never 0 or the last), then the ghost removes itself.
    const engine::Ref<engine::SceneObject> handle(g);
    for (int step = 0; step < 12 && handle; ++step) {
        Step();
        if (handle && ghost->play) {
            EXPECT_TRUE(bike->controllable);
            EXPECT_FLOAT_EQ(bike->motorInput, 1.f);
        }
    }
    EXPECT_FALSE(handle);
}

// The lap-end ghost step over a run of laps, and the best lap kept in the track's ghost
// file for the next run. A track scene and two vehicle templates of its own make the
// content; the ghost files go to a data folder of this test alone.
class GhostLapTest : public EngineFixture {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        root = fs::path(VANTA_TEST_OUTPUT_DIR) / ("ghost-laps-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "content" / "scenes");
        fs::create_directories(root / "content" / "resources" / "PlayerVehicles");
        std::ofstream(root / "content" / "build.json") << R"({"scenes": ["Track"]})";
        std::ofstream(root / "content" / "scenes" / "Track.json") << R"({"objects": []})";
        for (const char* v : {"Tester", "Other"})
            std::ofstream(root / "content" / "resources" / "PlayerVehicles" / (std::string(v) + ".json"))
                << R"({"name": ")" << v << R"(", "tag": "Player", "components": [{"type": "RigidBody", "useGravity": false},
                      {"type": "Car_Controller", "enabled": false}, {"type": "Statistics", "enabled": false}]})";
        config.contentPath = (root / "content").string();
        config.dataPath = (root / "data").string();
        EngineFixture::SetUp();
        ASSERT_TRUE(engine::Scenes::LoadNow("Track"));
        engine::Store::SetString("PlayerVehicle", "Tester");
        race = engine::CreateSceneObject("RaceManager")->Add<Vanta::RaceManager>();
        race->_raceType = Vanta::RaceManager::RaceType::TimeTrial;
    }
    void TearDown() override {
        EngineFixture::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // The player's vehicle of a new run: it looks for the kept lap before its first frame.
    Vanta::GhostVehicle* NewRun() {
        if (player) engine::DestroyImmediate(player);
        if (race->activeGhostCar) engine::DestroyImmediate(race->activeGhostCar.get());
        player = engine::CreateSceneObject("Tester");
        player->tag = "Player";
        player->Add<engine::RigidBody>()->useGravity = false;
        player->Add<Vanta::Car_Controller>()->SetEnabled(false);
        player->Add<Vanta::Statistics>()->SetEnabled(false);
        engine::CreateSceneObject("Engine", &player->transform())->Add<engine::AudioSource>();
        auto* ghost = player->Add<Vanta::GhostVehicle>();
        Frames(1);
        return ghost;
    }
    void Drive(int steps) {
        for (int i = 0; i < steps; ++i) Step();
    }
    // Frames of the ghost now racing, or -1 without one.
    int GhostFrames() const {
        if (!race->activeGhostCar) return -1;
        auto* g = race->activeGhostCar->Get<Vanta::GhostVehicle>();
        return g ? static_cast<int>(g->vehicleState.size()) : -1;
    }
    float KeptLap() const {
        Vanta::Recording kept;
        if (!Vanta::ReadRecordingFile(Vanta::GhostFilePath("Track"), kept).empty()) return -1;
        return kept.lapSeconds;
    }

    std::filesystem::path root;
    Vanta::RaceManager* race = nullptr;
    engine::SceneObject* player = nullptr;
};

TEST_F(GhostLapTest, TheGhostShowsTheBestLapAndTheTrackKeepsItForTheNextRun) {
    Vanta::GhostVehicle* lapper = NewRun();
    EXPECT_EQ(lapper->keptLapSeconds(), 0.f);  // nothing kept yet
    lapper->record = true;

    // steps driven, whether the statistics call it the best so far, its time; then the
    // lap the new ghost must show (by its frame count) and the lap the file keeps.
    const struct {
        const char* what;
        int steps;
        bool best;
        float seconds;
        int shows;
        float kept;
    } laps[] = {
        {"first lap", 40, true, 30.f, 40, 30.f},
        {"faster lap", 60, true, 25.f, 60, 25.f},
        {"slower lap", 20, false, 40.f, 60, 25.f},
    };
    for (const auto& lap : laps) {
        SCOPED_TRACE(lap.what);
        Drive(lap.steps);
        ASSERT_EQ(static_cast<int>(lapper->vehicleState.size()), lap.steps);
        ASSERT_EQ(lapper->motorbikeChassisState.size(), 0u);
        lapper->LapEnded(lap.best, lap.seconds);
        EXPECT_EQ(GhostFrames(), lap.shows);
        // A new ghost sets off with the player (the old one was renamed below).
        ASSERT_TRUE(race->activeGhostCar);
        EXPECT_EQ(race->activeGhostCar->name, "Ghost");
        race->activeGhostCar->name = "Old ghost";
        EXPECT_TRUE(lapper->vehicleState.empty());        // and recording starts again
        EXPECT_FLOAT_EQ(KeptLap(), lap.kept);
    }

    // The ghost passes through everything, takes no rank and makes no sound.
    engine::Ref<engine::SceneObject> ghost = race->activeGhostCar;
    Frames(1);
    ASSERT_TRUE(ghost);
    EXPECT_EQ(ghost->tag, "Untagged");
    EXPECT_EQ(ghost->layer(), engine::Layers::kIgnoreCollision);
    EXPECT_EQ(ghost->transform().Find("Engine")->sceneObject().layer(), engine::Layers::kIgnoreCollision);
    EXPECT_TRUE(ghost->transform().Find("Engine")->sceneObject().Get<engine::AudioSource>()->mute);
    EXPECT_EQ(ghost->Get<Vanta::Statistics>(), nullptr);
    EXPECT_EQ(Vanta::RaceManager::AllRacers().size(), 1u);

    // The next run races the kept lap from the start line; a first lap slower than it
    // brings it back, a faster one replaces it in the file.
    lapper = NewRun();
    EXPECT_FLOAT_EQ(lapper->keptLapSeconds(), 25.f);
    EXPECT_EQ(GhostFrames(), -1);
    lapper->record = true;
    Step();
    EXPECT_EQ(GhostFrames(), 60);
    Drive(44);
    lapper->LapEnded(true, 27.f);
    EXPECT_EQ(GhostFrames(), 60);
    EXPECT_FLOAT_EQ(KeptLap(), 25.f);
    Drive(70);
    lapper->LapEnded(true, 20.f);
    EXPECT_EQ(GhostFrames(), 70);
    EXPECT_FLOAT_EQ(KeptLap(), 20.f);
}

TEST_F(GhostLapTest, TheStatisticsLeaveTheGhostAloneOnAnExactlyEqualLap) {
    Vanta::GhostVehicle* lapper = NewRun();
    auto* stats = player->Get<Vanta::Statistics>();
    // A count-down clock judges a lap by the time handed over, so the test sets it exactly.
    race->timerType = Vanta::RaceManager::TimerType::CountDown;
    lapper->record = true;
    Drive(30);
    stats->CheckForBestTime(30.f);
    ASSERT_EQ(GhostFrames(), 30);
    race->activeGhostCar->name = "First ghost";

    Drive(20);
    stats->CheckForBestTime(30.f);  // exactly as fast: nothing happens
    EXPECT_EQ(race->activeGhostCar->name, "First ghost");
    EXPECT_EQ(lapper->vehicleState.size(), 20u);  // the recording runs on into the next lap

    Drive(10);
    stats->CheckForBestTime(31.f);  // slower: the best lap comes back as a new ghost
    EXPECT_EQ(race->activeGhostCar->name, "Ghost");
    EXPECT_EQ(GhostFrames(), 30);
    EXPECT_TRUE(lapper->vehicleState.empty());
    EXPECT_FLOAT_EQ(KeptLap(), 30.f);
}

TEST_F(GhostLapTest, ASlowerLapSavedLastDoesNotReplaceAFasterOneKeptMeanwhile) {
    // Two time trials at once: this one started with nothing kept; the other game keeps a
    // 50.5 s lap while this one is still on its 59.5 s lap.
    Vanta::GhostVehicle* lapper = NewRun();
    lapper->record = true;
    Drive(40);
    Vanta::Recording other;
    other.kind = Vanta::Recording::Kind::Ghost;
    other.track = "Track";
    other.playerVehicle = "Tester";
    other.lapSeconds = 50.5f;
    Vanta::Recording::Racer r;
    r.player = true;
    for (int i = 0; i < 30; ++i)
        r.frames.emplace_back(engine::Vector3(static_cast<float>(i), 0, 0), engine::QuaternionIdentity,
                              engine::Vector3(0.f), engine::Vector3(0.f), 1.f, 0.f, 0.f, 0.f);
    other.racers.push_back(r);
    ASSERT_EQ(Vanta::WriteRecordingFile(Vanta::GhostFilePath("Track"), other), "");

    lapper->LapEnded(true, 59.5f);
    EXPECT_FLOAT_EQ(KeptLap(), 50.5f);  // the faster lap on disk stays
    EXPECT_FLOAT_EQ(lapper->keptLapSeconds(), 50.5f);
    // A lap faster than the one on disk still replaces it.
    Drive(45);
    lapper->LapEnded(true, 48.f);
    EXPECT_FLOAT_EQ(KeptLap(), 48.f);
}

TEST_F(GhostLapTest, AGhostFolderThatCannotBeLookedIntoIsNoGhostNotACrash) {
    // A name too long for the system to look up (as a store folder path of 4,086 characters
    // makes it): the kept lap is simply not there, and keeping one fails with a warning.
    const std::string deep = (root / std::string(4086, 'd')).string();
    engine::App::SetDataPath(deep);
    Vanta::GhostVehicle* lapper = NewRun();
    EXPECT_EQ(lapper->keptLapSeconds(), 0.f);
    lapper->record = true;
    Drive(40);
    lapper->LapEnded(true, 30.f);
    bool warned = false;
    for (const auto& e : log->entries())
        warned = warned || (e.level == engine::LogLevel::Warning && e.text.rfind("The best lap is not kept: ", 0) == 0 &&
                            e.text.find("File name too long") != std::string::npos);
    EXPECT_TRUE(warned);
}

TEST_F(GhostLapTest, AKeptLapOfAnotherVehicleRacesOnThatVehicleAndABadFileIsLeftAlone) {
    // A lap kept by a player who drove "Other": it comes back on that vehicle.
    Vanta::Recording lap;
    lap.kind = Vanta::Recording::Kind::Ghost;
    lap.track = "Track";
    lap.playerVehicle = "Other";
    lap.lapSeconds = 12.5f;
    Vanta::Recording::Racer r;
    r.player = true;
    for (int i = 0; i < 30; ++i)
        r.frames.emplace_back(engine::Vector3(static_cast<float>(i), 0, 0), engine::QuaternionIdentity,
                              engine::Vector3(0.f), engine::Vector3(0.f), 1.f, 0.f, 0.f, 0.f);
    lap.racers.push_back(r);
    ASSERT_EQ(Vanta::WriteRecordingFile(Vanta::GhostFilePath("Track"), lap), "");

    Vanta::GhostVehicle* lapper = NewRun();
    lapper->record = true;
    Step();
    ASSERT_EQ(GhostFrames(), 30);
    EXPECT_EQ(race->activeGhostCar->Get<Vanta::Car_Controller>() != nullptr, true);
    EXPECT_EQ(race->activeGhostCar->layer(), engine::Layers::kIgnoreCollision);

    // A damaged file: one warning, no ghost, and the file stays for the player to see.
    std::string bytes;
    {
        std::ifstream in(Vanta::GhostFilePath("Track"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    bytes[bytes.size() / 2] ^= 0x5a;
    std::ofstream(Vanta::GhostFilePath("Track"), std::ios::binary) << bytes;
    lapper = NewRun();
    EXPECT_TRUE(log->Contains("The kept ghost lap is not raced: " + Vanta::GhostFilePath("Track") +
                              ": the file is damaged (its checksum does not match)"));
    lapper->record = true;
    Step();
    EXPECT_EQ(GhostFrames(), -1);
    EXPECT_TRUE(std::filesystem::exists(Vanta::GhostFilePath("Track")));
}

}  // namespace
}  // namespace vanta_test
