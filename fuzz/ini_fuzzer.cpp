// The language file reader on arbitrary file contents: the message table is
// loaded from them (a lookup of every one of its keys), and each entry is then
// either its built-in default or a run of bytes taken from a single line of
// the file, whose length is that of its text.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "messages/message_table.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

const std::string& ScratchPath() {
  static const std::string path = "/tmp/vantrix-ini-fuzz-" + std::to_string(getpid()) + ".ini";
  return path;
}

bool Contains(const uint8_t* data, size_t size, const char* text, size_t length) {
  if (length == 0) return true;
  return memmem(data, size, text, length) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(ScratchPath().c_str(), "wb");
  if (file == nullptr) return 0;
  const bool written = std::fwrite(data, 1, size, file) == size;
  std::fclose(file);
  if (!written) return 0;

  MessageTable table(ScratchPath().c_str());
  const bool hasSeparator = std::memchr(data, '=', size) != nullptr;
  for (int index = 0; index < kMessageCount; ++index) {
    const CString& entry = table[index];
    const char* text = entry;
    const size_t length = static_cast<size_t>(entry.GetLength());
    Require(std::strlen(text) == length);  // the text the callers read is the whole entry
    if (length == std::strlen(MessageTable::DefaultText(index)) &&
        std::memcmp(text, MessageTable::DefaultText(index), length) == 0) {
      continue;
    }
    // Not the default: it came from a key's value (blanks only give an empty
    // one), within one line.
    Require(hasSeparator);
    Require(length <= size);
    Require(std::memchr(text, '\n', length) == nullptr && std::memchr(text, '\r', length) == nullptr);
    Require(Contains(data, size, text, length));
  }
  return 0;
}
