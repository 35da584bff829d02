/*
 * Drives an X server from a connection of its own: it plays pointer and key input, reads back
 * pixels, cursor and window tree, and adds monitors. Questions are asked as a request followed at
 * once by a blocking wait for its reply, which Freed releases. Input and window changes have no
 * reply, so they end in Sync and have been handled by the server when the call returns. The
 * methods work on the screen picked by the constructor, so ok() must hold before they are used.
 */
#include "x_client.h"

#include <sys/uio.h>
#include <xcb/randr.h>
#include <xcb/xcbext.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

namespace vx::x11_test {
namespace {

// Owns a reply that xcb allocated with malloc. The pointer is null when the request failed, so
// test the object before using the arrow.
template <class T>
struct Freed {
  T* p;
  explicit Freed(T* reply) : p(reply) {}
  ~Freed() { std::free(p); }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

}  // namespace

// On failure screen_ stays null, which is what ok() reports. xcb_connect returns an object even
// then, so the destructor can disconnect in either case.
XClient::XClient() {
  int number = 0;
  connection_ = xcb_connect(nullptr, &number);
  if (xcb_connection_has_error(connection_)) return;
  auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  // Steps to the default screen that the display name asked for: with number 1 it advances once
  // and stops at the second screen. If there are fewer screens, rem reaches 0 and screen_ stays
  // null.
  for (; it.rem > 0 && number > 0; xcb_screen_next(&it)) --number;
  if (it.rem > 0) screen_ = it.data;
}

XClient::~XClient() {
  // A RandR monitor belongs to the server and would outlive this connection, so it is deleted
  // while the connection still works.
  if (!monitors_.empty()) ResetMonitors();
  xcb_disconnect(connection_);
}

RECT XClient::ScreenRect() const { return RECT{0, 0, screen_->width_in_pixels, screen_->height_in_pixels}; }

// The server handles one connection's requests in order, so a reply to this cheap question shows
// that the earlier ones are done. Waiting for it also flushes the output buffer.
void XClient::Sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

vx::platform::ScreenImage XClient::Capture(const RECT& area) {
  vx::platform::ScreenImage image;
  const int w = area.right - area.left, h = area.bottom - area.top;
  Freed<xcb_get_image_reply_t> reply(xcb_get_image_reply(
      connection_,
      xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, static_cast<int16_t>(area.left),
                    static_cast<int16_t>(area.top), static_cast<uint16_t>(w), static_cast<uint16_t>(h), ~0u),
      nullptr));
  if (!reply) return image;
  const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(reply.p));
  const size_t count = static_cast<size_t>(xcb_get_image_data_length(reply.p)) / 4;
  // Accepts only 32 bits per pixel. A 10 by 10 area at 16 bits gives 200 bytes, hence 50 words
  // instead of 100, and the image is returned unfilled.
  if (count != static_cast<size_t>(w) * h) return image;
  image.width = w;
  image.height = h;
  image.pixels.assign(data, data + count);
  // The top byte carries no colour, so it is cleared to let pixels compare equal to plain RGB
  // values.
  for (uint32_t& p : image.pixels) p &= 0xFFFFFF;
  return image;
}

void XClient::MoveTo(int x, int y) {
  xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), 0);
  Sync();
}

void XClient::Button(int button, bool down) {
  // A button event takes effect where the pointer already is; the coordinates here are unused.
  // This is why Click moves first.
  xcb_test_fake_input(connection_, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, static_cast<uint8_t>(button),
                      XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  Sync();
}

void XClient::Click(int x, int y, int button) {
  MoveTo(x, y);
  Button(button, true);
  Button(button, false);
}

xcb_keycode_t XClient::KeycodeOf(uint32_t keysym) {
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  Freed<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
      connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr));
  if (!map) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.p);
  const int n = xcb_get_keyboard_mapping_keysyms_length(map.p);
  // The table holds keysyms_per_keycode entries for each keycode in turn. With 7 per code and a
  // lowest code of 8, index 15 gives 8 + 15 / 7 = 10. The column, which stands for modifiers, is
  // dropped, and Key presses no modifier.
  for (int i = 0; i < n; ++i)
    if (syms[i] == keysym) return static_cast<xcb_keycode_t>(setup->min_keycode + i / map->keysyms_per_keycode);
  return 0;
}

void XClient::Key(uint32_t keysym) {
  const xcb_keycode_t code = KeycodeOf(keysym);
  xcb_test_fake_input(connection_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_test_fake_input(connection_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  Sync();
}

bool XClient::AddPrimaryMonitor(const RECT& area) {
  // Monitors are RandR 1.5: the server answers by the version a client asks for.
  Freed<xcb_randr_query_version_reply_t> version(
      xcb_randr_query_version_reply(connection_, xcb_randr_query_version(connection_, 1, 5), nullptr));
  if (!version) return false;
  static const char kName[] = "VANTRIX-PRIMARY";
  Freed<xcb_intern_atom_reply_t> atom(
      xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof kName - 1, kName), nullptr));
  if (!atom) return false;
  xcb_randr_monitor_info_t info{};
  info.name = atom->atom;
  info.primary = 1;
  info.x = static_cast<int16_t>(area.left);
  info.y = static_cast<int16_t>(area.top);
  info.width = static_cast<uint16_t>(area.right - area.left);
  info.height = static_cast<uint16_t>(area.bottom - area.top);
  info.width_in_millimeters = 300;
  info.height_in_millimeters = 200;
  // Sent by hand: the generated xcb_randr_set_monitor of libxcb 1.15 sizes the
  // request wrongly and the connection closes. The request is the header, the
  // window and the 24-byte monitor record with no outputs.
  static const xcb_protocol_request_t request = {2, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 0};
  xcb_randr_set_monitor_request_t head{};
  head.window = screen_->root;
  // xcb_send_request uses the two entries before the vector it is given for itself, so the
  // request's own parts start at index 2.
  iovec parts[4];
  parts[2].iov_base = &head;
  parts[2].iov_len = sizeof head;
  parts[3].iov_base = &info;
  parts[3].iov_len = 24;
  const xcb_void_cookie_t cookie{xcb_send_request(connection_, XCB_REQUEST_CHECKED, parts + 2, &request)};
  // Waits for the server's verdict, so no Sync is needed. A broken connection can also yield a
  // null error, hence the separate connection test below.
  xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
  if (error != nullptr || xcb_connection_has_error(connection_)) {
    std::free(error);
    return false;
  }
  // Recorded only once the server has accepted it, so ResetMonitors deletes just the monitors made
  // here.
  monitors_.push_back(atom->atom);
  return true;
}

void XClient::ResetMonitors() {
  for (xcb_atom_t name : monitors_) xcb_randr_delete_monitor(connection_, screen_->root, name);
  monitors_.clear();
  Sync();
}

std::vector<RECT> XClient::MappedWindows() {
  std::vector<RECT> found;
  Freed<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(connection_, xcb_query_tree(connection_, screen_->root), nullptr));
  if (!tree) return found;
  const xcb_window_t* children = xcb_query_tree_children(tree.p);
  for (int i = 0; i < xcb_query_tree_children_length(tree.p); ++i) {
    Freed<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
    // Skips windows that a window manager would handle, as well as unmapped ones. The server lists
    // children from bottom to top, and that order is kept.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || !attributes->override_redirect) continue;
    Freed<xcb_get_geometry_reply_t> g(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, children[i]), nullptr));
    if (g) found.push_back(RECT{g->x, g->y, g->x + g->width, g->y + g->height});
  }
  return found;
}

// XFixes expects a client to state its version before other requests. False also covers a failed
// query, so only true is a definite answer.
bool XClient::CursorInvisible() {
  Freed<xcb_xfixes_query_version_reply_t> version(
      xcb_xfixes_query_version_reply(connection_, xcb_xfixes_query_version(connection_, 4, 0), nullptr));
  if (!version) return false;
  Freed<xcb_xfixes_get_cursor_image_reply_t> image(
      xcb_xfixes_get_cursor_image_reply(connection_, xcb_xfixes_get_cursor_image(connection_), nullptr));
  if (!image) return false;
  const uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(image.p);
  const int n = xcb_xfixes_get_cursor_image_cursor_image_length(image.p);
  for (int i = 0; i < n; ++i)
    if ((pixels[i] >> 24) != 0) return false;  // ARGB: any alpha shows
  return n > 0;
}

xcb_window_t XClient::MapCover(const RECT& area) {
  const xcb_window_t id = xcb_generate_id(connection_);
  // Values must follow the order of the mask bits: background pixel, then override-redirect. The
  // latter keeps a window manager from intercepting the mapping, and makes MappedWindows list this
  // window too.
  const uint32_t values[] = {screen_->white_pixel, 1};
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id, screen_->root, static_cast<int16_t>(area.left),
                    static_cast<int16_t>(area.top), static_cast<uint16_t>(area.right - area.left),
                    static_cast<uint16_t>(area.bottom - area.top), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  xcb_map_window(connection_, id);
  Sync();
  return id;
}

void XClient::Destroy(xcb_window_t window) {
  xcb_destroy_window(connection_, window);
  Sync();
}

size_t DifferingPixels(const vx::platform::ScreenImage& a, const vx::platform::ScreenImage& b) {
  // Different sizes give the largest size_t, so a check for 0 differences fails instead of passing
  // on a partial comparison.
  if (a.width != b.width || a.height != b.height) return static_cast<size_t>(-1);
  size_t n = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) n += (a.pixels[i] & 0xFFFFFF) != (b.pixels[i] & 0xFFFFFF) ? 1 : 0;
  return n;
}

// AREA is in the image's own pixels and must lie inside it, as nothing is clipped. For an image 4
// wide and the area {1, 1, 3, 2}, the row starts at index 4 and pixels 5 and 6 are copied.
vx::platform::ScreenImage Crop(const vx::platform::ScreenImage& image, const RECT& area) {
  vx::platform::ScreenImage out;
  out.width = area.right - area.left;
  out.height = area.bottom - area.top;
  for (LONG y = area.top; y < area.bottom; ++y) {
    const auto row = image.pixels.begin() + static_cast<ptrdiff_t>(y) * image.width;
    out.pixels.insert(out.pixels.end(), row + area.left, row + area.right);
  }
  return out;
}

}  // namespace vx::x11_test
