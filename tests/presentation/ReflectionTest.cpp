// Mirrors: the reflection texture's size by quality, one reflection camera per drawing
// camera, the guard against mirrors inside mirrors, and the mirror geometry.
#include "platform/core/Mesh.h"
#include "platform/render/Render.h"
#include "presentation/Reflection.h"
#include "tests/support/EngineFixture.h"

namespace vanta_test {
namespace {

using Vanta::Reflection;

class ReflectionTest : public EngineFixture {
protected:
    // A flat mirror at the origin facing up, seen by whatever cameras the test makes.
    Reflection* Mirror(const char* shader = "Reflective/Mirror", engine::Vector3 at = {0.f, 0.f, 0.f}) {
        engine::SceneObject* g = engine::CreateSceneObject("Mirror");
        g->transform().SetPosition(at);
        auto* drawer = g->Add<engine::MeshDrawer>();
        drawer->mesh = engine::Mesh::Quad(10.f, 10.f);
        drawer->SetSharedMaterial(std::make_shared<engine::Material>(engine::Shader::Find(shader)));
        return g->Add<Reflection>();
    }
    engine::Camera* Viewer(const char* name, engine::Vector3 at) {
        engine::SceneObject* g = engine::CreateSceneObject(name);
        g->transform().SetPosition(at);
        g->transform().Face({0.f, 0.f, 0.f});
        return g->Add<engine::Camera>();
    }
};

TEST_F(ReflectionTest, TextureEdgeFollowsTheQualityAndEveryDrawingCameraGetsItsOwnReflectionCamera) {
    Reflection* mirror = Mirror();
    engine::Camera* a = Viewer("A", {0.f, 5.f, -10.f});
    Frames(1);
    ASSERT_TRUE(mirror->reflectionTexture());
    EXPECT_EQ(mirror->reflectionTexture()->width, 256);
    EXPECT_EQ(mirror->reflectionCameraCount(), 1);

    engine::Camera* b = Viewer("B", {10.f, 3.f, 0.f});
    struct Case {
        Reflection::ReflectionQuality quality;
        int edge;
    };
    for (Case c : {Case{Reflection::ReflectionQuality::High, 1024}, Case{Reflection::ReflectionQuality::Medium, 512}}) {
        mirror->reflectionQuality = c.quality;
        Frames(1);
        EXPECT_EQ(mirror->reflectionTexture()->width, c.edge);
        EXPECT_EQ(mirror->reflectionTexture()->height, c.edge);
    }
    // Two cameras, two reflection cameras, one texture; both drawn into it.
    EXPECT_EQ(mirror->reflectionCameraCount(), 2);
    engine::Camera* ra = mirror->ReflectionCameraFor(*a);
    engine::Camera* rb = mirror->ReflectionCameraFor(*b);
    ASSERT_TRUE(ra && rb && ra != rb);
    EXPECT_EQ(ra->drawTarget, rb->drawTarget);
    EXPECT_GT(ra->renderCount(), 0);
    EXPECT_FALSE(ra->enabled());  // drawn only on request
    EXPECT_EQ(ra->drawnLayers & (1 << 4), 0);  // never the water
    EXPECT_EQ(mirror->sceneObject().Get<engine::MeshDrawer>()->assetMaterial()->GetTexture("_ReflectionTex"),
              mirror->reflectionTexture());

    // Switched off, the mirror lets go of everything; on again it starts afresh.
    mirror->SetEnabled(false);
    EXPECT_EQ(mirror->reflectionCameraCount(), 0);
    EXPECT_FALSE(mirror->reflectionTexture());
    mirror->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(mirror->reflectionCameraCount(), 2);
}

TEST_F(ReflectionTest, AMirrorSeenInAnotherMirrorIsNotRenderedInThatPassAndPlainMaterialsAreLeftAlone) {
    Reflection* first = Mirror();
    Reflection* second = Mirror("Reflective/Mirror", {0.f, -3.f, 20.f});
    Reflection* plain = Mirror("Diffuse", {0.f, 0.f, -20.f});
    Viewer("A", {0.f, 5.f, -10.f});
    Frames(1);
    // Each mirror made a reflection camera for the one real camera and for no mirror's camera.
    EXPECT_EQ(first->reflectionCameraCount(), 1);
    EXPECT_EQ(second->reflectionCameraCount(), 1);
    EXPECT_FALSE(plain->sceneObject().Get<engine::MeshDrawer>()->assetMaterial()->GetTexture("_ReflectionTex"));
}

// Mirrors in one plane (a harbour's basins at the water's height) show the same reflection:
// it is drawn once for each camera and frame, and the others take that picture. A mirror at
// another height draws its own.
TEST_F(ReflectionTest, MirrorsInOnePlaneShareOneReflection) {
    Reflection* first = Mirror("Reflective/Mirror", {-8.f, 0.f, 0.f});
    Reflection* second = Mirror("Reflective/Mirror", {8.f, 0.f, 0.f});
    Reflection* lower = Mirror("Reflective/Mirror", {0.f, -2.f, 15.f});
    engine::Camera* a = Viewer("A", {0.f, 8.f, -20.f});
    Frames(1);
    const auto texture = [](Reflection* r) {
        return r->sceneObject().Get<engine::MeshDrawer>()->assetMaterial()->GetTexture("_ReflectionTex");
    };
    EXPECT_EQ(first->reflectionCameraCount() + second->reflectionCameraCount(), 1);
    Reflection* drawing = first->reflectionCameraCount() ? first : second;
    Reflection* taking = drawing == first ? second : first;
    ASSERT_TRUE(texture(taking));
    EXPECT_EQ(texture(taking), drawing->reflectionTexture());
    EXPECT_EQ(lower->reflectionCameraCount(), 1);
    EXPECT_EQ(texture(lower), lower->reflectionTexture());
    EXPECT_NE(texture(lower), texture(taking));
    // Frame after frame the one reflection is drawn again, not kept from the frame before.
    const int drawn = drawing->ReflectionCameraFor(*a)->renderCount();
    Frames(2);
    EXPECT_EQ(drawing->ReflectionCameraFor(*a)->renderCount(), drawn + 2);
    EXPECT_EQ(taking->reflectionCameraCount(), 0);
    // Raised out of the plane, the second mirror draws its own again.
    taking->transform().SetPosition(taking->transform().position() + engine::Vector3(0.f, 0.5f, 0.f));
    Frames(1);
    EXPECT_EQ(taking->reflectionCameraCount(), 1);
    EXPECT_EQ(texture(taking), taking->reflectionTexture());
}

// A mirror out of a camera's view (behind it, or off to a side) is not drawn for it: its
// reflection is a whole second picture of the scene. Once it comes into view it is.
TEST_F(ReflectionTest, AMirrorOutOfACamerasViewIsNotDrawnForIt) {
    Reflection* mirror = Mirror();
    engine::Camera* away = Viewer("Away", {0.f, 5.f, -30.f});
    away->transform().Face({0.f, 5.f, -60.f});  // looking away from the mirror
    Frames(2);
    EXPECT_EQ(mirror->reflectionCameraCount(), 0);
    away->transform().Face({0.f, 0.f, 0.f});
    Frames(1);
    ASSERT_EQ(mirror->reflectionCameraCount(), 1);
    EXPECT_GT(mirror->ReflectionCameraFor(*away)->renderCount(), 0);
}

TEST(ReflectionMatrix, MirrorsPointsThroughThePlane) {
    // The plane y = 1 (normal up, d = -1).
    const engine::Matrix4 r = Reflection::CalculateReflectionMatrix({0.f, 1.f, 0.f, -1.f});
    struct Case {
        engine::Vector3 in, out;
    };
    for (Case c : {Case{{0.f, 3.f, 0.f}, {0.f, -1.f, 0.f}}, Case{{2.f, 1.f, -4.f}, {2.f, 1.f, -4.f}}, Case{{5.f, 0.f, 7.f}, {5.f, 2.f, 7.f}}}) {
        const engine::Vector3 got(r * engine::Vector4(c.in, 1.f));
        EXPECT_NEAR(engine::Distance(got, c.out), 0.f, 1e-5f);
    }
}

}  // namespace
}  // namespace vanta_test
