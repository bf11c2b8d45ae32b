/*
 * Registers the text component; its data and defaults are in the header.
 */
#include "platform/render/TextMesh.h"

ENGINE_REGISTER_COMPONENT(engine::TextMesh)
