/*
 * Scales the turn by frame time, keeping its speed independent of frame rate.
 */
#include "shell/RotateAround.h"

#include "platform/core/Clock.h"

void RotateAround::OnFrame() { transform().Rotate({0.f, 10.f * engine::Clock::frameDelta(), 0.f}); }

ENGINE_REGISTER_COMPONENT(RotateAround)
