#pragma once
// PNG writing for screenshots and plots, and reading them back (screenshot tests).
#include <cstdint>
#include <string>
#include <vector>

namespace engine {
bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba);
// Four bytes a pixel, top row first; false when the file is missing or not an image.
bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);
}
