// The order in which the engine calls components, for new objects, copies, activation
// and destruction, and the physics steps per tick under the time scale.
#include <string>
#include <vector>

#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

// Keeps one shared log that Recorder components append to, so the order of calls across different
// objects can be compared as a plain list of strings. Tests create, copy, switch or destroy
// objects, run frames, and drain the log with Take between steps. StepCounter covers the physics
// side by counting steps under different time scales. The log is static and outlives a single
// test, which is why the fixture clears it during set-up.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// Records every moment it is called at, tagged with its label.
class Recorder : public Component {
public:
    // The default shows up in calls made before a test sets its own label. The label is read at
    // call time, so later calls carry the new one.
    std::string label = "r";
    void OnCreate() override { Calls().push_back(label + ".OnCreate"); }
    void OnEnabled() override { Calls().push_back(label + ".OnEnabled"); }
    void OnFirstFrame() override { Calls().push_back(label + ".OnFirstFrame"); }
    void OnPhysicsStep() override { Calls().push_back(label + ".OnPhysicsStep"); }
    void OnFrame() override { Calls().push_back(label + ".OnFrame"); }
    void OnAfterFrame() override { Calls().push_back(label + ".OnAfterFrame"); }
    void OnDisabled() override { Calls().push_back(label + ".OnDisabled"); }
    void OnDestroyed() override { Calls().push_back(label + ".OnDestroyed"); }
    // Describes label as a public member. The copy test depends on a copy carrying this field.
    BOOST_DESCRIBE_CLASS(Recorder, (Component), (label), (), ())
};
ENGINE_REGISTER_COMPONENT(Recorder)

// Counts physics steps.
class StepCounter : public Component {
public:
    int steps = 0;
    void OnPhysicsStep() override { ++steps; }
    BOOST_DESCRIBE_CLASS(StepCounter, (Component), (), (), ())
};
ENGINE_REGISTER_COMPONENT(StepCounter)

class LifecycleTest : public vanta_test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Cleared after the base set-up, so each test starts empty whatever earlier tests in the
        // same process logged.
        Calls().clear();
    }
    // Returns the log and empties it, so each check sees only the calls made since the previous
    // Take.
    static std::vector<std::string> Take() {
        auto c = Calls();
        Calls().clear();
        return c;
    }
};

}  // namespace

TEST_F(LifecycleTest, NewObjectIsCreatedAndEnabledAtOnceAndRunsFirstFrameWorkBeforeItsFirstFrame) {
    SceneObject* g = CreateSceneObject("A");
    g->Add<Recorder>()->label = "a";
    // OnCreate and OnEnabled ran inside Add, before the label was set.
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnCreate", "r.OnEnabled"}));
    Frames(1);
    // 1/60 s is less than one 0.02 s physics step: no OnPhysicsStep in the first frame.
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.OnFirstFrame", "a.OnFrame", "a.OnAfterFrame"}));
    Frames(1);
    // Two frames add up to 0.033 s, which is past 0.02 s, so one step is due. It runs ahead of the
    // frame's own OnFrame.
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.OnPhysicsStep", "a.OnFrame", "a.OnAfterFrame"}));
    Destroy(g);
    EXPECT_TRUE(Take().empty()) << "destroy waits for the end of the tick";
    Frames(1);
    auto calls = Take();
    // Guards the index below. Only the last two calls are checked, because the object may still
    // get its usual frame calls in the tick that removes it.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "a.OnDisabled");
    EXPECT_EQ(calls.back(), "a.OnDestroyed");
}

TEST_F(LifecycleTest, CopiedHierarchyWakesParentsFirstWithFieldsAlreadyCopied) {
    SceneObject* original = CreateSceneObject("Car");
    original->SetActiveFlag(false);  // a held template: no calls of its own
    original->Add<Recorder>()->label = "root";
    SceneObject* child = CreateSceneObject("Wheel", &original->transform());
    child->Add<Recorder>()->label = "wheel";
    // Adding a component to an inactive object does not create it yet; OnCreate waits for
    // activation.
    EXPECT_EQ(Take(), (std::vector<std::string>{}));

    SceneObject* copy = Copy(*original);
    EXPECT_TRUE(Take().empty()) << "a copy of an inactive object stays inactive";
    copy->SetActiveFlag(true);
    // Each object is created and enabled before its child is touched, and the copied labels can
    // already be seen in OnCreate.
    EXPECT_EQ(Take(), (std::vector<std::string>{"root.OnCreate", "root.OnEnabled", "wheel.OnCreate", "wheel.OnEnabled"}));
    EXPECT_EQ(copy->name, "Car(Clone)");
    EXPECT_EQ(copy->transform().Child(0)->sceneObject().name, "Wheel") << "only the root is renamed";
    Frames(1);
    // Each phase runs over both objects before the next phase starts. The original is still
    // inactive and adds nothing.
    EXPECT_EQ(Take(), (std::vector<std::string>{"root.OnFirstFrame", "wheel.OnFirstFrame", "root.OnFrame", "wheel.OnFrame",
                                                "root.OnAfterFrame", "wheel.OnAfterFrame"}));
}

TEST_F(LifecycleTest, DisabledComponentIsCreatedButWaitsToBeEnabledForItsFirstFrameWork) {
    SceneObject* g = CreateSceneObject("A");
    g->SetActiveFlag(false);
    auto* r = g->Add<Recorder>();
    r->SetEnabled(false);
    EXPECT_TRUE(Take().empty());
    g->SetActiveFlag(true);
    // Activation creates the component even though it is disabled, but enabling and first-frame
    // work wait for SetEnabled.
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnCreate"}));
    Frames(2);
    EXPECT_TRUE(Take().empty());
    r->SetEnabled(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnEnabled"}));
    Frames(1);
    EXPECT_EQ(Take().front(), "r.OnFirstFrame");
    g->SetActiveFlag(false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnDisabled"}));
}

TEST_F(LifecycleTest, PhysicsStepsFollowTheTimeScale) {
    struct Case {
        float scale;
        int expectedSteps;  // over 60 frames of 1/60 s at 0.02 s steps
    };
    // Sixty frames are one real second, so the step count is the scale divided by 0.02: at 0.5
    // that gives 25, at 2 it gives 100.
    for (Case c : {Case{0.f, 0}, Case{0.5f, 25}, Case{1.f, 50}, Case{2.f, 100}}) {
        SCOPED_TRACE(c.scale);
        // Restarts the engine for each case, since the clock checks below expect time to have
        // started from 0.
        TearDown();
        SetUp();
        auto* counter = CreateSceneObject("S")->Add<StepCounter>();
        Clock::SetScale(c.scale);
        Frames(60);
        EXPECT_EQ(counter->steps, c.expectedSteps);
        EXPECT_NEAR(Clock::now(), c.scale * 1.0f, 1e-4);
        EXPECT_NEAR(Clock::realNow(), 1.0f, 1e-4);
    }
}

TEST_F(LifecycleTest, StepsPerTickAreBoundedAndNotOwedAfterAStall) {
    auto* counter = CreateSceneObject("S")->Add<StepCounter>();
    // A full second would be worth 50 steps of 0.02 s, but one tick runs no more than the clock's
    // limit.
    Engine::Tick(1.0f);  // a one-second hitch
    EXPECT_EQ(Engine::lastTickPhysicsSteps(), Clock::maxStepsPerFrame());
    counter->steps = 0;
    Frames(60);
    EXPECT_EQ(counter->steps, 50) << "the stalled steps are dropped, not run later";
}

TEST_F(LifecycleTest, DestroyedHandlesReadEmptyAtTheEndOfTheTickOrAtOnce) {
    SceneObject* a = CreateSceneObject("A");
    auto* ra = a->Add<Recorder>();
    Ref<SceneObject> objectRef = a;
    Ref<Recorder> componentRef = ra;
    // Holds a handle to a child's transform, to show that destroying the parent also empties
    // handles further down.
    Ref<Transform> childRef = &CreateSceneObject("Child", &a->transform())->transform();

    Destroy(a);
    EXPECT_TRUE(objectRef) << "still there until the end of the tick";
    EXPECT_EQ(Scene::FindByName("A"), nullptr) << "but no longer found";
    Frames(1);
    EXPECT_FALSE(objectRef);
    EXPECT_FALSE(componentRef);
    EXPECT_FALSE(childRef) << "children go with their parent";

    SceneObject* b = CreateSceneObject("B");
    Ref<SceneObject> bRef = b;
    // Unlike Destroy, this empties the handle without a tick having to run.
    DestroyImmediate(b);
    EXPECT_FALSE(bRef);

    // A destroyed component leaves its object in place.
    SceneObject* c = CreateSceneObject("C");
    Ref<Recorder> rc = c->Add<Recorder>();
    Destroy(rc.get());
    Frames(1);
    EXPECT_FALSE(rc);
    EXPECT_NE(Scene::FindByName("C"), nullptr);
}

TEST_F(LifecycleTest, DelayedDestroyWaitsForGameTime) {
    Ref<SceneObject> g = CreateSceneObject("A");
    Destroy(g.get(), 0.5f);
    // The two waits fall on either side of the 0.5 s delay, at 0.45 and 0.55, so a frame of
    // rounding cannot change the result.
    Seconds(0.45f);
    EXPECT_TRUE(g);
    Seconds(0.1f);
    EXPECT_FALSE(g);
}

TEST_F(LifecycleTest, FindsSeeActiveLiveObjectsOnly) {
    SceneObject* root = CreateSceneObject("Root");
    root->tag = "Player";
    SceneObject* child = CreateSceneObject("Child", &root->transform());
    child->Add<StepCounter>();
    EXPECT_EQ(Scene::FindByTag("Player"), root);
    EXPECT_EQ(Scene::FindByName("Root/Child"), child);
    EXPECT_NE(root->FindInChildren<StepCounter>(), nullptr);
    // The search upward starts with the object itself, so the child's own transform is found
    // before the root's.
    EXPECT_EQ(child->FindInParents<Transform>(), &child->transform());
    EXPECT_EQ(Scene::FindAll<StepCounter>().size(), 1u);
    root->SetActiveFlag(false);
    // The child's own flag was not changed; an inactive parent is enough to hide it. Passing true,
    // as below, includes inactive objects in the search.
    EXPECT_EQ(Scene::FindByName("Child"), nullptr);
    EXPECT_EQ(Scene::FindFirst<StepCounter>(), nullptr);
    EXPECT_NE(Scene::FindFirst<StepCounter>(true), nullptr);
    EXPECT_EQ(root->FindAllInChildren<StepCounter>(true).size(), 1u);
}
