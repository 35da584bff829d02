// Windows: the COM ports the system has, from its DOS device names.
#include <windows.h>

#include <cstdio>
#include <string>

#include "host.h"

namespace vx::ctl {

int ListPorts() {
  int count = 0;
  char target[512];
  for (int n = 1; n <= 256; ++n) {
    const std::string name = "COM" + std::to_string(n);
    if (QueryDosDeviceA(name.c_str(), target, sizeof target) == 0) continue;
    std::printf("%-8s %s\n", name.c_str(), target);
    ++count;
  }
  return count;
}

}  // namespace vx::ctl
