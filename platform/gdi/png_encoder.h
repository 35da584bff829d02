// PNG encoding of 8-bit RGB images, compressed with zlib.
#pragma once

#include <cstdint>
#include <vector>

namespace vx::platform::gdi {

// PIXELS: WIDTH x HEIGHT, row-major, 0x00RRGGBB. Empty when zlib fails.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint32_t>& pixels);

}  // namespace vx::platform::gdi
