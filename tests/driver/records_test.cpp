// The records of the calling programs' header have the sizes the driver exchanges.
#include <cstddef>

#include "Vantrix.h"

// Stops the build when a record's size, or the place of a chosen field, no longer matches the
// bytes exchanged with the driver.
static_assert(sizeof(DevicePanelParameter) == 300, "panel record");
static_assert(offsetof(DevicePanelParameter, device) == 0, "device index leads the panel record");
static_assert(sizeof(TouchMouseMode) == 12, "mouse mode");
static_assert(sizeof(BoundCoefficients) == 24, "bound coefficients");
// Offset 12 makes this the fourth four-byte value.
static_assert(offsetof(BoundCoefficients, lowYPercent) == 12, "bound coefficients order");
static_assert(sizeof(FilterCoefficients) == 32, "filter coefficients");
static_assert(offsetof(FilterCoefficients, enabled) == 28, "filter coefficients order");
static_assert(sizeof(MonitorRect) == 20, "monitor rectangle");
static_assert(sizeof(VirtualDesktopRect) == 20, "virtual desktop rectangle");
static_assert(sizeof(SoundInfo) == 8, "sound info");
static_assert(offsetof(SoundInfo, second) == 4, "sound info order");
// No padding is allowed: ten records must take exactly 60 bytes in a read.
static_assert(sizeof(MouseData) == 6, "mouse data record");
