// Linux: the serial ports the system has, from /sys/class/tty: every tty with a
// device behind it (8250 ports only when a UART was found), with its driver, the
// COM name the platform gives it and its /dev/serial/by-id names.
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host.h"

namespace vx::ctl {
namespace {

constexpr char kClass[] = "/sys/class/tty/";
constexpr char kById[] = "/dev/serial/by-id/";

std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(directory.c_str())) {
    while (const dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string LinkName(const std::string& link) {
  char target[PATH_MAX];
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return {};
  const std::string text(target, static_cast<size_t>(n));
  return text.substr(text.rfind('/') + 1);
}

std::string Resolved(const std::string& path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) != nullptr ? real : "";
}

// An 8250 port whose UART was not found reports type 0 (or unknown).
bool HasUart(const std::string& tty) {
  std::string type;
  std::ifstream(kClass + tty + "/type") >> type;
  return !type.empty() && type != "0";
}

}  // namespace

int ListPorts() {
  int count = 0;
  const std::vector<std::string> byId = Entries(kById);
  for (const std::string& tty : Entries(kClass)) {
    const std::string driver = LinkName(kClass + tty + "/device/driver");
    if (access((kClass + tty + "/device").c_str(), F_OK) != 0 || driver.empty()) continue;
    if (tty.rfind("ttyS", 0) == 0 && !HasUart(tty)) continue;
    std::string line = "/dev/" + tty + "  " + driver;
    const std::string number = tty.substr(4);
    if (tty.rfind("ttyS", 0) == 0 && !number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
      line += "  COM" + std::to_string(std::stoul(number) + 1);
    for (const std::string& id : byId)
      if (Resolved(kById + id) == "/dev/" + tty) line += std::string("  ") + kById + id;
    std::printf("%s\n", line.c_str());
    ++count;
  }
  return count;
}

}  // namespace vx::ctl
