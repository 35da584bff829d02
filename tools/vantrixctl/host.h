// What vantrixctl does differently on each host: one file per host
// (host_posix.cpp, host_win32.cpp), the rest of the tool is the same on both.
#pragma once

#include <string>

namespace ctl {

// The name the library is to be given for the PORT argument.
std::string PortNameFor(const std::string& argument);

// From now on, STOP is called when the user asks the program to stop (Ctrl-C,
// or the system's request to end it). It may run on another thread or in a
// signal handler, so it only sets a lock-free flag.
void OnStopRequest(void (*stop)());

}  // namespace ctl
