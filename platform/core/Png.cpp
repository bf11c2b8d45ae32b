#include "platform/core/Png.h"

// Debian's libstb carries the compiled implementation.
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <filesystem>
#include <vector>

#include "platform/core/App.h"

namespace engine {
bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba) {
    // Made in memory and written whole: the library's own file writing would not tell a full
    // disk, and leave a cut picture.
    std::vector<uint8_t> png;
    auto append = [](void* to, void* data, int size) {
        auto* bytes = static_cast<const uint8_t*>(data);
        static_cast<std::vector<uint8_t>*>(to)->insert(static_cast<std::vector<uint8_t>*>(to)->end(), bytes, bytes + size);
    };
    if (stbi_write_png_to_func(append, &png, width, height, 4, rgba, width * 4) == 0 || png.empty()) return false;
    std::error_code ec;
    const std::filesystem::path where = std::filesystem::absolute(path, ec);
    return !ec && File::WriteWhole(where.string(), png.data(), png.size()).empty();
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
