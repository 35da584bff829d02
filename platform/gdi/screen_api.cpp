// Host API of the virtual screen (platform/framebuffer.h).
#include <cstdio>
#include <memory>
#include <mutex>

#include "gdi/gdi_state.h"
#include "gdi/png_encoder.h"
#include "gdi/surface.h"
#include "gdi/window_link.h"
#include "platform/display.h"
#include "platform/framebuffer.h"
#include "window/display_notify.h"

namespace vx::platform {
namespace {

using gdi::GdiState;
using gdi::SwapRedBlue;

// Runs F on the framebuffer, sized to the screen, under the state's lock.
template <class F>
auto WithFramebuffer(F f) {
  // Queried before the lock is taken, so this call runs without the state's mutex held.
  const SIZE screen = gdi::QueryScreenSize();
  GdiState& state = gdi::State();
  std::lock_guard<std::mutex> guard(state.mutex);
  // A changed screen size takes effect here, on the next access, so F sees dimensions that match
  // the pixels.
  state.framebuffer.Resize(screen.cx, screen.cy);
  // The result is returned by value, so it is complete before the lock is released. F must not
  // call anything that locks the state again, as std::mutex is not recursive.
  return f(state.framebuffer);
}

size_t CountEntries(bool (*match)(const gdi::Entry&)) {
  GdiState& state = gdi::State();
  std::lock_guard<std::mutex> guard(state.mutex);
  size_t n = 0;
  for (const auto& kv : state.entries) n += match(kv.second) ? 1 : 0;
  return n;
}

}  // namespace

COLORREF GetScreenPixel(int x, int y) {
  return WithFramebuffer([&](gdi::Framebuffer& fb) -> COLORREF {
    // CLR_INVALID tells a point off the screen from a black pixel, which reads as 0.
    if (x < 0 || y < 0 || x >= fb.width || y >= fb.height) return CLR_INVALID;
    return SwapRedBlue(fb.pixels[static_cast<size_t>(y) * fb.width + x]);
  });
}

void FillScreen(COLORREF color) {
  WithFramebuffer([&](gdi::Framebuffer& fb) {
    std::fill(fb.pixels.begin(), fb.pixels.end(), SwapRedBlue(color & 0xFFFFFFu));
    // Runs with the state's mutex still held.
    display::NotifyPixelsChanged(RECT{0, 0, fb.width, fb.height});
    return 0;
  });
}

void ClearScreen() { FillScreen(RGB(0, 0, 0)); }

// Reads the image's own copy of the pixels, so it needs no lock.
COLORREF ScreenImage::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
  return SwapRedBlue(pixels[static_cast<size_t>(y) * width + x]);
}

// Right and bottom are excluded, and the rectangle is cut to the image: left -5 and right 3 cover
// columns 0 to 2. A reversed or empty rectangle counts 0.
size_t ScreenImage::Count(COLORREF color, int left, int top, int right, int bottom) const {
  const uint32_t wanted = SwapRedBlue(color & 0xFFFFFFu);
  size_t n = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, height); ++y) {
    for (int x = std::max(left, 0); x < std::min(right, width); ++x) {
      n += pixels[static_cast<size_t>(y) * width + x] == wanted ? 1 : 0;
    }
  }
  return n;
}

// The pixels are copied under the lock, so no later drawing shows up in the image.
ScreenImage CaptureScreen() {
  return WithFramebuffer([](gdi::Framebuffer& fb) {
    ScreenImage image;
    image.width = fb.width;
    image.height = fb.height;
    image.pixels = fb.pixels;
    return image;
  });
}

// Returns the part of AREA that lies on the screen; OUT holds just that part, so its row length
// comes from the result and not from AREA. On a larger screen, {-2, 0, 3, 2} gives {0, 0, 3, 2}
// and 6 pixels. They stay 0x00RRGGBB, unlike the COLORREF of GetScreenPixel.
RECT ReadScreenArea(const RECT& area, std::vector<uint32_t>* out) {
  return WithFramebuffer([&](gdi::Framebuffer& fb) {
    const RECT r = gdi::Intersect(area, RECT{0, 0, fb.width, fb.height});
    out->clear();
    out->reserve(static_cast<size_t>(r.right - r.left) * static_cast<size_t>(r.bottom - r.top));
    for (LONG y = r.top; y < r.bottom; ++y) {
      const auto row = fb.pixels.begin() + static_cast<ptrdiff_t>(y) * fb.width;
      out->insert(out->end(), row + r.left, row + r.right);
    }
    return r;
  });
}

std::vector<DrawRecord> GetDrawLog() {
  GdiState& state = gdi::State();
  std::lock_guard<std::mutex> guard(state.mutex);
  // Oldest record first, as Record appends at the back.
  return std::vector<DrawRecord>(state.log.begin(), state.log.end());
}

void ClearDrawLog() {
  GdiState& state = gdi::State();
  std::lock_guard<std::mutex> guard(state.mutex);
  state.log.clear();
}

// The capture is finished before encoding starts, so the slow compression and file writing do not
// hold up drawing.
bool WriteScreenPng(const std::string& path) { return WriteImagePng(path, CaptureScreen()); }

bool WriteImagePng(const std::string& path, const ScreenImage& image) {
  const std::vector<uint8_t> png = gdi::EncodePng(image.width, image.height, image.pixels);
  if (png.empty()) return false;
  // Closes the file on the early return below.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return false;
  if (std::fwrite(png.data(), 1, png.size(), file.get()) != png.size()) return false;
  // fclose writes out what is still buffered, so a full disk may show up only here. Releasing the
  // pointer first keeps the file from being closed twice.
  return std::fclose(file.release()) == 0;
}

// Includes deleted pens and brushes that a DC still holds, since their entries stay in the table
// until the last one lets go.
size_t CountGdiObjects() {
  return CountEntries([](const gdi::Entry& e) {
    return !e.stock && (e.kind == gdi::Kind::Pen || e.kind == gdi::Kind::Brush);
  });
}

size_t CountDeviceContexts() {
  return CountEntries([](const gdi::Entry& e) { return e.kind == gdi::Kind::DeviceContext; });
}

}  // namespace vx::platform
