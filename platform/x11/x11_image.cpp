/*
 * Sends rows of 32-bit pixels to X windows. The constructor tries to set up a shared memory
 * segment and leaves shm_ null whenever a step fails; Put tests that pointer on each call and
 * either copies the image into the segment or streams it in bands of rows. Both paths draw through
 * the one graphics context made at construction. The connection is borrowed, so it must stay open
 * until the destructor has given back the segment and the context.
 */
#include "x11/x11_image.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vx::platform::x11 {
namespace {

// PutImage in Z format needs the depth of the target window; any other value is answered with a
// Match error.
constexpr uint8_t kDepth = 24;

}  // namespace

ImageWriter::ImageWriter(xcb_connection_t* connection, xcb_drawable_t root, int width, int height, bool tryShared)
    : connection_(connection), gc_(xcb_generate_id(connection)), width_(width), height_(height) {
  const uint32_t noExposures = 0;
  xcb_create_gc(connection_, gc_, root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  if (!tryShared) return;

  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(connection_, &xcb_shm_id);
  if (ext == nullptr || !ext->present) return;
  xcb_shm_query_version_reply_t* version =
      xcb_shm_query_version_reply(connection_, xcb_shm_query_version(connection_), nullptr);
  if (version == nullptr) return;
  std::free(version);
  // Widened before multiplying, so a large screen cannot overflow int. 1920 x 1080 needs 8,294,400
  // bytes.
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return;
  void* address = shmat(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    return;
  }
  segment_ = xcb_generate_id(connection_);
  // The checked form waits for the server's answer, so a refused attach shows up here and not as a
  // stray error event later. The final 1 lets the server only read the segment.
  xcb_generic_error_t* error =
      xcb_request_check(connection_, xcb_shm_attach_checked(connection_, segment_, static_cast<uint32_t>(id), 1));
  // Marked for removal at once: the segment goes when both sides detach, also
  // if this process dies. A remote server cannot attach it at all.
  shmctl(id, IPC_RMID, nullptr);
  if (error != nullptr) {
    std::free(error);
    shmdt(address);
    segment_ = 0;
    return;
  }
  shm_ = static_cast<uint32_t*>(address);
}

ImageWriter::~ImageWriter() {
  if (shm_ != nullptr) {
    // Needs a live segment_, which is why it depends on shm_: the two are set together only after
    // a successful attach.
    xcb_shm_detach(connection_, segment_);
    // The server detaches before this process does.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    shmdt(shm_);
  }
  xcb_free_gc(connection_, gc_);
}

void ImageWriter::Put(xcb_window_t window, int x, int y, int w, int h, const uint32_t* pixels) {
  if (w <= 0 || h <= 0) return;
  // Both sides are compared, which guarantees that w * h * 4 bytes fit the segment. With a 1920 x
  // 1080 segment, a 100 x 2000 image goes in bands although its byte count would fit.
  if (shm_ != nullptr && w <= width_ && h <= height_) {
    PutShared(window, x, y, w, h, pixels);
  } else {
    PutBands(window, x, y, w, h, pixels);
  }
}

void ImageWriter::PutShared(xcb_window_t window, int x, int y, int w, int h, const uint32_t* pixels) {
  // Rows are packed without padding, so the segment is laid out as an image exactly w pixels wide,
  // whatever the screen's width.
  std::memcpy(shm_, pixels, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  xcb_shm_put_image(connection_, window, gc_, static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, 0,
                    static_cast<uint16_t>(w), static_cast<uint16_t>(h), static_cast<int16_t>(x),
                    static_cast<int16_t>(y), kDepth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
  // A round trip: the server has copied the segment when it answers.
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void ImageWriter::PutBands(xcb_window_t window, int x, int y, int w, int h, const uint32_t* pixels) {
  // The request limit is in 4-byte units; the PutImage header takes 24 bytes.
  const size_t limit = static_cast<size_t>(xcb_get_maximum_request_length(connection_)) * 4;
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  // With a limit of 262,140 bytes and w = 1920, a row takes 7,680 bytes and 34 rows fit in a
  // request. The minimum of one keeps the loop advancing.
  const int rows = static_cast<int>(std::max<size_t>(1, (limit - 64) / rowBytes));
  for (int top = 0; top < h; top += rows) {
    // The last band takes what is left: 1080 rows in bands of 34 end with one of 26.
    const int n = std::min(rows, h - top);
    xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc_, static_cast<uint16_t>(w),
                  static_cast<uint16_t>(n), static_cast<int16_t>(x), static_cast<int16_t>(y + top), 0, kDepth,
                  static_cast<uint32_t>(rowBytes * n),
                  reinterpret_cast<const uint8_t*>(pixels + static_cast<size_t>(top) * w));
  }
}

}  // namespace vx::platform::x11
