// The racing line (distances, positions and directions along the loop) and the progress
// tracker that measures each racer's way along it.
#include "race/ProgressTracker.h"
#include "race/WaypointCircuit.h"
#include "tests/race/RaceFixture.h"

namespace vanta_test {
namespace {

using engine::Vector3;
using Vanta::ProgressTracker;
using Vanta::WaypointCircuit;

class RacingLineTest : public RaceFixture {
protected:
    // A square loop with sides of `side` metres: (0,0,0), (side,0,0), (side,0,side), (0,0,side).
    WaypointCircuit* Square(float side) {
        engine::SceneObject* path = engine::CreateSceneObject("Square");
        path->SetActiveFlag(false);
        auto* c = path->Add<WaypointCircuit>();
        const Vector3 corners[4] = {{0, 0, 0}, {side, 0, 0}, {side, 0, side}, {0, 0, side}};
        for (int k = 0; k < 4; ++k) {
            std::string name = "N";
            name += std::to_string(k);
            engine::SceneObject* n = engine::CreateSceneObject(name, &path->transform());
            n->transform().SetPosition(corners[k]);
            c->waypointList.items.emplace_back(&n->transform());
        }
        path->SetActiveFlag(true);
        return c;
    }
};

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(RacingLineTest, SquareLoopDistancesAndPositions) {
    WaypointCircuit* c = Square(10);
    EXPECT_EQ(c->distances, (std::vector<float>{0, 10, 20, 30, 40}));
    EXPECT_EQ(c->Length(), 0.f) << "the length is only taken at the first query";

    ExpectNear(c->GetRoutePosition(0), {0, 0, 0});
    EXPECT_EQ(c->Length(), 40.f);
    ExpectNear(c->GetRoutePosition(10), {10, 0, 0});
    ExpectNear(c->GetRoutePosition(20), {10, 0, 10});
    ExpectNear(c->GetRoutePosition(50), c->GetRoutePosition(10));
    ExpectNear(c->GetRoutePosition(-30), c->GetRoutePosition(10));  // negative distances wrap too
}

TEST_F(RacingLineTest, RoutePointDirectionIsUnitAndPointsDownTheLine) {
    WaypointCircuit* c = Square(10);
    for (float d : {0.f, 3.f, 10.f, 17.5f, 29.f, 39.9f}) {
        const Vanta::RoutePoint p = c->GetRoutePoint(d);
        EXPECT_NEAR(engine::Magnitude(p.direction), 1.f, 1e-4f) << "at " << d;
        // A little further along lies ahead of the point.
        const Vector3 later = c->GetRoutePosition(d + 1.f);
        EXPECT_GT(engine::Dot(later - p.position, p.direction), 0.f) << "at " << d;
    }
    // Half way along the first side the line runs along +X.
    ExpectNear(c->GetRoutePoint(5).direction, {1, 0, 0}, 0.05f);
}

TEST_F(RacingLineTest, CatmullRomPassesThroughTheInnerPoints) {
    const Vector3 p0{0, 0, 0}, p1{1, 2, 0}, p2{4, 2, 1}, p3{5, 0, 3};
    ExpectNear(WaypointCircuit::CatmullRom(p0, p1, p2, p3, 0), p1);
    ExpectNear(WaypointCircuit::CatmullRom(p0, p1, p2, p3, 1), p2);
}

TEST_F(RacingLineTest, CircuitWithOneNodeAnswersWithoutFailing) {
    engine::SceneObject* path = engine::CreateSceneObject("Lonely");
    path->SetActiveFlag(false);
    auto* c = path->Add<WaypointCircuit>();
    engine::SceneObject* n = engine::CreateSceneObject("N", &path->transform());
    n->transform().SetPosition({3, 0, 4});
    c->waypointList.items.emplace_back(&n->transform());
    path->SetActiveFlag(true);
    EXPECT_TRUE(c->distances.empty());
    ExpectNear(c->GetRoutePosition(12), path->transform().position());
    EXPECT_EQ(c->Length(), 0.f);
}

// The tracker on a racer standing on a 1000 m loop, three laps.
class ProgressTest : public RacingLineTest {
protected:
    void SetUp() override {
        RacingLineTest::SetUp();
        circuit = Square(250);
        race = engine::CreateSceneObject("RaceManager")->Add<Vanta::RaceManager>();
        race->playerCar = nullptr;  // nothing spawns: the tracker is tested on its own
        racer = engine::CreateSceneObject("Racer");
        stats = racer->Add<Vanta::Statistics>();
        tracker = racer->Add<ProgressTracker>();
    }
    void PlaceAt(float dist) {
        racer->transform().SetPosition(circuit->GetRoutePosition(dist));
        tracker->progressDistance = dist;
    }
    WaypointCircuit* circuit = nullptr;
    Vanta::RaceManager* race = nullptr;
    engine::SceneObject* racer = nullptr;
    Vanta::Statistics* stats = nullptr;
    ProgressTracker* tracker = nullptr;
};

TEST_F(ProgressTest, TrackerMakesItsTargetAndNamesIt) {
    stats->racerDetails.racerName = "Ada";
    ASSERT_TRUE(tracker->target);
    EXPECT_EQ(stats->target.get(), tracker->target.get());
    Frames(1);
    EXPECT_EQ(tracker->target->sceneObject().name, "Ada Progress Tracker");
    // The target lies ahead on the line and faces along it.
    EXPECT_GT(tracker->target->position().x, 10.f);
    EXPECT_GT(tracker->target->forward().x, 0.8f);

    engine::SceneObject* point = &tracker->target->sceneObject();
    engine::Ref<engine::SceneObject> pointRef(point);
    engine::Destroy(racer);
    Frames(1);
    EXPECT_FALSE(pointRef) << "the target goes with its racer";
}

TEST_F(ProgressTest, CompletionOverTheLaps) {
    PlaceAt(1500);
    Frames(3);
    EXPECT_NEAR(tracker->progressDistance, 1500.f, 1.f) << "a racer standing on its progress point stays put";
    EXPECT_FLOAT_EQ(tracker->raceCompletion, 50.f);

    stats->knockedOut = true;
    PlaceAt(2000);
    Frames(3);
    EXPECT_FLOAT_EQ(tracker->raceCompletion, 50.f) << "a knocked-out racer keeps its last value";

    stats->finishedRace = true;
    Frames(1);
    EXPECT_FLOAT_EQ(tracker->raceCompletion, 100.f);
}

TEST_F(ProgressTest, RacerStillDrivingNeverReachesAFinishersCompletion) {
    // A racer that missed a node drives on past the race length without finishing.
    PlaceAt(2950);
    Frames(3);
    racer->transform().SetPosition(circuit->GetRoutePosition(3100));
    Frames(30);
    EXPECT_GT(tracker->progressDistance, 3000.f);
    EXPECT_LT(tracker->raceCompletion, 100.f) << "only a finished racer has 100, so finishers stay ahead";
}

TEST_F(ProgressTest, RespawnAtANodeStartsProgressAgainFromThatNodeInTheLapItIsOn) {
    // A 1000 m square: node 1 stands at 250 m, node 3 at 750 m. The node a few metres ahead
    // of a trailing progress point stays in the same lap, and one just behind the line is
    // the end of the lap before.
    const auto& nodes = circuit->Waypoints();
    ASSERT_EQ(nodes.size(), 4u);
    struct Case {
        float before;
        size_t node;
        float after;
    };
    for (Case c : {Case{1400, 1, 1250}, Case{1240, 1, 1250}, Case{2600, 3, 2750}, Case{2010, 3, 1750}, Case{-20, 3, -250}}) {
        SCOPED_TRACE(c.before);
        PlaceAt(c.before);
        racer->transform().SetPosition(nodes[c.node]->position());
        tracker->ResetToNode(*nodes[c.node]);
        EXPECT_FLOAT_EQ(tracker->progressDistance, c.after);
    }
}

TEST_F(ProgressTest, ProgressChasesTheRacerBothWays) {
    PlaceAt(100);
    Frames(2);
    // Moved 30 m on: the progress point lies behind and steps forward over a few frames.
    racer->transform().SetPosition(circuit->GetRoutePosition(130));
    Frames(30);
    EXPECT_NEAR(tracker->progressDistance, 130.f, 5.f);
    // Moved back 40 m: the point runs ahead by more than 5 m and steps back.
    racer->transform().SetPosition(circuit->GetRoutePosition(90));
    Frames(30);
    EXPECT_NEAR(tracker->progressDistance, 90.f, 5.f);
    EXPECT_LE(tracker->progressDistance, 95.f);
}

TEST_F(ProgressTest, CompletionKeepsTwoDecimals) {
    PlaceAt(1234.5678f);
    Frames(2);
    const float c = tracker->raceCompletion;
    EXPECT_FLOAT_EQ(c, engine::Round(c * 100.f) / 100.f);
    EXPECT_NEAR(c, tracker->progressDistance / 3000.f * 100.f, 0.006f);
}

}  // namespace
}  // namespace vanta_test
