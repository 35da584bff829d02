#include "kernel/file_object.h"

#include <map>
#include <mutex>

namespace vx::platform::kernel {
namespace {

struct OpenCount {
  int opens = 0;
  bool exclusive = false;
};

struct ShareTable {
  std::mutex mutex;
  std::map<std::string, OpenCount> opens;
};

ShareTable& Shares() {
  // Never destroyed, so a claim released during process exit still finds the mutex and map.
  static ShareTable* table = new ShareTable;
  return *table;
}

}  // namespace

std::unique_ptr<ShareClaim> ShareClaim::Acquire(const std::string& key, bool exclusive) {
  ShareTable& table = Shares();
  std::lock_guard<std::mutex> lock(table.mutex);
  OpenCount& count = table.opens[key];
  if (count.opens > 0 && (exclusive || count.exclusive)) return nullptr;
  ++count.opens;
  count.exclusive = exclusive;
  return std::unique_ptr<ShareClaim>(new ShareClaim(key));
}

ShareClaim::~ShareClaim() {
  ShareTable& table = Shares();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.opens.find(key_);
  if (it == table.opens.end()) return;
  if (--it->second.opens <= 0) table.opens.erase(it);
}

FileObject::AtOnce FileObject::ControlAtOnce(const ControlCall& call, DWORD* error, DWORD* bytes) {
  FileRequests& requests = *requests_;
  {
    std::lock_guard<std::mutex> lock(requests.mutex);
    if (requests.closing) return AtOnce::Closing;
    ++requests.callsAtOnce;
  }
  const bool answered = device_->ControlAtOnce(call, error, bytes);
  bool wake;
  {
    std::lock_guard<std::mutex> lock(requests.mutex);
    --requests.callsAtOnce;
    wake = requests.waiters != 0;
  }
  if (wake) requests.changed.notify_all();
  return answered ? AtOnce::Answered : AtOnce::Declined;
}

void FileObject::CancelAll() {
  // Cancel routines run without the file's lock: they may complete at once.
  for (const auto& request : requests_->Snapshot()) request->Cancel();
}

void FileObject::CancelIssuedBy(DWORD thread) {
  for (const auto& request : requests_->Snapshot()) {
    if (request->issuingThread() == thread) request->Cancel();
  }
}

void FileObject::OnHandleClosed() {
  FileRequests& requests = *requests_;
  {
    std::lock_guard<std::mutex> lock(requests.mutex);
    requests.closing = true;
  }
  CancelAll();
  {
    // No device may write into a caller's buffer after the handle is gone.
    std::unique_lock<std::mutex> lock(requests.mutex);
    requests.WaitLocked(lock, [&requests] { return requests.outstanding.empty() && requests.callsAtOnce == 0; });
  }
  device_->Close();
  claim_.reset();
}

}  // namespace vx::platform::kernel
