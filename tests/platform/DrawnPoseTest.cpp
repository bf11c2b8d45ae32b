// Bodies drawn between their physics steps: a frame shows a body between its last two
// steps, in proportion to the time past the last one, so it moves on smoothly every frame
// even in frames without a step; a body put somewhere far is drawn there at once.
#include <cmath>
#include <vector>

#include "platform/physics/RigidBody.h"
#include "platform/physics/Shape.h"
#include "platform/render/DrawnPose.h"
#include "tests/support/EngineFixture.h"

namespace vanta_test {
namespace {

class DrawnPoseTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine::DrawnPose::SetEnabled(true);
    }
    engine::SceneObject* Body(float speed) {
        engine::SceneObject* g = engine::CreateSceneObject("Body");
        g->Add<engine::BoxShape>();
        auto* rb = g->Add<engine::RigidBody>();
        rb->useGravity = false;
        rb->SetVelocity({speed, 0.f, 0.f});
        return g;
    }
};

TEST_F(DrawnPoseTest, FramesBetweenStepsMoveOnEvenlyAndSwitchedOffShowThePhysicsPose) {
    engine::SceneObject* body = Body(6.f);  // 0.1 m a 60 Hz frame, 0.12 m a 0.02 s step
    Frames(3);
    std::vector<float> drawn, physics;
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        drawn.push_back(engine::DrawnPose::Position(body->transform()).x);
        physics.push_back(body->transform().position().x);
    }
    for (size_t i = 1; i < drawn.size(); ++i) {
        // The physics pose jumps 0.12 m or stands still; the drawn one moves 0.1 m every frame.
        EXPECT_NEAR(drawn[i] - drawn[i - 1], 0.1f, 0.01f) << i;
        EXPECT_LE(drawn[i], physics[i] + 1e-4f);
        EXPECT_GE(drawn[i], physics[i] - 0.12f - 1e-4f);
    }
    // Switched off, a body is drawn where physics has it.
    engine::DrawnPose::SetEnabled(false);
    EXPECT_EQ(engine::DrawnPose::Position(body->transform()), body->transform().position());
}

TEST_F(DrawnPoseTest, ABodyPutFarAwayIsDrawnThereAtOnce) {
    engine::SceneObject* body = Body(6.f);
    Frames(5);
    body->transform().SetPosition({500.f, 0.f, 0.f});
    Frames(2);
    EXPECT_NEAR(engine::DrawnPose::Position(body->transform()).x, body->transform().position().x, 0.2f);
}

}  // namespace
}  // namespace vanta_test
