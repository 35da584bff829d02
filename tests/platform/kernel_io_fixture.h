// A scripted device opened for overlapped I/O, with a manual-reset event for
// its records, for the kernel's I/O tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Win32Api.h"
#include "kernel_test_device.h"

namespace vx::kernel_test {

class KernelIoFixture : public ::testing::Test {
 protected:
  explicit KernelIoFixture(const std::string& name) : registration_(name) {}

  void SetUp() override {
    ASSERT_TRUE(registration_.registered());
    file_ = CreateFileA(registration_.path().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                        FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(file_, INVALID_HANDLE_VALUE);
    event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event_, nullptr);
  }
  void TearDown() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    CloseHandle(event_);
  }
  OVERLAPPED Overlapped() {
    OVERLAPPED ov{};
    ov.hEvent = event_;
    return ov;
  }
  ScriptedDevice& device() { return registration_.device(); }

  RegisteredDevice registration_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  HANDLE event_ = nullptr;
};

}  // namespace vx::kernel_test
