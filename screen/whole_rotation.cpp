/*
 * Keeps the supplied read in an atomic pointer, so supplying and reading need no lock.
 */
#include "screen/whole_rotation.h"

#include <atomic>

namespace {
std::atomic<WholeRotationRead> g_read{nullptr};
}  // namespace

WholeRotationRead SupplyWholeRotationRead(WholeRotationRead read) {
  g_read = read;
  return read;
}

bool ReadWholeRotation(uint32_t& rotation) {
  // Loaded once, so the null test and the call use the same pointer.
  const WholeRotationRead read = g_read;
  return read != nullptr && read(rotation);
}
