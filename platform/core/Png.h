#pragma once
// PNG writing for screenshots and plots.
#include <cstdint>
#include <string>

namespace engine {
bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba);
}
