// Pens, brushes, stock objects, selection and deletion.
//
// Stock objects are never deleted: DeleteObject on one succeeds and changes
// nothing. DeleteObject on a pen or brush that is selected into a DC succeeds at
// once: its handle is dead from then on (SelectObject and DeleteObject fail on
// it), while the DCs holding it keep drawing with it until they select another
// object or are released, when it is freed. So no DC is left with a dangling
// object and nothing leaks.
#include <mutex>

#include "gdi/gdi_state.h"
#include "win32/api.h"

using namespace vx::platform::gdi;

namespace {

HGDIOBJ InsertObject(const Entry& entry) {
  GdiState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  const uint32_t handle = state.Insert(entry);
  if (handle == 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return ToHandle<HGDIOBJ>(handle);
}

}  // namespace

HGDIOBJ WINAPI GetStockObject(int i) {
  GdiState& state = State();
  if (i < 0 || i > DEFAULT_GUI_FONT || state.stockHandles[i] == 0) return nullptr;
  return ToHandle<HGDIOBJ>(state.stockHandles[i]);
}

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  if (iStyle != PS_SOLID && iStyle != PS_DASH && iStyle != PS_DOT && iStyle != PS_NULL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Entry e{Kind::Pen};
  e.pen = Pen{iStyle, cWidth < 1 ? 1 : cWidth, color & 0xFFFFFFu};  // width 0 is one pixel
  return static_cast<HPEN>(InsertObject(e));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  Entry e{Kind::Brush};
  e.brush = Brush{false, color & 0xFFFFFFu};
  return static_cast<HBRUSH>(InsertObject(e));
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  GdiState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  Entry* dcEntry = state.Find(hdc, Kind::DeviceContext);
  Entry* object = state.FindAny(h);
  if (dcEntry == nullptr || object == nullptr || object->kind == Kind::DeviceContext) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  DeviceContext& dc = dcEntry->dc;
  uint32_t* slot = object->kind == Kind::Pen ? &dc.pen : object->kind == Kind::Brush ? &dc.brush : &dc.font;
  const uint32_t previous = *slot;
  *slot = HandleValue(h);
  ++object->selections;
  state.Unselect(previous);  // may free a delete-pending previous object
  return ToHandle<HGDIOBJ>(previous);
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  GdiState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  Entry* e = state.FindAny(ho);
  if (e == nullptr || e->kind == Kind::DeviceContext) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (e->stock) return TRUE;
  if (e->selections > 0) {
    e->deletePending = true;
  } else {
    state.Erase(HandleValue(ho));
  }
  return TRUE;
}
