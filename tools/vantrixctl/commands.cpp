/*
 * Implements most of the tool's commands and the table that describes them. Each table entry pairs
 * a check of the arguments with a function that carries the command out through the library's
 * exports, prints the result to standard output and returns an exit code. The functions parse
 * their arguments again without testing the outcome, so the entry's check must have accepted them
 * first. Progress and errors go to standard error, which keeps the output usable by scripts.
 */
#include "commands.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Vantrix.h"
#include "host.h"

namespace vx::ctl {
namespace {

// Returns the exit code as well as printing, so a command can report and leave in one statement.
ExitCode Failed(const char* what) {
  std::fprintf(stderr, "vantrixctl: %s\n", what);
  return kCommandFailed;
}

// Used as the check for commands whose input is at most the port; WHY is written only on failure.
bool NoArguments(const Arguments& arguments, std::string* why) {
  if (arguments.empty()) return true;
  *why = "this command takes no arguments after PORT";
  return false;
}

ExitCode List(const std::string&, const std::string&, const Arguments&, const Options&) {
  // Finding no ports is reported but is not an error: the exit code stays kOk.
  if (ListPorts() == 0) std::fprintf(stderr, "vantrixctl: no serial ports found\n");
  return kOk;
}

// Silence has its own exit code, kNoAnswer, so a script can tell it from a command that failed.
ExitCode Probe(const std::string&, const std::string& port, const Arguments&, const Options&) {
  if (IsControllerOnCommPort(port.c_str()) != 1) {
    std::fprintf(stderr, "vantrixctl: no controller answers on the port\n");
    return kNoAnswer;
  }
  std::printf("a controller answers\n");
  return kOk;
}

using TextExport = int(VANTRIX_STDCALL*)(const char*, int32_t, VantrixString*);

// The library keeps the text it returns in the caller's string object until
// the next call with that object; the object lives as long as the library.
VantrixString g_text{};

// Shared by the three text queries, which differ only in the export and the failure message. The
// text is printed at once, because the next query reuses the same g_text and may replace it.
ExitCode PrintText(const std::string& port, TextExport query, const char* what) {
  VantrixString& text = g_text;
  if (query(port.c_str(), 0, &text) != 1) return Failed(what);
  // A successful query with a null text prints an empty line, since passing null to %s is
  // undefined.
  std::printf("%s\n", text.text != nullptr ? text.text : "");
  return kOk;
}

ExitCode Version(const std::string&, const std::string& port, const Arguments&, const Options&) {
  return PrintText(port, GetFirmwareVersion, "the controller did not give its firmware version");
}
ExitCode Model(const std::string&, const std::string& port, const Arguments&, const Options&) {
  return PrintText(port, GetControllerModel, "the controller did not give its model");
}
ExitCode Type(const std::string&, const std::string& port, const Arguments&, const Options&) {
  return PrintText(port, GetControllerType, "the controller did not give its type");
}

// Only the validity matters here, so both numbers are parsed into the same variable and dropped.
// The count is tested first, which makes arguments[0] and arguments[1] valid to read in the later
// branches.
bool CheckEepromWrite(const Arguments& arguments, std::string* why) {
  unsigned long value = 0;
  if (arguments.size() != 2) {
    *why = "eeprom-write needs INDEX and VALUE";
  } else if (!ParseNumber(arguments[0], 0, 127, &value)) {
    *why = "INDEX must be a word number from 0 to 127";
  } else if (!ParseNumber(arguments[1], 0, 0xFFFF, &value)) {
    *why = "VALUE must be a 16-bit number (0 to 65535, or 0x0000 to 0xFFFF)";
  } else {
    return true;
  }
  return false;
}

ExitCode EepromWrite(const std::string&, const std::string& port, const Arguments& arguments, const Options&) {
  unsigned long index = 0, value = 0;
  // Same limits as in CheckEepromWrite; a change to one must be made in both. They also keep the
  // casts below lossless: 127 fits in 8 bits and 0xFFFF in 16.
  ParseNumber(arguments[0], 0, 127, &index);
  ParseNumber(arguments[1], 0, 0xFFFF, &value);
  if (UpdateEEPROMContext(port.c_str(), static_cast<uint8_t>(index), static_cast<uint16_t>(value), 0) != 1)
    return Failed("the controller did not acknowledge the write");
  std::printf("word %lu = 0x%04lX written\n", index, value);
  return kOk;
}

ExitCode Threshold(const std::string&, const std::string& port, const Arguments&, const Options&) {
  uint8_t bytes[4] = {};
  if (GetThreshold(port.c_str(), 0, bytes) != 1) return Failed("the controller did not give its threshold");
  std::printf("%u %u %u %u\n", bytes[0], bytes[1], bytes[2], bytes[3]);
  return kOk;
}

// Stops at the first bad byte, so WHY describes the rule and not which argument broke it.
bool CheckThresholdSet(const Arguments& arguments, std::string* why) {
  if (arguments.size() != 4) {
    *why = "threshold-set needs four bytes B0 B1 B2 B3";
    return false;
  }
  for (const std::string& a : arguments) {
    unsigned long byte = 0;
    if (!ParseNumber(a, 0, 255, &byte)) {
      *why = "each threshold byte must be 0 to 255";
      return false;
    }
  }
  return true;
}

ExitCode ThresholdSet(const std::string&, const std::string& port, const Arguments& arguments, const Options&) {
  uint8_t bytes[4] = {};
  // Indexes four arguments without looking at the size, relying on CheckThresholdSet having
  // required exactly four.
  for (int i = 0; i < 4; ++i) {
    unsigned long byte = 0;
    ParseNumber(arguments[i], 0, 255, &byte);
    bytes[i] = static_cast<uint8_t>(byte);
  }
  // Success means only that the bytes went out, hence "sent" in the message below and not "set".
  if (SetThreshold(port.c_str(), 0, bytes) != 1) return Failed("the threshold could not be sent");
  std::printf("threshold %u %u %u %u sent\n", bytes[0], bytes[1], bytes[2], bytes[3]);
  return kOk;
}

ExitCode HwCalibrate(const std::string&, const std::string& port, const Arguments&, const Options&) {
  // Printed before the call because the export blocks until the controller is done or the time is
  // up.
  std::fprintf(stderr, "vantrixctl: hardware calibration running (up to 60 s)...\n");
  if (HW4PtCalibration(port.c_str(), 0) != 1)
    return Failed("the hardware calibration failed or did not finish within 60 s");
  std::printf("hardware calibration done\n");
  return kOk;
}

ExitCode StrayCollect(const std::string&, const std::string& port, const Arguments&, const Options&) {
  std::fprintf(stderr, "vantrixctl: stray collection running (up to 60 s)...\n");
  if (StrayCollection(port.c_str(), 0) != 1) return Failed("the stray collection failed or did not finish within 60 s");
  std::printf("stray collection done\n");
  return kOk;
}

}  // namespace

// Accepts decimal, or hexadecimal after 0x or 0X, within LOW to HIGH inclusive, and leaves *VALUE
// alone on failure. "0x10" gives 16, while "010" gives 10, since a leading zero does not mean
// octal here.
bool ParseNumber(const std::string& text, unsigned long low, unsigned long high, unsigned long* value) {
  // A bare "0x" is too short to count as hexadecimal; it is then read as decimal, stops at the x
  // and is refused.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* digits = text.c_str() + (hex ? 2 : 0);
  // strtoul would accept a sign or leading blanks; a number here has neither.
  if (!std::isxdigit(static_cast<unsigned char>(*digits))) return false;
  // strtoul reports overflow through errno but never resets it, so an old error would otherwise
  // refuse a good number.
  errno = 0;
  char* end = nullptr;
  const unsigned long n = std::strtoul(digits, &end, hex ? 16 : 10);
  // The end test refuses trailing characters such as "12k". It also catches a letter that passed
  // the hex digit test above in a decimal number: for "abc" nothing is converted and the end stays
  // on the a.
  if (errno != 0 || *end != '\0' || n < low || n > high) return false;
  *value = n;
  return true;
}

// The single list of commands, in a function-local static that is built on the first call and
// lives until the program ends. Entries are filled in by position, so a new field or a swapped
// flag affects each row. The number after the help text matches the count of required arguments: 2
// for eeprom-write, 4 for threshold-set, and 0 for monitor, whose options may all be left out.
const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"list", "", "the serial ports this system has",
       "Prints one line per serial port: its path, its driver and the other names it goes by.\n"
       "Takes no PORT.",
       0, false, false, NoArguments, List, false},
      {"probe", "", "does a controller answer on PORT?",
       "Asks the controller to answer (waits up to 1.5 s). Exit code 0 when it answers, 4 when not.", 0, true, false,
       NoArguments, Probe, false},
      {"version", "", "the controller's firmware version", "Prints the firmware version text.", 0, true, false,
       NoArguments, Version, true},
      {"model", "", "the controller's model", "Prints the model text.", 0, true, false, NoArguments, Model, true},
      {"type", "", "the controller's type", "Prints the type text.", 0, true, false, NoArguments, Type, true},
      {"eeprom-dump", "", "all 128 EEPROM words",
       "Reads both EEPROM blocks (words 0 to 63 and 64 to 127; takes about 2 s) and prints\n"
       "16 lines of 8 words: the first word number in decimal, then the words in hexadecimal.",
       0, true, false, NoArguments, EepromDump, true},
      {"eeprom-read", "INDEX", "read one EEPROM word",
       "Reads EEPROM word INDEX (0 to 127) and prints it as 'word INDEX = 0xWWWW'.", 1, true, false, CheckEepromRead,
       EepromRead, true},
      {"eeprom-write", "INDEX VALUE", "write one EEPROM word",
       "Writes VALUE (0 to 65535, decimal or 0x hexadecimal) into EEPROM word INDEX (0 to 127)\n"
       "and waits for the controller's acknowledgement.",
       2, true, false, CheckEepromWrite, EepromWrite, true},
      {"eeprom-restore", "FILE", "write an eeprom-dump back",
       "Reads FILE, written by eeprom-dump (all 16 lines), writes every word that differs\n"
       "from the controller's and reads the whole EEPROM back to verify each word.",
       1, true, false, CheckEepromRestore, EepromRestore, true},
      {"threshold", "", "the touch threshold", "Prints the controller's four threshold bytes in decimal.", 0, true,
       false, NoArguments, Threshold, true},
      {"threshold-set", "B0 B1 B2 B3", "set the touch threshold",
       "Sends the four threshold bytes (0 to 255 each). The controller does not acknowledge\n"
       "them; read them back with 'threshold'.",
       4, true, false, CheckThresholdSet, ThresholdSet, true},
      {"hw-calibrate", "", "run the controller's own 4-point calibration",
       "Starts the controller's hardware calibration and waits up to 60 s for its result.", 0, true, false,
       NoArguments, HwCalibrate, true},
      {"stray-collection", "", "run the controller's stray collection",
       "Starts the controller's stray collection and waits up to 60 s for its result.", 0, true, false, NoArguments,
       StrayCollect, true},
      {"monitor", "[-c N] [-s S] [-t]", "print live touch reports",
       "Keeps the port open and prints one line per touch report: state (touching or\n"
       "released) and the raw X and Y (0 to 2047, X to the right, Y upward). Stops after\n"
       "-c/--count N reports, after -s/--seconds S, on Ctrl-C, or when the line hangs up\n"
       "(exit code 8). -t/--timestamps puts the monotonic time in seconds in front of each line.",
       0, true, true, NoArguments, RunMonitor, true},
  };
  return commands;
}

// Matches the whole name, case included; an unknown name gives null. The pointer leads into the
// static table, so it stays valid and must not be freed.
const Command* FindCommand(const std::string& name) {
  for (const Command& c : Commands())
    if (name == c.name) return &c;
  return nullptr;
}

}  // namespace vx::ctl
