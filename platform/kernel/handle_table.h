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

// The object behind HANDLE if it is of KIND, else null.
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle, ObjectKind kind) {
  std::shared_ptr<KernelObject> object = LookupHandle(handle);
  if (!object || object->kind() != kind) return nullptr;
  return std::static_pointer_cast<T>(object);
}

}  // namespace vx::platform::kernel
