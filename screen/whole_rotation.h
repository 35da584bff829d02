// The driver's rotation setting read for a decision that writes it back. The
// exported GetTouchRotation stores whatever reply came; this read tells a
// failed or short one apart. The request belongs to the driver layer, which
// the tools do not see: the driver supplies it (driver/channel_exports.cpp).
#pragma once

#include <cstdint>

// True with ROTATION set when the driver answered with all 4 bytes of the
// value; false, ROTATION unchanged, otherwise.
using WholeRotationRead = bool (*)(uint32_t& rotation);

// Makes READ the one ReadWholeRotation uses. Returns READ.
WholeRotationRead SupplyWholeRotationRead(WholeRotationRead read);
// Through the supplied read; false when none was supplied.
bool ReadWholeRotation(uint32_t& rotation);
