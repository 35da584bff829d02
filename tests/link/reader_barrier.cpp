/*
 * Proves how far the port's reader has got by sending a known packet behind everything else and
 * waiting for its frame to come back. The window's callback counts matching frames under the
 * mutex, and Pass waits for that count to grow. PassAndSettle then has each window handle what was
 * already posted to it.
 */
#include "reader_barrier.h"

#include <algorithm>

#include "link/comm_notification.h"
#include "test_window.h"

namespace {

// The barrier window's own message.
constexpr UINT kBarrierMessage = TestWindow::kPacketMessage + 50;

}  // namespace

const vx::testbed::Bytes& BarrierPacket() {
  static const vx::testbed::Bytes packet{0x0A, 0x01, 'Y'};
  return packet;
}

const std::vector<BYTE>& BarrierFrame() {
  static const std::vector<BYTE> frame{'Y', 0};
  return frame;
}

ReaderBarrier::ReaderBarrier(const Register& registerWindow)
    : window_([this](UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != kBarrierMessage) return;
        const BYTE* frame = reinterpret_cast<const BYTE*>(lParam);
        // The four-iterator form compares lengths too, so a longer packet starting with 'Y', 0
        // does not count.
        if (!std::equal(frame, frame + wParam, BarrierFrame().begin(), BarrierFrame().end())) return;
        std::lock_guard<std::mutex> lock(mutex_);
        ++barriers_;
        heard_.notify_all();
      }) {
  registerWindow(window_.window(), kBarrierMessage, NOTIFY_PACKET);
}

bool ReaderBarrier::Pass(vx::testbed::ControllerFirmware& firmware, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  // Touches leave at their own pace: the barrier is played behind the last.
  if (!firmware.WaitIdle(timeout)) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  // Read before the packet is injected, so a barrier heard before the wait begins still counts.
  const size_t before = barriers_;
  lock.unlock();
  firmware.Inject(BarrierPacket());
  lock.lock();
  return heard_.wait_until(lock, until, [&] { return barriers_ > before; });
}

bool ReaderBarrier::PassAndSettle(vx::testbed::ControllerFirmware& firmware, std::initializer_list<TestWindow*> windows,
                                  std::chrono::milliseconds timeout) {
  if (!Pass(firmware, timeout)) return false;
  return std::all_of(windows.begin(), windows.end(), [&](TestWindow* w) { return w->Settle(timeout); });
}
