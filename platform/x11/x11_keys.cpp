/*
 * Turns a key event into a virtual key and a character in two steps: Keysym looks up the keycode
 * and modifiers in a table, and MeaningOfKeysym translates the result without any state. The table
 * is copied from the server once, at construction, so a later change of the keyboard mapping needs
 * a new Keymap.
 */
#include "x11/x11_keys.h"

#include <cstdlib>

#include "win32/types.h"

namespace vx::platform::x11 {
namespace {

// X keysyms of the keys with a control character.
constexpr uint32_t kXkBackSpace = 0xFF08;
constexpr uint32_t kXkTab = 0xFF09;
constexpr uint32_t kXkReturn = 0xFF0D;
constexpr uint32_t kXkEscape = 0xFF1B;
constexpr uint32_t kXkKeypadEnter = 0xFF8D;

constexpr unsigned kVkBack = 0x08;
constexpr unsigned kVkTab = 0x09;

}  // namespace

KeyMeaning MeaningOfKeysym(uint32_t keysym) {
  switch (keysym) {
    case kXkEscape: return {VK_ESCAPE, 27};
    case kXkReturn:
    case kXkKeypadEnter: return {VK_RETURN, 13};
    case kXkTab: return {kVkTab, 9};
    case kXkBackSpace: return {kVkBack, 8};
    default: break;
  }
  // Latin-1 keysyms are the characters themselves.
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) {
    // Punctuation and accented letters keep virtual key 0 but still type: '!' gives {0, 33}. A
    // lower-case 'a' gives {65, 97}, the virtual key being the capital's code.
    unsigned vk = 0;
    if (keysym >= 'a' && keysym <= 'z') vk = keysym - 'a' + 'A';
    if ((keysym >= 'A' && keysym <= 'Z') || (keysym >= '0' && keysym <= '9') || keysym == ' ') vk = keysym;
    return {vk, static_cast<int>(keysym)};
  }
  return {};
}

Keymap::Keymap(xcb_connection_t* connection) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  first_ = setup->min_keycode;
  // Both ends are included: keycodes 8 to 255 make 248.
  const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  xcb_get_keyboard_mapping_reply_t* reply =
      xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, first_, count), nullptr);
  // perKeycode_ stays 0 here, which makes Keysym answer 0 for every key.
  if (reply == nullptr) return;
  perKeycode_ = reply->keysyms_per_keycode;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
  keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
  std::free(reply);
}

uint32_t Keymap::Keysym(xcb_keycode_t keycode, uint16_t state) const {
  if (perKeycode_ == 0 || keycode < first_) return 0;
  // The table holds one row of perKeycode_ columns per keycode. With first_ 8 and 7 columns,
  // keycode 38 starts at (38 - 8) * 7 = 210.
  const size_t base = static_cast<size_t>(keycode - first_) * static_cast<size_t>(perKeycode_);
  if (base >= keysyms_.size()) return 0;
  uint32_t plain = keysyms_[base];
  uint32_t shifted = perKeycode_ > 1 ? keysyms_[base + 1] : 0;
  if (shifted == 0) {
    // A single letter keysym stands for both cases.
    shifted = plain;
    if (plain >= 'a' && plain <= 'z') shifted = plain - 'a' + 'A';
  }
  const bool shift = (state & XCB_MOD_MASK_SHIFT) != 0;
  const bool lock = (state & XCB_MOD_MASK_LOCK) != 0;
  const bool letter = plain >= 'a' && plain <= 'z';
  // Lock reverses Shift for the letters a to z only: Shift and Lock together give 'a', while Lock
  // alone leaves '1' as it is.
  return (shift != (lock && letter)) ? shifted : plain;
}

}  // namespace vx::platform::x11
