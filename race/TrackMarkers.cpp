/*
 * Registers the track marker components, which have no code beyond their headers.
 */
#include "race/TrackMarkers.h"

ENGINE_REGISTER_COMPONENT(Vanta::Checkpoint)
ENGINE_REGISTER_COMPONENT(Vanta::CheckpointContainer)
ENGINE_REGISTER_COMPONENT(Vanta::SpawnpointContainer)
ENGINE_REGISTER_COMPONENT(Vanta::Brakezone)
