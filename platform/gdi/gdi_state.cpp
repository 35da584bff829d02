// The process's drawing state: handle table, stock objects, framebuffer, log.
#include "gdi/gdi_state.h"

#include <algorithm>

namespace vx::platform::gdi {
namespace {

// GDI handles are multiples of 4 in [kFirstHandle, kLastHandle]: 32-bit, non-null,
// positive as a 32-bit signed value, and apart from the kernel's handle range.
constexpr uint32_t kFirstHandle = 0x40000000u;
// Last multiple of 4 that still fits below 0x80000000.
constexpr uint32_t kLastHandle = 0x7FFFFFFCu;

Entry StockPen(COLORREF color, int style) {
  Entry e{Kind::Pen};
  e.stock = true;
  e.pen = Pen{style, 1, color};
  return e;
}

Entry StockBrush(COLORREF color, bool hollow) {
  Entry e{Kind::Brush};
  e.stock = true;
  e.brush = Brush{hollow, color};
  return e;
}

// Entry has no font fields, so SYSTEM_FONT and DEFAULT_GUI_FONT differ only in their handles.
Entry StockFont() {
  Entry e{Kind::Font};
  e.stock = true;
  return e;
}

}  // namespace

void Framebuffer::Resize(int newWidth, int newHeight) {
  // The host API calls this on each framebuffer access, so an unchanged size must cost nothing.
  if (newWidth == width && newHeight == height) return;
  std::vector<uint32_t> resized(static_cast<size_t>(newWidth) * newHeight, 0);
  const int keepW = std::min(width, newWidth);
  const int keepH = std::min(height, newHeight);
  for (int y = 0; y < keepH; ++y) {
    // The row stride changes, so rows move one at a time. Going from 4x3 to 6x2, row 1 moves from
    // offset 4 to offset 6, columns 4 and 5 stay 0 and row 2 is lost.
    std::copy_n(pixels.begin() + static_cast<size_t>(y) * width, keepW,
                resized.begin() + static_cast<size_t>(y) * newWidth);
  }
  pixels.swap(resized);
  width = newWidth;
  height = newHeight;
}

// Stock entries bypass Insert, so createdObjects stays 0 and they use none of the quota. The
// eleven of them take 0x40000000 to 0x40000028, and the first created object gets 0x4000002C.
GdiState::GdiState() : nextHandle(kFirstHandle) {
  const struct {
    int index;
    Entry entry;
  } stock[] = {
      {WHITE_BRUSH, StockBrush(RGB(255, 255, 255), false)},
      {LTGRAY_BRUSH, StockBrush(RGB(192, 192, 192), false)},
      {GRAY_BRUSH, StockBrush(RGB(128, 128, 128), false)},
      {DKGRAY_BRUSH, StockBrush(RGB(64, 64, 64), false)},
      {BLACK_BRUSH, StockBrush(RGB(0, 0, 0), false)},
      {NULL_BRUSH, StockBrush(RGB(0, 0, 0), true)},
      {WHITE_PEN, StockPen(RGB(255, 255, 255), PS_SOLID)},
      {BLACK_PEN, StockPen(RGB(0, 0, 0), PS_SOLID)},
      {NULL_PEN, StockPen(RGB(0, 0, 0), PS_NULL)},
      {SYSTEM_FONT, StockFont()},
      {DEFAULT_GUI_FONT, StockFont()},
  };
  for (const auto& s : stock) {
    const uint32_t handle = nextHandle;
    nextHandle += 4;
    entries.emplace(handle, s.entry);
    // Indexes without a stock object keep handle 0, which GetStockObject turns into null.
    stockHandles[s.index] = handle;
  }
}

uint32_t GdiState::Insert(const Entry& entry) {
  // Delete-pending objects still count here until Erase frees them.
  if (createdObjects >= kObjectQuota) return 0;
  // Skip values still in use after a wrap-around; the quota keeps this short.
  while (entries.count(nextHandle) != 0) nextHandle = nextHandle >= kLastHandle ? kFirstHandle : nextHandle + 4;
  const uint32_t handle = nextHandle;
  // Moving on even when older handles have been freed keeps a stale handle from naming a new
  // object until the range wraps.
  nextHandle = nextHandle >= kLastHandle ? kFirstHandle : nextHandle + 4;
  entries.emplace(handle, entry);
  ++createdObjects;
  return handle;
}

Entry* GdiState::FindAny(const void* handle) {
  const uintptr_t raw = reinterpret_cast<uintptr_t>(handle);
  // On 64-bit builds a wider value must fail here: cut to 32 bits, 0x140000000 would pass as the
  // first stock brush.
  if (raw == 0 || raw > 0xFFFFFFFFu) return nullptr;
  Entry* e = FindValue(static_cast<uint32_t>(raw));
  return e != nullptr && !e->deletePending ? e : nullptr;
}

Entry* GdiState::Find(const void* handle, Kind kind) {
  Entry* e = FindAny(handle);
  return e != nullptr && e->kind == kind ? e : nullptr;
}

// Looks up with FindValue, because FindAny hides the delete-pending entries that have to be freed
// here. A deleted pen held by two DCs survives the first call (2 to 1) and is erased by the second
// (1 to 0).
void GdiState::Unselect(uint32_t handle) {
  Entry* e = FindValue(handle);
  if (e == nullptr) return;
  if (e->selections > 0) --e->selections;
  if (e->deletePending && e->selections == 0) Erase(handle);
}

void GdiState::Erase(uint32_t handle) {
  auto it = entries.find(handle);
  // Stock entries were never counted in createdObjects, so they must not reach the decrement.
  if (it == entries.end() || it->second.stock) return;
  entries.erase(it);
  --createdObjects;
}

void GdiState::Record(DrawRecord record) {
  // Dropping the oldest record first keeps the log from ever exceeding its capacity.
  if (log.size() >= kDrawLogCapacity) log.pop_front();
  log.push_back(std::move(record));
}

GdiState& State() {
  // Never destroyed: threads may still draw while the process exits.
  static GdiState* state = new GdiState();
  return *state;
}

}  // namespace vx::platform::gdi
