// The order in which the engine calls components, for new objects, copies, activation
// and destruction, and the physics steps per tick under the time scale.
#include <string>
#include <vector>

#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// Records every moment it is called at, tagged with its label.
class Recorder : public Component {
public:
    std::string label = "r";
    void Awake() override { Calls().push_back(label + ".Awake"); }
    void OnEnable() override { Calls().push_back(label + ".OnEnable"); }
    void Start() override { Calls().push_back(label + ".Start"); }
    void FixedUpdate() override { Calls().push_back(label + ".FixedUpdate"); }
    void Update() override { Calls().push_back(label + ".Update"); }
    void LateUpdate() override { Calls().push_back(label + ".LateUpdate"); }
    void OnDisable() override { Calls().push_back(label + ".OnDisable"); }
    void OnDestroy() override { Calls().push_back(label + ".OnDestroy"); }
    BOOST_DESCRIBE_CLASS(Recorder, (Component), (label), (), ())
};
ENGINE_REGISTER_COMPONENT(Recorder)

// Counts physics steps.
class StepCounter : public Component {
public:
    int steps = 0;
    void FixedUpdate() override { ++steps; }
    BOOST_DESCRIBE_CLASS(StepCounter, (Component), (), (), ())
};
ENGINE_REGISTER_COMPONENT(StepCounter)

class LifecycleTest : public vanta_test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Calls().clear();
    }
    static std::vector<std::string> Take() {
        auto c = Calls();
        Calls().clear();
        return c;
    }
};

}  // namespace

TEST_F(LifecycleTest, NewObjectRunsAwakeEnableAtOnceAndStartBeforeItsFirstFrame) {
    GameObject* g = CreateGameObject("A");
    g->AddComponent<Recorder>()->label = "a";
    // Awake and OnEnable ran inside AddComponent, before the label was set.
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    Frames(1);
    // 1/60 s is less than one 0.02 s physics step: no FixedUpdate in the first frame.
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.Start", "a.Update", "a.LateUpdate"}));
    Frames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    Destroy(g);
    EXPECT_TRUE(Take().empty()) << "destroy waits for the end of the tick";
    Frames(1);
    auto calls = Take();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "a.OnDisable");
    EXPECT_EQ(calls.back(), "a.OnDestroy");
}

TEST_F(LifecycleTest, CopiedHierarchyWakesParentsFirstWithFieldsAlreadyCopied) {
    GameObject* original = CreateGameObject("Car");
    original->SetActive(false);  // a held template: no calls of its own
    original->AddComponent<Recorder>()->label = "root";
    GameObject* child = CreateGameObject("Wheel", &original->transform());
    child->AddComponent<Recorder>()->label = "wheel";
    EXPECT_EQ(Take(), (std::vector<std::string>{}));

    GameObject* copy = Instantiate(*original);
    EXPECT_TRUE(Take().empty()) << "a copy of an inactive object stays inactive";
    copy->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"root.Awake", "root.OnEnable", "wheel.Awake", "wheel.OnEnable"}));
    EXPECT_EQ(copy->name, "Car(Clone)");
    EXPECT_EQ(copy->transform().GetChild(0)->gameObject().name, "Wheel") << "only the root is renamed";
    Frames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"root.Start", "wheel.Start", "root.Update", "wheel.Update",
                                                "root.LateUpdate", "wheel.LateUpdate"}));
}

TEST_F(LifecycleTest, DisabledComponentAwakesButWaitsForEnableAndStart) {
    GameObject* g = CreateGameObject("A");
    g->SetActive(false);
    auto* r = g->AddComponent<Recorder>();
    r->SetEnabled(false);
    EXPECT_TRUE(Take().empty());
    g->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.Awake"}));
    Frames(2);
    EXPECT_TRUE(Take().empty());
    r->SetEnabled(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnEnable"}));
    Frames(1);
    EXPECT_EQ(Take().front(), "r.Start");
    g->SetActive(false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnDisable"}));
}

TEST_F(LifecycleTest, PhysicsStepsFollowTheTimeScale) {
    struct Case {
        float scale;
        int expectedSteps;  // over 60 frames of 1/60 s at 0.02 s steps
    };
    for (Case c : {Case{0.f, 0}, Case{0.5f, 25}, Case{1.f, 50}, Case{2.f, 100}}) {
        SCOPED_TRACE(c.scale);
        TearDown();
        SetUp();
        auto* counter = CreateGameObject("S")->AddComponent<StepCounter>();
        Time::SetTimeScale(c.scale);
        Frames(60);
        EXPECT_EQ(counter->steps, c.expectedSteps);
        EXPECT_NEAR(Time::time(), c.scale * 1.0f, 1e-4);
        EXPECT_NEAR(Time::unscaledTime(), 1.0f, 1e-4);
    }
}

TEST_F(LifecycleTest, StepsPerTickAreBoundedAndNotOwedAfterAStall) {
    auto* counter = CreateGameObject("S")->AddComponent<StepCounter>();
    Engine::Tick(1.0f);  // a one-second hitch
    EXPECT_EQ(Engine::lastTickPhysicsSteps(), Time::maximumStepsPerFrame());
    counter->steps = 0;
    Frames(60);
    EXPECT_EQ(counter->steps, 50) << "the stalled steps are dropped, not run later";
}

TEST_F(LifecycleTest, DestroyedHandlesReadEmptyAtTheEndOfTheTickOrAtOnce) {
    GameObject* a = CreateGameObject("A");
    auto* ra = a->AddComponent<Recorder>();
    Ref<GameObject> objectRef = a;
    Ref<Recorder> componentRef = ra;
    Ref<Transform> childRef = &CreateGameObject("Child", &a->transform())->transform();

    Destroy(a);
    EXPECT_TRUE(objectRef) << "still there until the end of the tick";
    EXPECT_EQ(GameObject::Find("A"), nullptr) << "but no longer found";
    Frames(1);
    EXPECT_FALSE(objectRef);
    EXPECT_FALSE(componentRef);
    EXPECT_FALSE(childRef) << "children go with their parent";

    GameObject* b = CreateGameObject("B");
    Ref<GameObject> bRef = b;
    DestroyImmediate(b);
    EXPECT_FALSE(bRef);

    // A destroyed component leaves its object in place.
    GameObject* c = CreateGameObject("C");
    Ref<Recorder> rc = c->AddComponent<Recorder>();
    Destroy(rc.get());
    Frames(1);
    EXPECT_FALSE(rc);
    EXPECT_NE(GameObject::Find("C"), nullptr);
}

TEST_F(LifecycleTest, DelayedDestroyWaitsForGameTime) {
    Ref<GameObject> g = CreateGameObject("A");
    Destroy(g.get(), 0.5f);
    Seconds(0.45f);
    EXPECT_TRUE(g);
    Seconds(0.1f);
    EXPECT_FALSE(g);
}

TEST_F(LifecycleTest, FindsSeeActiveLiveObjectsOnly) {
    GameObject* root = CreateGameObject("Root");
    root->tag = "Player";
    GameObject* child = CreateGameObject("Child", &root->transform());
    child->AddComponent<StepCounter>();
    EXPECT_EQ(GameObject::FindWithTag("Player"), root);
    EXPECT_EQ(GameObject::Find("Root/Child"), child);
    EXPECT_NE(root->GetComponentInChildren<StepCounter>(), nullptr);
    EXPECT_EQ(child->GetComponentInParent<Transform>(), &child->transform());
    EXPECT_EQ(FindObjectsOfType<StepCounter>().size(), 1u);
    root->SetActive(false);
    EXPECT_EQ(GameObject::Find("Child"), nullptr);
    EXPECT_EQ(FindObjectOfType<StepCounter>(), nullptr);
    EXPECT_NE(FindObjectOfType<StepCounter>(true), nullptr);
    EXPECT_EQ(root->GetComponentsInChildren<StepCounter>(true).size(), 1u);
}
