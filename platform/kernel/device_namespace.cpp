// The registered devices of the "\\.\NAME" namespace.
#include <map>
#include <mutex>

#include "kernel/names.h"
#include "platform/devices.h"

namespace vx::platform {
namespace {

struct Namespace {
  std::mutex mutex;
  std::map<std::string, DevicePtr> devices;  // by upper-case name
};

Namespace& Devices() {
  // Never deleted, so devices can still be looked up or unregistered while static objects are
  // destroyed at exit. C++ makes this first initialization thread-safe.
  static Namespace* devices = new Namespace;
  return *devices;
}

}  // namespace

bool RegisterDevice(const std::string& name, DevicePtr device) {
  if (name.empty() || !device) return false;
  Namespace& ns = Devices();
  std::lock_guard<std::mutex> lock(ns.mutex);
  // emplace keeps an existing entry, so registering "tap0" and then "TAP0" returns false and
  // leaves the first device in place.
  return ns.devices.emplace(kernel::UpperCase(name), std::move(device)).second;
}

bool UnregisterDevice(const std::string& name) {
  Namespace& ns = Devices();
  std::lock_guard<std::mutex> lock(ns.mutex);
  return ns.devices.erase(kernel::UpperCase(name)) != 0;
}

DevicePtr FindDevice(const std::string& name) {
  Namespace& ns = Devices();
  std::lock_guard<std::mutex> lock(ns.mutex);
  auto it = ns.devices.find(kernel::UpperCase(name));
  // The pointer is copied before the lock is released, so a concurrent UnregisterDevice cannot
  // erase the entry during the copy.
  return it == ns.devices.end() ? nullptr : it->second;
}

}  // namespace vx::platform
