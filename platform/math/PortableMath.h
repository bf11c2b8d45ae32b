#pragma once
// The float trigonometry every build of the game computes the same way, to the bit.
//
// The C libraries of the desktop and of the browser round sinf, atan2f and their kin
// differently in the last place now and then, and a race amplifies one such bit into another
// race. These are computed in double precision with plain arithmetic and square roots (exact
// in every IEEE build), then rounded to float: within a few hundredths of a unit in the last
// place of the true value, and identical wherever they run. PortableMath.cpp also puts them
// in place of the C library's sinf, cosf, sincosf, tanf, asinf, acosf, atanf and atan2f for
// the whole program (the physics library included), so no call site has to change.
namespace engine::portable {

float Sin(float x);
float Cos(float x);
void SinCos(float x, float* sine, float* cosine);
float Tan(float x);
float Asin(float x);
float Acos(float x);
float Atan(float x);
float Atan2(float y, float x);

}  // namespace engine::portable
