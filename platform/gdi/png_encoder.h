// PNG encoding of 8-bit RGB images with stored (uncompressed) deflate blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx::platform::gdi {

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
uint32_t Adler32(const uint8_t* data, size_t size);

// PIXELS: WIDTH x HEIGHT, row-major, 0x00RRGGBB.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint32_t>& pixels);

}  // namespace vx::platform::gdi
