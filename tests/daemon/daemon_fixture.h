// vantrixd run in process for its tests: a socket and a state file in a fresh
// folder, the platform pointed at the socket for "\\.\Palmlink", and a
// recording stand-in for uinput.
#pragma once

#include <gtest/gtest.h>
#include <linux/input.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "daemon/daemon.h"
#include "win32/api.h"

namespace vx::daemon_test {

// How long a test waits for what the daemon is to do at once.
constexpr std::chrono::seconds kPromptly{2};

// What the recording sinks saw: the device each made and every frame written.
struct Recording {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<vx::daemon::InputDeviceDescription> devices;
  std::vector<std::vector<vx::daemon::InputEvent>> frames;

  // Waits until at least COUNT frames came; false when they did not in time.
  bool WaitForFrames(size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, kPromptly, [&] { return frames.size() >= count; });
  }
  std::vector<std::vector<vx::daemon::InputEvent>> Frames() {
    std::lock_guard<std::mutex> lock(mutex);
    return frames;
  }
};

class RecordingSink : public vx::daemon::InputSink {
 public:
  explicit RecordingSink(std::shared_ptr<Recording> recording) : recording_(std::move(recording)) {}
  bool Create(const vx::daemon::InputDeviceDescription& description) override {
    std::lock_guard<std::mutex> lock(recording_->mutex);
    recording_->devices.push_back(description);
    return true;
  }
  bool Emit(const std::vector<vx::daemon::InputEvent>& events) override {
    {
      std::lock_guard<std::mutex> lock(recording_->mutex);
      recording_->frames.push_back(events);
    }
    recording_->changed.notify_all();
    return true;
  }

 private:
  std::shared_ptr<Recording> recording_;
};

// A fresh folder for one test, removed with what is in it at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = "/tmp/vantrixd-test-XXXXXX";
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : "";
  }
  ~TempFolder() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class DaemonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    socketPath_ = folder_.path() + "/palmlink.sock";
    statePath_ = folder_.path() + "/vantrixd.state";
    setenv("VANTRIX_SOCKET_PALMLINK", socketPath_.c_str(), 1);
  }
  void TearDown() override {
    daemon_.reset();
    unsetenv("VANTRIX_SOCKET_PALMLINK");
  }

  // Starts a daemon with the controllers PORTS.
  void StartDaemon(std::vector<std::pair<int32_t, std::string>> ports = {}) {
    vx::daemon::DaemonOptions options;
    options.socketPath = socketPath_;
    options.statePath = statePath_;
    options.ports = std::move(ports);
    options.screen = {1024, 768, 4};
    auto recording = recording_;
    options.sinks = [recording] { return std::make_unique<RecordingSink>(recording); };
    daemon_ = std::make_unique<vx::daemon::Daemon>(std::move(options));
    std::string message;
    ASSERT_TRUE(daemon_->Start(&message)) << message;
  }
  void StopDaemon() { daemon_.reset(); }

  TempFolder folder_;
  std::string socketPath_;
  std::string statePath_;
  std::shared_ptr<Recording> recording_ = std::make_shared<Recording>();
  std::unique_ptr<vx::daemon::Daemon> daemon_;
};

// A handle on the daemon's control device, as the library opens it; null when none.
inline HANDLE OpenDriver() {
  HANDLE handle = CreateFileA("\\\\.\\Palmlink", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

}  // namespace vx::daemon_test
