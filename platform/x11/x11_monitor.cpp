/*
 * Asks the server for its monitor list and returns one rectangle in root window coordinates, with
 * right and bottom exclusive. Each query waits for its reply, and a failure at any step gives the
 * whole screen instead.
 */
#include "x11/x11_monitor.h"

#include <xcb/randr.h>

#include <cstdlib>
#include <memory>

namespace vx::platform::x11 {
namespace {

// xcb allocates replies with malloc, so they are released with free, also on the early returns.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> Own(T* reply) {
  return Reply<T>(reply, &std::free);
}

}  // namespace

RECT PrimaryMonitor(xcb_connection_t* connection, const xcb_screen_t* screen) {
  const RECT whole{0, 0, screen->width_in_pixels, screen->height_in_pixels};
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
  if (randr == nullptr || !randr->present) return whole;
  auto version = Own(xcb_randr_query_version_reply(connection, xcb_randr_query_version(connection, 1, 5), nullptr));
  if (!version || (version->major_version == 1 && version->minor_version < 5)) return whole;
  // Monitors (RandR 1.5) name the primary one and cover outputs and
  // user-defined splits alike; without a primary one, the first one.
  auto monitors = Own(xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, screen->root, 1),
                                                   nullptr));
  if (!monitors) return whole;
  RECT chosen = whole;
  bool found = false;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem > 0;
       xcb_randr_monitor_info_next(&it)) {
    const xcb_randr_monitor_info_t& m = *it.data;
    // An empty monitor is passed over even when it is the primary one, since it would give a
    // rectangle without area.
    if (m.width == 0 || m.height == 0) continue;
    const RECT r{m.x, m.y, m.x + m.width, m.y + m.height};
    // The first usable monitor stands in until the primary one turns up and replaces it.
    if (m.primary || !found) chosen = r;
    found = true;
    if (m.primary) break;
  }
  return chosen;
}

}  // namespace vx::platform::x11
