#include "kernel/handle_table.h"

#include <mutex>
#include <unordered_map>
#include <utility>

#include "win32/api.h"

namespace vx::platform::kernel {
namespace {

constexpr uintptr_t kFirstValue = 0x100;
constexpr uintptr_t kStep = 4;
constexpr uintptr_t kLimit = 0x80000000u;

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
  uintptr_t next = kFirstValue;
};

// Never destroyed: detached threads may still close handles while the process exits.
HandleTable& Table() {
  static HandleTable* table = new HandleTable;
  return *table;
}

uintptr_t ValueOf(HANDLE handle) { return reinterpret_cast<uintptr_t>(handle); }

}  // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  constexpr std::size_t kCapacity = (kLimit - kFirstValue) / kStep;
  if (table.objects.size() >= kCapacity) return nullptr;
  for (;;) {
    uintptr_t value = table.next;
    table.next = value + kStep >= kLimit ? kFirstValue : value + kStep;
    if (table.objects.count(value) == 0) {
      table.objects.emplace(value, std::move(object));
      return reinterpret_cast<HANDLE>(value);
    }
  }
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.objects.find(ValueOf(handle));
  return it == table.objects.end() ? nullptr : it->second;
}

std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.objects.find(ValueOf(handle));
  if (it == table.objects.end()) return nullptr;
  std::shared_ptr<KernelObject> object = std::move(it->second);
  table.objects.erase(it);
  return object;
}

std::size_t CountHandles(ObjectKind kind) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  std::size_t count = 0;
  for (const auto& entry : table.objects) {
    if (entry.second->kind() == kind) ++count;
  }
  return count;
}

}  // namespace vx::platform::kernel

using namespace vx::platform::kernel;

BOOL WINAPI CloseHandle(HANDLE hObject) {
  std::shared_ptr<KernelObject> object = RemoveHandle(hObject);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->OnHandleClosed();
  return TRUE;
}
