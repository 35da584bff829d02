// vantrixctl's commands: each calls the library's exports for one job and
// prints its result on standard output, messages on standard error.
#pragma once

#include <string>
#include <vector>

#include "exit_codes.h"

namespace ctl {

using Arguments = std::vector<std::string>;

struct Command {
  const char* name;
  const char* synopsis;  // the arguments after PORT
  const char* summary;   // one line
  const char* details;   // the per-command help
  // Checks the arguments after PORT before anything is opened; false with a
  // sentence in *why when they are wrong.
  bool (*check)(const Arguments& arguments, std::string* why);
  // Runs against PORTNAME (already known to open); ARGUMENTS passed check.
  ExitCode (*run)(const std::string& portName, const Arguments& arguments);
  bool probeFirst;  // ask whether a controller answers before running
};

const std::vector<Command>& Commands();
const Command* FindCommand(const std::string& name);

// A number in decimal, or hexadecimal with 0x, within [low, high].
bool ParseNumber(const std::string& text, unsigned long low, unsigned long high, unsigned long* value);

// The monitor command (monitor.cpp).
bool CheckMonitorArguments(const Arguments& arguments, std::string* why);
ExitCode RunMonitor(const std::string& portName, const Arguments& arguments);

}  // namespace ctl
