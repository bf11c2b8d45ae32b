/*
 * Passes tightly packed RGBA images to and from stb, forcing four channels both ways.
 */
#include "platform/core/Png.h"

// Debian's libstb carries the compiled implementation.
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace engine {
bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba) {
    return stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4) != 0;
}

bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba) {
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!data) return false;
    // Widened before multiplying, so that the byte count is not computed in int. The pixels are
    // copied because stb's buffer is freed next.
    rgba.assign(data, data + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    stbi_image_free(data);
    return true;
}
}  // namespace engine
