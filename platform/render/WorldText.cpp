/*
 * Registers WorldText, a component that only holds data, with the engine.
 */
#include "platform/render/WorldText.h"

ENGINE_REGISTER_COMPONENT(engine::WorldText)
