#pragma once
// Everything gameplay code needs for drawing.
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleEmitter.h"
#include "platform/render/RenderBackend.h"
#include "platform/render/MeshDrawer.h"
#include "platform/render/WorldText.h"
