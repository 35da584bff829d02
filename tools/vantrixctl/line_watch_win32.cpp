// Windows tells a program that does not hold the port's handle nothing of a
// hang-up: the monitor runs until its count, its time or Ctrl-C.
#include "host.h"

namespace vx::ctl {

struct LineWatch::State {};

LineWatch::LineWatch(const std::string&) : state_(nullptr) {}
LineWatch::~LineWatch() = default;
bool LineWatch::HungUp() { return false; }

}  // namespace vx::ctl
