// The models read from a scene file as the game's content writes them.
#include "platform/animation/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/core/SceneLoader.h"
#include "platform/input/Key.h"
#include "platform/render/Render.h"
#include "platform/ui/UI.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

// The scene loader is given JSON text in these tests, and the objects it builds are looked up by
// name or path to check their components. Load reads the text and makes the roots live only when
// reading succeeded, so a refused file leaves nothing but its error to check. Bindings supplies a
// component with a key field: one test reads a valid key into it, another a name that must be
// refused. The last test loads the same text twice with the static display setting changed in
// between, so that setting has to be in place before each load.
struct Bindings : Component {
    Key nitroKey = Key::LeftShift;
    BOOST_DESCRIBE_CLASS(Bindings, (Component), (nitroKey), (), ())
};
// Without this the loader could not turn the type name "Bindings" in the JSON into a component.
ENGINE_REGISTER_COMPONENT(Bindings)

class SceneFileTest : public vanta_test::EngineFixture {
protected:
    // On failure the result comes back untouched, with its error filled in; MakeLive is never run
    // on roots from a failed read.
    SceneLoader::Result Load(const std::string& text) {
        auto r = SceneLoader::Read("test.json", text, false);
        if (r.ok()) SceneLoader::MakeLive(r.roots);
        return r;
    }
};

TEST_F(SceneFileTest, FieldsReadByNameAndOutOfRangeValuesAreKeptInRange) {
    auto r = Load(R"({"objects": [
      {"name": "Minimap", "components": [{"type": "Camera", "fieldOfView": 40, "drawTarget": "MinimapTexture",
                                          "background": "Plain", "enabled": false}]},
      {"name": "HUD", "children": [
         {"name": "Nitro", "components": [{"type": "Image", "imageType": "Filled", "fill": 3}]},
         {"name": "Volume", "components": [{"type": "Slider", "minValue": 0, "maxValue": 1, "value": 4}]},
         {"name": "Map", "components": [{"type": "RawImage", "texture": "MinimapTexture"}]},
         {"name": "Auto", "components": [{"type": "Toggle", "checked": false}]},
         {"name": "Name", "components": [{"type": "InputField", "text": "Longer than six", "maxLength": 6}]}
      ]},
      {"name": "Bike", "components": [
         {"type": "AudioSource", "clip": "engine", "loop": true, "pitch": 1.5, "volume": 0.5},
         {"type": "MeshDrawer", "sharedMaterials": ["Ghost"]},
         {"type": "Bindings", "nitroKey": "B"},
         {"type": "Animator", "bones": [{"bone": "Head", "path": "Rider/Head"}]}
       ],
       "children": [{"name": "Rider", "children": [{"name": "Head"}]}]}
    ]})");
    // The lookups below dereference what they find without a null check, so a failed load has to
    // stop the test here.
    ASSERT_TRUE(r.ok()) << r.error;

    auto* cam = Scene::FindByName("Minimap")->Get<Camera>();
    EXPECT_EQ(cam->fieldOfView, 40.f);
    EXPECT_FALSE(cam->enabled());
    EXPECT_EQ(cam->background, Camera::Background::Plain);
    ASSERT_NE(cam->drawTarget, nullptr);
    // Both fields gave the name "MinimapTexture", and the pointers must match: the camera draws
    // into the very texture the map shows.
    EXPECT_EQ(Scene::FindByName("Map")->Get<RawImage>()->texture, std::static_pointer_cast<Texture>(cam->drawTarget));

    // The file says 3, which is cut to the upper end of the fill range, 1.
    EXPECT_EQ(Scene::FindByName("Nitro")->Get<Image>()->fill.get(), 1.f);
    EXPECT_EQ(Scene::FindByName("Nitro")->Get<Image>()->imageType, Image::Type::Filled);
    // Here the limit comes from the file's own maxValue: 4 becomes 1.
    EXPECT_EQ(Scene::FindByName("Volume")->Get<Slider>()->value.get(), 1.f);
    EXPECT_FALSE(Scene::FindByName("Auto")->Get<Toggle>()->checked.get());
    // "Longer than six" is cut to its first six characters.
    EXPECT_EQ(Scene::FindByName("Name")->Get<InputField>()->text.get(), "Longer");

    SceneObject* bike = Scene::FindByName("Bike");
    auto* src = bike->Get<AudioSource>();
    EXPECT_EQ(src->clip, AudioClip::Load("engine"));
    EXPECT_EQ(src->pitch.get(), 1.5f);
    EXPECT_TRUE(src->playing());  // autoplay with a clip
    EXPECT_EQ(bike->Get<MeshDrawer>()->assetMaterial()->name, "Ghost");
    EXPECT_EQ(bike->Get<Bindings>()->nitroKey, Key::B);
    // In the text the bone path stands before the children it names, so it has to lead to
    // Rider/Head once the hierarchy below Bike is built.
    EXPECT_EQ(bike->Get<Animator>()->Bone(HumanBone::Head)->sceneObject().name, "Head");

    // Copies carry the values, not the owners.
    SceneObject* copy = Copy(*bike);
    auto* copySrc = copy->Get<AudioSource>();
    EXPECT_EQ(copySrc->pitch.get(), 1.5f);
    // Changing the copy to 2 must leave the source at 1.5, which shows that the two do not share
    // one pitch value.
    copySrc->pitch = 2.f;
    EXPECT_EQ(src->pitch.get(), 1.5f);
}

TEST_F(SceneFileTest, BadKeyNamesAreRefusedWithTheField) {
    // "Shift" alone is no key name, though LeftShift is one; the load has to fail rather than keep
    // the field's default.
    auto r = Load(R"({"objects": [{"name": "Input", "components": [{"type": "Bindings", "nitroKey": "Shift"}]}]})");
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error.find("nitroKey"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("unknown key \"Shift\""), std::string::npos) << r.error;
}

TEST_F(SceneFileTest, ObjectsOnlySeenAreLeftOutWhereNothingShowsTheScene) {
    const std::string bike = R"({"objects": [{"name": "Bike", "children": [
        {"name": "Wheel"},
        {"name": "Rider", "drawnOnly": true, "children": [{"name": "Hips", "children": [{"name": "Head"}]}]}
    ]}]})";
    // Shown (a window), the figure is there; in a headless run it is left out, with all below it.
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "headless");
        // Set before Load, since it decides which objects that load leaves out.
        Display::SetShown(shown);
        auto r = Load(bike);
        ASSERT_TRUE(r.ok()) << r.error;
        Transform& root = r.roots.front()->transform();
        EXPECT_NE(root.Find("Wheel"), nullptr);
        // The expected answer is the loop variable itself: found when shown is true, null when it
        // is false. Wheel is not marked, so it is there both times.
        EXPECT_EQ(root.Find("Rider") != nullptr, shown);
        EXPECT_EQ(root.Find("Rider/Hips/Head") != nullptr, shown);
        Destroy(r.roots.front());
    }
    // The loop ends with the static setting off, so it is turned back on for what follows.
    Display::SetShown(true);

    // The flag must be a JSON boolean; the string "yes" fails the load, and the error names the
    // field.
    auto bad = Load(R"({"objects": [{"name": "Bike", "children": [{"name": "Rider", "drawnOnly": "yes"}]}]})");
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error.find("drawnOnly"), std::string::npos) << bad.error;
}

}  // namespace
