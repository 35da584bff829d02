#include "kernel/handle_table.h"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "win32/api.h"

namespace vx::platform::kernel {
namespace {

constexpr uintptr_t kFirstValue = 0x100;
constexpr uintptr_t kStep = 4;
constexpr uintptr_t kLimit = 0x80000000u;
constexpr std::size_t kCapacity = (kLimit - kFirstValue) / kStep;

// The table is split by handle value into shards with a lock each, so that
// looking a handle up never waits for a lookup, open or close of another one.
// Values are handed out in sequence, so consecutive handles fall into
// different shards.
constexpr std::size_t kShards = 64;

struct alignas(64) Shard {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
};

struct HandleTable {
  Shard shards[kShards];
  std::mutex insertMutex;  // hands out values; taken before a shard's lock
  uintptr_t next = kFirstValue;
  std::atomic<std::size_t> size{0};
};

// Never destroyed: detached threads may still close handles while the process exits.
HandleTable& Table() {
  static HandleTable* table = new HandleTable;
  return *table;
}

uintptr_t ValueOf(HANDLE handle) { return reinterpret_cast<uintptr_t>(handle); }

Shard& ShardOf(HandleTable& table, uintptr_t value) { return table.shards[(value / kStep) % kShards]; }

}  // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> insert(table.insertMutex);
  if (table.size.load() >= kCapacity) return nullptr;
  for (;;) {
    uintptr_t value = table.next;
    table.next = value + kStep >= kLimit ? kFirstValue : value + kStep;
    Shard& shard = ShardOf(table, value);
    std::lock_guard<std::mutex> lock(shard.mutex);
    if (shard.objects.count(value) == 0) {
      shard.objects.emplace(value, std::move(object));
      table.size.fetch_add(1);
      return reinterpret_cast<HANDLE>(value);
    }
  }
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> object;
  CopyHandleObject(
      handle, ~0u,
      [](const std::shared_ptr<KernelObject>& found, void* out) {
        *static_cast<std::shared_ptr<KernelObject>*>(out) = found;
      },
      &object);
  return object;
}

bool CopyHandleObject(HANDLE handle, unsigned kinds, CopyObject copy, void* out) {
  const uintptr_t value = ValueOf(handle);
  Shard& shard = ShardOf(Table(), value);
  std::lock_guard<std::mutex> lock(shard.mutex);
  auto it = shard.objects.find(value);
  if (it == shard.objects.end() || (KindBit(it->second->kind()) & kinds) == 0) return false;
  copy(it->second, out);
  return true;
}

std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle) {
  HandleTable& table = Table();
  const uintptr_t value = ValueOf(handle);
  Shard& shard = ShardOf(table, value);
  std::shared_ptr<KernelObject> object;
  {
    std::lock_guard<std::mutex> lock(shard.mutex);
    auto it = shard.objects.find(value);
    if (it == shard.objects.end()) return nullptr;
    object = std::move(it->second);
    shard.objects.erase(it);
  }
  table.size.fetch_sub(1);
  return object;
}

std::size_t CountHandles(ObjectKind kind) {
  HandleTable& table = Table();
  std::size_t count = 0;
  for (Shard& shard : table.shards) {
    std::lock_guard<std::mutex> lock(shard.mutex);
    for (const auto& entry : shard.objects) {
      if (entry.second->kind() == kind) ++count;
    }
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
