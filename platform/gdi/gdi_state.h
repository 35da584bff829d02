// The drawing state of the process: GDI objects, device contexts, the
// framebuffer of the virtual screen and the draw log, all under one lock.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/framebuffer.h"
#include "win32/types.h"

namespace vx::platform::gdi {

enum class Kind { Pen, Brush, Font, DeviceContext };

struct Pen {
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

struct Brush {
  bool hollow = false;
  COLORREF color = 0;
};

struct DeviceContext {
  HWND hwnd = nullptr;       // null: the whole screen
  bool wholeWindow = false;  // GetWindowDC: origin and clip are the window rectangle
  uint32_t pen = 0;
  uint32_t brush = 0;
  uint32_t font = 0;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  UINT textAlign = TA_LEFT | TA_TOP;
  POINT position{0, 0};
};

struct Entry {
  explicit Entry(Kind k) : kind(k) {}

  Kind kind;
  bool stock = false;
  // DeleteObject on a selected pen or brush: the handle is dead for new use, the
  // object lives on in the DCs that hold it and is freed when the last lets go.
  bool deletePending = false;
  int selections = 0;
  Pen pen;
  Brush brush;
  DeviceContext dc;
};

// 32-bit pixels 0x00RRGGBB, row-major, resized to the screen on demand.
struct Framebuffer {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  void Resize(int newWidth, int newHeight);  // keeps the overlapping part
};

// Process-wide GDI objects may number at most this many (pens, brushes, DCs).
constexpr size_t kObjectQuota = 10000;
// The draw log keeps the most recent records.
constexpr size_t kDrawLogCapacity = 100000;

struct GdiState {
  std::mutex mutex;
  std::unordered_map<uint32_t, Entry> entries;
  uint32_t nextHandle;
  size_t createdObjects = 0;  // entries that are not stock
  uint32_t stockHandles[DEFAULT_GUI_FONT + 1] = {};
  Framebuffer framebuffer;
  std::deque<DrawRecord> log;

  GdiState();

  // Enters ENTRY under a fresh handle; 0 when the quota is used up.
  uint32_t Insert(const Entry& entry);
  // The live entry behind HANDLE (of KIND), or null for a bad, freed or
  // delete-pending handle.
  Entry* Find(const void* handle, Kind kind);
  Entry* FindAny(const void* handle);
  Entry* FindValue(uint32_t value) { auto it = entries.find(value); return it == entries.end() ? nullptr : &it->second; }
  // Drops one selection of HANDLE, freeing it when deletion was pending.
  void Unselect(uint32_t handle);
  void Erase(uint32_t handle);
  void Record(DrawRecord record);
};

// The one instance; callers lock its mutex.
GdiState& State();

inline uint32_t HandleValue(const void* handle) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}
template <class H>
H ToHandle(uint32_t value) {
  return reinterpret_cast<H>(static_cast<uintptr_t>(value));
}

// COLORREF (0x00BBGGRR) <-> framebuffer pixel (0x00RRGGBB); the swap is its own inverse.
inline uint32_t SwapRedBlue(uint32_t c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

}  // namespace vx::platform::gdi
