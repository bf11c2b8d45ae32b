// Scene and template files read through the described fields, copies with reference
// redirection, enum names, and the one clear error for each kind of broken file.
#include <filesystem>
#include <fstream>

#include "platform/core/SceneLoader.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

// Checks how JSON scenes and templates become live objects. Part has described fields of many
// kinds, from numbers and enums to record lists and references, so one component can exercise most
// of the reader. The ReflectionTest cases pass text straight to SceneLoader::Read, copy
// hierarchies and set fields by name. The SceneLoadTest cases write a content folder to disk and
// go through Scenes, which adds the build list, deferred and asynchronous loads, and templates. In
// both groups a refused file must leave the count of live objects as it was and report an error
// that says where the trouble lies.
class Part : public Component {
public:
    // The enumerator spellings are also the words a file must use. "Meduim" is accepted for the
    // third value and "Medium" is refused, and the cases below rely on both.
    enum class Kind { Circuit, LapKnockout, Meduim };
    BOOST_DESCRIBE_NESTED_ENUM(Kind, Circuit, LapKnockout, Meduim)
    struct Reward {
        int currency = 0;
        std::string unlock;
        // Describing the record as well lets the reader fill a list of them key by key and name a
        // bad one by index, as in Part.rewards[0].currency.
        BOOST_DESCRIBE_CLASS(Reward, (), (currency, unlock), (), ())
    };

    // The defaults of laps, speed, on, title, kind, offset and tint all differ from the values in
    // kGoodScene (laps is 3 here, 5 there), so a field the reader skipped would show up as a
    // failed check.
    int laps = 3;
    float speed = 1.5f;
    bool on = true;
    std::string title = "You";
    Kind kind = Kind::Circuit;
    Vector3 offset{0, 0, 0};
    Quaternion turn{1, 0, 0, 0};
    Color tint = Color(1, 1, 1, 1);
    std::vector<Reward> rewards;
    std::vector<float> weights;
    Ref<Transform> node;                  // inside or outside the copied hierarchy
    Ref<SceneObject> other;
    Ref<Part> sibling;
    std::vector<Ref<Transform>> nodes;

    int runtimeCounter = 0;  // not described: run-time state starts fresh in copies

    // Only fields listed here can be read from a file, set by name or carried into a copy. A new
    // field left out of the list is treated like runtimeCounter.
    BOOST_DESCRIBE_CLASS(Part, (Component),
                         (laps, speed, on, title, kind, offset, turn, tint, rewards, weights, node, other, sibling, nodes),
                         (), ())
};
// Registration ties the name "Part" to the class. The "type" keys in the JSON and
// ComponentTypes::Find("Part") both depend on it.
ENGINE_REGISTER_COMPONENT(Part)

class ReflectionTest : public vanta_test::EngineFixture {};

// References are written as slash-separated paths from a root object, such as Track/Path/N0. The
// first reward leaves out unlock, and the component leaves out turn and sibling, so the file also
// covers fields that are absent.
const char* kGoodScene = R"({
  "objects": [
    { "name": "Track", "children": [
        { "name": "Path", "children": [ {"name": "N0", "position": [0, 0, 10]}, {"name": "N1"} ] } ] },
    { "name": "Race", "tag": "Finish", "layer": "Ground", "position": [1, 2, 3], "rotation": [0, 90, 0],
      "components": [ { "type": "Part", "laps": 5, "speed": 2, "on": false, "title": "Grid",
                        "kind": "Meduim", "offset": [1, 2, 3], "tint": "#FF000080",
                        "rewards": [ {"currency": 1000}, {"currency": 500, "unlock": "Bike"} ],
                        "weights": [0.5, 1], "node": "Track/Path/N0", "other": "Track",
                        "nodes": ["Track/Path/N0", "Track/Path/N1"] } ] }
  ]
})";

}  // namespace

TEST_F(ReflectionTest, SceneFileFillsEveryKindOfField) {
    auto r = SceneLoader::Read("scenes/Good.json", kGoodScene, false);
    ASSERT_TRUE(r.ok()) << r.error;
    // Read only hands back the roots. The lookups by name below come after this separate step,
    // which puts them into the running scene.
    SceneLoader::MakeLive(r.roots);
    SceneObject* race = Scene::FindByName("Race");
    ASSERT_NE(race, nullptr);
    EXPECT_EQ(race->tag, "Finish");
    EXPECT_EQ(race->layer(), Layers::Index("Ground"));
    // The rotation is given in degrees in the file and read back as Euler angles, so it is
    // compared with a tolerance, not exactly.
    EXPECT_NEAR(race->transform().worldEulerDegrees().y, 90, 1e-3);
    auto* p = race->Get<Part>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->laps, 5);
    EXPECT_FLOAT_EQ(p->speed, 2);
    EXPECT_FALSE(p->on);
    EXPECT_EQ(p->title, "Grid");
    EXPECT_EQ(p->kind, Part::Kind::Meduim);
    EXPECT_EQ(p->offset, Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(p->tint.r, 1);
    // The last two hex digits of #FF000080 are alpha: 0x80 is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(p->tint.a, 128 / 255.f, 1e-6);
    // An ASSERT, because the next check indexes rewards[1] and must not run on a shorter list.
    ASSERT_EQ(p->rewards.size(), 2u);
    EXPECT_EQ(p->rewards[1].unlock, "Bike");
    // The conditional keeps a missing N0 from being dereferenced. The assertion on its own would
    // then pass for a null reference, so it relies on N0 having been created.
    EXPECT_EQ(p->node.get(), Scene::FindByName("N0") ? &Scene::FindByName("N0")->transform() : nullptr);
    EXPECT_EQ(p->other.get(), Scene::FindByName("Track"));
    EXPECT_EQ(p->nodes.size(), 2u);
    EXPECT_FALSE(p->sibling) << "a field the file leaves out keeps its default";
}

TEST_F(ReflectionTest, EachKindOfBrokenFileGivesOneErrorNamingFileObjectAndField) {
    struct Case {
        const char* what;
        const char* text;
        // Null for the case that is not JSON at all, where only the start of the message is
        // checked.
        const char* expected;  // the whole message
    };
    // The messages are compared whole, so any change of wording in the reader must be made here
    // too. A path such as A/B names a nested object, and components[0] stands in for the type name
    // when the type itself is unknown. The value 1.5 for currency is a number but not a whole one,
    // hence "got a number".
    const Case cases[] = {
        {"not JSON", R"({"objects": [ {"name": "A", )", nullptr},
        {"unknown component", R"({"objects": [ {"name": "A", "children": [ {"name": "B", "components": [ {"type": "Nope"} ]} ]} ]})",
         "scenes/Bad.json: object \"A/B\", field components[0]: unknown component \"Nope\""},
        {"unknown field", R"({"objects": [ {"name": "A", "components": [ {"type": "Part", "lapz": 3} ]} ]})",
         "scenes/Bad.json: object \"A\", Part.lapz: unknown field"},
        {"a key an engine component does not have", R"({"objects": [ {"name": "A", "components": [ {"type": "RigidBody", "frozen": true} ]} ]})",
         "scenes/Bad.json: object \"A\", RigidBody.frozen: unknown field"},
        {"wrong type", R"({"objects": [ {"name": "A", "components": [ {"type": "Part", "laps": "three"} ]} ]})",
         "scenes/Bad.json: object \"A\", Part.laps: expected a whole number, got a string"},
        {"wrong type in a list of records", R"({"objects": [ {"name": "A", "components": [ {"type": "Part", "rewards": [ {"currency": 1.5} ]} ]} ]})",
         "scenes/Bad.json: object \"A\", Part.rewards[0].currency: expected a whole number, got a number"},
        {"unknown enum value", R"({"objects": [ {"name": "A", "components": [ {"type": "Part", "kind": "Medium"} ]} ]})",
         "scenes/Bad.json: object \"A\", Part.kind: expected one of Circuit, LapKnockout, Meduim, got \"Medium\""},
        {"reference to nothing", R"({"objects": [ {"name": "A", "components": [ {"type": "Part", "node": "A/Missing"} ]} ]})",
         "scenes/Bad.json: object \"A\", Part.node: no object at \"A/Missing\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before the read, so objects built before the error was found and then not released
        // would raise the count.
        size_t before = ObjectRegistry::LiveCount();
        auto r = SceneLoader::Read("scenes/Bad.json", c.text, false);
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.roots.empty());
        EXPECT_EQ(ObjectRegistry::LiveCount(), before) << "nothing of a refused file is left behind";
        // rfind with position 0 can match only at the start of the string, so a result of 0 means
        // the message begins with that prefix.
        if (c.expected) EXPECT_EQ(r.error, c.expected);
        else EXPECT_EQ(r.error.rfind("scenes/Bad.json: not valid JSON", 0), 0u) << r.error;
    }
}

// The template's Part refers both to its own child and to an object outside, singly and within one
// list. The copy has to decide for each reference, including each list element, whether its target
// was copied along.
TEST_F(ReflectionTest, CopyRedirectsInsideReferencesKeepsOutsideOnesAndStartsRunTimeStateFresh) {
    SceneObject* outside = CreateSceneObject("Outside");
    SceneObject* tmpl = CreateSceneObject("Bike");
    tmpl->SetActiveFlag(false);
    SceneObject* body = CreateSceneObject("Body", &tmpl->transform());
    auto* a = tmpl->Add<Part>();
    auto* b = body->Add<Part>();
    a->node = &body->transform();
    a->other = outside;
    // A reference to a component, not an object: it must end up at the Part on the copied Body,
    // found by way of that Body.
    a->sibling = b;
    a->nodes = {&body->transform(), &outside->transform()};
    a->rewards = {{7, "x"}};
    // Any value other than the default 0 would do. The copy showing 0 proves that the field was
    // not carried over.
    a->runtimeCounter = 42;

    SceneObject* copy = Copy(*tmpl, Vector3(5, 0, 0), Euler(0, 180, 0));
    auto* ca = copy->Get<Part>();
    Transform* copyBody = copy->transform().Find("Body");
    ASSERT_NE(ca, nullptr);
    ASSERT_NE(copyBody, nullptr);
    EXPECT_EQ(ca->node.get(), copyBody) << "a reference into the hierarchy points into the copy";
    EXPECT_EQ(ca->sibling.get(), copyBody->sceneObject().Get<Part>());
    EXPECT_EQ(ca->other.get(), outside) << "a reference outside stays";
    EXPECT_EQ(ca->nodes[0].get(), copyBody);
    EXPECT_EQ(ca->nodes[1].get(), &outside->transform());
    EXPECT_EQ(ca->rewards[0].currency, 7);
    EXPECT_EQ(ca->runtimeCounter, 0);
    EXPECT_EQ(copy->transform().position(), Vector3(5, 0, 0));
    EXPECT_NEAR(copy->transform().worldEulerDegrees().y, 180, 1e-3);
    // Redirecting must write to the copy alone. If it went through the template's fields, the next
    // copy would point into this one.
    EXPECT_EQ(a->node.get(), &body->transform()) << "the original is untouched";
}

TEST_F(ReflectionTest, EnumNamesBothWays) {
    EXPECT_EQ(EnumName(Part::Kind::Meduim), "Meduim");
    EXPECT_EQ(EnumName(Part::Kind::LapKnockout), "LapKnockout");
    // Starts as Circuit, the zero value, so the successful lookup has to change it before the
    // failed one can be shown to leave it alone.
    Part::Kind k{};
    EXPECT_TRUE(EnumFromName("LapKnockout", k));
    EXPECT_EQ(k, Part::Kind::LapKnockout);
    EXPECT_FALSE(EnumFromName("Medium", k));
    EXPECT_EQ(k, Part::Kind::LapKnockout) << "a failed lookup leaves the value alone";
}

// The two kinds of failure are reported differently: an unknown field name returns false, while a
// known field given the wrong type throws ReadError. A caller has to handle both.
TEST_F(ReflectionTest, SetFieldByNameForOverrides) {
    SceneObject* g = CreateSceneObject("A");
    auto* p = g->Add<Part>();
    const ComponentType* t = ComponentTypes::Find("Part");
    ASSERT_NE(t, nullptr);
    ReadContext ctx;
    ctx.file = "--set";
    EXPECT_TRUE(t->setField(*p, "speed", Json(10), ctx));
    EXPECT_FLOAT_EQ(p->speed, 10);
    EXPECT_FALSE(t->setField(*p, "nothing", Json(1), ctx));
    EXPECT_THROW(t->setField(*p, "laps", Json("x"), ctx), ReadError);
}

// --- scene loading through the build list -------------------------------------------

class SceneLoadTest : public vanta_test::EngineFixture {
protected:
    std::filesystem::path dir;
    // The files and config.contentPath come before the base SetUp, so that the fixture starts with
    // this test's own content folder.
    void SetUp() override {
        // One folder per test: ctest runs the tests of this file side by side.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::path(VANTA_TEST_OUTPUT_DIR) / "scene-load-content" / info->name();
        // Clears what an earlier run left behind, so that a test cannot pass or fail on old files.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "scenes");
        // The order of this list gives the build index: First is 0 and Second is 1. Broken is left
        // off, yet it can still be asked for by name.
        Write("build.json", R"({"scenes": ["First", "Second"], "settings": {"privacyLink": "https://example.invalid/p"}})");
        Write("scenes/First.json", R"({"objects": [ {"name": "One", "components": [ {"type": "Part"} ]} ]})");
        Write("scenes/Second.json", R"({"objects": [ {"name": "Two"} ]})");
        Write("scenes/Broken.json", R"({"objects": [ {"name": "X", "components": [ {"type": "Part", "laps": true} ]} ]})");
        config.contentPath = dir.string();
        EngineFixture::SetUp();
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends and can
    // be read straight away. It does not create folders: the caller must make them first.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
};

TEST_F(SceneLoadTest, LoadsByNameAndPositionAtTheEndOfTheTick) {
    ASSERT_TRUE(Scenes::LoadNow("First"));
    EXPECT_EQ(Scenes::Active().buildIndex, 0);
    EXPECT_EQ(Scenes::BuildSetting("privacyLink"), "https://example.invalid/p");
    SceneObject* keep = CreateSceneObject("Kept");
    KeepAcrossLoads(keep);
    // Index 1 is Second. The return value only says that the request was accepted, and the scene
    // changes in the Frames call below.
    ASSERT_TRUE(Scenes::Load(1));
    EXPECT_NE(Scene::FindByName("One"), nullptr) << "the load waits for the end of the tick";
    Frames(1);
    EXPECT_EQ(Scene::FindByName("One"), nullptr);
    EXPECT_NE(Scene::FindByName("Two"), nullptr);
    EXPECT_NE(Scene::FindByName("Kept"), nullptr);
    EXPECT_EQ(Scenes::Active().name, "Second");
}

// Each of the four requests is refused at the call itself and logs one error, which makes the
// total of 4 at the end. The frames run afterwards show that no refused load was left pending to
// replace First.
TEST_F(SceneLoadTest, BrokenOrUnknownSceneLeavesTheCurrentSceneRunning) {
    ASSERT_TRUE(Scenes::LoadNow("First"));
    EXPECT_FALSE(Scenes::Load("Broken"));
    EXPECT_FALSE(Scenes::Load("Missing"));
    // The build list has only two entries, so the valid indices are 0 and 1.
    EXPECT_FALSE(Scenes::Load(7));
    // build.json does exist one level above the scenes folder, so this name is refused even though
    // it would lead to a real file.
    EXPECT_FALSE(Scenes::Load("../build"));
    Frames(2);
    EXPECT_NE(Scene::FindByName("One"), nullptr);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "scenes/Broken.json: object \"X\", Part.laps: expected a whole number, got a bool"));
    int errors = 0;
    // The comparison yields 0 or 1, so the sum is the number of error entries.
    for (auto& e : log->entries()) errors += e.level == LogLevel::Error;
    EXPECT_EQ(errors, 4);
}

// With activation held back, progress may rise but stops at 0.9, and the old scene stays in place.
// The last tenth and isDone come only with the frame that activates the new scene.
TEST_F(SceneLoadTest, AsynchronousLoadReportsProgressAndHoldsActivation) {
    ASSERT_TRUE(Scenes::LoadNow("First"));
    auto op = Scenes::LoadAsync("Second");
    // Set before any frame runs, otherwise the load could finish during the loop.
    op->allowActivation = false;
    float last = op->progress();
    for (int i = 0; i < 10; ++i) {
        Frames(1);
        // Progress may stand still but must not fall back, as a loading bar driven by it would
        // jump.
        EXPECT_GE(op->progress(), last);
        last = op->progress();
    }
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_NE(Scene::FindByName("One"), nullptr);
    op->allowActivation = true;
    Frames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.f);
    EXPECT_NE(Scene::FindByName("Two"), nullptr);
}

TEST_F(SceneLoadTest, SceneObjectPlacesATemplateAndChangesItsFields) {
    // SetUp creates only the scenes folder, and Write needs this one to exist.
    std::filesystem::create_directories(dir / "resources" / "UI");
    // "./Label" is looked up from the object that holds the component, so it still works when the
    // placed object is renamed from Hud to RaceHud.
    Write("resources/UI/Hud.json", R"({"name": "Hud", "components": [ {"type": "Part", "laps": 2, "node": "./Label"} ],
                                     "children": [ {"name": "Label"} ]})");
    // The Part given beside the template is merged into the template's Part: title comes from
    // here, while laps stays 2. Reader shows that a path from elsewhere in the scene uses the
    // placed name and can reach a child that came from the template.
    Write("scenes/WithHud.json", R"({"objects": [
        {"template": "UI/Hud", "name": "RaceHud", "components": [ {"type": "Part", "title": "Race"} ]},
        {"name": "Reader", "components": [ {"type": "Part", "other": "RaceHud/Label"} ]} ]})");
    ASSERT_TRUE(Scenes::LoadNow("WithHud"));
    SceneObject* hud = Scene::FindByName("RaceHud");
    ASSERT_NE(hud, nullptr);
    ASSERT_EQ(hud->GetAll<Part>().size(), 1u) << "the entry changed the template's component";
    auto* p = hud->Get<Part>();
    EXPECT_EQ(p->laps, 2);
    EXPECT_EQ(p->title, "Race");
    EXPECT_EQ(p->node.get(), hud->transform().Find("Label")) << "the template's own references point into the placed copy";
    EXPECT_EQ(Scene::FindByName("Reader")->Get<Part>()->other.get(), &hud->transform().Find("Label")->sceneObject());
}

// Every file the fuzzer and the reviewers broke the reader with: each is refused with one
// error that names the file and where in it, nothing of it is created, and the reader goes
// on to load a good file afterwards.
TEST_F(SceneLoadTest, BrokenFilesAreRefusedWithOneErrorNamingFileAndField) {
    std::filesystem::create_directories(dir / "resources" / "Loop");
    // Four ways for templates to form a loop: a root naming its own file, a child doing so, two
    // files naming each other, and a component field that refers to its own file as a resource.
    Write("resources/Loop/Top.json", R"({"template": "Loop/Top", "name": "Top"})");
    Write("resources/Loop/Child.json", R"({"name": "Child", "children": [ {"name": "Inner", "template": "Loop/Child"} ]})");
    Write("resources/Loop/A.json", R"({"name": "A", "children": [ {"template": "Loop/B"} ]})");
    Write("resources/Loop/B.json", R"({"name": "B", "children": [ {"template": "Loop/A"} ]})");
    Write("resources/Loop/Ref.json", R"({"name": "Ref", "components": [ {"type": "Part", "other": {"resource": "Loop/Ref"}} ]})");
    // Each level opens an object and a list, and the second loop closes both, so the text is
    // well-formed JSON. Its depth of 30000 levels is the only reason to refuse it.
    std::string deep;
    for (int i = 0; i < 30000; ++i) deep += R"({"name": "n", "children": [)";
    for (int i = 0; i < 30000; ++i) deep += "]}";

    struct Case {
        const char* what;
        std::string scene;
        // Every part must occur in the message, but the rest of the text is left free.
        std::vector<std::string> expected;  // parts of the one error
    };
    const Case cases[] = {
        {"a template that places itself", R"({"objects": [ {"template": "Loop/Top"} ]})",
         {"scenes/Case.json: object \"SceneObject\", field template:", "templates include each other: Loop/Top → Loop/Top"}},
        {"a child placing its own file", R"({"objects": [ {"template": "Loop/Child"} ]})",
         {"resources/Loop/Child.json: object \"Child/Inner\", field template",
          "templates include each other: Loop/Child → Loop/Child"}},
        {"two templates placing each other", R"({"objects": [ {"template": "Loop/A"} ]})",
         {"templates include each other: Loop/A → Loop/B → Loop/A"}},
        {"a reference to its own template", R"({"objects": [ {"template": "Loop/Ref"} ]})",
         {"resources/Loop/Ref.json: object \"Ref\", Part.other: templates include each other: Loop/Ref → Loop/Ref"}},
        {"a number beyond double range", "{\"objects\": [ {\"name\": \"A\",\n \"components\": [ {\"type\": \"Part\", \"speed\": 1e400} ]} ]}",
         {"scenes/Case.json: line 2, column 44, objects[0].components[0].speed: the number 1e400 is beyond the range"}},
        {"text that is not UTF-8", "{\"objects\": [ {\"name\": \"Bad\xff\xfe\"} ]}",
         {"scenes/Case.json: not valid JSON", "\\xFF", "(at objects[0].name)"}},
        {"nesting without end", "{\"objects\": [" + deep + "]}",
         {"scenes/Case.json: at objects[0].children[0].children[0]", "nested more than 256 levels deep"}},
        {"a whole number beyond its field", R"({"objects": [ {"name": "A", "components": [ {"type": "Part", "laps": 5e9} ]} ]})",
         {"scenes/Case.json: object \"A\", Part.laps: 5000000000.0 is beyond the range of the field (-2147483648 to 2147483647)"}},
        {"a whole number beyond 64 bits", R"({"objects": [ {"name": "A", "components": [ {"type": "Part", "laps": 18446744073709551615} ]} ]})",
         {"Part.laps: 18446744073709551615 is beyond the range of the field"}},
        {"a float beyond float range", R"({"objects": [ {"name": "A", "components": [ {"type": "Part", "speed": 1e39} ]} ]})",
         {"scenes/Case.json: object \"A\", Part.speed: 1e+39 is beyond the range of the field (a float holds up to 3.4e+38)"}},
        {"a position at infinity", R"({"objects": [ {"name": "Player", "position": [0, 1e39, 0]} ]})",
         {"scenes/Case.json: object \"Player\", field position: 1e+39 is beyond the range of the field"}},
        {"a colour beyond float range", R"({"objects": [ {"name": "A", "components": [ {"type": "Part", "tint": [1, -1e300, 0]} ]} ]})",
         {"Part.tint: -1e+300 is beyond the range of the field"}},
        {"a layer number beyond int range", R"({"objects": [ {"name": "A", "layer": 4294967297} ]})",
         {"scenes/Case.json: object \"A\", field layer: unknown layer 4294967297"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied before the objects are counted, so that templates cached by an earlier case
        // neither answer for this one nor disturb the count.
        Content::ClearCache();
        // The log is cleared too, so the single error expected below belongs to this case.
        log->Clear();
        Write("scenes/Case.json", c.scene);
        const size_t before = ObjectRegistry::LiveCount();
        EXPECT_FALSE(Scenes::LoadNow("Case"));
        EXPECT_EQ(ObjectRegistry::LiveCount(), before) << "nothing of a refused file is left behind";
        std::vector<std::string> errors;
        for (auto& e : log->entries())
            if (e.level == LogLevel::Error) errors.push_back(e.text);
        // An ASSERT, since the next line reads errors[0]. On failure it prints the first and the
        // last error.
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0] + "\n" + errors.back());
        for (const std::string& part : c.expected) EXPECT_NE(errors[0].find(part), std::string::npos) << errors[0];
    }
    EXPECT_TRUE(Scenes::LoadNow("First")) << "the reader is sound after every refusal";
}

// Many file systems allow at most 255 bytes in a name, so 300 characters can make the file lookup
// itself fail instead of finding nothing. Each call must still give its ordinary negative answer.
TEST_F(SceneLoadTest, AFolderOrANameTooLongIsNoScene) {
    // A folder carrying the scene's file name: a check that only asks whether the path exists
    // would accept it.
    std::filesystem::create_directories(dir / "scenes" / "Folder.json");
    EXPECT_FALSE(Scenes::Exists(std::string(300, 'x')));
    EXPECT_FALSE(Scenes::LoadNow(std::string(300, 'x')));
    EXPECT_FALSE(Content::TemplateExists(std::string(300, 'x')));
    EXPECT_EQ(Content::LoadTemplate(std::string(300, 'x')), nullptr);
    EXPECT_FALSE(Scenes::LoadNow("Folder"));
    EXPECT_TRUE(log->Contains(LogLevel::Error, "scenes/Folder.json: is a folder, not a file"));
}
