/*
 * Host bytes enter through HostWrite and a three-state parser; each complete packet is handled
 * against the stored state, and its answer, if it gets one, goes into output_, a queue sorted by
 * due time. A worker thread turns queued touch points into reports and hands whatever is due to
 * the sink, though HostWrite may deliver too when the sink was installed for that. One mutex
 * guards the shared state, and helpers named Locked expect it held. DeliverDueLocked releases it
 * around the sink call, and delivering_ then keeps out a second delivery or a change of sink.
 */
#include "testbed/controller/controller_firmware.h"

#include <sys/prctl.h>

#include <algorithm>

namespace vx::testbed {

namespace {

constexpr uint8_t kPacketStart = 0x0A;
// Counts the letter as well, so a command carries at most 15 payload bytes.
constexpr size_t kMaxPacketLength = 16;

}  // namespace

ControllerFirmware::ControllerFirmware() {
  for (int i = 0; i < kEepromWords; ++i) eeprom_[i] = static_cast<uint16_t>(0x1000 + i);
  procedures_['P'] = Procedure{};
  procedures_['Q'] = Procedure{};
  // Started last, because the tables above are filled without the lock.
  thread_ = std::thread([this] { Run(); });
}

ControllerFirmware::~ControllerFirmware() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock so that the worker cannot miss it between testing quit_ and going to
    // sleep. Output still queued is dropped. The destructor must run on another thread than the
    // worker, which cannot join itself.
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

// ---- the line -------------------------------------------------------------------

void ControllerFirmware::SetSink(Sink sink) {
  // An empty function must be passed on as null: wrapped in the lambda it would look like a real
  // sink and throw when called.
  if (!sink) {
    SetTimedSink(nullptr);
    return;
  }
  SetTimedSink([sink = std::move(sink)](const uint8_t* bytes, size_t count, Clock::time_point) { sink(bytes, count); });
}

// Once this returns, the old sink is not called again. It must not be called from inside a sink,
// since it would wait for its own delivery to end.
void ControllerFirmware::SetTimedSink(TimedSink sink, SinkThreads threads) {
  std::unique_lock<std::mutex> lock(mutex_);
  // A delivery in progress uses the old sink: let it finish first.
  changed_.wait(lock, [this] { return !delivering_; });
  sink_ = std::move(sink);
  sinkOnWriter_ = sink_ && threads == SinkThreads::FirmwareOrWriter;
}

void ControllerFirmware::HostWrite(const uint8_t* bytes, size_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (size_t i = 0; i < count; ++i) {
    received_.push_back(bytes[i]);
    HandleByteLocked(bytes[i]);
  }
  // An answer due at once leaves on this thread when the sink allows it,
  // rather than a moment later on the firmware's.
  if (!(sinkOnWriter_ && DeliverDueLocked(lock, Clock::now()))) {
    // The worker may be asleep until a later time, or with none at all, and must work out its
    // wake-up again for the new answer; WaitForCommands needs the signal too. A delivery made here
    // has already notified.
    lock.unlock();
    changed_.notify_all();
  }
}

void ControllerFirmware::Inject(const Bytes& bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    QueueLocked(bytes, Clock::now());
  }
  changed_.notify_all();
}

void ControllerFirmware::SetLinePacing(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Bytes already queued keep the due times they were given.
  pacing_ = on;
}

void ControllerFirmware::QueueLocked(Bytes bytes, Clock::time_point due) {
  auto insert = [this](Pending pending) {
    // upper_bound places an entry behind those with the same due time, so equal times leave in the
    // order they were queued, while an answer delayed by 50 ms lets a report due now pass.
    auto at = std::upper_bound(output_.begin(), output_.end(), pending.due,
                               [](Clock::time_point t, const Pending& p) { return t < p.due; });
    output_.insert(at, std::move(pending));
  };
  if (!pacing_) {
    if (!bytes.empty()) insert(Pending{due, std::move(bytes)});
    return;
  }
  // One byte every byte time, after whatever occupies the line.
  Clock::time_point at = std::max(due, lineFreeAt_);
  for (uint8_t b : bytes) {
    // A byte is due when its last bit has arrived: three bytes queued at time 0 on a free line are
    // due at 1042, 2084 and 3126 us.
    at += kByteTime;
    insert(Pending{at, Bytes{b}});
  }
  // The next paced packet starts from here even if it was due earlier, so paced packets do not
  // interleave.
  lineFreeAt_ = at;
}

// ---- the host's packets ----------------------------------------------------------

void ControllerFirmware::HandleByteLocked(uint8_t c) {
  // The state outlives the call, so a packet may be split over several writes. The length counts
  // the letter: 0A 02 43 05 is command 'C' with payload {5}. A start byte inside a body is plain
  // data.
  switch (parse_) {
    case ParseState::Idle:
      if (c == kPacketStart) parse_ = ParseState::Length;
      return;  // anything else between packets is ignored
    case ParseState::Length:
      expected_ = std::min<size_t>(c, kMaxPacketLength);
      body_.clear();
      // A packet of length 0 has no letter, and body_[0] below needs one, so it is dropped here.
      parse_ = expected_ == 0 ? ParseState::Idle : ParseState::Body;
      return;
    case ParseState::Body:
      body_.push_back(c);
      if (body_.size() == expected_) {
        parse_ = ParseState::Idle;
        ReceivedCommand command{body_[0], Bytes(body_.begin() + 1, body_.end())};
        // Logged before it is handled, so unknown and unanswered commands appear in the log as
        // well.
        commands_.push_back(command);
        HandleCommandLocked(command.letter, command.payload);
      }
      return;
  }
}

void ControllerFirmware::HandleCommandLocked(uint8_t letter, const Bytes& payload) {
  auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  switch (letter) {
    case 'A':
      AnswerLocked(letter, 'A', {});
      break;
    case 'D':
      AnswerLocked(letter, 'D', text(version_));
      break;
    case 'E':
      AnswerLocked(letter, 'E', text(model_));
      break;
    case 'F':
      AnswerLocked(letter, 'F', text(type_));
      break;
    case 'C': {
      // The range test uses the requested index, before any substitution by wordIndexAnswers_.
      if (payload.empty() || payload[0] >= kEepromWords || silentReads_.count(payload[0])) break;
      auto named = wordIndexAnswers_.find(payload[0]);
      const uint8_t index = named == wordIndexAnswers_.end() ? payload[0] : named->second;
      // The substituted index can be up to 255, hence the remainder: 130 reads word 2, while the
      // answer still names 130.
      const uint16_t word = eeprom_[index % kEepromWords];
      // Low byte first: word 5 at its initial 0x1005 is sent as 05 05 10.
      AnswerLocked(letter, 'C', {index, static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)});
      break;
    }
    case 'd':
      AnswerLocked(letter, 'W', validation_);
      break;
    case 'M':
      AnswerLocked(letter, 'H', threshold_);
      break;
    case 'N':
      // A shorter payload leaves the old value, and bytes past the fourth are ignored. There is no
      // answer; 'M' reads the value back.
      if (payload.size() >= 4) threshold_.assign(payload.begin(), payload.begin() + 4);
      break;
    case 'T':
      if (payload.size() >= 4) agcLimit_.assign(payload.begin(), payload.begin() + 4);
      break;
    case 'R':
      if (payload.size() >= 2) agcGain_.assign(payload.begin(), payload.begin() + 2);
      break;
    case 'P':
    case 'Q': {
      const Procedure& p = procedures_[letter];
      // The duration only postpones the due time. Nothing blocks, so other commands are answered
      // while the procedure runs.
      AnswerLocked(letter, letter == 'P' ? 'O' : 'P', {p.status}, p.duration);
      break;
    }
    case 'B': {
      if (payload.size() < 3 || payload[0] >= kEepromWords) break;
      // Must come before the store, so that a dropped write leaves the word unchanged.
      if (droppedAcks_.count(payload[0])) break;
      // Low byte first: payload {5, 0x34, 0x12} stores 0x1234 in word 5.
      eeprom_[payload[0]] = static_cast<uint16_t>(payload[1] | (payload[2] << 8));
      AnswerLocked(letter, 'X', {payload[0]});
      break;
    }
    default:
      break;  // unknown commands go unanswered
  }
}

// Faults are looked up by the host's command, not by the answer's letter: the 'W' answer is spoilt
// by a fault set for 'd'.
void ControllerFirmware::AnswerLocked(uint8_t command, uint8_t letter, Bytes payload,
                                      std::chrono::milliseconds extraDelay) {
  if (silent_) return;
  AnswerFault fault;
  auto found = faults_.find(command);
  if (found != faults_.end()) fault = found->second;
  if (fault.silent) return;
  if (fault.letter) letter = *fault.letter;
  payload.insert(payload.end(), fault.extraPayload.begin(), fault.extraPayload.end());
  Bytes bytes = fault.garbageBefore;
  bytes.push_back(kPacketStart);
  // Counts the letter and the extra payload but not the garbage in front. A 'C' answer with three
  // payload bytes has length 4.
  bytes.push_back(fault.lengthByte ? *fault.lengthByte : static_cast<uint8_t>(payload.size() + 1));
  bytes.push_back(letter);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  // Silenced answers returned earlier and are not counted; the byte total includes garbage.
  ++answered_.answers;
  answered_.bytes += bytes.size();
  QueueLocked(std::move(bytes), Clock::now() + fault.delay + extraDelay);
}

// ---- state ----------------------------------------------------------------------

void ControllerFirmware::SetVersion(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  version_ = text;
}
void ControllerFirmware::SetModel(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_ = text;
}
void ControllerFirmware::SetType(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  type_ = text;
}
void ControllerFirmware::SetEepromWord(int index, uint16_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Index 130 means word 2. The index must not be negative, because the remainder keeps its sign.
  eeprom_[index % kEepromWords] = value;
}
uint16_t ControllerFirmware::EepromWord(int index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return eeprom_[index % kEepromWords];
}
void ControllerFirmware::SetThreshold(const Bytes& four) {
  std::lock_guard<std::mutex> lock(mutex_);
  threshold_ = four;
}
Bytes ControllerFirmware::Threshold() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return threshold_;
}
Bytes ControllerFirmware::AgcLimit() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return agcLimit_;
}
Bytes ControllerFirmware::AgcGain() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return agcGain_;
}
void ControllerFirmware::SetValidation(const Bytes& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  validation_ = bytes;
}
void ControllerFirmware::SetProcedure(uint8_t command, std::chrono::milliseconds duration, uint8_t status) {
  std::lock_guard<std::mutex> lock(mutex_);
  procedures_[command] = Procedure{duration, status};
}

// ---- faults ---------------------------------------------------------------------

void ControllerFirmware::SetSilent(bool silent) {
  std::lock_guard<std::mutex> lock(mutex_);
  silent_ = silent;
}
void ControllerFirmware::SetFault(uint8_t command, AnswerFault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_[command] = std::move(fault);
}
void ControllerFirmware::SetWordIndexAnswer(uint8_t requested, uint8_t named) {
  std::lock_guard<std::mutex> lock(mutex_);
  wordIndexAnswers_[requested] = named;
}
void ControllerFirmware::DropWriteAcknowledgement(uint8_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  droppedAcks_[index] = true;
}
void ControllerFirmware::SilenceWordRead(uint8_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  silentReads_[index] = true;
}
// Answers already queued keep the spoilt bytes and delay they were given.
void ControllerFirmware::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  silentReads_.clear();
  silent_ = false;
  faults_.clear();
  wordIndexAnswers_.clear();
  droppedAcks_.clear();
}

// ---- touches --------------------------------------------------------------------

void ControllerFirmware::SetReportPeriod(std::chrono::milliseconds period) {
  std::lock_guard<std::mutex> lock(mutex_);
  reportPeriod_ = period;
}

void ControllerFirmware::Touch(int rawX, int rawY, int reports) {
  std::vector<RawPoint> points(static_cast<size_t>(std::max(reports, 0)), RawPoint{rawX, rawY, true});
  Stroke(points);
}

void ControllerFirmware::Release() {
  RawPoint point;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The newest queued point, or the last one reported when none is queued; before any touch that
    // is (0, 0). The lock ends with this block because Stroke takes it again.
    point = touches_.empty() ? lastPoint_ : touches_.back();
  }
  point.touching = false;
  Stroke({point});
}

void ControllerFirmware::Stroke(const std::vector<RawPoint>& points) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // After a pause the first report is due now, but a period still running is respected: with 5
    // ms periods and a report 2 ms ago, the next leaves in 3 ms.
    if (touches_.empty()) nextReportAt_ = std::max(nextReportAt_, Clock::now());
    touches_.insert(touches_.end(), points.begin(), points.end());
  }
  changed_.notify_all();
}

Bytes ControllerFirmware::EncodeReport(const RawPoint& point) {
  const int x = std::clamp(point.x, 0, 2047);
  const int y = std::clamp(point.y, 0, 2047);
  // Each coordinate is split into its upper 4 and lower 7 bits, so only the first byte has its top
  // bit set. Touching at (1000, 300) gives 81 07 68 02 2C.
  return {static_cast<uint8_t>(0x80 | (point.touching ? 1 : 0)), static_cast<uint8_t>((x >> 7) & 0x0F),
          static_cast<uint8_t>(x & 0x7F), static_cast<uint8_t>((y >> 7) & 0x0F), static_cast<uint8_t>(y & 0x7F)};
}

// ---- observation ------------------------------------------------------------------

Bytes ControllerFirmware::ReceivedBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_.Kept();
}
std::vector<ReceivedCommand> ControllerFirmware::Commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_.Kept();
}
std::vector<ReceivedCommand> ControllerFirmware::CommandsFrom(size_t first, size_t* next) const {
  std::lock_guard<std::mutex> lock(mutex_);
  *next = commands_.total();
  // Read under the same lock as the total, so passing *next back as first neither repeats nor
  // skips a kept command.
  return commands_.From(first);
}
std::vector<uint8_t> ControllerFirmware::CommandLetters() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<uint8_t> letters;
  for (const ReceivedCommand& c : commands_) letters.push_back(c.letter);
  return letters;
}
void ControllerFirmware::ClearLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Numbering restarts at 0, so numbers obtained earlier no longer fit. A half-received packet is
  // still completed.
  received_.clear();
  commands_.clear();
}
bool ControllerFirmware::WaitForCommands(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // Compares the running total, so commands the log has since discarded still count.
  return changed_.wait_for(lock, timeout, [&] { return commands_.total() >= count; });
}
bool ControllerFirmware::WaitIdle(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout,
                           [this] { return touches_.empty() && output_.empty() && !delivering_; });
}
size_t ControllerFirmware::ReportsSent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reportsSent_;
}
ControllerFirmware::AnswerTotals ControllerFirmware::Answered() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return answered_;
}

// ---- the firmware's thread ----------------------------------------------------------

bool ControllerFirmware::DeliverDueLocked(std::unique_lock<std::mutex>& lock, Clock::time_point now) {
  if (delivering_ || output_.empty() || output_.front().due > now) return false;
  // Everything already due leaves now, bytes due at one time together, each
  // group with its due time.
  std::vector<Pending> due;
  // Answers due at the same instant are joined into one call; paced bytes have distinct times and
  // stay separate.
  while (!output_.empty() && output_.front().due <= now) {
    if (!due.empty() && due.back().due == output_.front().due) {
      Bytes& bytes = due.back().bytes;
      bytes.insert(bytes.end(), output_.front().bytes.begin(), output_.front().bytes.end());
    } else {
      due.push_back(std::move(output_.front()));
    }
    output_.pop_front();
  }
  TimedSink sink = sink_;
  // Set before unlocking. The entries have already left output_, so this flag alone tells WaitIdle
  // that bytes are still on their way.
  delivering_ = true;
  lock.unlock();
  if (sink) {
    for (const Pending& group : due) sink(group.bytes.data(), group.bytes.size(), group.due);
  }
  lock.lock();
  delivering_ = false;
  changed_.notify_all();
  return true;
}

void ControllerFirmware::Run() {
  // Bytes and delayed answers leave when they are due: by default the kernel
  // may wake a timed wait up to 50 us late (its timer slack), which at the line
  // rate would make every answer late.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  std::unique_lock<std::mutex> lock(mutex_);
  while (!quit_) {
    const Clock::time_point now = Clock::now();
    if (!touches_.empty() && now >= nextReportAt_) {
      lastPoint_ = touches_.front();
      touches_.pop_front();
      QueueLocked(EncodeReport(lastPoint_), now);
      ++reportsSent_;
      // Counted from now rather than from the planned time, so a late wake-up does not cause a
      // burst of reports.
      nextReportAt_ = now + reportPeriod_;
      continue;
    }
    // The lock was released during the delivery, so everything is examined afresh before sleeping.
    if (DeliverDueLocked(lock, now)) continue;
    Clock::time_point wake = Clock::time_point::max();
    if (!touches_.empty()) wake = nextReportAt_;
    // While a writer delivers, the end of its delivery is the wake-up.
    if (!output_.empty() && !delivering_) wake = std::min(wake, output_.front().due);
    if (wake == Clock::time_point::max()) {
      changed_.wait(lock);
    } else {
      changed_.wait_until(lock, wake);
    }
  }
}

}  // namespace vx::testbed
