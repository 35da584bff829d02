/*
 * Prepares one drawing call: finds the device context, works out which screen pixels it may touch,
 * and holds the shared drawing state locked until the object is destroyed. The mutex is taken
 * twice, with the window queried in between. Callers must test the object before using the
 * context, pen, brush or log, since these dereference a pointer that stays null on failure.
 */
#include "gdi/dc_access.h"

#include "gdi/window_link.h"
#include "win32/api.h"
#include "window/display_notify.h"

namespace vx::platform::gdi {

DcAccess::DcAccess(HDC hdc) : state_(State()), hdc_(hdc) {
  HWND hwnd = nullptr;
  {
    std::lock_guard<std::mutex> guard(state_.mutex);
    Entry* e = state_.Find(hdc, Kind::DeviceContext);
    if (e == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return;
    }
    hwnd = e->dc.hwnd;
  }
  // The window side is asked without our lock held: it may itself draw.
  WindowPlacement placement{};
  if (hwnd != nullptr && !QueryWindowPlacement(hwnd, &placement)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return;
  }
  const SIZE screen = QueryScreenSize();

  lock_ = std::unique_lock<std::mutex>(state_.mutex);
  Entry* e = state_.Find(hdc, Kind::DeviceContext);
  // The handle may have been erased, or given to another window's context, while the lock was
  // free; the placement would then be the wrong one.
  if (e == nullptr || e->dc.hwnd != hwnd) {  // released meanwhile
    lock_.unlock();
    SetLastError(ERROR_INVALID_HANDLE);
    return;
  }
  dc_ = &e->dc;
  state_.framebuffer.Resize(screen.cx, screen.cy);
  const RECT screenRect{0, 0, screen.cx, screen.cy};
  const RECT area = hwnd == nullptr ? screenRect : (dc_->wholeWindow ? placement.window : placement.client);
  surface_.framebuffer = &state_.framebuffer;
  surface_.origin = POINT{area.left, area.top};
  // An area running from x = -10 to 50 is clipped to 0..50, while the origin stays at -10.
  surface_.clip = Intersect(area, screenRect);
  if (hwnd != nullptr && !placement.visible) surface_.clip = RECT{0, 0, 0, 0};
  for (const RECT& above : placement.coveredBy) {
    const RECT hole = Intersect(above, surface_.clip);
    if (hole.right > hole.left && hole.bottom > hole.top) surface_.holes.push_back(hole);
  }
}

DcAccess::~DcAccess() {
  // This body runs before lock_ is destroyed, so the display is notified with the state mutex
  // still held.
  if (dc_ != nullptr && !surface_.Empty()) display::NotifyPixelsChanged(surface_.clip);
}

const Pen& DcAccess::pen() { return state_.FindValue(dc_->pen)->pen; }

const Brush& DcAccess::brush() { return state_.FindValue(dc_->brush)->brush; }

void DcAccess::Log(const char* call, std::vector<int> args, std::string text, const Brush* brushUsed) {
  DrawRecord r;
  r.call = call;
  r.hdc = hdc_;
  r.hwnd = dc_->hwnd;
  r.args = std::move(args);
  const Pen& p = pen();
  r.penStyle = p.style;
  r.penWidth = p.width;
  r.penColor = p.color;
  // FillRect paints with a brush that need not be selected in the context, so it passes that one
  // for the record.
  const Brush& b = brushUsed != nullptr ? *brushUsed : brush();
  r.brushHollow = b.hollow;
  r.brushColor = b.color;
  r.textColor = dc_->textColor;
  r.bkColor = dc_->bkColor;
  r.bkMode = dc_->bkMode;
  r.textAlign = dc_->textAlign;
  r.text = std::move(text);
  state_.Record(std::move(r));
}

}  // namespace vx::platform::gdi
