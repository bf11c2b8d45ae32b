// Two races in one process, each in a world of its own on a thread of its own, move exactly
// as they do one at a time: nothing of one race reaches into the other.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/RaceRunner.h"
#include "platform/core/Reflection.h"
#include "platform/store/SqliteStore.h"
#include "race/SavedKeys.h"

namespace {

using Vanta::RaceManager;

app::RaceOptions Options(const char* track, const char* vehicle, RaceManager::RaceType type, int laps, uint64_t seed) {
    app::RaceOptions o;
    o.session.storePath = ":memory:";
    o.session.quietLog = true;
    o.session.seed = seed;
    o.trackName = track;
    o.vehicleName = vehicle;
    o.raceType = type;
    o.laps = laps;
    o.opponents = 3;
    return o;
}

struct Outcome {
    int code = -1;
    std::string error;
    app::RaceResult result;
};

Outcome RunRace(const app::RaceOptions& options) {
    Outcome out;
    out.code = app::RunRace(options, out.result, out.error);
    return out;
}

}  // namespace

TEST(TwoWorlds, TwoRacesSideBySideMoveAsTheyDoOneAtATime) {
    // Different tracks, vehicles and race types: the two worlds hold different scenes,
    // caches, cameras and object ids while both run.
    const std::vector<app::RaceOptions> races = {
        Options("Track1", "CarA", RaceManager::RaceType::Circuit, 1, 11),
        Options("Harbour", "BikeA", RaceManager::RaceType::LapKnockout, 2, 12),
    };
    std::vector<Outcome> alone;
    for (const app::RaceOptions& o : races) alone.push_back(RunRace(o));

    std::vector<Outcome> together(races.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < races.size(); ++i) threads.emplace_back([&, i] { together[i] = RunRace(races[i]); });
    for (std::thread& t : threads) t.join();

    for (size_t i = 0; i < races.size(); ++i) {
        SCOPED_TRACE(races[i].trackName);
        ASSERT_EQ(alone[i].code, 0) << alone[i].error;
        ASSERT_EQ(together[i].code, 0) << together[i].error;
        EXPECT_EQ(together[i].result.state, alone[i].result.state);
        EXPECT_EQ(together[i].result.simulatedSeconds, alone[i].result.simulatedSeconds);
        EXPECT_EQ(together[i].result.poseHash, alone[i].result.poseHash);
        ASSERT_EQ(together[i].result.racers.size(), alone[i].result.racers.size());
        for (size_t r = 0; r < alone[i].result.racers.size(); ++r) {
            EXPECT_EQ(together[i].result.racers[r].name, alone[i].result.racers[r].name);
            EXPECT_EQ(together[i].result.racers[r].totalSeconds, alone[i].result.racers[r].totalSeconds);
        }
    }
    EXPECT_NE(alone[0].result.poseHash, alone[1].result.poseHash);
}

TEST(TwoWorlds, ARaceOnAStoreAnotherGameWritesRacesAsItDoesOnAStoreOfItsOwn) {
    // The player's store file, with another race storing its own options into it over and
    // over while this one loads and runs: the race still races the options it was given.
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(VANTA_TEST_OUTPUT_DIR) / "shared-store";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string file = (folder / "store.db").string();

    const app::RaceOptions alone = Options("Track1", "CarA", RaceManager::RaceType::Circuit, 1, 6);
    const Outcome own = RunRace(alone);
    ASSERT_EQ(own.code, 0) << own.error;

    namespace K = Vanta::SavedKeys;
    engine::SqliteStore other(file);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        while (!done) {
            other.SetString(K::PlayerVehicle, "BikeB");
            other.SetString(K::RaceType, "Elimination");
            other.SetString(K::AiDifficulty, "Hard");
            other.SetInt(K::Opponents, 1);
            other.SetInt(K::Laps, 3);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    app::RaceOptions shared = alone;
    shared.session.storePath = file;
    const Outcome beside = RunRace(shared);
    done = true;
    writer.join();

    ASSERT_EQ(beside.code, 0) << beside.error;
    EXPECT_EQ(beside.result.raceType, own.result.raceType);
    EXPECT_EQ(beside.result.racers.size(), own.result.racers.size());
    EXPECT_EQ(beside.result.lapsToRace, own.result.lapsToRace);
    EXPECT_EQ(beside.result.poseHash, own.result.poseHash);
}

TEST(TwoWorlds, APlayersSettingsAndRecordsInTheStoreChangeNoRace) {
    // A store as a player leaves it: touch settings, a name, a record lap, paint and unlocks.
    // The computer drives every race here, so each races as it does on a store of its own.
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(VANTA_TEST_OUTPUT_DIR) / "players-store";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::vector<app::RaceOptions> races = {
        Options("DriftTrack", "BikeB", RaceManager::RaceType::TimeTrial, 1, 4),
        Options("Track1", "CarA", RaceManager::RaceType::Circuit, 1, 1),
    };
    for (const app::RaceOptions& fresh : races) {
        SCOPED_TRACE(fresh.trackName);
        const std::string file = (folder / (fresh.trackName + ".db")).string();
        {
            namespace K = Vanta::SavedKeys;
            engine::SqliteStore player(file);
            player.SetString(K::AutoAcceleration, "True");
            player.SetString(K::MobileControlType, "Tilt");
            player.SetString(K::PlayerName1, "Sam");
            player.SetFloat(K::BestTimeFloat(fresh.trackName), 30.f);
            player.SetString(K::BestTime(fresh.trackName), "00:30:00");
            player.SetInt(K::CurrentBodyColor(fresh.vehicleName), 3);
            player.SetInt(K::Unlock(1), 1);
            player.SetInt(K::Currency, 5000);
        }
        app::RaceOptions used = fresh;
        used.session.storePath = file;
        const Outcome own = RunRace(fresh);
        const Outcome theirs = RunRace(used);
        ASSERT_EQ(own.code, 0) << own.error;
        ASSERT_EQ(theirs.code, 0) << theirs.error;
        EXPECT_EQ(theirs.result.poseHash, own.result.poseHash);
        EXPECT_EQ(engine::SqliteStore(file).GetString(Vanta::SavedKeys::AutoAcceleration), "True")
            << "the player's setting is left as it was";
    }
}
