// An open device handle: its device, its outstanding requests, its share claim.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kernel/io_request.h"
#include "kernel/kernel_object.h"
#include "platform/device.h"

namespace vx::platform::kernel {

// The right to have a device open, as CreateFileA's share mode asked for it.
// Released when destroyed.
class ShareClaim {
 public:
  // Returns null when the open conflicts (ERROR_SHARING_VIOLATION for the caller)
  // with the device's other opens: share mode 0 wants the device alone.
  static std::unique_ptr<ShareClaim> Acquire(const std::string& key, bool exclusive);
  ~ShareClaim();
  ShareClaim(const ShareClaim&) = delete;
  ShareClaim& operator=(const ShareClaim&) = delete;

 private:
  // An exclusive claim is the key's only one, so releasing any claim only
  // counts it off.
  explicit ShareClaim(std::string key) : key_(std::move(key)) {}
  const std::string key_;
};

class FileObject : public KernelObject, public std::enable_shared_from_this<FileObject> {
 public:
  FileObject(DevicePtr device, std::unique_ptr<ShareClaim> claim)
      : KernelObject(ObjectKind::File),
        device_(std::move(device)),
        claim_(std::move(claim)),
        requests_(std::make_shared<FileRequests>()) {}

  const DevicePtr& device() const { return device_; }
  const std::shared_ptr<FileRequests>& requests() const { return requests_; }

  // Offers a synchronous device control to the device's ControlAtOnce.
  enum class AtOnce { Answered, Declined, Closing };
  AtOnce ControlAtOnce(const ControlCall& call, DWORD* error, DWORD* bytes);
  // Cancels every outstanding request of this handle; does not wait.
  void CancelAll();
  // Cancels the outstanding requests that THREAD issued (CancelIo).
  void CancelIssuedBy(DWORD thread);

  // Cancels the outstanding requests, waits until they completed and the calls
  // at once ended, then closes the device and releases the share claim.
  void OnHandleClosed() override;

 private:
  const DevicePtr device_;
  std::unique_ptr<ShareClaim> claim_;
  const std::shared_ptr<FileRequests> requests_;
};

}  // namespace vx::platform::kernel
