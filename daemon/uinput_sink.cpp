// The input device through the kernel's uinput: the device's bits and axes are
// set up with the uinput requests, then the events are written to it.
#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "daemon/input_sink.h"

namespace vx::daemon {
namespace {

// Owns one uinput descriptor and the device made through it. Create must succeed before Emit will
// write; when a request in Create fails, the descriptor stays open until the destructor closes it.
class UinputSink : public InputSink {
 public:
  explicit UinputSink(std::string path) : path_(std::move(path)) {}
  ~UinputSink() override {
    if (fd_ < 0) return;
    if (created_) ioctl(fd_, UI_DEV_DESTROY);
    close(fd_);
  }

  bool Create(const InputDeviceDescription& description) override {
    fd_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return false;
    // From here ok gates the requests: the first failure skips the remaining ones, so a partly
    // described device is never created.
    bool ok = ioctl(fd_, UI_SET_EVBIT, EV_SYN) == 0;
    if (!description.keys.empty()) ok = ok && ioctl(fd_, UI_SET_EVBIT, EV_KEY) == 0;
    for (uint16_t key : description.keys) ok = ok && ioctl(fd_, UI_SET_KEYBIT, key) == 0;
    if (!description.axes.empty()) ok = ok && ioctl(fd_, UI_SET_EVBIT, EV_ABS) == 0;
    for (const AbsoluteAxis& axis : description.axes) {
      uinput_abs_setup setup{};
      setup.code = axis.code;
      setup.absinfo.minimum = axis.minimum;
      setup.absinfo.maximum = axis.maximum;
      setup.absinfo.resolution = axis.resolution;
      ok = ok && ioctl(fd_, UI_SET_ABSBIT, axis.code) == 0 && ioctl(fd_, UI_ABS_SETUP, &setup) == 0;
    }
    for (uint16_t property : description.properties) ok = ok && ioctl(fd_, UI_SET_PROPBIT, property) == 0;
    uinput_setup setup{};
    setup.id.bustype = description.bus;
    setup.id.vendor = description.vendor;
    setup.id.product = description.product;
    setup.id.version = description.version;
    // Copies at most one byte less than the field holds; the zeroed setup supplies the terminator,
    // so a longer name is cut.
    std::strncpy(setup.name, description.name.c_str(), UINPUT_MAX_NAME_SIZE - 1);
    // UI_DEV_CREATE comes last because the device is registered with the bits and axes set up to
    // that point.
    ok = ok && ioctl(fd_, UI_DEV_SETUP, &setup) == 0 && ioctl(fd_, UI_DEV_CREATE) == 0;
    created_ = ok;
    return ok;
  }

  bool Emit(const std::vector<InputEvent>& events) override {
    if (!created_) return false;
    std::vector<input_event> raw(events.size());
    for (size_t i = 0; i < events.size(); ++i) {
      // The time stays zero: the kernel stamps the events itself.
      raw[i] = input_event{};
      raw[i].type = events[i].type;
      raw[i].code = events[i].code;
      raw[i].value = events[i].value;
    }
    const size_t size = raw.size() * sizeof(input_event);
    ssize_t written;
    // A write interrupted by a signal is sent again whole; any other error or a short count makes
    // Emit return false.
    do {
      written = write(fd_, raw.data(), size);
    } while (written < 0 && errno == EINTR);
    return written == static_cast<ssize_t>(size);
  }

 private:
  const std::string path_;
  int fd_ = -1;
  bool created_ = false;
};

}  // namespace

std::unique_ptr<InputSink> MakeUinputSink(const std::string& path) { return std::make_unique<UinputSink>(path); }

}  // namespace vx::daemon
