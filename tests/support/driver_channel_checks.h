// Checks of the driver channel that hold however a program reaches the
// library: linked in, or loaded as a calling program loads it. The functions
// are passed in, so each suite hands over the exports as it reaches them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "Win32Api.h"
#include "platform/device.h"

namespace vx::testing {

// A closed channel says so, leaves the rotation asked for untouched and sets none.
template <class IsOpen, class GetRotation, class SetRotation>
void ExpectClosedChannel(IsOpen isOpen, GetRotation getRotation, SetRotation setRotation) {
  EXPECT_EQ(isOpen(), 0);
  uint32_t rotation = 99;
  EXPECT_EQ(getRotation(&rotation), 0);
  EXPECT_EQ(rotation, 99u);
  EXPECT_EQ(setRotation(1), 0);
}

// The driver's control device is opened for reading and writing, unshared,
// for overlapped I/O.
inline void ExpectControlDeviceOpening(const vx::platform::OpenParameters& open) {
  EXPECT_EQ(open.name, "Palmlink");
  EXPECT_EQ(open.access, static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE));
  EXPECT_EQ(open.shareMode, 0u);
  EXPECT_EQ(open.flags, static_cast<DWORD>(FILE_FLAG_OVERLAPPED));
}

}  // namespace vx::testing
