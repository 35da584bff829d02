// vantrixctl's commands: each calls the library's exports for one job and
// prints its result on standard output, messages on standard error.
#pragma once

#include <string>
#include <vector>

#include "exit_codes.h"

namespace vx::ctl {

using Arguments = std::vector<std::string>;

// The options of the command line (options.cpp); only monitor takes any.
struct Options {
  unsigned long count = 0;    // monitor: stop after this many reports (0: no limit)
  unsigned long seconds = 0;  // monitor: stop after this many seconds (0: no limit)
  bool timestamps = false;    // monitor: a monotonic time in front of each line
};

struct Command {
  const char* name;
  const char* synopsis;  // the arguments after PORT
  const char* summary;   // one line
  const char* details;   // the per-command help
  size_t arguments;      // how many arguments follow PORT
  bool takesPort;        // false: the command names no port (list)
  bool takesOptions;     // true: the monitor's options apply
  // Checks the arguments after PORT before anything is opened; false with a
  // sentence in *why when they are wrong.
  bool (*check)(const Arguments& arguments, std::string* why);
  // Runs against PORTNAME (already known to open; empty when !takesPort);
  // ARGUMENTS passed check. PORT is the port as the user gave it.
  ExitCode (*run)(const std::string& port, const std::string& portName, const Arguments& arguments,
                  const Options& options);
  bool probeFirst;  // ask whether a controller answers before running
};

const std::vector<Command>& Commands();
const Command* FindCommand(const std::string& name);

// A number in decimal, or hexadecimal with 0x, within [low, high].
bool ParseNumber(const std::string& text, unsigned long low, unsigned long high, unsigned long* value);

// The monitor command (monitor.cpp).
ExitCode RunMonitor(const std::string& port, const std::string& portName, const Arguments& arguments,
                    const Options& options);

// The EEPROM commands that work on words and files (eeprom.cpp).
bool CheckEepromRead(const Arguments& arguments, std::string* why);
ExitCode EepromRead(const std::string& port, const std::string& portName, const Arguments& arguments,
                    const Options& options);
bool CheckEepromRestore(const Arguments& arguments, std::string* why);
ExitCode EepromRestore(const std::string& port, const std::string& portName, const Arguments& arguments,
                       const Options& options);
ExitCode EepromDump(const std::string& port, const std::string& portName, const Arguments& arguments,
                    const Options& options);

}  // namespace vx::ctl
