// Shared pieces of the driver suite: a fixture with the simulated driver
// installed and the channel open, and byte helpers for expected inputs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Vantrix.h"
#include "testbed/driver/palmlink_driver.h"

namespace vx::driver_test {

using Bytes = std::vector<uint8_t>;

inline Bytes Le32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 24)};
}

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

template <class T>
Bytes BytesOf(const T& value) {
  Bytes bytes(sizeof(T));
  std::memcpy(bytes.data(), &value, sizeof(T));
  return bytes;
}

// A simulated driver installed for the life of the object, the channel open on
// it; the channel is closed again and the driver removed at the end.
class OpenDriver {
 public:
  OpenDriver() {
    CloseTouchDriver();  // whatever an earlier test left
    opened_ = driver_.installed() && OpenTouchDriver() == 1;
  }
  ~OpenDriver() { CloseTouchDriver(); }
  OpenDriver(const OpenDriver&) = delete;
  OpenDriver& operator=(const OpenDriver&) = delete;

  bool ready() const { return opened_; }
  vx::testbed::PalmlinkDriver& operator*() const { return *driver_; }
  vx::testbed::PalmlinkDriver* operator->() const { return driver_.operator->(); }

 private:
  vx::testbed::ScopedPalmlinkDriver driver_;
  bool opened_ = false;
};

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(driver.ready());
    driver->ClearLog();
  }

  OpenDriver driver;
};

}  // namespace vx::driver_test
