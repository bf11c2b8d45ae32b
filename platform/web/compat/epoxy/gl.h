#pragma once
// The browser build draws on WebGL 2, which is OpenGL ES 3.0: the desktop renderer's calls
// are all in it, so its one OpenGL include names the ES 3 header here.
#include <GLES3/gl3.h>
