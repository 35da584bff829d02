/*
 * Turns row-major 0x00RRGGBB pixels into a complete PNG held in memory. EncodePng unpacks the
 * pixels into raw bytes and compresses them before it writes any output, so a zlib failure gives
 * an empty vector and not a truncated image. PutChunk then frames the header, the data and the end
 * marker, each with its length and checksum.
 */
#include "gdi/png_encoder.h"

#include <zlib.h>

namespace vx::platform::gdi {
namespace {

void PutBigEndian32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  PutBigEndian32(out, static_cast<uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so its start is noted after the
  // length is written.
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
  PutBigEndian32(out, static_cast<uint32_t>(crc));
}

// RAW as one zlib stream; empty when zlib fails.
std::vector<uint8_t> Compressed(const std::vector<uint8_t>& raw) {
  // compressBound is the worst case; compress2 replaces size with the real length, to which the
  // buffer is then cut.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> z(size);
  if (compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) return {};
  z.resize(size);
  return z;
}

}  // namespace

std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint32_t>& pixels) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

  // Rows with filter "none": the screens are large areas of one colour, which
  // deflate compresses as well without a filter.
  std::vector<uint8_t> raw;
  // One filter byte per row plus three bytes per pixel: a 2x2 image takes 14 bytes.
  raw.reserve(static_cast<size_t>(height) * (1 + static_cast<size_t>(width) * 3));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
      raw.push_back(static_cast<uint8_t>(p >> 16));
      raw.push_back(static_cast<uint8_t>(p >> 8));
      raw.push_back(static_cast<uint8_t>(p));
    }
  }
  const std::vector<uint8_t> z = Compressed(raw);
  // Even empty input compresses to a non-empty zlib stream, so empty can only mean failure.
  if (z.empty()) return {};

  std::vector<uint8_t> out(kSignature, kSignature + 8);
  std::vector<uint8_t> header;
  PutBigEndian32(header, static_cast<uint32_t>(width));
  PutBigEndian32(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, no interlace
  PutChunk(out, "IHDR", header);
  PutChunk(out, "IDAT", z);
  PutChunk(out, "IEND", {});
  return out;
}

}  // namespace vx::platform::gdi
