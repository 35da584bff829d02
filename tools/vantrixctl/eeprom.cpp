// The EEPROM commands on the whole memory and on files: eeprom-dump prints the
// 128 words, eeprom-restore writes a dump back, eeprom-read reads one word.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Vantrix.h"
#include "commands.h"

namespace vx::ctl {
namespace {

// Moves the controller's EEPROM between the port and 128-word arrays, and between those arrays and
// text lines. The check functions look only at the arguments, and for a restore at the file, while
// the command functions do the port traffic. A restore runs in a fixed order: parse the file, read
// the current memory, write the words that differ, then read everything again and compare. Dump
// and parser share one line form, so a change to either must be made in both.
constexpr int kWords = 128;
constexpr int kPerLine = 8;

using Memory = uint16_t[kWords];

// Prints the message and yields the exit code together, so a caller can leave with a single return
// statement.
ExitCode Failed(const std::string& what) {
  std::fprintf(stderr, "vantrixctl: %s\n", what.c_str());
  return kCommandFailed;
}

// Each call fills one half, words 0 to 63 and then 64 to 127. A failed first half skips the
// second, so after false the array must not be used as a whole image.
bool ReadAll(const std::string& portName, Memory words) {
  return GetAuthenicationInfo(portName.c_str(), words, 0) == 1 &&
         GetAuthenicationInfoSecondBlock(portName.c_str(), words + 64, 0) == 1;
}

// One word. The export writes the destination only when the answer names the
// word asked for, so a word counts as read when it replaced what was there: a
// word equal to the first filling is read again onto its complement.
bool ReadWord(const std::string& portName, uint8_t index, uint16_t* value) {
  // A stored 0x0000 looks untouched in the first pass but differs from 0xFFFF in the second, and
  // is returned there. If both passes leave their filling in place, no word was delivered and the
  // function fails.
  for (const uint16_t filling : {uint16_t{0x0000}, uint16_t{0xFFFF}}) {
    uint8_t bytes[2] = {static_cast<uint8_t>(filling), static_cast<uint8_t>(filling >> 8)};
    if (GetEEPROM(portName.c_str(), 0, index, bytes) != 1) return false;
    // The low byte comes first: bytes 0x34, 0x12 make 0x1234.
    const uint16_t word = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    if (word != filling) {
      *value = word;
      return true;
    }
  }
  return false;
}

// A file in eeprom-dump's form: 16 lines "NNN: WWWW ... WWWW", each first word
// number 0, 8, ..., 120 once, 8 hexadecimal words after it. Blank lines and
// lines starting with '#' are skipped.
bool ParseDump(const std::string& path, Memory words, std::string* why) {
  std::ifstream in(path);
  if (!in) {
    *why = "cannot read '" + path + "'";
    return false;
  }
  bool seen[kWords / kPerLine] = {};
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // The blank test comes first because it also catches an empty line, before line[0] is looked
    // at.
    if (line.find_first_not_of(" \t\r") == std::string::npos || line[0] == '#') continue;
    const std::string at = path + " line " + std::to_string(number) + ": ";
    unsigned long first = 0;
    const size_t colon = line.find(':');
    // The upper bound of 120 and the multiple-of-8 test keep first + n at 127 or below in the
    // store further down.
    if (colon == std::string::npos || !ParseNumber(line.substr(0, colon), 0, kWords - kPerLine, &first) ||
        first % kPerLine != 0) {
      *why = at + "not 'NNN:' with a word number 0, 8, ..., 120";
      return false;
    }
    if (seen[first / kPerLine]) {
      *why = at + "words " + std::to_string(first) + " to " + std::to_string(first + kPerLine - 1) + " given twice";
      return false;
    }
    seen[first / kPerLine] = true;
    std::istringstream fields(line.substr(colon + 1));
    std::string field;
    int n = 0;
    for (; fields >> field; ++n) {
      unsigned long word = 0;
      // The column test comes before the store, so a ninth word is refused and never written.
      // Requiring four characters rejects shortened words such as 1F, and the added 0x makes
      // ParseNumber read the digits as hexadecimal.
      if (n >= kPerLine || field.size() != 4 || !ParseNumber("0x" + field, 0, 0xFFFF, &word)) {
        *why = at + "not 8 words of 4 hexadecimal digits";
        return false;
      }
      words[first + n] = static_cast<uint16_t>(word);
    }
    if (n != kPerLine) {
      *why = at + "not 8 words of 4 hexadecimal digits";
      return false;
    }
  }
  // An empty file fails here at row 0; a file lacking only row 3 is reported as words 24 to 31.
  for (int row = 0; row < kWords / kPerLine; ++row) {
    if (!seen[row]) {
      *why = path + ": words " + std::to_string(row * kPerLine) + " to " + std::to_string(row * kPerLine + 7) +
             " are missing (a whole eeprom-dump is needed)";
      return false;
    }
  }
  return true;
}

}  // namespace

ExitCode EepromDump(const std::string&, const std::string& portName, const Arguments&, const Options&) {
  Memory words = {};
  if (!ReadAll(portName, words)) return Failed("the EEPROM was not read whole");
  for (int row = 0; row < kWords; row += kPerLine) {
    std::printf("%03d:", row);
    for (int i = row; i < row + kPerLine; ++i) std::printf(" %04X", words[i]);
    std::printf("\n");
  }
  return kOk;
}

bool CheckEepromRead(const Arguments& arguments, std::string* why) {
  unsigned long index = 0;
  if (arguments.size() == 1 && ParseNumber(arguments[0], 0, kWords - 1, &index)) return true;
  *why = "eeprom-read needs INDEX, a word number from 0 to 127";
  return false;
}

ExitCode EepromRead(const std::string&, const std::string& portName, const Arguments& arguments, const Options&) {
  unsigned long index = 0;
  // The result can be ignored because main runs CheckEepromRead, with the same range, before this
  // command.
  ParseNumber(arguments[0], 0, kWords - 1, &index);
  uint16_t word = 0;
  if (!ReadWord(portName, static_cast<uint8_t>(index), &word))
    return Failed("the controller did not give word " + std::to_string(index));
  std::printf("word %lu = 0x%04X\n", index, word);
  return kOk;
}

bool CheckEepromRestore(const Arguments& arguments, std::string* why) {
  if (arguments.size() != 1) {
    *why = "eeprom-restore needs FILE, written by eeprom-dump";
    return false;
  }
  // The parsed words are discarded; this pass only lets a bad file end as a usage error before the
  // port is opened.
  Memory words = {};
  return ParseDump(arguments[0], words, why);
}

ExitCode EepromRestore(const std::string&, const std::string& portName, const Arguments& arguments,
                       const Options&) {
  Memory wanted = {}, held = {};
  std::string why;
  // The file is parsed again because the check kept nothing; should it have changed since, the
  // restore still stops before any write.
  if (!ParseDump(arguments[0], wanted, &why)) return Failed(why);
  if (!ReadAll(portName, held)) return Failed("the EEPROM was not read whole before writing");
  int written = 0;
  for (int i = 0; i < kWords; ++i) {
    // Skipping equal words avoids needless writes, and a repeated restore after a failure sends
    // just what still differs.
    if (held[i] == wanted[i]) continue;
    if (UpdateEEPROMContext(portName.c_str(), static_cast<uint8_t>(i), wanted[i], 0) != 1)
      return Failed("the controller did not acknowledge word " + std::to_string(i) + " (" + std::to_string(written) +
                    " words written before it)");
    ++written;
  }
  // The comparison covers all 128 words, including those that were skipped, and reuses held for
  // the fresh contents.
  if (!ReadAll(portName, held)) return Failed("the EEPROM was not read back whole");
  for (int i = 0; i < kWords; ++i) {
    if (held[i] != wanted[i]) {
      char text[96];
      std::snprintf(text, sizeof text, "word %d reads back 0x%04X, not 0x%04X", i, held[i], wanted[i]);
      return Failed(text);
    }
  }
  std::printf("%d words written, all %d verified\n", written, kWords);
  return kOk;
}

}  // namespace vx::ctl
