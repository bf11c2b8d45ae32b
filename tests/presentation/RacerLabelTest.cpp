// Labels over opponents and pointers over racers.
#include <cmath>
#include <string>

#include "platform/render/WorldText.h"
#include "presentation/RacerName.h"
#include "presentation/RacerPointer.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "tests/support/EngineFixture.h"

namespace vanta_test {
namespace {

using Vanta::RacerName;

// Stages a race with the player in 3rd place at the origin, unrotated, so +z is ahead. Tests add
// opponents by position and rank, then step frames and read what the labels and pointers show.
class RacerLabelTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        race = engine::CreateSceneObject("RaceManager")->Add<Vanta::RaceManager>();
        player = Racer("You", {0, 0, 0}, 3);
        player->sceneObject().tag = "Player";
        Frames(1);
        // Set after the first frame, so a state chosen by the manager during that frame cannot
        // replace it.
        race->_raceState = Vanta::RaceManager::RaceState::Racing;
    }

    Vanta::Statistics* Racer(const std::string& name, engine::Vector3 at, int rank) {
        engine::SceneObject* g = engine::CreateSceneObject(name);
        g->transform().SetPosition(at);
        auto* s = g->Add<Vanta::Statistics>();
        // The component is switched off so that the name and rank written by hand stay the test's
        // input.
        s->SetEnabled(false);
        s->racerDetails.racerName = name;
        s->rank = rank;
        return s;
    }

    // A label as the race manager makes it: target set, then Initialize. No offset, so the
    // label's distance is the racer's.
    RacerName* Label(Vanta::Statistics* target, RacerName::DisplayMode mode = RacerName::DisplayMode::OnlyRankAhead) {
        engine::SceneObject* g = engine::CreateSceneObject("Label");
        // Must be the first child created under the label, because Shown looks at child 0.
        engine::SceneObject* texts = engine::CreateSceneObject("Texts", &g->transform());
        auto* label = g->Add<RacerName>();
        label->displayMode = mode;
        label->positionOffset = {0, 0, 0};
        label->racerPosition = texts->Add<engine::WorldText>();
        label->racerName = engine::CreateSceneObject("Name", &g->transform())->Add<engine::WorldText>();
        label->racerDistance = engine::CreateSceneObject("Distance", &g->transform())->Add<engine::WorldText>();
        label->target = &target->transform();
        label->Initialize();
        return label;
    }
    // Reads the active flag of the "Texts" child, not of the label object, which is also the
    // parent of the name and distance texts.
    static bool Shown(RacerName* label) { return label->transform().Child(0)->sceneObject().activeFlag(); }

    Vanta::RaceManager* race = nullptr;
    Vanta::Statistics* player = nullptr;
};

TEST_F(RacerLabelTest, OnlyTheRacerOnePlaceAheadIsLabelledWhenNearAndInFront) {
    // The player is 3rd; the 2nd is 20 m ahead, the leader 10 m ahead.
    RacerName* second = Label(Racer("Second", {0, 0, 20}, 2));
    // Nearer than the second, so distance cannot be what hides it: rank 1 is two places ahead of
    // rank 3.
    RacerName* leader = Label(Racer("Leader", {0, 0, 10}, 1));
    Frames(1);
    EXPECT_TRUE(Shown(second));
    EXPECT_FALSE(Shown(leader));
    EXPECT_EQ(second->racerPosition->text, "2");
    EXPECT_EQ(second->racerName->text, "Second");
    EXPECT_EQ(second->racerDistance->text, "20M");

    // The label rides on its racer from now on.
    EXPECT_EQ(second->transform().parent(), &second->target->transform());

    // Distances truncate, and beyond 30 m the label goes.
    second->target->SetPosition({0, 0, 29.9f});
    // 29.9 tells truncation from rounding, which would give "30M".
    Frames(1);
    EXPECT_TRUE(Shown(second));
    EXPECT_EQ(second->racerDistance->text, "29M");
    second->target->SetPosition({0, 0, 30.01f});
    Frames(1);
    EXPECT_FALSE(Shown(second));

    // Level with the player counts as ahead; behind does not.
    second->target->SetPosition({5, 0, 0});
    // The offset (5, 0, 0) has a forward part of exactly 0, the boundary between ahead and behind.
    Frames(1);
    EXPECT_TRUE(Shown(second));
    // The distance is still only about 5.02 m, so being half a metre behind is what hides the
    // label.
    second->target->SetPosition({5, 0, -0.5f});
    Frames(1);
    EXPECT_FALSE(Shown(second));
}

TEST_F(RacerLabelTest, AlwaysDisplayLabelsEveryoneNearAndOnlyWhileRacing) {
    RacerName* leader = Label(Racer("Leader", {0, 0, 10}, 1), RacerName::DisplayMode::AlwaysDisplay);
    // One place ahead of the player, so its rank would qualify in either mode; 50 m is what keeps
    // it hidden.
    RacerName* far = Label(Racer("Far", {0, 0, 50}, 2), RacerName::DisplayMode::AlwaysDisplay);
    Frames(1);
    EXPECT_TRUE(Shown(leader));
    EXPECT_FALSE(Shown(far));
    // The leader's label was showing just before and nobody moves, so the first change of state
    // alone must hide it. Later passes check that it stays hidden.
    for (auto state : {Vanta::RaceManager::RaceState::Paused, Vanta::RaceManager::RaceState::Complete,
                       Vanta::RaceManager::RaceState::Replay}) {
        race->_raceState = state;
        Frames(1);
        EXPECT_FALSE(Shown(leader));
    }
}

TEST_F(RacerLabelTest, PointerKeepsItsHeightAndTheHeadingOnly) {
    Vanta::Statistics* racer = Racer("Jumper", {3, 2, 4}, 1);
    auto* pointer = engine::CreateSceneObject("Pointer")->Add<Vanta::RacerPointer>();
    pointer->target = &racer->transform();
    Frames(1);
    EXPECT_FLOAT_EQ(pointer->transform().position().y, 27.f);

    // Over a jump, pitched and turned: same height, same heading, no pitch.
    racer->transform().SetPosition({8, 10, 9});
    racer->transform().SetRotation(engine::Euler(30, 90, 0));
    Frames(1);
    const engine::Vector3 p = pointer->transform().position();
    EXPECT_FLOAT_EQ(p.x, 8.f);
    // The racer rose from 2 to 10; a pointer that followed it would be at 35 instead of 27.
    EXPECT_FLOAT_EQ(p.y, 27.f);
    EXPECT_FLOAT_EQ(p.z, 9.f);
    // A yaw of 90 degrees turns +z to +x. Had the 30 degree pitch carried over, y would be 0.5 in
    // size and x about 0.87.
    const engine::Vector3 fwd = pointer->transform().forward();
    EXPECT_NEAR(fwd.y, 0.f, 1e-4f);
    EXPECT_NEAR(fwd.x, 1.f, 1e-4f);
}

}  // namespace
}  // namespace vanta_test
