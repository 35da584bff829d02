#include "driver/driver_channel.h"

#include "framework/lifetime_trace.h"

namespace {
// "\\.\Palmlink"
constexpr char kDevicePath[] = "\\\\.\\Palmlink";
}  // namespace

// Constant-initialised, so the channel is closed before any constructor runs.
std::atomic<HANDLE> DriverChannel::handle_{nullptr};

int DriverChannel::Open() {
  if (IsOpen()) return 0;
  // Overlapped, because the blocking waits issue their requests with an
  // OVERLAPPED record; every other request goes out without one.
  HANDLE handle = CreateFileA(kDevicePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    handle_.store(nullptr, std::memory_order_release);
    return 0;
  }
  handle_.store(handle, std::memory_order_release);
  TraceLifetime("channel opened");
  return 1;
}

int DriverChannel::Close() {
  HANDLE handle = handle_.exchange(nullptr, std::memory_order_acq_rel);
  if (handle == nullptr) return 0;
  CloseHandle(handle);
  TraceLifetime("channel closed");
  return 1;
}
