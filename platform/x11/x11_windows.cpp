/*
 * Keeps one X window for each platform window it is given, paired by hwnd. Sync compares the new
 * list with entries_, then makes, moves or destroys windows, restacks them and hands the keyboard
 * to the topmost. Most requests are only queued: Sync does not flush, so the caller must do so for
 * the changes to be sure to reach the server. The connection and screen are borrowed and must
 * outlive the mirror.
 */
#include "x11/x11_windows.h"

#include <algorithm>
#include <cstdlib>

namespace vx::platform::x11 {
namespace {

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A cursor whose every pixel is masked out.
xcb_cursor_t InvisibleCursor(xcb_connection_t* c, xcb_window_t root) {
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, 1, pixmap, root, 1, 1);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  const uint32_t zero = 0;
  xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, &zero);
  const xcb_rectangle_t all{0, 0, 1, 1};
  // A new pixmap has undefined contents, so its one pixel is cleared before it serves as the
  // cursor's mask.
  xcb_poly_fill_rectangle(c, pixmap, gc, 1, &all);
  xcb_free_gc(c, gc);
  const xcb_cursor_t cursor = xcb_generate_id(c);
  xcb_create_cursor(c, cursor, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0);
  // The cursor does not depend on the pixmap once created, so the pixmap can go at once.
  xcb_free_pixmap(c, pixmap);
  return cursor;
}

}  // namespace

WindowMirror::WindowMirror(xcb_connection_t* connection, const xcb_screen_t* screen, const RECT& monitor)
    : connection_(connection), screen_(screen), monitor_(monitor) {
  invisible_ = InvisibleCursor(connection_, screen_->root);
}

WindowMirror::~WindowMirror() {
  if (grabbed_ != 0) xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
  for (const Entry& e : entries_) xcb_destroy_window(connection_, e.id);
  xcb_free_cursor(connection_, invisible_);
  // Without the flush the requests above could stay in the client's buffer and the windows on the
  // screen.
  xcb_flush(connection_);
}

// The returned pointer lasts only until the next Sync, which replaces entries_.
const WindowMirror::Entry* WindowMirror::Find(xcb_window_t id) const {
  for (const Entry& e : entries_)
    if (e.id == id) return &e;
  return nullptr;
}

xcb_window_t WindowMirror::Make(const DisplayedWindow& shown) {
  const xcb_window_t id = xcb_generate_id(connection_);
  const uint32_t mask = XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_CURSOR;
  // The values must follow the order of the mask's bits from lowest to highest: background,
  // override-redirect, events, cursor.
  const uint32_t values[] = {
      screen_->black_pixel, 1,
      XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
          XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE,
      invisible_};
  const RECT& r = shown.rect;
  // Window positions are relative to the monitor: on a monitor starting at 1920, a window at left
  // 100 is created at X position 2020.
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id, screen_->root,
                    static_cast<int16_t>(monitor_.left + r.left), static_cast<int16_t>(monitor_.top + r.top),
                    static_cast<uint16_t>(r.right - r.left), static_cast<uint16_t>(r.bottom - r.top), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, mask, values);
  static const char kName[] = "Vantrix";
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      sizeof kName - 1, kName);
  xcb_map_window(connection_, id);
  return id;
}

void WindowMirror::Place(xcb_window_t id, const RECT& r) {
  // Negative positions survive the unsigned cast, because the server reads the low 16 bits as a
  // signed number.
  const uint32_t values[] = {static_cast<uint32_t>(monitor_.left + r.left), static_cast<uint32_t>(monitor_.top + r.top),
                             static_cast<uint32_t>(r.right - r.left), static_cast<uint32_t>(r.bottom - r.top)};
  xcb_configure_window(connection_, id,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                           XCB_CONFIG_WINDOW_HEIGHT,
                       values);
}

void WindowMirror::GrabKeyboard(xcb_window_t id) {
  // Avoids a round trip on every Sync while the top window stays the same. After a failed grab
  // grabbed_ is 0, so the next Sync tries again.
  if (id == grabbed_) return;
  if (id == 0) {
    xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    grabbed_ = 0;
    return;
  }
  // Override-redirect windows get no focus from a window manager: the tool
  // takes the keyboard, as a full-screen program must for Escape to reach it.
  xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
      connection_,
      xcb_grab_keyboard(connection_, 0, id, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
  const bool ok = reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS;
  std::free(reply);
  grabbed_ = ok ? id : 0;
}

// Windows found again are taken out of entries_ as the new list is built, so whatever remains
// there afterwards has disappeared. The result holds new windows and those whose rectangle
// changed; a mere change of stacking is not reported.
std::vector<WindowMirror::Entry> WindowMirror::Sync(const std::vector<DisplayedWindow>& shown) {
  std::vector<Entry> next;
  std::vector<Entry> fresh;
  for (const DisplayedWindow& s : shown) {
    auto old = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.shown.hwnd == s.hwnd; });
    Entry e;
    if (old == entries_.end()) {
      e = Entry{Make(s), s};
      fresh.push_back(e);
    } else {
      // Copied before the erase, which invalidates the iterator.
      e = *old;
      entries_.erase(old);
      if (!SameRect(e.shown.rect, s.rect)) {
        Place(e.id, s.rect);
        fresh.push_back(Entry{e.id, s});
      }
      e.shown = s;
    }
    next.push_back(e);
  }
  // What is left is no longer shown.
  for (const Entry& gone : entries_) {
    // Releases the keyboard first, so grabbed_ never names a destroyed window.
    if (gone.id == grabbed_) GrabKeyboard(0);
    xcb_destroy_window(connection_, gone.id);
  }
  entries_ = std::move(next);
  // Bottom first: raising each in turn leaves the platform's top window on top.
  for (const Entry& e : entries_) {
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection_, e.id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  }
  // Comes after the windows are made and mapped, because the server refuses a grab on a window
  // that is not viewable.
  GrabKeyboard(entries_.empty() ? 0 : entries_.back().id);
  return fresh;
}

}  // namespace vx::platform::x11
