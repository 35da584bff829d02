// A drawing call's hold on its device context: resolves the DC, the window
// behind it and the screen, then keeps the drawing state locked while the call
// draws and records itself.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "gdi/gdi_state.h"
#include "gdi/surface.h"

namespace vx::platform::gdi {

class DcAccess {
 public:
  // On failure (bad DC, window gone) the access is empty and the last error set.
  explicit DcAccess(HDC hdc);
  // Tells the display, if one is attached, that the DC's area may have changed.
  ~DcAccess();
  DcAccess(const DcAccess&) = delete;
  DcAccess& operator=(const DcAccess&) = delete;

  explicit operator bool() const { return dc_ != nullptr; }
  DeviceContext& dc() { return *dc_; }
  GdiState& state() { return state_; }
  // Where this DC may draw: empty for a hidden window.
  Surface& surface() { return surface_; }
  const Pen& pen();
  const Brush& brush();
  // Appends CALL with ARGS and the DC's colours and modes to the draw log.
  void Log(const char* call, std::vector<int> args, std::string text = std::string(),
           const Brush* brushUsed = nullptr);

 private:
  GdiState& state_;
  std::unique_lock<std::mutex> lock_;
  HDC hdc_;
  DeviceContext* dc_ = nullptr;
  Surface surface_;
};

}  // namespace vx::platform::gdi
