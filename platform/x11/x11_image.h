// Puts framebuffer pixels (0x00RRGGBB rows) into X windows of a 24-bit
// TrueColor visual: through one MIT-SHM segment of the screen's size where the
// server can attach it, else with PutImage requests cut to the request limit.
#pragma once

#include <xcb/xcb.h>
#include <xcb/shm.h>

#include <cstdint>

namespace vx::platform::x11 {

class ImageWriter {
 public:
  // Tries shared memory for images up to WIDTH x HEIGHT, unless TRYSHARED is false.
  ImageWriter(xcb_connection_t* connection, xcb_drawable_t root, int width, int height, bool tryShared);
  ~ImageWriter();
  ImageWriter(const ImageWriter&) = delete;
  ImageWriter& operator=(const ImageWriter&) = delete;

  bool sharedMemory() const { return shm_ != nullptr; }
  // Draws the W x H PIXELS at (X, Y) of WINDOW. Returns once the server has
  // read shared memory, so the next call may overwrite it.
  void Put(xcb_window_t window, int x, int y, int w, int h, const uint32_t* pixels);

 private:
  void PutShared(xcb_window_t window, int x, int y, int w, int h, const uint32_t* pixels);
  void PutBands(xcb_window_t window, int x, int y, int w, int h, const uint32_t* pixels);

  xcb_connection_t* connection_;
  xcb_gcontext_t gc_;
  int width_;
  int height_;
  xcb_shm_seg_t segment_ = 0;
  uint32_t* shm_ = nullptr;
};

}  // namespace vx::platform::x11
