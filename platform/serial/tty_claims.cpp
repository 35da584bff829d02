/*
 * Keeps a process-wide, mutex-guarded set of paths, where a claim object holds its entry from a
 * successful Take until its destructor erases it.
 */
#include "serial/tty_claims.h"

#include <mutex>
#include <set>

namespace vx::platform {
namespace {

struct HeldTtys {
  std::mutex mutex;
  std::set<std::string> paths;
};

HeldTtys& Held() {
  static HeldTtys* held = new HeldTtys;  // never destroyed: devices may close during exit
  return *held;
}

}  // namespace

std::unique_ptr<TtyClaim> TtyClaim::Take(const std::string& canonicalPath) {
  HeldTtys& held = Held();
  std::lock_guard<std::mutex> lock(held.mutex);
  // insert reports false for a path already present and leaves the set unchanged.
  if (!held.paths.insert(canonicalPath).second) return nullptr;
  return std::unique_ptr<TtyClaim>(new TtyClaim(canonicalPath));
}

TtyClaim::~TtyClaim() {
  HeldTtys& held = Held();
  std::lock_guard<std::mutex> lock(held.mutex);
  held.paths.erase(path_);
}

}  // namespace vx::platform
