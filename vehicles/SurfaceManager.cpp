#include "vehicles/SurfaceManager.h"

#include "platform/audio/AudioClip.h"
#include "platform/physics/Shape.h"

// The table is plain data that the wheels read; it has no work of its own.
ENGINE_REGISTER_COMPONENT(Vanta::SurfaceManager)
