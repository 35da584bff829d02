// Base of every object a kernel handle can refer to.
#pragma once

namespace vx::platform::kernel {

enum class ObjectKind { Event, Thread, File };

class KernelObject {
 public:
  explicit KernelObject(ObjectKind kind) : kind_(kind) {}
  virtual ~KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;

  ObjectKind kind() const { return kind_; }

  // Called by CloseHandle once the handle is gone from the table, without
  // table locks held. The object itself lives on while others still hold it.
  virtual void OnHandleClosed() {}

 private:
  const ObjectKind kind_;
};

}  // namespace vx::platform::kernel
