// Which tty a serial port name stands for.
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/tty.h"
#include "serial/tty_device.h"

namespace vx::platform {
namespace {

// toupper is undefined for negative values, hence the cast to unsigned char for bytes above 127.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

struct Mappings {
  std::mutex mutex;
  std::map<std::string, std::string> paths;  // by upper-case name
};

Mappings& TtyMappings() {
  static Mappings* mappings = new Mappings;  // never destroyed: used until exit
  return *mappings;
}

// A variable name cannot contain '=', so such a port name has no entry here. Unset and empty
// variables both give an empty string, which lets ResolveTtyPath go on to the next source.
std::string FromEnvironment(const std::string& upperName) {
  if (upperName.find('=') != std::string::npos) return {};
  const char* value = std::getenv(("VANTRIX_TTY_" + upperName).c_str());
  return value != nullptr ? value : "";
}

std::string FromMappings(const std::string& upperName) {
  Mappings& mappings = TtyMappings();
  std::lock_guard<std::mutex> lock(mappings.mutex);
  auto it = mappings.paths.find(upperName);
  return it != mappings.paths.end() ? it->second : "";
}

// COMn (n >= 1, no leading zero) is /dev/ttyS<n-1>.
std::string FromComNumber(const std::string& upperName) {
  // Allows one to four digits, so stoul cannot overflow, and refusing a leading zero keeps the
  // subtraction from wrapping below zero. COM10 becomes /dev/ttyS9.
  if (upperName.size() < 4 || upperName.size() > 7 || upperName.compare(0, 3, "COM") != 0) return {};
  const std::string digits = upperName.substr(3);
  if (digits[0] == '0') return {};
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return {};
  }
  return "/dev/ttyS" + std::to_string(std::stoul(digits) - 1);
}

}  // namespace

void MapTty(const std::string& name, const std::string& ttyPath) {
  if (ttyPath.empty()) {
    // UnmapTty locks the same non-recursive mutex, so this call has to come before the lock is
    // taken.
    UnmapTty(name);
    return;
  }
  Mappings& mappings = TtyMappings();
  std::lock_guard<std::mutex> lock(mappings.mutex);
  mappings.paths[Upper(name)] = ttyPath;
}

void UnmapTty(const std::string& name) {
  Mappings& mappings = TtyMappings();
  std::lock_guard<std::mutex> lock(mappings.mutex);
  mappings.paths.erase(Upper(name));
}

// The first source with a non-empty path wins: environment, then MapTty, then the COM number. With
// neither of the first two set, "com3" gives /dev/ttyS2.
std::string ResolveTtyPath(const std::string& name) {
  if (name.empty()) return {};
  const std::string upperName = Upper(name);
  for (auto source : {FromEnvironment, FromMappings, FromComNumber}) {
    std::string path = source(upperName);
    if (!path.empty()) return path;
  }
  return {};
}

// A null result means no source knew the name; whether the path exists is not checked here.
DevicePtr CreateTtyDevice(const std::string& name) {
  std::string path = ResolveTtyPath(name);
  if (path.empty()) return nullptr;
  return std::make_shared<TtyDevice>(std::move(path));
}

}  // namespace vx::platform
