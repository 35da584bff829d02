#include "daemon/daemon.h"

#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "daemon/state_file.h"

namespace vx::daemon {

Daemon::Daemon(DaemonOptions options) : options_(std::move(options)), server_(service_) {
  service_.SetListener(this);
}

Daemon::~Daemon() { Stop(); }

bool Daemon::Start(std::string* message) {
  if (!options_.statePath.empty() &&
      !service_.WithCore([&](PalmlinkCore& core) { return LoadState(options_.statePath, &core); }) &&
      access(options_.statePath.c_str(), F_OK) == 0)
    std::fprintf(stderr, "vantrixd: %s is damaged or of another format: starting from the defaults\n",
                 options_.statePath.c_str());
  std::vector<int32_t> devices;
  service_.WithCore([&](PalmlinkCore& core) {
    for (const auto& port : options_.ports) PalmlinkCoreAssignPort(&core, port.first, port.second.c_str(), 1);
    for (const PalmlinkPort& port : core.ports)
      if (port.used) devices.push_back(port.device);
    return 0;
  });
  for (int32_t device : devices) PortChanged(device);
  if (!server_.Start(options_.socketPath)) {
    *message = "cannot serve " + options_.socketPath + ": " + std::strerror(errno);
    Stop();
    return false;
  }
  started_ = true;
  return true;
}

void Daemon::Stop() {
  server_.Stop();
  std::lock_guard<std::mutex> lock(portMutex_);
  lines_.clear();
  service_.WithCore([](PalmlinkCore& core) {
    for (PalmlinkPort& port : core.ports) port.held = 0;
    return 0;
  });
}

void Daemon::Reset() {
  {
    std::lock_guard<std::mutex> lock(portMutex_);
    lines_.clear();
  }
  service_.Reset();
}

bool Daemon::holds(int32_t device) {
  std::lock_guard<std::mutex> lock(portMutex_);
  return lines_.count(device) != 0;
}

// A held port follows its record: let go while disconnected or renamed, taken
// (again) while connected and named. The core's record says only whether the
// daemon holds the port; the line itself lives in lines_.
void Daemon::PortChanged(int32_t device) {
  std::lock_guard<std::mutex> lock(portMutex_);
  char name[PALMLINK_NAME_SIZE];
  uintptr_t held = 0;
  const bool wanted =
      service_.WithCore([&](PalmlinkCore& core) { return PalmlinkCoreTakePort(&core, device, &held, name) != 0; });
  lines_.erase(device);
  std::unique_ptr<ControllerLine> line;
  if (wanted) {
    line = ControllerLine::Open(name, [this, device](bool touching, uint32_t packed) {
      OnReport(device, touching, packed);
    });
    if (!line) std::fprintf(stderr, "vantrixd: device %d: cannot open port %s\n", device, name);
  }
  const bool kept = service_.WithCore(
      [&](PalmlinkCore& core) { return PalmlinkCorePutPort(&core, device, line ? 1 : 0) != 0; });
  if (kept && line) {
    lines_[device] = std::move(line);
    Touch& touch = TouchOf(device);
    std::lock_guard<std::mutex> touchLock(touch.mutex);
    MakeInputDevice(device, touch);
  }
}

// Once per controller, when its port is first taken: the device stays through
// hand-overs, so that the desktop does not see it come and go while a
// calibration has the port.
void Daemon::MakeInputDevice(int32_t device, Touch& touch) {
  if (touch.created || !options_.sinks) return;
  touch.created = true;
  touch.sink = options_.sinks();
  if (touch.sink && !touch.sink->Create(touch.screen->Description())) {
    std::fprintf(stderr, "vantrixd: device %d: cannot make its input device\n", device);
    touch.sink.reset();
  }
}

void Daemon::StateChanged() {
  if (options_.statePath.empty()) return;
  std::lock_guard<std::mutex> lock(saveMutex_);
  auto snapshot = std::make_unique<PalmlinkCore>();
  service_.WithCore([&](PalmlinkCore& core) {
    *snapshot = core;
    return 0;
  });
  // The state's folder, when it is missing (one level, as systemd's StateDirectory makes it).
  const size_t slash = options_.statePath.rfind('/');
  if (slash != std::string::npos && slash != 0) mkdir(options_.statePath.substr(0, slash).c_str(), 0755);
  if (!SaveState(options_.statePath, *snapshot))
    std::fprintf(stderr, "vantrixd: cannot write %s: %s\n", options_.statePath.c_str(), std::strerror(errno));
}

Daemon::Touch& Daemon::TouchOf(int32_t device) {
  std::lock_guard<std::mutex> lock(touchMutex_);
  std::unique_ptr<Touch>& touch = touches_[device];
  if (!touch) {
    touch = std::make_unique<Touch>();
    touch->screen = std::make_unique<TouchScreen>(device, options_.screen);
  }
  return *touch;
}

void Daemon::OnReport(int32_t device, bool touching, uint32_t packed) {
  const TouchSettings settings = service_.WithCore([device](PalmlinkCore& core) { return SettingsOf(core, device); });
  Touch& touch = TouchOf(device);
  int32_t x = 0, y = 0;
  bool stateChanged = false;
  {
    std::lock_guard<std::mutex> lock(touch.mutex);
    MakeInputDevice(device, touch);
    const std::vector<InputEvent> events = touch.screen->Report(touching, packed, settings, &x, &y);
    stateChanged = std::any_of(events.begin(), events.end(),
                               [](const InputEvent& e) { return e.type == EV_KEY && e.code == BTN_TOUCH; });
    // The driver's side of a touch, a mouse-data record (touch state, device,
    // X and Y in pixels), is queued before the input events go out: whoever has
    // seen the events finds the record too.
    const uint8_t record[PALMLINK_MOUSE_RECORD_SIZE] = {
        static_cast<uint8_t>(touching ? 1 : 0), static_cast<uint8_t>(device), static_cast<uint8_t>(x),
        static_cast<uint8_t>(x >> 8),           static_cast<uint8_t>(y),      static_cast<uint8_t>(y >> 8)};
    service_.WithCore([&](PalmlinkCore& core) { return PalmlinkCoreQueueMouseData(&core, record, 1, 1); });
    if (touch.sink && !events.empty()) touch.sink->Emit(events);
  }
  // Then the point waits, and the event waits on a press or release.
  service_.CompleteWaits(PALMLINK_BLOCKING_WAIT_TOUCH_POINT, 0);
  if (stateChanged) service_.CompleteWaits(PALMLINK_BLOCKING_WAIT_TOUCH_EVENT, 0);
}

}  // namespace vx::daemon
