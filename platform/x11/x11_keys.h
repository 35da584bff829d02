// The keyboard as the tools see it: an X key event becomes a virtual key for
// WM_KEYDOWN/WM_KEYUP and, for keys that type, the character of WM_CHAR.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace vx::platform::x11 {

struct KeyMeaning {
  unsigned virtualKey = 0;  // 0: a key the tools have no use for
  int character = -1;       // -1: types nothing
};

// Maps an X keysym: Escape, Return, Tab, BackSpace and the printable Latin-1
// characters (letters and digits also as their virtual keys).
KeyMeaning MeaningOfKeysym(uint32_t keysym);

class Keymap {
 public:
  // Reads the server's keyboard mapping.
  explicit Keymap(xcb_connection_t* connection);

  // The keysym of KEYCODE with the modifier STATE (Shift picks the second
  // column, as the core protocol lays keysyms out); 0 when it has none.
  uint32_t Keysym(xcb_keycode_t keycode, uint16_t state) const;

 private:
  xcb_keycode_t first_ = 0;
  int perKeycode_ = 0;
  std::vector<uint32_t> keysyms_;
};

}  // namespace vx::platform::x11
