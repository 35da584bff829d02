#include "kernel/handle_table.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>

#include "win32/api.h"

namespace vx::platform::kernel {
namespace {

constexpr uintptr_t kFirstValue = 0x100;
constexpr uintptr_t kStep = 4;
constexpr uintptr_t kLimit = 0x80000000u;
constexpr std::size_t kCapacity = (kLimit - kFirstValue) / kStep;

// One open handle. A lookup touches only its slot: the value and the kind are
// kept beside the reference, and the slot's own lock word guards the reference
// while it is copied or moved out.
struct Slot {
  std::atomic<uint32_t> locked{0};
  uint32_t value = 0;     // the handle's value, 0 while the slot is free
  unsigned kindBit = 0;   // KindBit of the object's kind, 0 while free
  std::shared_ptr<KernelObject> object;
};

constexpr std::size_t kLineSize = 64;
constexpr unsigned kFirstSlotsLog2 = 6;
constexpr unsigned kMaxSlotsLog2 = 32;
static_assert((std::size_t{3} << (kMaxSlotsLog2 - 1)) / 4 > kCapacity, "the largest array holds a full table");

// Slots for 2^log2 handles, on whole cache lines: a value goes to slot
// (value / kStep) mod 2^log2, so consecutive handles share lines.
Slot* NewSlots(unsigned log2, void* memory) {
  const std::size_t count = std::size_t{1} << log2;
  if (memory == nullptr) memory = ::operator new(count * sizeof(Slot), std::align_val_t{kLineSize});
  auto* slots = static_cast<Slot*>(memory);
  for (std::size_t i = 0; i < count; ++i) new (&slots[i]) Slot;
  return slots;
}

// The slot's lock is held only for a reference's copy or move: spin briefly,
// then let the holder run. Out of line, as a lookup seldom meets a held lock.
[[gnu::noinline, gnu::cold]] void WaitForSlot(Slot& slot) {
  do {
    for (int spin = 0; slot.locked.load(std::memory_order_relaxed) != 0; ++spin) {
      if (spin >= 64) std::this_thread::yield();
    }
  } while (slot.locked.exchange(1, std::memory_order_acquire) != 0);
}

void LockSlot(Slot& slot) {
  if (slot.locked.exchange(1, std::memory_order_acquire) != 0) WaitForSlot(slot);
}

void UnlockSlot(Slot& slot) { slot.locked.store(0, std::memory_order_release); }

// Frees SLOT and returns its reference, for the caller to drop after the
// slot's lock is released.
std::shared_ptr<KernelObject> EmptySlot(Slot& slot) {
  LockSlot(slot);
  slot.value = 0;
  slot.kindBit = 0;
  std::shared_ptr<KernelObject> object = std::move(slot.object);
  UnlockSlot(slot);
  return object;
}

// Every member is constant-initialised and trivially destructible: the table
// is never destroyed (detached threads may still close handles while the
// process exits) and needs no guard to be reached. The first slots are part of
// it, so that in a process with few handles a lookup reads no heap.
struct HandleTable {
  // The current slot array's address with log2 of its size in the low bits, so
  // that a lookup reads both in one load.
  std::atomic<uintptr_t> slots{0};
  std::mutex writeMutex;  // inserts, removals, growth and counts
  uintptr_t next = kFirstValue;
  std::size_t size = 0;
  // Arrays replaced by larger ones, kept (empty) because a lookup may still be
  // reading one.
  Slot* replaced[kMaxSlotsLog2] = {};
  alignas(kLineSize) unsigned char firstSlots[sizeof(Slot) << kFirstSlotsLog2] = {};
};
static_assert(std::is_trivially_destructible_v<HandleTable>, "the table must outlive every thread");

HandleTable table;

constexpr uintptr_t kLog2Mask = kLineSize - 1;
static_assert(kMaxSlotsLog2 <= kLog2Mask, "log2 of an array's size fits below its alignment");

Slot* ArrayOf(uintptr_t slots) { return reinterpret_cast<Slot*>(slots & ~kLog2Mask); }
unsigned Log2Of(uintptr_t slots) { return static_cast<unsigned>(slots & kLog2Mask); }

Slot& SlotOf(uintptr_t slots, uintptr_t value) {
  return ArrayOf(slots)[(value / kStep) & ((uintptr_t{1} << Log2Of(slots)) - 1)];
}

// Makes the first slots, or moves every handle into an array twice the size.
// Called with writeMutex held. The old array is emptied only after the new one
// is published, so a lookup that meets an emptied slot there finds the new one.
void GrowLocked() {
  const uintptr_t old = table.slots.load(std::memory_order_relaxed);
  const unsigned log2 = old == 0 ? kFirstSlotsLog2 : Log2Of(old) + 1;
  const uintptr_t grown = reinterpret_cast<uintptr_t>(NewSlots(log2, old == 0 ? table.firstSlots : nullptr)) | log2;
  if (old != 0) {
    for (std::size_t i = 0, n = std::size_t{1} << Log2Of(old); i < n; ++i) {
      const Slot& from = ArrayOf(old)[i];
      if (from.kindBit == 0) continue;
      Slot& to = SlotOf(grown, from.value);
      to.value = from.value;
      to.kindBit = from.kindBit;
      to.object = from.object;
    }
  }
  table.slots.store(grown, std::memory_order_release);
  if (old == 0) return;
  table.replaced[Log2Of(old)] = ArrayOf(old);
  for (std::size_t i = 0, n = std::size_t{1} << Log2Of(old); i < n; ++i) {
    Slot& slot = ArrayOf(old)[i];
    if (slot.kindBit != 0) EmptySlot(slot);
  }
}

enum class Found { Copied, Other, NotHere };

// Looks VALUE up in the array SLOTS: Copied, Other (open, of another kind) or
// NotHere (not in this array).
Found CopyFrom(uintptr_t slots, uintptr_t value, unsigned kinds, CopyObject copy, void* out) {
  Slot& slot = SlotOf(slots, value);
  LockSlot(slot);
  Found found = Found::NotHere;
  if (slot.value == value && slot.kindBit != 0) {
    found = (slot.kindBit & kinds) != 0 ? Found::Copied : Found::Other;
    if (found == Found::Copied) copy(slot.object, out);
  }
  UnlockSlot(slot);
  return found;
}

// A handle not in the array a lookup read: unless the table has grown since,
// it is not open. Out of line, as it is the lookup of a bad or closed handle.
[[gnu::noinline]] bool CopyAfterMiss(uintptr_t searched, uintptr_t value, unsigned kinds, CopyObject copy,
                                     void* out) {
  for (;;) {
    const uintptr_t slots = table.slots.load(std::memory_order_acquire);
    if (slots == searched) return false;
    const Found found = CopyFrom(slots, value, kinds, copy, out);
    if (found != Found::NotHere) return found == Found::Copied;
    searched = slots;
  }
}

}  // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
  std::lock_guard<std::mutex> write(table.writeMutex);
  if (table.size >= kCapacity) return nullptr;
  // At most three quarters of the slots are taken, so the search below ends soon.
  uintptr_t slots = table.slots.load(std::memory_order_relaxed);
  if (slots == 0 || table.size >= (std::size_t{3} << Log2Of(slots)) / 4) {
    GrowLocked();
    slots = table.slots.load(std::memory_order_relaxed);
  }
  const unsigned kindBit = KindBit(object->kind());
  for (;;) {
    const uintptr_t value = table.next;
    table.next = value + kStep >= kLimit ? kFirstValue : value + kStep;
    // A value whose slot still holds an open handle is passed over: values only
    // increase, and the range restarts only once it has been used up.
    Slot& slot = SlotOf(slots, value);
    if (slot.kindBit != 0) continue;
    LockSlot(slot);
    slot.value = static_cast<uint32_t>(value);
    slot.kindBit = kindBit;
    slot.object = std::move(object);
    UnlockSlot(slot);
    ++table.size;
    return reinterpret_cast<HANDLE>(value);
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
  const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  const uintptr_t slots = table.slots.load(std::memory_order_acquire);
  const Found found = slots == 0 ? Found::NotHere : CopyFrom(slots, value, kinds, copy, out);
  if (found != Found::NotHere) return found == Found::Copied;
  return CopyAfterMiss(slots, value, kinds, copy, out);
}

std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  std::lock_guard<std::mutex> write(table.writeMutex);
  const uintptr_t slots = table.slots.load(std::memory_order_relaxed);
  if (slots == 0) return nullptr;
  Slot& slot = SlotOf(slots, value);
  if (slot.kindBit == 0 || slot.value != value) return nullptr;
  --table.size;
  return EmptySlot(slot);
}

std::size_t CountHandles(ObjectKind kind) {
  std::lock_guard<std::mutex> write(table.writeMutex);
  const uintptr_t slots = table.slots.load(std::memory_order_relaxed);
  if (slots == 0) return 0;
  std::size_t count = 0;
  for (std::size_t i = 0, n = std::size_t{1} << Log2Of(slots); i < n; ++i) {
    if (ArrayOf(slots)[i].kindBit == KindBit(kind)) ++count;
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
