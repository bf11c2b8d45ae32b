#pragma once
// Reads the race preferences the race menu stored before loading the track (vehicle,
// name, laps, opponents, difficulty, race type) into the scene's race manager, before the
// race manager sets up the race.
#include <string>

#include "platform/core/Core.h"

namespace Vanta {

class DataLoader : public engine::Component {
public:
    std::string ResourceFolder = "PlayerVehicles/";  // resource path prefix of the vehicle templates

    // Each preference is applied only when its key is stored; unknown texts change nothing.
    void LoadRacePreferences();

    BOOST_DESCRIBE_CLASS(DataLoader, (engine::Component), (ResourceFolder), (), ())
};

}  // namespace Vanta
