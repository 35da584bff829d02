/*
 * Hands the caller's record to the library in place, viewed as its own struct, so both types must
 * agree in layout as well as size.
 */
#include "screen/driver_panel_store.h"

#include "Vantrix.h"

static_assert(sizeof(::DevicePanelParameter) == sizeof(PanelRecord), "one record, two views");

int DriverPanelStore::Read(PanelRecord& record) {
  return GetDevicePanelParameter(reinterpret_cast<::DevicePanelParameter*>(&record));
}

int DriverPanelStore::Write(const PanelRecord& record) {
  return SetDevicePanelParameter(reinterpret_cast<const ::DevicePanelParameter*>(&record));
}
