// Runs a program as a child process with its standard output and error
// captured, for tests of the command-line tools.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vx::tools_test {

struct ProcessResult {
  int exitCode = -1;  // -1 when it did not exit by itself (killed at the time-out)
  std::string out;
  std::string err;
};

class ChildProcess {
 public:
  // Starts PROGRAM with ARGUMENTS (not including argv[0]).
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // True once the child has exited (its output may still be unread).
  bool Exited();
  // Reads its output until it exits and both streams end, or kills it after TIMEOUTMS.
  ProcessResult Wait(int timeoutMs);

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

inline ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         int timeoutMs = 30000) {
  ChildProcess child(program, arguments);
  return child.Wait(timeoutMs);
}

}  // namespace vx::tools_test
