// A racer's contact test against the track's meshes is passed over while it rides clear of
// the triangles its wheel rays gathered, and a moving racer meets the static world through
// the static boxes kept around it. On a real track, with a field of bikes and cars bumping,
// scraping kerbs and leaving the road, the race is the same to the bit as one in which every
// test runs and every meeting walks the broadphase's static tree.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/PlayerControl.h"
#include "platform/physics/Physics.h"
#include "platform/store/Store.h"
#include "race/Statistics.h"
#include "tests/support/EngineFixture.h"

namespace vanta_test {
namespace {

class TrackContacts : public EngineFixture {
protected:
    struct Pose {
        std::string name;
        engine::Vector3 position;
        engine::Quaternion rotation;
    };
    struct Race {
        std::vector<Pose> racers;
        uint64_t passedOver = 0;
        engine::Physics::StaticMeetings meetings;
    };

    // A lap and more of a 6-racer race on the first track, the player driven by the computer.
    Race Drive(bool passOver, bool keptBoxes = true) {
        engine::Store::SetString("PlayerVehicle", "BikeA");
        engine::Store::SetString("RaceType", "Circuit");
        engine::Store::SetString("AiDifficulty", "Hard");
        engine::Store::SetInt("Opponents", 5);
        engine::Store::SetInt("Laps", 1);
        EXPECT_TRUE(engine::Scenes::LoadNow("Track1"));
        engine::Physics::PassOverClearTrackPairs(passOver);
        engine::Physics::MeetStaticsFromKeptBoxes(keptBoxes);
        for (int i = 0; i < 75 * 60; ++i) {
            Frames(1);
            if (engine::SceneObject* p = engine::Scene::FindByTag("Player")) {
                auto* human = p->Get<Vanta::PlayerControl>();
                if (human && human->enabled()) p->Get<Vanta::Statistics>()->AIMode();
            }
        }
        Race race;
        for (engine::SceneObject* o : engine::Scene::Objects())
            if (o && o->Get<Vanta::Statistics>())
                race.racers.push_back({o->name, o->transform().position(), o->transform().rotation()});
        race.passedOver = engine::Physics::wheelRayCounts().passedOver;
        race.meetings = engine::Physics::staticMeetings();
        return race;
    }
};

TEST_F(TrackContacts, PassingOverClearTestsLeavesTheRaceAsItWas) {
    const Race passing = Drive(true);
    TearDown();  // the same race again, in a world of its own
    SetUp();
    const Race testing = Drive(false);

    ASSERT_EQ(passing.racers.size(), 6u);
    ASSERT_EQ(testing.racers.size(), passing.racers.size());
    EXPECT_GT(passing.passedOver, 6u * 1000);  // most steps, for most racers
    EXPECT_EQ(testing.passedOver, 0u);
    for (size_t i = 0; i < passing.racers.size(); ++i) {
        SCOPED_TRACE(passing.racers[i].name);
        EXPECT_EQ(passing.racers[i].name, testing.racers[i].name);
        EXPECT_EQ(passing.racers[i].position, testing.racers[i].position);
        EXPECT_EQ(passing.racers[i].rotation, testing.racers[i].rotation);
    }
}

TEST_F(TrackContacts, MeetingTheStaticWorldFromKeptBoxesLeavesTheRaceAsItWas) {
    const Race kept = Drive(true, true);
    TearDown();
    SetUp();
    const Race walked = Drive(true, false);

    ASSERT_EQ(kept.racers.size(), 6u);
    ASSERT_EQ(walked.racers.size(), kept.racers.size());
    // Mostly from the kept boxes; the tree now and then, where a new pair could come of it.
    EXPECT_GT(kept.meetings.kept, 10 * kept.meetings.walked);
    EXPECT_GT(kept.meetings.walked, 0u);
    EXPECT_EQ(walked.meetings.kept, 0u);
    for (size_t i = 0; i < kept.racers.size(); ++i) {
        SCOPED_TRACE(kept.racers[i].name);
        EXPECT_EQ(kept.racers[i].name, walked.racers[i].name);
        EXPECT_EQ(kept.racers[i].position, walked.racers[i].position);
        EXPECT_EQ(kept.racers[i].rotation, walked.racers[i].rotation);
    }
}

}  // namespace
}  // namespace vanta_test
