// The computer driving the player's vehicle drives it as the track's opponent on that vehicle
// does, so a headless race's player is not the one racer left on the default settings.
#include <string>

#include <gtest/gtest.h>

#include "app/Autopilot.h"
#include "control/OpponentControl.h"
#include "platform/core/Content.h"
#include "platform/store/Store.h"
#include "tests/support/EngineFixture.h"

namespace vanta_test {
namespace {

class AutopilotTest : public EngineFixture {};

TEST_F(AutopilotTest, ThePlayersDriverTakesTheSettingsOfItsVehiclesOpponent) {
    const Vanta::OpponentControl defaults;
    const struct {
        const char* vehicle;
        bool tuned;  // an opponent template is built on this vehicle
    } rows[] = {{"CarA", true}, {"BikeB", true}, {"NoSuchVehicle", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.vehicle);
        engine::Store::SetString("PlayerVehicle", row.vehicle);
        engine::SceneObject* car = engine::CreateSceneObject("Player");
        auto* driver = car->Add<Vanta::OpponentControl>();
        app::DriveAsItsOpponentDoes(*driver);
        if (!row.tuned) {
            EXPECT_FLOAT_EQ(driver->cautionSpeed, defaults.cautionSpeed);
            EXPECT_FLOAT_EQ(driver->sensorHeight, defaults.sensorHeight);
            continue;
        }
        const engine::SceneObject* opponent =
            engine::Content::LoadTemplate(std::string("Opponents/") + row.vehicle + "_AI");
        ASSERT_NE(opponent, nullptr);
        const auto* tuned = opponent->Get<Vanta::OpponentControl>();
        ASSERT_NE(tuned, nullptr);
        EXPECT_NE(tuned->cautionSpeed, defaults.cautionSpeed) << "the shipped opponent is tuned";
        EXPECT_FLOAT_EQ(driver->cautionSpeed, tuned->cautionSpeed);
        EXPECT_FLOAT_EQ(driver->sensorHeight, tuned->sensorHeight);
    }
}

}  // namespace
}  // namespace vanta_test
