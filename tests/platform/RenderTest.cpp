// Cameras, materials and particle emitters as the gameplay sees them headless.
#include <cmath>

#include "platform/render/Render.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

// The tests below share one camera factory; the log, frame stepping and engine start-up come from
// the base fixture.
class RenderTest : public vanta_test::EngineFixture {
protected:
    // The camera is a component of a new scene object, so the pointer is good only while that
    // object lives. Without a rotation it looks along +Z, which the clip plane test relies on.
    Camera* MakeCamera(const char* name, const Vector3& pos, const Quaternion& rot = QuaternionIdentity) {
        SceneObject* g = CreateSceneObject(name);
        g->transform().SetPosition(pos);
        g->transform().SetRotation(rot);
        return g->Add<Camera>();
    }
};

TEST_F(RenderTest, PointAheadProjectsToTheCentreAndSidesLandOnTheirSide) {
    // A yaw of 90 degrees turns +Z into +X, so the point 20 m ahead is (30, 2, -5). A camera off
    // the origin and turned shows up errors that an identity transform would hide.
    Camera* cam = MakeCamera("Cam", {10, 2, -5}, Euler(0, 90, 0));  // looking along +X
    const Vector3 ahead = cam->transform().position() + cam->transform().forward() * 20.f;

    const Vector3 s = cam->ToScreen(ahead);
    EXPECT_NEAR(s.x, Display::width() / 2.f, 1e-2f);
    EXPECT_NEAR(s.y, Display::height() / 2.f, 1e-2f);
    // The third screen component is the distance in front of the camera in metres, not a 0 to 1
    // depth.
    EXPECT_NEAR(s.z, 20.f, 1e-4f);
    // Camera space has the point in front at negative z.
    EXPECT_NEAR((cam->worldToCameraMatrix() * Vector4(ahead, 1)).z, -20.f, 1e-4f);

    const Vector3 right = ahead + cam->transform().right() * 3.f;
    const Vector3 up = ahead + Vec3::up * 3.f;
    EXPECT_GT(cam->ToScreen(right).x, s.x);
    // Screen y grows upward, so a point higher in the world has the larger y.
    EXPECT_GT(cam->ToScreen(up).y, s.y);

    // The ray through the centre of the screen goes straight ahead, from the camera.
    const Ray r = cam->RayThroughPixel({Display::width() / 2.f, Display::height() / 2.f, 0});
    EXPECT_NEAR(Distance(r.direction, cam->transform().forward()), 0.f, 1e-4f);
    // The ray starts on the near plane, so its origin lies nearDistance from the camera and not at
    // the camera itself.
    EXPECT_NEAR(Distance(r.origin, cam->transform().position()), cam->nearDistance, 1e-3f);
    // Round trip through the screen.
    const Vector3 back = cam->ScreenToWorldPoint(cam->ToScreen(right));
    // ScreenToWorldPoint can undo ToScreen because z still carries the distance; pixels alone
    // would only give a ray.
    EXPECT_NEAR(Distance(back, right), 0.f, 1e-2f);
}

TEST_F(RenderTest, ObliqueClipPlaneBecomesTheNearPlane) {
    Camera* cam = MakeCamera("Cam", {0, 0, 0});
    // Camera space: keep what lies more than 5 m in front (z <= -5).
    const Vector4 plane(0, 0, -1, -5);
    // A point's side of the plane is its dot product with (x, y, z, 1), here -z - 5: 0 at z = -5,
    // 45 at z = -50 and -2 at z = -3. Positive is the side kept.
    const Matrix4x4 m = cam->CalculateObliqueMatrix(plane);
    // The camera sits at the origin with no rotation, so a world z of 5 is 5 m ahead and becomes
    // -5 in camera space. Dividing by w gives the depth, where -1 is the near limit and 1 the far
    // one.
    auto ndcZ = [&](float distance) {
        const Vector4 clip = m * (cam->worldToCameraMatrix() * Vector4(0, 0, distance, 1));
        return clip.z / clip.w;
    };
    EXPECT_NEAR(ndcZ(5.f), -1.f, 1e-4f);  // on the plane: at the near limit
    EXPECT_LT(ndcZ(3.f), -1.f);           // between camera and plane: clipped away
    EXPECT_GT(ndcZ(50.f), -1.f);
    // Moving the near plane changes the whole depth row, so a distant point is also checked
    // against the far limit.
    EXPECT_LE(ndcZ(50.f), 1.f);
    // The sideways projection is the camera's own.
    const Matrix4x4 p = cam->projectionMatrix();
    EXPECT_EQ(m[0][0], p[0][0]);
    EXPECT_EQ(m[1][1], p[1][1]);

    cam->SetProjectionMatrix(m);
    EXPECT_EQ(cam->projectionMatrix(), m);
    cam->ResetProjectionMatrix();
    // p was read before the override, so equality here means the reset brings back the camera's
    // own projection.
    EXPECT_EQ(cam->projectionMatrix(), p);
}

TEST_F(RenderTest, MainCameraPrefersTheTaggedEnabledOne) {
    EXPECT_EQ(Camera::primary(), nullptr);
    Camera* first = MakeCamera("First", {0, 0, 0});
    Camera* tagged = MakeCamera("Tagged", {0, 0, 0});
    // With no tag set, the camera made first is chosen.
    EXPECT_EQ(Camera::primary(), first);
    tagged->sceneObject().tag = "MainCamera";
    EXPECT_EQ(Camera::primary(), tagged);
    tagged->SetEnabled(false);
    EXPECT_EQ(Camera::primary(), first);
    EXPECT_EQ(Camera::allCamerasCount(), 1);
    // Here the camera component stays enabled; its inactive scene object alone takes it out of the
    // choice.
    first->sceneObject().SetActiveFlag(false);
    EXPECT_EQ(Camera::primary(), nullptr);

    // Enabled again, the tagged camera would be primary, and the first is still inactive. The null
    // result therefore comes from the destruction, which takes effect without a frame passing.
    tagged->SetEnabled(true);
    DestroyImmediate(&tagged->sceneObject());
    EXPECT_EQ(Camera::primary(), nullptr);
}

TEST_F(RenderTest, EnabledCamerasDrawEveryFrameInDepthOrderAndCurrentFollows) {
    // The deeper number is created first, so drawing in creation order would fail the test.
    Camera* high = MakeCamera("High", {0, 0, 0});
    high->depth = 1;
    Camera* low = MakeCamera("Low", {0, 0, 0});
    low->depth = -1;
    Camera* off = MakeCamera("Off", {0, 0, 0});
    off->SetEnabled(false);

    struct Recorder : RenderBackend {
        std::vector<std::string> seen;
        // A "?" is added to the name when Camera::current() is not the camera being drawn, so
        // comparing names checks both order and current camera.
        void RenderCamera(Camera& c) override { seen.push_back(c.sceneObject().name + (Camera::current() == &c ? "" : "?")); }
    };
    auto rec = std::make_unique<Recorder>();
    // Set takes over the unique_ptr, so this plain pointer is kept for reading the results and is
    // used only while the recorder is installed.
    Recorder* r = rec.get();
    RenderBackend::Set(std::move(rec));
    Frames(2);
    EXPECT_EQ(r->seen, (std::vector<std::string>{"Low", "High", "Low", "High"}));
    EXPECT_EQ(off->renderCount(), 0);
    // A disabled camera renders only when asked.
    off->Render();
    // Render() draws at once; no frame is run between the call and this check.
    EXPECT_EQ(off->renderCount(), 1);
    EXPECT_EQ(r->seen.back(), "Off");
    RenderBackend::Set(nullptr);
}

TEST_F(RenderTest, MaterialInstancesAreMadeOnceAndLeaveTheSharedOneAlone) {
    auto shared = std::make_shared<Material>(Shader::Find("Diffuse"));
    shared->name = "Body";
    shared->color = Color::red;

    SceneObject* a = CreateSceneObject("A");
    auto* ra = a->Add<MeshDrawer>();
    ra->SetSharedMaterial(shared);
    SceneObject* b = CreateSceneObject("B");
    auto* rb = b->Add<MeshDrawer>();
    rb->SetSharedMaterial(shared);

    // The first call to material() copies the shared material and puts the copy in the renderer's
    // slot, so assetMaterial() returns the copy from then on.
    auto own = ra->material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->name, "Body (Instance)");
    EXPECT_EQ(ra->material(), own);  // not "Body (Instance) (Instance)"
    EXPECT_EQ(ra->assetMaterial(), own);
    own->color.a = 0.3f;
    own->shader = Shader::Find("Transparent/Diffuse");
    EXPECT_EQ(shared->color, Color::red);
    EXPECT_EQ(shared->shader->name, "Diffuse");
    EXPECT_EQ(rb->assetMaterial(), shared);

    // Several slots: each gets its own copy once.
    auto second = std::make_shared<Material>();
    second->name = "Glass";
    rb->SetSharedMaterials({shared, second});
    const auto& mats = rb->materials();
    ASSERT_EQ(mats.size(), 2u);
    EXPECT_EQ(mats[0]->name, "Body (Instance)");
    EXPECT_EQ(mats[1]->name, "Glass (Instance)");
    // Instances belong to a renderer: the same shared material gives rb a different copy from the
    // one ra holds.
    EXPECT_NE(mats[0], own);
    EXPECT_EQ(rb->materials()[1]->name, "Glass (Instance)");
    EXPECT_EQ(second->name, "Glass");
}

TEST_F(RenderTest, MaterialPropertiesAndShaders) {
    Material m(Shader::Find("Reflective/Mirror"));
    // Nothing has been set yet, so this property is known from the shader.
    EXPECT_TRUE(m.HasProperty("_ReflectionTex"));
    EXPECT_FALSE(Material(Shader::Find("Diffuse")).HasProperty("_ReflectionTex"));

    auto tex = std::make_shared<DrawTarget>(256, 256);
    m.SetTexture("_ReflectionTex", tex);
    // The name "color" reaches the material's color field, as the check on m.color shows.
    m.SetColor("color", Color::blue);
    m.SetFloat("_Shininess", 0.5f);
    EXPECT_EQ(m.GetTexture("_ReflectionTex"), tex);
    EXPECT_EQ(m.color, Color::blue);
    EXPECT_EQ(m.GetFloat("_Shininess"), 0.5f);
    EXPECT_TRUE(m.HasProperty("_Shininess"));  // set on the material itself

    // A copied material points to the same texture but has number values of its own.
    Material copy(m);
    copy.SetFloat("_Shininess", 1.f);
    EXPECT_EQ(copy.GetTexture("_ReflectionTex"), tex);
    EXPECT_EQ(m.GetFloat("_Shininess"), 0.5f);

    // Shaders are shared by name, so pointers can be compared. Any name but the empty one gives a
    // shader here.
    EXPECT_EQ(Shader::Find("Transparent/Diffuse"), Shader::Find("Transparent/Diffuse"));
    EXPECT_NE(Shader::Find("Anything/At All"), nullptr);
    EXPECT_EQ(Shader::Find(""), nullptr);
    EXPECT_EQ(Material(Shader::Find("Transparent/Diffuse")).effectiveRenderQueue(), 3000);
}

TEST_F(RenderTest, MaterialsLoadByNameFromTheContentFile) {
    // The "Ghost" entry is part of the game's content.
    auto ghost = Material::Load("Ghost");
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->shader->name, "Transparent/Diffuse");
    EXPECT_NEAR(ghost->color.a, 0.3f, 1e-6f);
    EXPECT_EQ(Material::Load("Ghost"), ghost);
    // The text must match the warning tested below word for word, or its absence would prove
    // nothing.
    EXPECT_FALSE(log->Contains(LogLevel::Warning, "Material \"Ghost\" is not in content/materials.json; using a plain white material"));

    auto unknown = AssetLoaders::Load<Material>("NoSuchMaterial");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->name, "NoSuchMaterial");
    EXPECT_EQ(unknown->color, Color::white);
    EXPECT_TRUE(log->Contains(LogLevel::Warning,
                              "Material \"NoSuchMaterial\" is not in content/materials.json; using a plain white material"));

    // A camera's target and a picture of it share one texture by name.
    EXPECT_EQ(AssetLoaders::Load<Texture>("Minimap"), std::static_pointer_cast<Texture>(AssetLoaders::Load<DrawTarget>("Minimap")));
}

TEST_F(RenderTest, ParticlesBurstEmitAutomaticallyAndRunOut) {
    SceneObject* g = CreateSceneObject("Flame");
    auto* p = g->Add<ParticleEmitter>();
    // With automatic emission off, only the burst counts and the numbers are exact.
    p->emit = false;
    p->startLifetime = 0.5f;
    p->emissionRate = 60.f;
    EXPECT_TRUE(p->playing());

    p->Emit(3);
    EXPECT_EQ(p->particleCount(), 3);
    Seconds(0.5f);
    EXPECT_EQ(p->particleCount(), 0);
    // The total keeps counting particles that have already died, unlike particleCount().
    EXPECT_EQ(p->totalEmitted(), 3);

    p->emit = true;  // 60 per second
    Seconds(1.f);
    EXPECT_NEAR(static_cast<double>(p->totalEmitted() - 3), 60.0, 1.0);
    // In a steady state the live count is rate times lifetime: 60 per second for 0.5 s is 30.
    EXPECT_NEAR(p->particleCount(), 30, 1);
    // Stop() ends emission although emit is still true; the particles left outlive it by 0.5 s at
    // most, so one second empties the emitter.
    p->Stop();
    const int64_t stopped = p->totalEmitted();
    Seconds(1.f);
    EXPECT_EQ(p->totalEmitted(), stopped);
    EXPECT_EQ(p->particleCount(), 0);

    p->maxParticles = 5;
    p->Emit(10);
    // The limit cuts a burst short: none are alive, 10 are asked for and 5 appear.
    EXPECT_EQ(p->particleCount(), 5);
}

TEST_F(RenderTest, CopiesKeepSettingsAndMaterialsButNotRunTimeState) {
    SceneObject* g = CreateSceneObject("Car");
    auto* r = g->Add<MeshDrawer>();
    r->SetSharedMaterial(Material::Load("Ghost"));
    auto* p = g->Add<ParticleEmitter>();
    p->emissionRate = 33.f;
    // Live particles on the original make the copy's count of 0 meaningful.
    p->Emit(4);
    SceneObject* copy = Copy(*g);
    // The copy refers to the same material asset, not to an instance of it.
    EXPECT_EQ(copy->Get<MeshDrawer>()->assetMaterial(), Material::Load("Ghost"));
    EXPECT_EQ(copy->Get<ParticleEmitter>()->emissionRate, 33.f);
    EXPECT_EQ(copy->Get<ParticleEmitter>()->particleCount(), 0);
}

}  // namespace
