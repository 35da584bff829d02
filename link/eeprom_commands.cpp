// Controller commands on the EEPROM: the two block reads and the update
// sequences. Each opens its own port for the call.
#include "Vantrix.h"
#include "framework/export_fence.h"
#include "link/command_port.h"

namespace {

constexpr int kBlockWords = 64;

// Reads words FIRST .. FIRST + 63 into WORDS (position = index - FIRST), each
// at the index the controller names. 1 when every read was answered.
int ReadBlock(CPort* port, WORD* words, int first, DWORD pauseAfterWord) {
  for (int i = 0; i < kBlockWords; ++i) {
    BYTE answer[32] = {};
    DWORD capacity = sizeof answer;
    if (!port->QueryBytes('C', 'C', static_cast<BYTE>(first + i), answer, &capacity)) return 0;
    if (capacity == 4) {
      const int named = static_cast<signed char>(answer[0]);
      if (named >= first && named < first + kBlockWords) {
        words[named - first] = static_cast<WORD>(answer[1] + 256 * answer[2]);
      }
    }
    if (pauseAfterWord != 0) Sleep(pauseAfterWord);
  }
  return 1;
}

// Writes the listed words, each with TIMEOUT; stops at the first that is not
// acknowledged. The result of the last write.
int WriteWords(CPort* port, const WORD* words, const int* indices, int count, DWORD timeout) {
  for (int i = 0; i < count; ++i) {
    if (!WriteEepromWord(port, static_cast<BYTE>(indices[i]), words[indices[i]], timeout)) return 0;
  }
  return 1;
}

}  // namespace

VANTRIX_API int VANTRIX_CDECL GetAuthenicationInfo(const char* name, WORD words[64], int32_t serialOnly) {
  if (words == nullptr) return 0;
  return Guarded([&] {
    CommandPort port(name, serialOnly);
    if (!port.created()) return 0;
    Sleep(100);
    port->Prepare();
    if (!port.open()) return 0;
    return ReadBlock(port.operator->(), words, 0, 20);
  });
}

VANTRIX_API int VANTRIX_CDECL GetAuthenicationInfoSecondBlock(const char* name, WORD words[64],
                                                              int32_t serialOnly) {
  if (words == nullptr) return 0;
  return Guarded([&] {
    CommandPort port(name, serialOnly);
    if (!port.open()) return 0;
    return ReadBlock(port.operator->(), words, kBlockWords, 0);
  });
}

VANTRIX_API int VANTRIX_CDECL UpdateEEPROMContext(const char* name, uint8_t index, WORD value,
                                                  int32_t serialOnly) {
  return Guarded([&] {
    CommandPort port(name, serialOnly);
    if (!port.open()) return 0;
    return WriteEepromWord(port.operator->(), index, value, 50) ? 1 : 0;
  });
}

VANTRIX_API int VANTRIX_CDECL UpdateEEPROM4PtContext(const char* name, const WORD words[64], int32_t serialOnly) {
  if (words == nullptr) return 0;
  static const int kWords[] = {0, 1, 2, 3, 4, 5, 6, 7, 63};
  return Guarded([&] {
    CommandPort port(name, serialOnly);
    if (!port.open()) return 0;
    return WriteWords(port.operator->(), words, kWords, 9, 60);
  });
}

VANTRIX_API int VANTRIX_CDECL UpdateEEPROMControlContext(const char* name, const WORD words[64],
                                                         int32_t serialOnly) {
  if (words == nullptr) return 0;
  static const int kWords[] = {41, 57, 58, 59, 60, 61, 62, 63};
  return Guarded([&] {
    CommandPort port(name, serialOnly);
    // A port that did not open is a failure here too.
    if (!port.open()) return 0;
    return WriteWords(port.operator->(), words, kWords, 8, 60);
  });
}

VANTRIX_API int VANTRIX_CDECL UpdateEEPROM25PtContext(const char* name, const WORD words[64],
                                                      int32_t serialOnly) {
  if (words == nullptr) return 0;
  return Guarded([&] {
    CommandPort port(name, serialOnly);
    if (!port.created()) return 0;
    Sleep(300);
    port->Prepare();
    if (!port.open()) return 0;
    for (int i = 0; i <= 40; ++i) {
      if (!WriteEepromWord(port.operator->(), static_cast<BYTE>(i), words[i], 200)) return 0;
      Sleep(10);
    }
    if (!WriteEepromWord(port.operator->(), 58, words[58], 100)) return 0;
    Sleep(50);
    const int result = WriteEepromWord(port.operator->(), 63, words[63], 100) ? 1 : 0;
    Sleep(100);
    return result;
  });
}
