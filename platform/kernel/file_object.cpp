#include "kernel/file_object.h"

#include <algorithm>
#include <atomic>
#include <map>

#include "kernel/io_request.h"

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

std::atomic<std::size_t> g_outstandingRequests{0};

ShareTable& Shares() {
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

std::size_t OutstandingRequestCount() { return g_outstandingRequests.load(); }

bool FileObject::Admit(const std::shared_ptr<IoRequestImpl>& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closing_) return false;
  outstanding_.push_back(request);
  g_outstandingRequests.fetch_add(1);
  return true;
}

void FileObject::RequestFinished(IoRequestImpl* request) {
  bool closing;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(outstanding_.begin(), outstanding_.end(),
                           [request](const std::shared_ptr<IoRequestImpl>& r) { return r.get() == request; });
    if (it != outstanding_.end()) {
      outstanding_.erase(it);
      g_outstandingRequests.fetch_sub(1);
    }
    closing = closing_;
  }
  // Only a close waits for the file to drain.
  if (closing) drained_.notify_all();
}

FileObject::AtOnce FileObject::ControlAtOnce(const ControlCall& call, DWORD* error, DWORD* bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closing_) return AtOnce::Closing;
    ++callsAtOnce_;
  }
  const bool answered = device_->ControlAtOnce(call, error, bytes);
  bool closing;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --callsAtOnce_;
    closing = closing_;
  }
  if (closing) drained_.notify_all();
  return answered ? AtOnce::Answered : AtOnce::Declined;
}

std::shared_ptr<IoRequestImpl> FileObject::FindOutstanding(LPOVERLAPPED overlapped) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& request : outstanding_) {
    if (request->overlappedRecord() == overlapped) return request;
  }
  return nullptr;
}

std::vector<std::shared_ptr<IoRequestImpl>> FileObject::Snapshot() {
  std::lock_guard<std::mutex> lock(mutex_);
  return outstanding_;
}

void FileObject::CancelAll() {
  // Cancel routines run without the file's lock: they may complete at once.
  for (const auto& request : Snapshot()) request->Cancel();
}

void FileObject::CancelIssuedBy(DWORD thread) {
  for (const auto& request : Snapshot()) {
    if (request->issuingThread() == thread) request->Cancel();
  }
}

void FileObject::OnHandleClosed() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  CancelAll();
  {
    // No device may write into a caller's buffer after the handle is gone.
    std::unique_lock<std::mutex> lock(mutex_);
    drained_.wait(lock, [this] { return outstanding_.empty() && callsAtOnce_ == 0; });
  }
  device_->Close();
  claim_.reset();
}

}  // namespace vx::platform::kernel
