// The display's thread: it mirrors windows and pixels when the platform says
// they changed, and turns X input into the platform's window messages.
#include "x11/x11_display.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "win32/api.h"
#include "x11/x11_image.h"
#include "x11/x11_keys.h"
#include "x11/x11_monitor.h"
#include "x11/x11_windows.h"

namespace vx::platform::x11 {
namespace {

// Gives the bounding box and has no special case for empty input: an all-zero rectangle would
// stretch the result to the origin. Callers therefore track separately whether they have an area
// yet.
RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

RECT Intersection(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Disjoint inputs are clamped to zero size: x ranges 0..10 and 20..30 give left 20, right 10,
  // and right is raised to 20, which Empty recognises.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

bool Contains(const RECT& outer, const RECT& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

// The framebuffer holds 0x00RRGGBB in 32 bits: the screen must take that as is.
bool VisualMatches(xcb_connection_t* c, const xcb_screen_t* screen) {
  if (screen->root_depth != 24) return false;
  bool formatOk = false;
  // Depth 24 may also be stored in 3 packed bytes per pixel, so the storage size is checked apart
  // from the depth.
  for (auto f = xcb_setup_pixmap_formats_iterator(xcb_get_setup(c)); f.rem > 0; xcb_format_next(&f))
    if (f.data->depth == 24) formatOk = f.data->bits_per_pixel == 32;
  if (!formatOk || xcb_get_setup(c)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0; xcb_depth_next(&d)) {
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
      if (v.data->visual_id != screen->root_visual) continue;
      return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000 &&
             v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
    }
  }
  return false;
}

// Counts the number down while walking the screens; a number past the end of the list gives null.
const xcb_screen_t* ScreenNumber(xcb_connection_t* c, int number) {
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem > 0; xcb_screen_next(&it), --number)
    if (number == 0) return it.data;
  return nullptr;
}

}  // namespace

// Once Open has started the thread, the mirror and keymap are used by that thread alone. Other
// threads only set flags and counters under the mutex and wake it.
struct Display::Impl : DisplaySink {
  xcb_connection_t* connection = nullptr;
  const xcb_screen_t* screen = nullptr;
  RECT monitor{};
  std::unique_ptr<ImageWriter> writer;
  std::unique_ptr<Keymap> keymap;
  std::unique_ptr<WindowMirror> mirror;
  int wakeFd = -1;
  // Atomic because connected() reads it without the mutex. It turns false once, when Run ends for
  // whatever reason.
  std::atomic<bool> connected{true};

  std::mutex mutex;  // guards what follows; never held while calling the platform
  std::condition_variable flushed;
  bool stopping = false;
  bool windowsChanged = true;
  bool hasDirty = false;
  RECT dirty{};
  // Flush calls take rising numbers from flushRequested; flushDone is the highest number
  // completed, so one pass can satisfy several callers.
  uint64_t flushRequested = 0;
  uint64_t flushDone = 0;

  std::mutex observerMutex;
  std::function<void(const PointerEvent&)> observer;

  std::thread thread;

  // Also cleans up after a failed Open, when some members are still unset. xcb_connect returns an
  // object even on failure, and that must be disconnected too. The thread must have been joined by
  // now, since destroying a joinable std::thread ends the program.
  ~Impl() override {
    if (mirror) mirror.reset();
    writer.reset();
    if (connection != nullptr) xcb_disconnect(connection);
    if (wakeFd >= 0) close(wakeFd);
  }

  // The counter stays readable until Run reads it, so a wake sent before poll is not lost, and
  // many wakes collapse into one.
  void Wake() {
    const uint64_t one = 1;
    ssize_t written = write(wakeFd, &one, sizeof one);
    (void)written;  // a full counter still wakes the thread
  }

  void WindowsChanged() override {
    std::lock_guard<std::mutex> lock(mutex);
    windowsChanged = true;
    Wake();
  }

  void PixelsChanged(const RECT& area) override {
    std::lock_guard<std::mutex> lock(mutex);
    dirty = hasDirty ? Union(dirty, area) : area;
    hasDirty = true;
    Wake();
  }

  // Entries are ordered bottom to top, so those after i lie above it. The area is in screen
  // coordinates and is cut to each window in turn.
  void Paint(const RECT& area) {
    const std::vector<WindowMirror::Entry>& entries = mirror->entries();
    std::vector<uint32_t> pixels;
    for (size_t i = 0; i < entries.size(); ++i) {
      const RECT& rect = entries[i].shown.rect;
      // A window wholly under another one is not seen.
      bool hidden = false;
      // Only a single window covering the whole rectangle counts; one hidden by two windows side
      // by side is still painted. Equal rectangles contain each other, so the lower one is
      // skipped.
      for (size_t j = i + 1; j < entries.size() && !hidden; ++j) hidden = Contains(entries[j].shown.rect, rect);
      if (hidden) continue;
      const RECT want = Intersection(area, rect);
      if (Empty(want)) continue;
      const RECT got = ReadScreenArea(want, &pixels);
      if (Empty(got)) continue;
      // The area actually read may be smaller than the one wanted, so position and size come from
      // got. A window at 100,50 and an area starting at 120,60 give the offset 20,10.
      writer->Put(entries[i].id, got.left - rect.left, got.top - rect.top, got.right - got.left, got.bottom - got.top,
                  pixels.data());
    }
  }

  void Notify(const PointerEvent& event) {
    // The observer runs on the display thread with this mutex held, so SetPointerObserver waits
    // for a running call to finish and must not be called from inside the observer.
    std::lock_guard<std::mutex> lock(observerMutex);
    if (observer) observer(event);
  }

  void OnButton(const xcb_button_press_event_t& e, bool down) {
    const WindowMirror::Entry* entry = mirror->Find(e.event);
    if (entry == nullptr) return;
    const HWND hwnd = entry->shown.hwnd;
    const RECT rect = entry->shown.rect;
    // The observer gets screen coordinates and the window message client ones: with the window's
    // left at 100 and event_x 5, they are 105 and 5. Buttons other than 1 and 3 reach only the
    // observer.
    Notify(PointerEvent{down ? PointerEvent::Kind::Press : PointerEvent::Kind::Release, e.detail,
                        rect.left + e.event_x, rect.top + e.event_y});
    UINT message = 0;
    if (e.detail == 1) message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    if (e.detail == 3) message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    if (message != 0) InjectMouseButton(hwnd, message, e.event_x, e.event_y);
  }

  void OnMotion(const xcb_motion_notify_event_t& e) {
    const WindowMirror::Entry* entry = mirror->Find(e.event);
    if (entry == nullptr) return;
    const RECT rect = entry->shown.rect;
    Notify(PointerEvent{PointerEvent::Kind::Motion, 0, rect.left + e.event_x, rect.top + e.event_y});
    InjectMouseMove(entry->shown.hwnd, e.event_x, e.event_y);
  }

  void OnKey(const xcb_key_press_event_t& e, bool down) {
    const WindowMirror::Entry* entry = mirror->Find(e.event);
    if (entry == nullptr) return;
    const KeyMeaning meaning = MeaningOfKeysym(keymap->Keysym(e.detail, e.state));
    // A key may yield a virtual key, a character or both; virtual key 0 and a negative character
    // mean there is none.
    if (meaning.virtualKey != 0) InjectKeyEvent(entry->shown.hwnd, meaning.virtualKey, down);
    // The character follows the key-down, as TranslateMessage would place it.
    if (down && meaning.character >= 0) InjectChar(entry->shown.hwnd, static_cast<unsigned char>(meaning.character));
  }

  void OnExpose(const xcb_expose_event_t& e) {
    const WindowMirror::Entry* entry = mirror->Find(e.window);
    if (entry == nullptr) return;
    const RECT& r = entry->shown.rect;
    // Only marks the area dirty, so several exposures merge into one paint in the next pass.
    // PixelsChanged takes the mutex, which is why events must be handled without holding it.
    PixelsChanged(RECT{r.left + e.x, r.top + e.y, r.left + e.x + e.width, r.top + e.y + e.height});
  }

  void Handle(xcb_generic_event_t* event) {
    // The top bit marks events sent by another client through SendEvent; masking it treats them
    // like the server's own.
    switch (event->response_type & 0x7F) {
      case XCB_BUTTON_PRESS: OnButton(*reinterpret_cast<xcb_button_press_event_t*>(event), true); break;
      case XCB_BUTTON_RELEASE: OnButton(*reinterpret_cast<xcb_button_press_event_t*>(event), false); break;
      case XCB_MOTION_NOTIFY: OnMotion(*reinterpret_cast<xcb_motion_notify_event_t*>(event)); break;
      case XCB_KEY_PRESS: OnKey(*reinterpret_cast<xcb_key_press_event_t*>(event), true); break;
      case XCB_KEY_RELEASE: OnKey(*reinterpret_cast<xcb_key_press_event_t*>(event), false); break;
      case XCB_EXPOSE: OnExpose(*reinterpret_cast<xcb_expose_event_t*>(event)); break;
      // The keyboard mapping has changed, so the table is read again before further keys are
      // translated.
      case XCB_MAPPING_NOTIFY: keymap = std::make_unique<Keymap>(connection); break;
      default: break;  // errors about windows already gone, and the rest
    }
  }

  // Each pass takes a snapshot of the requests under the mutex, does the work without it, and
  // sleeps only if nothing new has arrived.
  void Run() {
    pollfd fds[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
      bool syncWindows, paint;
      RECT area;
      uint64_t flushTarget;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopping) break;
        syncWindows = windowsChanged;
        paint = hasDirty;
        area = dirty;
        flushTarget = flushRequested;
        // Cleared before the work starts, so a change reported during painting sets its flag again
        // and gets another pass. Clearing afterwards would lose it.
        windowsChanged = hasDirty = false;
      }
      if (syncWindows) {
        // Windows that Sync returns are painted whole, in addition to any dirty area.
        for (const WindowMirror::Entry& fresh : mirror->Sync(DisplayedWindows())) {
          area = paint ? Union(area, fresh.shown.rect) : fresh.shown.rect;
          paint = true;
        }
      }
      if (paint) Paint(area);
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        Handle(event);
        std::free(event);
      }
      xcb_flush(connection);
      if (xcb_connection_has_error(connection)) break;
      // Reading flushDone without the mutex is sound because only this thread writes it.
      if (flushTarget > flushDone) {
        // A round trip: the server has handled every request sent before it.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        // What the server sent before its reply (an Expose of a part just
        // uncovered) is handled, and painted in another pass, before the flush
        // counts as done.
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection)) {
          Handle(event);
          std::free(event);
        }
        std::lock_guard<std::mutex> lock(mutex);
        // If the events just handled left something dirty, the flush stays open: flushRequested is
        // still above flushDone, so the check below starts another pass instead of sleeping.
        if (!hasDirty) {
          flushDone = std::max(flushDone, flushTarget);
          flushed.notify_all();
        }
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopping) break;
        if (windowsChanged || hasDirty || flushRequested > flushDone) continue;
      }
      if (xcb_connection_has_error(connection)) break;
      poll(fds, 2, -1);
      // Reading sets the counter back to zero; otherwise poll would return at once every time.
      if ((fds[1].revents & POLLIN) != 0) {
        uint64_t count;
        ssize_t got = read(wakeFd, &count, sizeof count);
        (void)got;
      }
    }
    // Set before the mutex is taken for the notification, so a Flush caller either sees it in its
    // own check or is already waiting when notified.
    connected = false;
    std::lock_guard<std::mutex> lock(mutex);
    flushed.notify_all();
  }
};

// Each failure fills why and returns null, and Impl's destructor releases what was acquired so
// far. A null name makes xcb use the DISPLAY variable.
std::unique_ptr<Display> Display::Open(const char* name, std::string* why, bool sharedMemory) {
  auto impl = std::make_unique<Impl>();
  int screenNumber = 0;
  impl->connection = xcb_connect(name, &screenNumber);
  if (xcb_connection_has_error(impl->connection)) {
    *why = std::string("cannot connect to the X display ") + (name != nullptr ? name : "named by DISPLAY");
    return nullptr;
  }
  impl->screen = ScreenNumber(impl->connection, screenNumber);
  if (impl->screen == nullptr) {
    *why = "the X display has no such screen";
    return nullptr;
  }
  if (!VisualMatches(impl->connection, impl->screen)) {
    *why = "the X screen is not a 24-bit TrueColor screen with 32-bit pixels";
    return nullptr;
  }
  // Non-blocking, so that a writer holding the mutex can never stall on a full counter.
  impl->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (impl->wakeFd < 0) {
    *why = "no event descriptor for the display thread";
    return nullptr;
  }
  impl->monitor = PrimaryMonitor(impl->connection, impl->screen);
  const int width = impl->monitor.right - impl->monitor.left;
  const int height = impl->monitor.bottom - impl->monitor.top;
  SetScreenSize(width, height);
  impl->writer = std::make_unique<ImageWriter>(impl->connection, impl->screen->root, width, height, sharedMemory);
  impl->keymap = std::make_unique<Keymap>(impl->connection);
  impl->mirror = std::make_unique<WindowMirror>(impl->connection, impl->screen, impl->monitor);
  {
    std::lock_guard<std::mutex> lock(impl->mutex);
    // Makes the first pass mirror windows that existed before the display was opened.
    impl->windowsChanged = true;
  }
  // The address stays valid when ownership moves into the Display, since only the unique_ptr
  // moves.
  Impl* raw = impl.get();
  impl->thread = std::thread([raw] { raw->Run(); });
  SetDisplaySink(raw);
  return std::unique_ptr<Display>(new Display(std::move(impl)));
}

Display::Display(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Display::~Display() {
  // The platform must let go of the Impl pointer before the object dies. Then the thread is told
  // to stop and joined, and only after that does impl_ release the connection.
  SetDisplaySink(nullptr);
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->stopping = true;
    impl_->Wake();
  }
  impl_->thread.join();
}

RECT Display::monitor() const { return impl_->monitor; }
bool Display::sharedMemory() const { return impl_->writer->sharedMemory(); }
bool Display::connected() const { return impl_->connected; }

void Display::SetPointerObserver(std::function<void(const PointerEvent&)> observer) {
  std::lock_guard<std::mutex> lock(impl_->observerMutex);
  impl_->observer = std::move(observer);
}

// Returns true only if a pass covering this request finished within ms. The wait also ends when
// the connection is lost, so the number is compared once more: with target 3 and flushDone 2 the
// result is false. Called on the display thread, for example from the observer, it would wait for
// itself until the time runs out.
bool Display::Flush(int ms) {
  std::unique_lock<std::mutex> lock(impl_->mutex);
  const uint64_t target = ++impl_->flushRequested;
  impl_->Wake();
  return impl_->flushed.wait_for(lock, std::chrono::milliseconds(ms), [&] {
    return impl_->flushDone >= target || !impl_->connected;
  }) && impl_->flushDone >= target;
}

}  // namespace vx::platform::x11
