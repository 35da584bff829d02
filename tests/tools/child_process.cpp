/*
 * Starts a program with posix_spawn, its standard output and error on a pipe each, and collects
 * both until they end. pid_ stays -1 when nothing was started, and the other methods check it
 * first. reaped_ records that waitpid has taken the exit status, which works once per child, so
 * Exited and Wait may be called in either order; the destructor kills and reaps a child that is
 * still unreaped.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

namespace vx::tools_test {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
  int out[2], err[2];
  // O_CLOEXEC closes these descriptors in the child; the copies that dup2 makes on its standard
  // streams lack the flag and stay open.
  if (pipe2(out, O_CLOEXEC) != 0) return;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // On failure pid_ stays -1, while the read ends are still stored below for the destructor to
  // close.
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write ends, or its reads would never meet end of file.
  close(out[1]);
  close(err[1]);
  out_ = out[0];
  err_ = err[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

bool ChildProcess::Exited() {
  if (pid_ <= 0) return true;
  if (!reaped_ && waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return reaped_;
}

ProcessResult ChildProcess::Wait(int timeoutMs) {
  ProcessResult result;
  if (pid_ <= 0) return result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool killed = false;
  for (;;) {
    // poll skips a negative descriptor and leaves its revents 0, so a stream that has ended needs
    // no other handling.
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    const int open = (out_ >= 0) + (err_ >= 0);
    if (open == 0) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 && !killed) {
      kill(pid_, SIGKILL);
      killed = true;
    }
    // A negative time would make poll wait without limit; it cannot get here, because once the
    // time is out killed is already true. After the kill the loop goes on to read what is left in
    // the pipes.
    poll(fds, 2, killed ? 1000 : static_cast<int>(left.count()));
    for (int i = 0; i < 2; ++i) {
      int& fd = i == 0 ? out_ : err_;
      if (fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
      } else {
        close(fd);
        fd = -1;
      }
    }
  }
  // Exited may have reaped the child already, and a second waitpid would find none.
  if (!reaped_) {
    waitpid(pid_, &status_, 0);
    reaped_ = true;
  }
  result.exitCode = !killed && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  return result;
}

}  // namespace vx::tools_test
