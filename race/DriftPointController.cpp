#include "race/DriftPointController.h"

ENGINE_REGISTER_COMPONENT(Vanta::DriftPointController)
