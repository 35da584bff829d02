// What vantrixctl does differently on each host: one file per host and concern
// (host_*.cpp, port_diagnosis_*.cpp, line_watch_*.cpp, port_list_*.cpp); the
// rest of the tool is the same on both.
#pragma once

#include <string>

#include "exit_codes.h"

namespace vx::ctl {

// How PORT is given on this host, for the usage text.
const char* PortHelp();

// The name the library is to be given for the PORT argument.
std::string PortNameFor(const std::string& argument);

// kOk when the port named ARGUMENT is of a kind this host can use; otherwise
// kNoSuchPort with a sentence in *why (the PS/2 port exists only on Windows).
ExitCode CheckPortKind(const std::string& argument, std::string* why);

// From now on, STOP is called when the user asks the program to stop (Ctrl-C,
// or the system's request to end it). It may run on another thread or in a
// signal handler, so it only sets a lock-free flag.
void OnStopRequest(void (*stop)());

// Why PORTNAME (given as ARGUMENT) did not open, as the host can tell: the exit
// code of the case and a sentence for the user in *why. ERROR is the open's
// Win32 error code.
ExitCode DiagnoseOpenFailure(const std::string& argument, const std::string& portName, unsigned long error,
                             std::string* why);

// Watches the line of an open port for a hang-up.
class LineWatch {
 public:
  explicit LineWatch(const std::string& portName);
  ~LineWatch();
  LineWatch(const LineWatch&) = delete;
  LineWatch& operator=(const LineWatch&) = delete;
  // True once the line has hung up: its other end closed, or the device went.
  bool HungUp();

 private:
  struct State;
  State* state_;
};

// Prints the serial ports the system has, one line each; the count printed.
int ListPorts();

}  // namespace vx::ctl
