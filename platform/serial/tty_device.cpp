// Placeholder until the tty backend lands: no name resolves to a tty.
#include "platform/tty.h"

namespace vx::platform {

void MapTty(const std::string&, const std::string&) {}
void UnmapTty(const std::string&) {}
std::string ResolveTtyPath(const std::string&) { return {}; }
DevicePtr CreateTtyDevice(const std::string&) { return nullptr; }

}  // namespace vx::platform
