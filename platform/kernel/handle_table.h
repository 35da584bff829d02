// The process's table of kernel handles.
//
// Values are multiples of 4 from 0x100 upwards, below 2^31, handed out in
// increasing order so that a closed value is reused only after the whole range
// has been used (never INVALID_HANDLE_VALUE, never null).
#pragma once

#include <cstddef>
#include <memory>

#include "kernel/kernel_object.h"
#include "win32/types.h"

namespace vx::platform::kernel {

// Enters OBJECT and returns its new handle, or null when the table is full.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
// The object behind HANDLE, or null for a bad or closed handle.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
// Removes HANDLE and returns its object, or null for a bad or closed handle.
std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle);
// Number of open handles whose object is of KIND.
std::size_t CountHandles(ObjectKind kind);

constexpr unsigned KindBit(ObjectKind kind) { return 1u << static_cast<unsigned>(kind); }

// If the object behind HANDLE is of one of the KINDS (KindBit values), calls
// COPY(object, OUT) and returns true. COPY runs with the handle's slot locked
// against a close, so it only copies the reference.
using CopyObject = void (*)(const std::shared_ptr<KernelObject>& object, void* out);
bool CopyHandleObject(HANDLE handle, unsigned kinds, CopyObject copy, void* out);

// The object behind HANDLE as a T if it is of one of the KINDS, else null. The
// reference is made once, from the table's own, already cast.
template <class T>
std::shared_ptr<T> LookupHandleOfKinds(HANDLE handle, unsigned kinds) {
  std::shared_ptr<T> result;
  CopyHandleObject(
      handle, kinds,
      [](const std::shared_ptr<KernelObject>& object, void* out) {
        *static_cast<std::shared_ptr<T>*>(out) = std::shared_ptr<T>(object, static_cast<T*>(object.get()));
      },
      &result);
  return result;
}

// The object behind HANDLE if it is of KIND, else null.
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle, ObjectKind kind) {
  return LookupHandleOfKinds<T>(handle, KindBit(kind));
}

}  // namespace vx::platform::kernel
