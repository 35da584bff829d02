// The virtual screen's size.
#include "platform/screen.h"

#include <atomic>
#include <cstdint>

namespace vx::platform {
namespace {

// Width in the high, height in the low 32 bits, so that both change together.
std::atomic<uint64_t> g_screen{(uint64_t{1024} << 32) | 768};

}  // namespace

bool SetScreenSize(int width, int height) {
  if (width < 1 || height < 1) return false;
  g_screen.store((static_cast<uint64_t>(width) << 32) | static_cast<uint32_t>(height));
  return true;
}

SIZE GetScreenSize() {
  const uint64_t packed = g_screen.load();
  return SIZE{static_cast<LONG>(packed >> 32), static_cast<LONG>(packed & 0xFFFFFFFFu)};
}

}  // namespace vx::platform
