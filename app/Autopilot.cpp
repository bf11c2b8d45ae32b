/*
 * Looks up the opponent template matching the saved player vehicle and copies its tuning onto the
 * given driver, leaving the driver untouched if any lookup fails.
 */
#include "app/Autopilot.h"

#include <boost/describe.hpp>
#include <boost/mp11.hpp>
#include <string>

#include "control/OpponentControl.h"
#include "platform/core/Content.h"
#include "platform/store/Store.h"
#include "race/SavedKeys.h"

namespace app {

void DriveAsItsOpponentDoes(Vanta::OpponentControl& driver) {
    if (!engine::Store::Has(Vanta::SavedKeys::PlayerVehicle)) return;
    // A saved value of "Truck" gives "Opponents/Truck_AI".
    const std::string path = "Opponents/" + engine::Store::GetString(Vanta::SavedKeys::PlayerVehicle) + "_AI";
    if (!engine::Content::TemplateExists(path)) return;
    const engine::SceneObject* opponent = engine::Content::LoadTemplate(path);
    const Vanta::OpponentControl* tuned = opponent ? opponent->Get<Vanta::OpponentControl>() : nullptr;
    if (!tuned) return;
    using Fields = boost::describe::describe_members<Vanta::OpponentControl, boost::describe::mod_public>;
    // Only public members described to Boost are copied, not inherited ones; values set on these
    // fields earlier are overwritten, so adjust them after this call.
    boost::mp11::mp_for_each<Fields>([&](auto field) { driver.*field.pointer = tuned->*field.pointer; });
}

}  // namespace app
