// The screen written as PNG, read back with zlib and an independent CRC.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>
#include <zlib.h>

#include "gdi_fixture.h"

namespace vx::platform::testing {
namespace {

// Writes the screen to a PNG file, takes the file apart again and compares every pixel with a
// capture made before writing. ReadChunks uses BigEndian32 for lengths and Crc32 for checksums;
// the IDAT data is then joined, passed to Inflate and walked row by row. Nothing may draw between
// capture and writing, or the two would differ.
uint32_t BigEndian32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// Bitwise CRC-32 (ISO 3309), independent of the encoder's table-driven one.
uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    // 0u - 1 is all ones and 0u - 0 is zero, so the polynomial is applied only when the bit
    // shifted out is set.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// One chunk without its length and CRC fields; type holds the four letters.
struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
};

// Splits FILE into chunks after the signature, checking every CRC.
std::vector<Chunk> ReadChunks(const std::vector<uint8_t>& file) {
  std::vector<Chunk> chunks;
  size_t at = 8;
  // The smallest chunk takes 12 bytes: length, type and CRC at 4 each. IHDR, with 13 bytes of
  // data, starts at 8, and the next chunk at 8 + 12 + 13 = 33.
  while (at + 12 <= file.size()) {
    const uint32_t length = BigEndian32(file, at);
    EXPECT_LE(at + 12 + length, file.size());
    // EXPECT_LE reports but does not stop, so the break keeps the copies below inside the buffer.
    if (at + 12 + length > file.size()) break;
    Chunk c{std::string(file.begin() + at + 4, file.begin() + at + 8),
            std::vector<uint8_t>(file.begin() + at + 8, file.begin() + at + 8 + length)};
    // The CRC covers type and data but not the length, hence the start at + 4 and the size length
    // + 4.
    EXPECT_EQ(BigEndian32(file, at + 8 + length), Crc32(&file[at + 4], length + 4)) << c.type;
    chunks.push_back(std::move(c));
    at += 12 + length;
  }
  EXPECT_EQ(at, file.size());
  return chunks;
}

// Inflates a zlib stream to EXPECTEDSIZE bytes (zlib checks its Adler-32).
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& z, size_t expectedSize) {
  // The spare byte lets a stream that is one byte too long decode, so that the caller's size check
  // can expose it.
  std::vector<uint8_t> out(expectedSize + 1);
  uLongf size = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(out.data(), &size, z.data(), static_cast<uLong>(z.size())), Z_OK);
  out.resize(size);
  return out;
}

TEST(PngTest, WrittenScreenDecodesBackToTheSamePixels) {
  FillScreen(RGB(12, 34, 56));
  HDC dc = GetDC(nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  const RECT rc{0, 0, 7, 3};
  FillRect(dc, &rc, red);
  DeleteObject(red);
  TextOutA(dc, 100, 100, "PNG", 3);
  ReleaseDC(nullptr, dc);
  const ScreenImage screen = CaptureScreen();

  // The process id keeps test runs going on at the same time from sharing a file.
  const std::string path = ::testing::TempDir() + "gdi_png_test_" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(WriteScreenPng(path));
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Removed before the assertions, which may leave the test early.
  std::remove(path.c_str());

  const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  ASSERT_GE(file.size(), 8u);
  ASSERT_TRUE(std::equal(signature, signature + 8, file.begin()));
  const std::vector<Chunk> chunks = ReadChunks(file);
  ASSERT_GE(chunks.size(), 3u);
  ASSERT_EQ(chunks.front().type, "IHDR");
  ASSERT_EQ(chunks.front().data.size(), 13u);
  EXPECT_EQ(BigEndian32(chunks.front().data, 0), static_cast<uint32_t>(screen.width));
  EXPECT_EQ(BigEndian32(chunks.front().data, 4), static_cast<uint32_t>(screen.height));
  EXPECT_EQ(chunks.front().data[8], 8);  // bit depth
  EXPECT_EQ(chunks.front().data[9], 2);  // RGB
  ASSERT_EQ(chunks.back().type, "IEND");
  EXPECT_EQ(BigEndian32(file, file.size() - 4), 0xAE426082u);  // the CRC every IEND carries

  std::vector<uint8_t> zlib;
  // One zlib stream may be spread over several IDAT chunks and has to be joined before inflating.
  for (const Chunk& c : chunks) {
    if (c.type == "IDAT") zlib.insert(zlib.end(), c.data.begin(), c.data.end());
  }
  // Each row is a filter byte and three bytes per pixel: 3073 for a width of 1024.
  const size_t stride = 1 + static_cast<size_t>(screen.width) * 3;
  const std::vector<uint8_t> raw = Inflate(zlib, stride * screen.height);
  ASSERT_EQ(raw.size(), stride * screen.height);
  size_t mismatches = 0;
  for (int y = 0; y < screen.height; ++y) {
    // Filter 0 means plain bytes; the comparison below undoes no filter.
    ASSERT_EQ(raw[y * stride], 0) << "filter of row " << y;
    for (int x = 0; x < screen.width; ++x) {
      const uint8_t* p = &raw[y * stride + 1 + x * 3];
      mismatches += RGB(p[0], p[1], p[2]) == screen.At(x, y) ? 0 : 1;
    }
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(screen.At(6, 2), RGB(255, 0, 0));
  // A screen of one colour with a few marks is compressed, not stored.
  EXPECT_LT(zlib.size(), raw.size() / 20);
}

TEST(PngTest, UnwritablePathFails) {
  EXPECT_FALSE(WriteScreenPng("/nonexistent-directory/screen.png"));
}

}  // namespace
}  // namespace vx::platform::testing
