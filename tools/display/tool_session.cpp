/*
 * Prepares what a display tool needs, waits for the tool to close, and parses the command line.
 * Ready builds in order the display, the touch side that uses it, and the receiver window; it must
 * succeed before RunUntilClosed, which uses the display at once. Both belong on the same thread,
 * since a pump takes messages only for windows of its own thread. The tool's result arrives as
 * kDoneMessage and passes through ReceiverProcedure into result_.
 */
#include "tool_session.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/screen.h"
#include "tools/common/message_pump.h"

namespace vx::display_tools {
namespace {

// How often the session looks at the interrupt flag and the display's
// connection, which change without a message.
constexpr DWORD kSessionPollMs = 50;

volatile std::sig_atomic_t g_interrupted = 0;

// Only sets a flag, as little else is allowed in a signal handler; the poll in RunUntilClosed acts
// on it.
void OnInterrupt(int) { g_interrupted = 1; }

}  // namespace

ToolSession::ToolSession(const char* program, const std::string& port, int32_t device)
    : program_(program), port_(port), device_(device) {}

// Reverse order of Ready: touch_ was given a reference to the display, so it must go first.
ToolSession::~ToolSession() {
  receiver_.reset();
  touch_.reset();
  display_.reset();
}

bool ToolSession::Ready() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    std::fprintf(stderr, "%s: DISPLAY is not set: these tools run on an X display\n", program_);
    return false;
  }
  std::string why;
  display_ = vx::platform::x11::Display::Open(nullptr, &why);
  if (!display_) {
    std::fprintf(stderr, "%s: %s\n", program_, why.c_str());
    return false;
  }
  const RECT m = display_->monitor();
  std::printf("%s: display %s, screen %ld x %ld at (%ld, %ld), frames through %s\n", program_, name,
              static_cast<long>(m.right - m.left), static_cast<long>(m.bottom - m.top), static_cast<long>(m.left),
              static_cast<long>(m.top), display_->sharedMemory() ? "MIT-SHM" : "PutImage");
  // Without a port, COM1 stands in here, while port_ stays empty and so keeps the controller and
  // mouse hints out of the message below.
  touch_ = std::make_unique<TouchSetup>(port_.empty() ? std::string("COM1") : port_, device_, *display_);
  if (!touch_->ok(&why)) {
    std::fprintf(stderr, "%s: %s\n", program_, why.c_str());
    return false;
  }
  if (touch_->simulated()) {
    std::printf("%s: no touch driver runs: a simulated driver%s, for a try-out%s\n", program_,
                port_.empty() ? "" : (" with a simulated controller on " + port_).c_str(),
                port_.empty() ? "" : "; hold the left mouse button where the finger goes");
  }
  // The window keeps this pointer, so the session must stay at the same address while receiver_
  // lives.
  receiver_.emplace("VantrixDisplayToolReceiver", &ReceiverProcedure, this);
  if (receiver() == nullptr) {
    std::fprintf(stderr, "%s: no window for the tool's notification\n", program_);
    return false;
  }
  // Piped output is buffered, so the lines are pushed out before the tool takes over.
  std::fflush(stdout);
  return true;
}

LRESULT CALLBACK ToolSession::ReceiverProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ToolSession* session = vx::tools::ThreadWindow::OwnerOf<ToolSession>(window);
  if (message == kDoneMessage && session != nullptr) {
    session->result_ = wParam;
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool ToolSession::RunUntilClosed(const char* className, bool notified) {
  // The tool must already have been started: its window is looked up once, and false means none
  // was found.
  HWND tool = FindWindowA(className, nullptr);
  if (tool == nullptr) return false;
  // Ctrl-C or a lost display closes the tool the way Escape does, so that the
  // port still goes back to the driver.
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  vx::tools::PumpUntil(
      [&] {
        // Posted again at each look until the window is gone.
        if (IsWindow(tool) && (g_interrupted != 0 || !display_->connected())) PostMessageA(tool, WM_CLOSE, 0, 0);
        // With notified set, a closed window is not enough: the result must have come too, in
        // whichever order the two happen.
        return !IsWindow(tool) && (!notified || result_.has_value());
      },
      INFINITE, nullptr, kSessionPollMs);
  if (!display_->connected()) std::fprintf(stderr, "%s: the X display went away\n", program_);
  // What the tool posted on its way out.
  vx::tools::PumpQueued();
  if (display_) display_->Flush(1000);
  return true;
}

PortArguments ReadPortArguments(int argc, char** argv, const char* flag) {
  PortArguments a;
  using Outcome = PortArguments::Outcome;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (flag != nullptr && std::strcmp(arg, flag) == 0) {
      a.flag = true;
    } else if (std::strcmp(arg, "--device") == 0 && i + 1 < argc) {
      // The whole argument must be a number from 0 to 255: "12x" stops at the x, an empty argument
      // converts nothing, and 256 is out of range; each returns before Run can be set.
      char* end = nullptr;
      const long value = std::strtol(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || value < 0 || value > 255) return a;
      a.device = static_cast<int32_t>(value);
    } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      a.outcome = Outcome::Help;
      return a;
    } else if (a.port.empty() && arg[0] != '-') {
      a.port = arg;
    } else {
      // Reached by an unknown option, a second port, or "--device" as the last argument, which has
      // no value to take.
      return a;
    }
  }
  a.outcome = a.port.empty() ? Outcome::Bad : Outcome::Run;
  return a;
}

}  // namespace vx::display_tools
