// The player camera's views and their cycle, its hand-over to the trackside camera during a
// replay, and the trackside camera's choice of spot and zoom.
#include <cmath>

#include "platform/physics/RigidBody.h"
#include "platform/physics/Shape.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshDrawer.h"
#include "presentation/CameraManager.h"
#include "presentation/CinematicCamera.h"
#include "presentation/PlayerCamera.h"
#include "replay/ReplayManager.h"
#include "tests/support/EngineFixture.h"

namespace vanta_test {
namespace {

using Vanta::ChildCameraPosition;
using Vanta::PlayerCamera;
using Mode = PlayerCamera::CameraMode;

class PlayerCameraTest : public EngineFixture {
protected:
    // A "Player" vehicle (a kinematic body, so it stays where it is put) with `modes.size()` markers.
    engine::SceneObject* Vehicle(std::initializer_list<Mode> modes) {
        engine::SceneObject* v = engine::CreateSceneObject("Vehicle");
        v->tag = "Player";
        v->Add<engine::RigidBody>()->kinematic = true;
        int i = 0;
        for (Mode m : modes) {
            engine::SceneObject* marker = engine::CreateSceneObject("Marker" + std::to_string(i), &v->transform());
            marker->transform().SetLocalPosition({0.f, 1.f, static_cast<float>(i++)});
            marker->Add<ChildCameraPosition>()->mode = m;
        }
        return v;
    }
    PlayerCamera* Camera() {
        engine::SceneObject* c = engine::CreateSceneObject("PlayerCamera");
        c->Add<engine::Camera>();
        return c->Add<PlayerCamera>();
    }
};

TEST_F(PlayerCameraTest, SwitchingCyclesChaseThenEveryMarkerThenChase) {
    Vehicle({Mode::Fixed, Mode::FirstPerson, Mode::Chase});
    PlayerCamera* cam = Camera();
    Frames(1);
    ASSERT_EQ(cam->markers().size(), 3u);
    EXPECT_EQ(cam->Get<engine::Camera>()->depth, -1.f);
    struct Step {
        Mode mode;
        int index;
    };
    // A marker set to Chase still gives a fixed view; past the last marker comes the chase view.
    const Step steps[] = {{Mode::Fixed, 0}, {Mode::FirstPerson, 1}, {Mode::Fixed, 2}, {Mode::Chase, -1}, {Mode::Fixed, 0}};
    for (const Step& s : steps) {
        cam->SwitchCameras();
        EXPECT_EQ(cam->cameraMode, s.mode);
        EXPECT_EQ(cam->viewIndex(), s.index);
    }
    // A fixed view sits exactly on its marker.
    Frames(1);
    EXPECT_NEAR(engine::Distance(cam->transform().position(), cam->markers()[0]->position()), 0.f, 1e-5f);
}

// A view from inside the car leaves the glass round the driver's eyes undrawn, and only while
// it is on the screen: the next view, the chase view and another camera draw it again.
TEST_F(PlayerCameraTest, TheGlassAViewLooksOutThroughIsUndrawnOnlyWhileThatViewShows) {
    engine::SceneObject* v = Vehicle({Mode::FirstPerson, Mode::Fixed});
    auto* glass = engine::CreateSceneObject("Glass", &v->transform())->Add<engine::MeshDrawer>();
    auto* body = engine::CreateSceneObject("Body", &v->transform())->Add<engine::MeshDrawer>();
    v->transform().Find("Marker0")->sceneObject().Get<ChildCameraPosition>()->hiddenParts = {glass};
    PlayerCamera* cam = Camera();
    Frames(1);
    struct Step {
        bool switchView, cameraOn, glassDrawn;
    };
    // chase, inside, the fixed view, chase, inside again, another camera on the screen, back.
    const Step steps[] = {{false, true, true}, {true, true, false}, {true, true, true}, {true, true, true},
                          {true, true, false}, {false, false, true}, {false, true, false}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        if (steps[i].switchView) cam->SwitchCameras();
        cam->Get<engine::Camera>()->SetEnabled(steps[i].cameraOn);
        Frames(1);
        EXPECT_EQ(glass->enabled(), steps[i].glassDrawn);
        EXPECT_TRUE(body->enabled());
    }
}

// A view from a leaning bike takes back its marker's share of the roll: none, half, all.
TEST_F(PlayerCameraTest, AFirstPersonViewTakesBackItsShareOfTheMarkersRoll) {
    engine::SceneObject* v = Vehicle({Mode::FirstPerson});
    engine::Transform& marker = *v->transform().Find("Marker0");
    marker.SetLocalRotation(engine::Euler(8.f, 0.f, 30.f));  // looking a little down, leant 30 degrees
    PlayerCamera* cam = Camera();
    Frames(1);
    cam->SwitchCameras();
    for (float share : {0.f, 0.5f, 1.f}) {
        SCOPED_TRACE(share);
        marker.sceneObject().Get<ChildCameraPosition>()->levelling = share;
        Frames(1);
        const engine::Transform& view = cam->transform();
        EXPECT_NEAR(engine::Dot(view.forward(), marker.forward()), 1.f, 1e-4f) << "the same line of sight";
        const float roll = std::asin(engine::Dot(view.right(), engine::Vec3::up)) * 57.2958f;
        EXPECT_NEAR(std::fabs(roll), 30.f * (1.f - share), 0.6f);
    }
}

TEST_F(PlayerCameraTest, DuringReplayPlaybackTheLastSwitchHandsOverToTheTracksideCamera) {
    Vehicle({Mode::Fixed, Mode::Fixed});
    engine::SceneObject* cams = engine::CreateSceneObject("Cameras");
    cams->SetActiveFlag(false);
    auto* manager = cams->Add<Vanta::CameraManager>();
    PlayerCamera* cam = Camera();
    engine::SceneObject* cine = engine::CreateSceneObject("Cinematic");
    manager->playerCamera = cam->Get<engine::Camera>();
    manager->cinematicCamera = cine->Add<engine::Camera>();
    cams->SetActiveFlag(true);
    auto* replay = engine::CreateSceneObject("Replay")->Add<Vanta::ReplayManager>();
    Frames(1);
    manager->ActivatePlayerCamera();

    for (auto state : {Vanta::ReplayManager::ReplayState::Recording, Vanta::ReplayManager::ReplayState::Playing}) {
        replay->replayState = state;
        manager->ActivatePlayerCamera();
        for (int i = 0; i < 3; ++i) manager->SwicthBetweenReplayCameras();
        const bool playing = state == Vanta::ReplayManager::ReplayState::Playing;
        EXPECT_EQ(cam->cameraMode, Mode::Chase);
        EXPECT_EQ(manager->cinematicCamera->enabled(), playing);
        EXPECT_EQ(manager->playerCamera->enabled(), !playing);
        // From the trackside view the button goes back to the player camera.
        if (playing) {
            manager->SwicthBetweenReplayCameras();
            EXPECT_TRUE(manager->playerCamera->enabled());
        }
    }
}

// The chase view keeps the player in sight: it comes in short of a wall rather than go
// through it, eases back out once the wall is gone, and rises over a racer between them.
TEST_F(PlayerCameraTest, TheChaseViewStopsShortOfAWallAndRisesOverARacerInTheWay) {
    Vehicle({});
    PlayerCamera* cam = Camera();
    Seconds(3.f);
    const engine::Vector3 open = cam->transform().position();
    ASSERT_NEAR(open.z, -cam->distance, 0.05f);

    engine::SceneObject* wall = engine::CreateSceneObject("Wall");
    wall->transform().SetPosition({0.f, 0.f, -cam->distance / 2});
    wall->Add<engine::BoxShape>()->size = {10.f, 10.f, 0.4f};
    Seconds(0.5f);
    const engine::Vector3 walled = cam->transform().position();
    EXPECT_GT(walled.z, -cam->distance / 2 + 0.2f) << "on the player's side of the wall";
    engine::Destroy(wall);
    Seconds(4.f);
    EXPECT_NEAR(cam->transform().position().z, open.z, 0.05f);

    engine::SceneObject* truck = engine::CreateSceneObject("Truck");
    truck->transform().SetPosition({0.f, 1.f, -cam->distance / 2});
    auto* body = truck->Add<engine::RigidBody>();
    body->useGravity = false;
    truck->Add<engine::BoxShape>()->size = {2.f, 2.f, 3.f};
    Seconds(1.5f);
    EXPECT_GT(cam->transform().position().y, open.y + 2.f) << "risen over the racer behind";
    engine::Destroy(truck);
    Seconds(4.f);
    EXPECT_NEAR(cam->transform().position().y, open.y, 0.05f);
}

TEST_F(PlayerCameraTest, ChaseViewPullsBackFromTheVehicleAndFirstPersonStaysWithinItsLimits) {
    Vehicle({Mode::FirstPerson});
    PlayerCamera* cam = Camera();
    Frames(1);
    // It starts on the target and pulls back at distanceZoomSpeed per second.
    EXPECT_NEAR(cam->chaseDistance(), cam->distance * cam->distanceZoomSpeed / 60.f, 1e-4f);
    Seconds(3.f);
    EXPECT_NEAR(cam->chaseDistance(), cam->distance, 0.01f);
    const engine::Vector3 p = cam->transform().position();
    EXPECT_NEAR(p.y, cam->height, 0.05f);
    EXPECT_NEAR(std::hypot(p.x, p.z), cam->distance, 0.05f);

    cam->SwitchCameras();
    ASSERT_EQ(cam->cameraMode, Mode::FirstPerson);
    cam->allowOrbit = true;
    // Held orbit input stops at the limits; released, the view eases back after one second.
    for (int i = 0; i < 120; ++i) {
        cam->orbitX = 1.f;
        cam->orbitY = -1.f;
        Frames(1);
    }
    EXPECT_FLOAT_EQ(cam->orbitYaw(), cam->xMaxLimit);
    EXPECT_FLOAT_EQ(cam->orbitPitch(), cam->yMaxLimit);
    cam->orbitX = cam->orbitY = 0.f;
    Seconds(0.9f);
    EXPECT_FLOAT_EQ(cam->orbitYaw(), cam->xMaxLimit);  // no easing in the first second
    Seconds(3.f);
    EXPECT_NEAR(cam->orbitYaw(), 0.f, 2.f);
    EXPECT_NEAR(cam->orbitPitch(), 0.f, 2.f);

    struct Clamp {
        float angle, expected;
    };
    for (Clamp c : {Clamp{-370.f, -10.f}, Clamp{400.f, 30.f}, Clamp{10.f, 10.f}, Clamp{-50.f, -20.f}})
        EXPECT_FLOAT_EQ(PlayerCamera::ClampAngle(c.angle, -20.f, 30.f), c.expected) << c.angle;
}

TEST_F(PlayerCameraTest, TracksideCameraTakesTheNearestSpotAndZoomsByDistance) {
    engine::SceneObject* player = Vehicle({});
    engine::SceneObject* spots = engine::CreateSceneObject("Spots");
    for (float x : {100.f, 15.f, -15.f, 300.f}) {
        engine::SceneObject* s = engine::CreateSceneObject("Spot", &spots->transform());
        s->transform().SetPosition({x, 0.f, 0.f});
    }
    engine::SceneObject* c = engine::CreateSceneObject("Cinematic");
    auto* camera = c->Add<engine::Camera>();
    c->SetActiveFlag(false);
    auto* cine = c->Add<Vanta::CinematicCamera>();
    cine->CameraPositionsParent = &spots->transform();
    c->SetActiveFlag(true);
    Frames(1);
    ASSERT_EQ(cine->cameraPositions.size(), 4u);
    // Equal distances: the first spot wins.
    EXPECT_EQ(cine->GetClosestCameraPosition()->position().x, 15.f);
    Seconds(10.f);
    EXPECT_NEAR(camera->fieldOfView, 30.f, 0.5f);
    player->transform().SetPosition({600.f, 0.f, 0.f});  // 300 m from the nearest spot
    Seconds(15.f);
    EXPECT_NEAR(camera->fieldOfView, 57.f, 0.5f);
}

}  // namespace
}  // namespace vanta_test
