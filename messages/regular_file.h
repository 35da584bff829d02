// A file read whole into memory, in text mode, by the C library's buffered
// streams, when it is a regular file.
#pragma once

#include <string>

// BYTES becomes the contents of PATH; true when PATH names a regular file that
// could be opened. Anything else (missing, a directory, a FIFO, a device, a
// symlink to one) is false with BYTES empty: opening a FIFO would wait for a
// writer, and a device such as /dev/zero never ends. A read that fails part
// way keeps what was read. Never throws: out of memory is false as well.
bool ReadRegularFile(const char* path, std::string& bytes) noexcept;
