// The ttys this process holds open. flock and TIOCEXCL keep other processes
// out, but neither stops a second open in the same process (flock locks are
// per open file, and TIOCEXCL does not apply to root), so the process keeps its
// own list, by canonical path.
#pragma once

#include <memory>
#include <string>

namespace vx::platform {

class TtyClaim {
 public:
  // Null when PATH is held already.
  static std::unique_ptr<TtyClaim> Take(const std::string& canonicalPath);
  ~TtyClaim();
  TtyClaim(const TtyClaim&) = delete;
  TtyClaim& operator=(const TtyClaim&) = delete;

 private:
  explicit TtyClaim(std::string path) : path_(std::move(path)) {}
  const std::string path_;
};

}  // namespace vx::platform
