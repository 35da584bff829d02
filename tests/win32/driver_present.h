// Tests with the simulated kernel-mode driver loaded (under Wine): a second handle
// on "\\.\Palmlink" drives the driver through its test control codes beside the
// library's own channel. Without the driver these tests are skipped.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Vantrix.h"
#include "testbed/windows-driver/palmlink_test_control.h"
#include "vantrix_dll.h"

#ifndef VX_FN
// controller_on_port.h defines the same macro; the guard lets a test include both headers.
#define VX_FN(name) decltype(&::name)
#endif

// Controls the simulated driver from the test's side while the library under test uses a channel
// of its own. Requests pass through one private helper that turns DeviceIoControl's outcome into a
// byte count or -1, and the public methods report a failure to the running test without stopping
// it. The fixture below fixes the order: find the driver, reset it, load the library, then clear
// the log. A test can then call an export and inspect the request that reached the driver.
class PalmlinkTestChannel {
 public:
  PalmlinkTestChannel()
      : handle_(CreateFileA("\\\\.\\Palmlink", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr)) {
    // One null check then covers a failed open, both in present() and in the destructor.
    if (handle_ == INVALID_HANDLE_VALUE) handle_ = nullptr;
  }
  ~PalmlinkTestChannel() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  // A copy would close the same handle twice.
  PalmlinkTestChannel(const PalmlinkTestChannel&) = delete;
  PalmlinkTestChannel& operator=(const PalmlinkTestChannel&) = delete;

  // The device is there and answers the test control codes.
  bool present() {
    PalmlinkTestState state;
    // The null check comes first, so no request is sent without a device. A failed request gives
    // -1, which never equals the structure's size.
    return handle_ != nullptr && Control(PALMLINK_TEST_READ_STATE, nullptr, 0, &state, sizeof state) == sizeof state;
  }

  void Reset() { EXPECT_TRUE(Call(PALMLINK_TEST_RESET)); }
  void ClearLog() { EXPECT_TRUE(Call(PALMLINK_TEST_CLEAR_LOG)); }
  void SetFault(uint32_t code, uint32_t kind, uint32_t bytes = 0) {
    PalmlinkTestFault fault{code, kind, bytes, 0};
    EXPECT_TRUE(Call(PALMLINK_TEST_SET_FAULT, &fault, sizeof fault));
  }
  int InjectTouchEvent() { return Inject(PALMLINK_TEST_INJECT_TOUCH_EVENT); }
  int InjectTouchPoint() { return Inject(PALMLINK_TEST_INJECT_TOUCH_POINT); }
  void PushMouseData(const std::vector<uint8_t>& records) {
    EXPECT_TRUE(Call(PALMLINK_TEST_PUSH_MOUSE_DATA, records.data(), static_cast<DWORD>(records.size())));
  }
  void SetCustomReply(uint32_t code, const std::vector<uint8_t>& reply) {
    // The control code takes the first 4 bytes and the reply follows, so a 3-byte reply makes a
    // 7-byte input. An empty reply sends the code alone.
    std::vector<uint8_t> input(4 + reply.size());
    std::memcpy(input.data(), &code, 4);
    if (!reply.empty()) std::memcpy(input.data() + 4, reply.data(), reply.size());
    EXPECT_TRUE(Call(PALMLINK_TEST_SET_CUSTOM_REPLY, input.data(), static_cast<DWORD>(input.size())));
  }
  PalmlinkTestState State() {
    // Zeroed first, so a failed read yields a blank state beside the recorded failure.
    PalmlinkTestState state{};
    EXPECT_EQ(Control(PALMLINK_TEST_READ_STATE, nullptr, 0, &state, sizeof state), sizeof state);
    return state;
  }
  void WriteState(const PalmlinkTestState& state) {
    // Sends the whole structure, not single fields; to change one field, start from the result of
    // State().
    EXPECT_TRUE(Call(PALMLINK_TEST_WRITE_STATE, &state, sizeof state));
  }
  PalmlinkTestPort Port(int32_t device) {
    PalmlinkTestPort port{};
    EXPECT_EQ(Control(PALMLINK_TEST_READ_PORT, &device, 4, &port, sizeof port), sizeof port);
    return port;
  }
  // The requests logged since the last reset or clear, oldest first.
  std::vector<PalmlinkTestLogEntry> Log() {
    // Room for the header and a full log, so one request fetches everything.
    std::vector<uint8_t> buffer(sizeof(PalmlinkTestLogHeader) + PALMLINK_TEST_LOG_CAPACITY * sizeof(PalmlinkTestLogEntry));
    const DWORD n = Control(PALMLINK_TEST_READ_LOG, nullptr, 0, buffer.data(), static_cast<DWORD>(buffer.size()));
    PalmlinkTestLogHeader header{};
    if (n < sizeof header) {
      ADD_FAILURE() << "log not read";
      return {};
    }
    std::memcpy(&header, buffer.data(), sizeof header);
    // The header's count, not the buffer's size, decides how many entries are copied out.
    std::vector<PalmlinkTestLogEntry> entries(header.returned);
    if (header.returned != 0)
      std::memcpy(entries.data(), buffer.data() + sizeof header, header.returned * sizeof(PalmlinkTestLogEntry));
    return entries;
  }
  void SetPortHolding(int32_t device, bool hold) {
    PalmlinkTestPortHolding holding{device, hold ? 1u : 0u};
    EXPECT_TRUE(Call(PALMLINK_TEST_SET_PORT_HOLDING, &holding, sizeof holding));
  }
  // Only lent: the channel still closes it, and it is null if the device did not open.
  HANDLE handle() const { return handle_; }

 private:
  // The returned-byte count, or -1 when the request failed.
  long Control(uint32_t code, const void* input, DWORD inputSize, void* output, DWORD outputSize) {
    DWORD returned = 0;
    if (!DeviceIoControl(handle_, code, const_cast<void*>(input), inputSize, output, outputSize, &returned, nullptr))
      return -1;
    return static_cast<long>(returned);
  }
  bool Call(uint32_t code, const void* input = nullptr, DWORD inputSize = 0) {
    // Zero bytes returned is still success, since these requests ask for no output.
    return Control(code, input, inputSize, nullptr, 0) >= 0;
  }
  int Inject(uint32_t code) {
    // Stays -1 if the driver writes nothing, which keeps that apart from a reported 0.
    int32_t completed = -1;
    EXPECT_EQ(Control(code, nullptr, 0, &completed, 4), 4);
    return completed;
  }

  HANDLE handle_;
};

// A reset driver and the library loaded on it.
class DriverPresent : public ::testing::Test {
 protected:
  PalmlinkTestChannel driver;
  // A pointer, so that loading waits until SetUp has reset the driver. Declared after the channel,
  // it is also destroyed before it.
  std::unique_ptr<VantrixDll> dll;

  void SetUp() override {
    if (!driver.present()) GTEST_SKIP() << "the simulated driver is not loaded";
    driver.Reset();
    dll = std::make_unique<VantrixDll>();
    ASSERT_TRUE(dll->loaded());
    // Drops whatever was logged while the library loaded, so the tests count only their own
    // requests.
    driver.ClearLog();
  }
  // The one request logged since the last clear.
  PalmlinkTestLogEntry OnlyRequest() {
    std::vector<PalmlinkTestLogEntry> log = driver.Log();
    EXPECT_EQ(log.size(), 1u);
    // Clearing here lets a test alternate one export call with one OnlyRequest. With several
    // entries the count check fails and the newest is returned; with none, a zeroed entry.
    driver.ClearLog();
    return log.empty() ? PalmlinkTestLogEntry{} : log.back();
  }
};

inline std::vector<uint8_t> LoggedInput(const PalmlinkTestLogEntry& entry) {
  // inputSize can exceed the bytes an entry keeps. Longer inputs come back cut to
  // PALMLINK_TEST_LOG_INPUT bytes, so compare only that prefix.
  const uint32_t kept = entry.inputSize < PALMLINK_TEST_LOG_INPUT ? entry.inputSize : PALMLINK_TEST_LOG_INPUT;
  return std::vector<uint8_t>(entry.input, entry.input + kept);
}
