// The package's PS/2 auxiliary-port device ("PS2AUX") with the simulated
// controller behind it. It knows four private device-control requests:
//   512  hand out a 4-byte context (output 4 bytes)
//   513  take the context back (input 4 bytes)
//   514  copy the bytes received so far into the input buffer itself, up to its
//        size; the returned byte count says how many (0: nothing pending);
//        never blocks
//   515  send the input bytes; returns their count
// Everything else fails with ERROR_INVALID_FUNCTION.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/device.h"
#include "testbed/bounded_log.h"
#include "testbed/controller/controller_firmware.h"

namespace vx::testbed {

class Ps2AuxDevice : public vx::platform::Device {
 public:
  static constexpr DWORD kOpenContext = 512;
  static constexpr DWORD kCloseContext = 513;
  static constexpr DWORD kReadBytes = 514;
  static constexpr DWORD kWriteBytes = 515;

  explicit Ps2AuxDevice(std::shared_ptr<ControllerFirmware> firmware);
  ~Ps2AuxDevice() override;

  DWORD Open(const vx::platform::OpenParameters& parameters) override;
  void Close() override;
  void Submit(const vx::platform::IoRequestPtr& request) override;
  bool ControlAtOnce(const vx::platform::ControlCall& call, DWORD* error, DWORD* bytes) override;

  // Fails this request code from now on (ERROR_GEN_FAILURE).
  void FailRequest(DWORD code);
  // Reports BYTES as the byte count of this request code from now on, whatever
  // the request moved (a device that lies about its count).
  void ReportBytes(DWORD code, DWORD bytes);
  // The number of requests received with this code (514 polls included).
  size_t RequestCount(DWORD code) const;
  // Contexts handed out by 512 and given back by 513.
  std::vector<DWORD> ContextsHandedOut() const;
  std::vector<DWORD> ContextsReturned() const;
  // The name the last open used (as the caller spelled it).
  std::string LastOpenName() const;

 private:
  // The answer to one device control, by either way it came.
  void Answer(const vx::platform::ControlCall& call, DWORD* error, DWORD* bytes);

  std::shared_ptr<ControllerFirmware> firmware_;
  mutable std::mutex mutex_;
  bool open_ = false;
  Bytes pending_;
  std::set<DWORD> failing_;
  std::map<DWORD, DWORD> reported_;
  // An idle port polls 200 times a second, so a request costs no more than a
  // count: the four codes are counted in place, any other code in the map.
  std::array<size_t, 4> knownCounts_{};
  std::map<DWORD, size_t> otherCounts_;
  // The most recent contexts.
  BoundedLog<DWORD> handedOut_{1024};
  BoundedLog<DWORD> returned_{1024};
  DWORD nextContext_ = 0x5A000001;
  std::string lastOpenName_;
};

}  // namespace vx::testbed
