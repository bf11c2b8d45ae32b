// The desktop links the image writer compiled in Debian's stb library; the browser build
// compiles it here from the same headers.
#ifdef __EMSCRIPTEN__
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#endif
