#include "messages/regular_file.h"

#include <sys/stat.h>

#include <cstdio>

namespace {

bool IsRegular(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

bool IsRegular(std::FILE* file) {
  struct stat status;
  return fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

bool ReadRegularFile(const char* path, std::string& bytes) noexcept {
  bytes.clear();
  // Looked at before the open, which is what would wait; and the open file
  // again, in case the name was replaced in between.
  if (path == nullptr || !IsRegular(path)) return false;
  std::FILE* file = std::fopen(path, "r");  // text mode, as the language files are written
  if (file == nullptr) return false;
  bool read = IsRegular(file);
  try {
    char chunk[16384];
    while (read) {
      const size_t n = std::fread(chunk, 1, sizeof chunk, file);
      if (n == 0) break;  // the end, or a read error
      bytes.append(chunk, n);
    }
  } catch (...) {  // out of memory
    read = false;
  }
  std::fclose(file);
  if (!read) {
    bytes.clear();
    bytes.shrink_to_fit();
  }
  return read;
}
