// The daemon's state file: the settings, the panel records and the port
// records (name and holding) of the request core, so that they outlive the
// daemon. A save writes a new file beside the old one, flushes it and renames
// it over the old one, so a crash leaves either the old state or the new one,
// never a part; a load takes a file only whole and with its checksum right.
#pragma once

#include <string>

#include "testbed/driver/core/palmlink_core.h"

namespace vx::daemon {

// False (and errno set by the failing call) when the file could not be written.
bool SaveState(const std::string& path, const PalmlinkCore& core);
// Resets CORE and fills it from PATH; false, with CORE as it was, when the file
// is missing, short, of another format or damaged.
bool LoadState(const std::string& path, PalmlinkCore* core);

}  // namespace vx::daemon
