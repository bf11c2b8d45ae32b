#include "platform/core/Png.h"

// Debian's libstb carries the compiled implementation.
#include <stb/stb_image_write.h>

namespace engine {
bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba) {
    return stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4) != 0;
}
}  // namespace engine
