#include "platform/serial_device.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <system_error>
#include <vector>

#include "serial/deadline_timer.h"
#include "serial/read_timeouts.h"
#include "serial/tty_watch.h"

namespace vx::platform {

namespace {

using Clock = std::chrono::steady_clock;
constexpr Clock::time_point kNever = DeadlineTimer::kNever;

DCB DefaultCommState() {
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  dcb.BaudRate = CBR_9600;
  dcb.fBinary = 1;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fTXContinueOnXoff = 1;
  dcb.XonLim = 2048;
  dcb.XoffLim = 512;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  return dcb;
}

bool ValidCommState(const DCB& dcb) {
  return dcb.BaudRate != 0 && dcb.ByteSize >= 5 && dcb.ByteSize <= 8 && dcb.Parity <= SPACEPARITY &&
         dcb.StopBits <= TWOSTOPBITS && !(dcb.ByteSize == 5 && dcb.StopBits == TWOSTOPBITS) &&
         !(dcb.ByteSize > 5 && dcb.StopBits == ONE5STOPBITS);
}

struct Completion {
  IoRequestPtr request;
  DWORD error = ERROR_SUCCESS;
  DWORD bytes = 0;
};

// The requests a thread ended under the device's lock, in the order they
// ended. A serve ends one or two: those are held in place, more move to the heap.
class Completions {
 public:
  Completions() = default;
  // Out of line: one copy for every caller.
  [[gnu::noinline, gnu::hot]] ~Completions() {}
  Completions(const Completions&) = delete;
  Completions& operator=(const Completions&) = delete;

  void push_back(Completion completion) {
    if (spilled_.empty() && count_ < kHeld) {
      held_[count_++] = std::move(completion);
      return;
    }
    Spill(std::move(completion));
  }
  bool empty() const { return count_ == 0; }
  const Completion* begin() const { return spilled_.empty() ? held_ : spilled_.data(); }
  const Completion* end() const { return spilled_.empty() ? held_ + count_ : spilled_.data() + spilled_.size(); }

 private:
  [[gnu::noinline]] void Spill(Completion completion) {
    if (spilled_.empty()) {
      spilled_.reserve(4 * kHeld);
      for (std::size_t i = 0; i < count_; ++i) spilled_.push_back(std::move(held_[i]));
    }
    spilled_.push_back(std::move(completion));
  }

  static constexpr std::size_t kHeld = 2;
  Completion held_[kHeld];
  std::size_t count_ = 0;  // held in place, or before the move to the heap
  std::vector<Completion> spilled_;
};

std::atomic<uint64_t> g_endedByInterval{0};
std::atomic<uint64_t> g_endedByTotal{0};

}  // namespace

SerialReadEndings CountSerialReadEndings() {
  SerialReadEndings endings;
  endings.byInterval = g_endedByInterval.load(std::memory_order_relaxed);
  endings.byTotal = g_endedByTotal.load(std::memory_order_relaxed);
  return endings;
}

// A queued read: its time-outs are taken when it starts being served.
struct SerialDevice::PendingRead {
  IoRequestPtr request;
  BYTE* buffer = nullptr;
  DWORD wanted = 0;
  DWORD taken = 0;
  bool started = false;
  ReadTimeouts::Mode mode = ReadTimeouts::Mode::WaitForAll;
  DWORD intervalMs = 0;  // none for 0
  Clock::time_point startedAt;
  Clock::time_point totalDeadline = kNever;  // kNever without a total time-out
  Clock::time_point lastByte;
};

// The device's state. With its own deadline thread it also has the watch of
// its timer (a TtyWatch without a line): the thread sleeps on it, and a thread
// that waits for a pending read watches the timer itself meanwhile.
struct SerialDevice::Core final : private TtyWatch::Sink {
  explicit Core(bool ownWatch) {
    if (ownWatch) driver = watch = std::make_shared<TtyWatch>(static_cast<TtyWatch::Sink&>(*this), timer.fd());
  }

  // What a read's cycle touches comes first, together.
  std::mutex mutex;
  bool open = false;
  ReadTimeouts readRule;  // from timeouts
  // In the order they were submitted; few at a time, so held by value in a
  // vector that keeps its room, and found by their request.
  std::vector<PendingRead> reads;
  DeadlineTimer timer;  // guarded by mutex
  // Completions leave in the order the reads ended: a thread that ended reads
  // draws a turn under mutex, and completes them once the turns before it are
  // done. Taking a turn nobody holds costs no lock; a thread that has to wait
  // sleeps on turnEnded.
  uint64_t turnsDrawn = 0;  // guarded by mutex
  std::atomic<uint64_t> turnsDone{0};
  std::atomic<uint32_t> turnWaiters{0};
  std::mutex turnMutex;
  std::condition_variable turnEnded;
  std::deque<BYTE> received;
  // Offered to the threads that wait for a pending read: the watch below, or
  // the subclass's (set before the first open).
  std::shared_ptr<WaitDriver> driver;
  std::shared_ptr<TtyWatch> watch;  // with a deadline thread of the device's own
  DCB dcb = DefaultCommState();
  COMMTIMEOUTS timeouts{};
  std::atomic<bool> transmitAborted{false};
  // The device whose CancelTransmit a write's cancel routine calls: set while
  // the device is open, so that a routine running late never reaches a device
  // that is closed or gone.
  std::mutex transmitterMutex;
  SerialDevice* transmitter = nullptr;

  void CancelTransmit() {
    transmitAborted = true;
    std::lock_guard<std::mutex> lock(transmitterMutex);
    if (transmitter != nullptr) transmitter->CancelTransmit();
  }
  void SetTransmitter(SerialDevice* device) {
    std::lock_guard<std::mutex> lock(transmitterMutex);
    transmitter = device;
  }

  // Releases LOCK (on mutex) and completes DONE, in order with every other
  // thread's completions.
  [[gnu::noinline, gnu::hot]] void Finish(std::unique_lock<std::mutex>& lock, const Completions& done) {
    if (done.empty()) {
      lock.unlock();
      return;
    }
    const uint64_t turn = turnsDrawn++;
    lock.unlock();
    if (turnsDone.load(std::memory_order_acquire) != turn) WaitForTurn(turn);
    for (const Completion& c : done) c.request->Complete(c.error, c.bytes);
    // Both sequentially consistent with the waiter's count and look: either
    // this sees the waiter counted, or the waiter sees the turn done.
    turnsDone.store(turn + 1, std::memory_order_seq_cst);
    if (turnWaiters.load(std::memory_order_seq_cst) != 0) {
      std::lock_guard<std::mutex> wake(turnMutex);
      turnEnded.notify_all();
    }
  }

  [[gnu::cold, gnu::noinline]] void WaitForTurn(uint64_t turn) {
    std::unique_lock<std::mutex> sleep(turnMutex);
    turnWaiters.fetch_add(1, std::memory_order_seq_cst);
    turnEnded.wait(sleep, [&] { return turnsDone.load(std::memory_order_seq_cst) == turn; });
    turnWaiters.fetch_sub(1, std::memory_order_relaxed);
  }

  // Releases LOCK and ends REQUEST, which was not queued, with ERROR.
  [[gnu::cold, gnu::noinline]] void Refuse(std::unique_lock<std::mutex>& lock, const IoRequestPtr& request,
                                           DWORD error) {
    Completions done;
    done.push_back({request, error, 0});
    Finish(lock, done);
  }

  // Serves the reads in order from the receive buffer, as at NOW (the time the
  // buffered bytes arrived; the clock's time when nothing arrived); those that
  // end are removed and added to OUT. Then sets the timer for the next read's
  // deadline. A read whose deadline passed before NOW ended then, however late
  // its watcher woke: bytes that arrived since go to the read after it, which
  // starts when that one ended.
  [[gnu::hot]] void ServeLocked(Clock::time_point now, Completions& out) {
    Clock::time_point startAt = now;
    while (!reads.empty()) {
      PendingRead& read = reads.front();
      if (!read.started) StartLocked(read, startAt);
      Clock::time_point endedAt = now;
      const Clock::time_point deadline = DeadlineOf(read);
      if (read.taken != read.wanted && now >= deadline) {
        // Ended by the clock.
        const bool byTotal = deadline == read.totalDeadline;
        (byTotal ? g_endedByTotal : g_endedByInterval).fetch_add(1, std::memory_order_relaxed);
        endedAt = deadline;
      } else {
        if (read.taken != read.wanted && !received.empty()) TakeLocked(read, now);
        if (!EndsWithoutClock(read)) break;
      }
      out.push_back({std::move(read.request), ERROR_SUCCESS, read.taken});
      PopFrontLocked();
      startAt = endedAt;
    }
    timer.Set(reads.empty() ? kNever : DeadlineOf(reads.front()));
  }

  void PopFrontLocked() {
    if (reads.size() == 1)
      reads.pop_back();
    else
      reads.erase(reads.begin());
  }

  // READ starts being served at START_AT, with the time-outs in force.
  void StartLocked(PendingRead& read, Clock::time_point startAt) const {
    read.started = true;
    read.startedAt = startAt;
    read.mode = readRule.mode;
    read.intervalMs = readRule.interval;
    if (readRule.hasTotal) read.totalDeadline = startAt + readRule.TotalFor(read.wanted);
  }

  // Moves what READ still wants out of the receive buffer, received at NOW.
  // Out of line, so that the serve around it stays small.
  [[gnu::noinline]] void TakeLocked(PendingRead& read, Clock::time_point now) {
    DWORD moved = static_cast<DWORD>(std::min<size_t>(received.size(), read.wanted - read.taken));
    std::copy_n(received.begin(), moved, read.buffer + read.taken);
    received.erase(received.begin(), received.begin() + moved);
    read.taken += moved;
    // Bytes that were there before the read started count from its start.
    read.lastByte = std::max(now, read.startedAt);
  }

  // Whether READ ends on what it holds, whatever the time: all its bytes, or a
  // mode that returns with what there is.
  static bool EndsWithoutClock(const PendingRead& read) {
    if (read.taken == read.wanted) return true;
    switch (read.mode) {
      case ReadTimeouts::Mode::ReturnAtOnce:
        return true;
      case ReadTimeouts::Mode::WaitForAny:
        return read.taken != 0;
      case ReadTimeouts::Mode::WaitForAll:
      case ReadTimeouts::Mode::Timed:
        return false;
    }
    return false;
  }

  // When a started READ ends if no byte comes first (kNever: only bytes end
  // it): the total time-out, or the interval after its last byte if earlier.
  // Only a timed read has an interval; a read waiting for any byte, which has a
  // total alone, is queued only while it has none.
  static Clock::time_point DeadlineOf(const PendingRead& read) {
    if (read.intervalMs == 0 || read.taken == 0) return read.totalDeadline;
    return std::min(read.totalDeadline, read.lastByte + std::chrono::milliseconds(read.intervalMs));
  }

  void AbortReadsLocked(Completions& out) {
    for (PendingRead& read : reads) out.push_back({std::move(read.request), ERROR_OPERATION_ABORTED, read.taken});
    reads.clear();
  }

  // The queued read of REQUEST, if it has not completed.
  std::vector<PendingRead>::iterator FindLocked(const IoRequest* request) {
    return std::find_if(reads.begin(), reads.end(),
                        [request](const PendingRead& read) { return read.request.get() == request; });
  }

  // Removes the read of REQUEST if it is still queued; false when it has
  // already completed. The read behind it, if any, starts now.
  bool CancelLocked(const IoRequest* request, Completions& out) {
    auto it = FindLocked(request);
    if (it == reads.end()) return false;
    out.push_back({std::move(it->request), ERROR_OPERATION_ABORTED, it->taken});
    reads.erase(it);
    ServeLocked(DeadlineTimer::Now(), out);
    return true;
  }

  [[gnu::hot]] void ExpireDeadlines() {
    Completions done;
    std::unique_lock<std::mutex> lock(mutex);
    timer.Acknowledge();
    ServeLocked(DeadlineTimer::Now(), done);
    Finish(lock, done);
  }

 private:
  // The bytes come from Receive: the watch has no line.
  void OnBytes(const BYTE*, std::size_t) override {}
  void OnDeadline() override { ExpireDeadlines(); }
};

SerialDevice::SerialDevice(Deadlines deadlines)
    : deadlines_(deadlines), core_(std::make_shared<Core>(deadlines == Deadlines::OwnThread)) {}

SerialDevice::~SerialDevice() { StopDeadlineThread(); }

int SerialDevice::deadlineTimer() const { return core_->timer.fd(); }

[[gnu::hot]] void SerialDevice::ExpireDeadlines() { core_->ExpireDeadlines(); }

void SerialDevice::OfferReadsTo(std::shared_ptr<WaitDriver> driver) { core_->driver = std::move(driver); }

// The thread is started by the first open and kept until the device goes, so
// that an open and a close neither start nor join a thread; closed, it sleeps
// without waking.
bool SerialDevice::StartDeadlineThread() {
  if (!core_->timer) return false;
  if (deadlines_ != Deadlines::OwnThread || deadlineThread_.joinable()) return true;
  if (!*core_->watch || !core_->watch->Start(-1)) return false;
  try {
    deadlineThread_ = std::thread([core = core_] { core->watch->Run(); });
  } catch (const std::system_error&) {
    core_->watch->Stop();
    return false;
  }
  return true;
}

void SerialDevice::StopDeadlineThread() {
  if (!deadlineThread_.joinable()) return;
  core_->watch->Stop();  // also ends a waiter's watch, and waits for it
  deadlineThread_.join();
}

DWORD SerialDevice::Open(const OpenParameters& parameters) {
  std::lock_guard<std::mutex> serialise(openMutex_);
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    if (core_->open) return ERROR_ACCESS_DENIED;
  }
  if (!StartDeadlineThread()) return ERROR_NOT_ENOUGH_MEMORY;
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->open = true;
    core_->received.clear();
  }
  DWORD error = OnOpen(parameters);
  if (error == ERROR_SUCCESS) {
    core_->SetTransmitter(this);
    return ERROR_SUCCESS;
  }
  Completions aborted;
  std::unique_lock<std::mutex> lock(core_->mutex);
  core_->open = false;
  core_->AbortReadsLocked(aborted);
  core_->received.clear();
  core_->Finish(lock, aborted);
  return error;
}

void SerialDevice::Close() {
  std::lock_guard<std::mutex> serialise(openMutex_);
  {
    Completions aborted;
    std::unique_lock<std::mutex> lock(core_->mutex);
    if (!core_->open) return;
    core_->open = false;
    core_->AbortReadsLocked(aborted);
    core_->received.clear();
    core_->timer.Disarm();  // the deadline thread sleeps on until the next open
    core_->Finish(lock, aborted);
  }
  // A write still in Transmit (possible only when Close is called directly, not
  // through the last CloseHandle) returns before the line goes away.
  core_->CancelTransmit();
  core_->SetTransmitter(nullptr);
  { std::lock_guard<std::mutex> waitForWrite(transmitMutex_); }
  OnClose();
}

bool SerialDevice::isOpen() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return core_->open;
}

[[gnu::hot]] void SerialDevice::Submit(const IoRequestPtr& request) {
  switch (request->kind()) {
    case IoRequest::Kind::Read:
      SubmitRead(request);
      return;
    case IoRequest::Kind::Write:
      SubmitWrite(request);
      return;
    case IoRequest::Kind::Control:
      request->Complete(ERROR_INVALID_FUNCTION, 0);
      return;
  }
}

[[gnu::hot]] void SerialDevice::SubmitRead(const IoRequestPtr& request) {
  BYTE* const buffer = static_cast<BYTE*>(request->output());
  const DWORD wanted = request->outputSize();
  if (__builtin_expect(buffer == nullptr && wanted != 0, 0)) {
    request->Complete(ERROR_INVALID_PARAMETER, 0);
    return;
  }
  bool pending = false;
  {
    Completions done;
    std::unique_lock<std::mutex> lock(core_->mutex);
    if (__builtin_expect(!core_->open, 0)) {
      core_->Refuse(lock, request, ERROR_INVALID_HANDLE);
      return;
    }
    // Served here: buffered bytes complete it on this thread, and a deadline
    // it starts goes straight onto the timer.
    PendingRead& read = core_->reads.emplace_back();
    read.request = request;
    read.buffer = buffer;
    read.wanted = wanted;
    core_->ServeLocked(DeadlineTimer::Now(), done);
    // Reads end in order: this one, the last, ended only if all did.
    pending = !core_->reads.empty();
    core_->Finish(lock, done);
  }
  if (!pending) return;
  // Installed without the lock held: it runs at once if the request was
  // cancelled already. Two plain pointers, which std::function holds without
  // allocating: a routine runs while its request is alive and its device is
  // (see IoRequest::SetCancelRoutine), and the request, alive, is found by its
  // address only if it is still queued.
  request->SetCancelRoutine([core = core_.get(), cancelled = request.get()] {
    Completions aborted;
    std::unique_lock<std::mutex> lock(core->mutex);
    core->CancelLocked(cancelled, aborted);
    core->Finish(lock, aborted);
  });
  // While it is pending, a thread that waits for it watches the deadlines.
  if (core_->driver) request->OfferWaitDriver(core_->driver);
}

void SerialDevice::SubmitWrite(const IoRequestPtr& request) {
  const DWORD count = request->inputSize();
  if (request->input() == nullptr && count != 0) {
    request->Complete(ERROR_INVALID_PARAMETER, 0);
    return;
  }
  std::lock_guard<std::mutex> oneAtATime(transmitMutex_);
  if (!isOpen()) {
    request->Complete(ERROR_INVALID_HANDLE, 0);
    return;
  }
  if (count == 0) {
    request->Complete(ERROR_SUCCESS, 0);
    return;
  }
  core_->transmitAborted = false;
  request->SetCancelRoutine([weakCore = std::weak_ptr<Core>(core_)] {
    if (auto core = weakCore.lock()) core->CancelTransmit();
  });
  DWORD sent = 0;
  DWORD error = core_->transmitAborted ? ERROR_SUCCESS
                                       : Transmit(static_cast<const BYTE*>(request->input()), count, &sent);
  sent = std::min(sent, count);
  if (error == ERROR_SUCCESS && sent < count && core_->transmitAborted) error = ERROR_OPERATION_ABORTED;
  request->Complete(error, sent);
}

void SerialDevice::Receive(const void* bytes, size_t count) { Receive(bytes, count, DeadlineTimer::Now()); }

void SerialDevice::Receive(const void* bytes, size_t count, Clock::time_point arrived) {
  if (count == 0 || bytes == nullptr) return;
  Completions done;
  std::unique_lock<std::mutex> lock(core_->mutex);
  if (!core_->open) return;
  size_t room = kReceiveBufferSize - std::min(kReceiveBufferSize, core_->received.size());
  const BYTE* first = static_cast<const BYTE*>(bytes);
  core_->received.insert(core_->received.end(), first, first + std::min(count, room));
  // On this thread, which has the bytes; never as of a time after now.
  core_->ServeLocked(std::min(arrived, DeadlineTimer::Now()), done);
  core_->Finish(lock, done);
}

DCB SerialDevice::commState() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return core_->dcb;
}

COMMTIMEOUTS SerialDevice::commTimeouts() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return core_->timeouts;
}

DWORD SerialDevice::GetCommState(DCB* dcb) {
  if (dcb == nullptr) return ERROR_INVALID_PARAMETER;
  *dcb = commState();
  return ERROR_SUCCESS;
}

DWORD SerialDevice::SetCommState(const DCB& requested) {
  if (!ValidCommState(requested)) return ERROR_INVALID_PARAMETER;
  DCB dcb = requested;
  dcb.DCBlength = sizeof(DCB);
  std::lock_guard<std::mutex> serialise(openMutex_);
  if (DWORD error = OnCommStateChanged(dcb); error != ERROR_SUCCESS) return error;
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->dcb = dcb;
  return ERROR_SUCCESS;
}

DWORD SerialDevice::GetCommTimeouts(COMMTIMEOUTS* timeouts) {
  if (timeouts == nullptr) return ERROR_INVALID_PARAMETER;
  *timeouts = commTimeouts();
  return ERROR_SUCCESS;
}

DWORD SerialDevice::SetCommTimeouts(const COMMTIMEOUTS& timeouts) {
  // The one combination Win32 rejects: every read time-out MAXDWORD.
  if (timeouts.ReadIntervalTimeout == MAXDWORD && timeouts.ReadTotalTimeoutMultiplier == MAXDWORD &&
      timeouts.ReadTotalTimeoutConstant == MAXDWORD)
    return ERROR_INVALID_PARAMETER;
  const ReadTimeouts rule = ReadTimeouts::For(timeouts);
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->timeouts = timeouts;
  core_->readRule = rule;
  return ERROR_SUCCESS;
}

DWORD SerialDevice::PurgeComm(DWORD flags) {
  constexpr DWORD kKnown = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
  if ((flags & ~kKnown) != 0) return ERROR_INVALID_PARAMETER;
  {
    Completions aborted;
    std::unique_lock<std::mutex> lock(core_->mutex);
    if (flags & PURGE_RXABORT) core_->AbortReadsLocked(aborted);
    if (flags & PURGE_RXCLEAR) core_->received.clear();
    core_->Finish(lock, aborted);
  }
  if (flags & PURGE_TXABORT) core_->CancelTransmit();
  return ERROR_SUCCESS;
}

}  // namespace vx::platform
