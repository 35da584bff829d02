// vantrixctl [OPTIONS] COMMAND [PORT] [ARGUMENTS]: a controller on a serial
// port, from the command line, through the touch library's exports. Options
// follow getopt_long's conventions and may stand anywhere before "--". PORT may
// be left out when --port or VANTRIX_PORT names it. Exit codes are in
// exit_codes.h and the manual.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Vantrix.h"
#include "commands.h"
#include "exit_codes.h"
#include "host.h"
#include "port_target.h"

namespace {

using vx::ctl::Command;

// Turns the command line into one call of a command's run function and returns that function's
// exit code. Parse sorts argv into options and plain words; main then settles version and help
// requests, looks up the command, works out the port and has the arguments checked. Only after
// that is the port itself examined: its kind, whether it opens and, for commands that ask for it,
// whether a controller answers. Each step returns its own exit code on failure, so later steps may
// rely on the earlier ones having passed.
void Usage(FILE* to) {
  std::fprintf(to, "usage: vantrixctl [--port PORT] COMMAND [PORT] [ARGUMENTS]\n"
                   "       vantrixctl help [COMMAND]\n"
                   "       vantrixctl --version\n"
                   "%s\n"
                   "Without PORT, --port (-p) or the environment variable VANTRIX_PORT names it.\n\ncommands:\n",
               vx::ctl::PortHelp());
  for (const Command& c : vx::ctl::Commands()) {
    const std::string call = std::string(c.name) + (c.synopsis[0] != '\0' ? " " : "") + c.synopsis;
    std::fprintf(to, "  %-40s %s\n", call.c_str(), c.summary);
  }
  std::fprintf(to, "\nexit codes: 0 ok, 1 usage, 2 no such port, 3 port busy, 4 no controller answers,\n"
                   "            5 the command failed, 6 not a tty, 7 permission denied, 8 the line hung up\n");
}

void CommandHelp(const Command& c) {
  std::printf("usage: vantrixctl %s%s%s%s\n%s\n", c.name, c.takesPort ? " PORT" : "", c.synopsis[0] != '\0' ? " " : "",
              c.synopsis, c.details);
}

// Returns the exit code so that main can report and leave in one statement.
int UsageError(const std::string& why) {
  std::fprintf(stderr, "vantrixctl: %s (vantrixctl help for usage)\n", why.c_str());
  return vx::ctl::kUsage;
}

struct CommandLine {
  vx::ctl::Options options;
  // Empty means that the option was not given.
  std::string port;  // --port
  bool help = false;
  bool version = false;
  // Options may come before COMMAND, so Parse can only note this; main judges it once the command
  // is known.
  bool monitorOption = false;  // an option only monitor takes was given
  std::vector<std::string> words;  // COMMAND, PORT, ARGUMENTS
};

// Parses ARGV; false with a sentence in *why when it is wrong.
bool Parse(int argc, char** argv, CommandLine* line, std::string* why) {
  static const option kOptions[] = {
      {"help", no_argument, nullptr, 'h'},         {"version", no_argument, nullptr, 'V'},
      {"port", required_argument, nullptr, 'p'},   {"count", required_argument, nullptr, 'c'},
      {"seconds", required_argument, nullptr, 's'}, {"timestamps", no_argument, nullptr, 't'},
      {nullptr, 0, nullptr, 0},
  };
  // getopt_long's own messages are switched off, since the caller prints *why instead.
  opterr = 0;
  optind = 1;
  // The leading colon makes a missing value come back as ':' rather than '?', which keeps it apart
  // from an unknown option. Long options return the same letters as the short ones, so one switch
  // serves both.
  for (int c; (c = getopt_long(argc, argv, ":hVp:c:s:t", kOptions, nullptr)) != -1;) {
    const std::string given = argv[optind - 1];
    switch (c) {
      case 'h': line->help = true; break;
      case 'V': line->version = true; break;
      case 'p':
        line->port = optarg;
        break;
      case 'c':
      case 's':
        line->monitorOption = true;
        // Zero is refused because 0 in Options stands for no limit. The upper bound also keeps the
        // monitor's milliseconds in 32 bits: 1000000 seconds become 1000000000.
        if (!vx::ctl::ParseNumber(optarg, 1, 1000000, c == 'c' ? &line->options.count : &line->options.seconds)) {
          *why = std::string(c == 'c' ? "--count" : "--seconds") + " needs a number from 1 to 1000000, not '" +
                 optarg + "'";
          return false;
        }
        break;
      case 't':
        line->monitorOption = true;
        line->options.timestamps = true;
        break;
      case ':':
        *why = "option '" + given + "' needs a value";
        return false;
      // For an unknown long option optopt is 0, so the whole word is quoted. An unknown letter may
      // sit in a group such as -tx, where just the x is named.
      default:
        *why = optopt != 0 ? std::string("unknown option '-") + static_cast<char>(optopt) + "'"
                           : "unknown option '" + given + "'";
        return false;
    }
  }
  // getopt_long has moved the plain words behind the options by now, so everything from optind on
  // is a word, in the order given.
  line->words.assign(argv + optind, argv + argc);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line;
  std::string why;
  if (!Parse(argc, argv, &line, &why)) return UsageError(why);
  if (line.version) {
    std::printf("vantrixctl %s\n", VANTRIX_VERSION_STRING);
    return vx::ctl::kOk;
  }
  std::vector<std::string>& words = line.words;
  // "help monitor" becomes the word monitor with help set, exactly as "monitor --help" would;
  // "help" alone leaves no words and gets the general usage.
  if (!words.empty() && words[0] == "help") {
    line.help = true;
    words.erase(words.begin());
  }
  if (words.empty()) {
    // Usage that was asked for is a result and goes to standard output; a missing command is an
    // error and goes to standard error.
    Usage(line.help ? stdout : stderr);
    return line.help ? vx::ctl::kOk : vx::ctl::kUsage;
  }
  const Command* command = vx::ctl::FindCommand(words[0]);
  if (command == nullptr) return UsageError("no command '" + words[0] + "'");
  // Help is answered before the port and arguments are looked at, so it works without either.
  if (line.help) {
    CommandHelp(*command);
    return vx::ctl::kOk;
  }
  if (line.monitorOption && !command->takesOptions) return UsageError("--count, --seconds and --timestamps are monitor's");

  // PORT: the first word after COMMAND when more words follow than the
  // command's arguments; otherwise --port, then VANTRIX_PORT.
  vx::ctl::Arguments arguments(words.begin() + 1, words.end());
  std::string port;
  if (command->takesPort) {
    const char* fromEnvironment = std::getenv("VANTRIX_PORT");
    // With a command of one argument, the words COM3 5 are two, so COM3 is the port; a lone 5 is
    // the argument and the port must come from elsewhere. Surplus words also land here: the first
    // is taken as PORT and the rest go to the command's check.
    if (arguments.size() > command->arguments) {
      if (!line.port.empty()) return UsageError("PORT given twice: as --port and as '" + arguments[0] + "'");
      port = arguments[0];
      arguments.erase(arguments.begin());
    } else if (!line.port.empty()) {
      port = line.port;
    } else if (fromEnvironment != nullptr) {
      port = fromEnvironment;
    } else {
      return UsageError(std::string(command->name) + " needs a PORT (or --port, or VANTRIX_PORT)");
    }
    // Catches an empty word after COMMAND as well as VANTRIX_PORT set to nothing.
    if (port.empty()) return UsageError("the port name is empty");
  } else if (!line.port.empty()) {
    // Only an explicit --port is refused here; VANTRIX_PORT may stay set in the environment for
    // the other commands.
    return UsageError(std::string(command->name) + " takes no port");
  }
  // Must precede run, since commands such as EepromRead use arguments[0] without testing that it
  // exists.
  if (!command->check(arguments, &why)) return UsageError(why);
  if (!command->takesPort) return command->run("", "", arguments, line.options);

  if (const vx::ctl::ExitCode kind = vx::ctl::CheckPortKind(port, &why); kind != vx::ctl::kOk) {
    std::fprintf(stderr, "vantrixctl: %s: %s\n", port.c_str(), why.c_str());
    return kind;
  }
  // From here the library gets portName while messages keep port, the user's spelling: on POSIX
  // /dev/ttyUSB0 is opened as COM250.
  const std::string portName = vx::ctl::PortNameFor(port);
  if (const vx::ctl::ExitCode opens = vx::ctl::CheckPortOpens(port, portName, &why); opens != vx::ctl::kOk) {
    std::fprintf(stderr, "vantrixctl: %s: %s\n", port.c_str(), why.c_str());
    return opens;
  }
  // The probe is sent only for commands that ask for it; the others go straight to run and report
  // a silent controller in their own way.
  if (command->probeFirst && IsControllerOnCommPort(portName.c_str()) != 1) {
    std::fprintf(stderr, "vantrixctl: %s: no controller answers on the port\n", port.c_str());
    return vx::ctl::kNoAnswer;
  }
  return command->run(port, portName, arguments, line.options);
}
