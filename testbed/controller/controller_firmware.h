// A simulated touch controller: bytes from the host in, bytes to the host out,
// independent of how it is attached. It answers the controller protocol from
// its own state, produces touch reports at a report rate, can pace its output
// at the line rate, injects faults on demand and logs what it received.
//
// Output is delivered on the firmware's own thread to the sink an attachment
// installs (never with the firmware's lock held), with the time the bytes were
// due on the line for a sink that wants it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testbed/bounded_log.h"

namespace vx::testbed {

using Bytes = std::vector<uint8_t>;

// One packet the firmware received from the host.
struct ReceivedCommand {
  uint8_t letter = 0;
  Bytes payload;
};

// A raw touch point: 11-bit coordinates, X to the right, Y upward.
struct RawPoint {
  int x = 0;
  int y = 0;
  bool touching = true;
};

// How the answer to one command letter is spoilt.
struct AnswerFault {
  bool silent = false;                      // no answer at all
  std::optional<uint8_t> letter;            // answer with this letter instead
  Bytes garbageBefore;                      // bytes sent just before the answer
  std::optional<uint8_t> lengthByte;        // length byte sent instead of the true one
  Bytes extraPayload;                       // bytes appended after the payload
  std::chrono::milliseconds delay{0};       // the answer leaves this much later
};

class ControllerFirmware {
 public:
  using Clock = std::chrono::steady_clock;
  using Sink = std::function<void(const uint8_t* bytes, size_t count)>;
  // DUE: when the bytes reached the host's end of the line; the thread that
  // delivers them may wake a little later.
  using TimedSink = std::function<void(const uint8_t* bytes, size_t count, Clock::time_point due)>;

  static constexpr int kEepromWords = 128;
  // 9600 baud, 10 bits a byte.
  static constexpr std::chrono::microseconds kByteTime{1042};

  ControllerFirmware();
  ~ControllerFirmware();
  ControllerFirmware(const ControllerFirmware&) = delete;
  ControllerFirmware& operator=(const ControllerFirmware&) = delete;

  // ---- the line ---------------------------------------------------------------
  // Where bytes for the host go; null discards them. A sink is called on the
  // firmware's thread; with FirmwareOrWriter also inside HostWrite, on the
  // writer's thread, for an answer due at once (the writer must hold no lock
  // that the sink takes). Never two calls at a time.
  enum class SinkThreads { Firmware, FirmwareOrWriter };
  void SetSink(Sink sink);
  void SetTimedSink(TimedSink sink, SinkThreads threads = SinkThreads::Firmware);
  // Bytes the host sent.
  void HostWrite(const uint8_t* bytes, size_t count);
  // Raw bytes to the host, queued after what is already queued.
  void Inject(const Bytes& bytes);
  // Paces output at the line rate (off by default: bytes leave at once).
  void SetLinePacing(bool on);

  // ---- state --------------------------------------------------------------------
  void SetVersion(const std::string& text);
  void SetModel(const std::string& text);
  void SetType(const std::string& text);
  void SetEepromWord(int index, uint16_t value);
  uint16_t EepromWord(int index) const;
  void SetThreshold(const Bytes& four);
  Bytes Threshold() const;        // last 'N' payload (4 bytes)
  Bytes AgcLimit() const;         // last 'T' payload (4 bytes)
  Bytes AgcGain() const;          // last 'R' payload (mode, value)
  void SetValidation(const Bytes& bytes);  // payload of the 'W' answer to 'd'
  // The long procedures: 'P' (answered by 'O') and 'Q' (answered by 'P').
  void SetProcedure(uint8_t command, std::chrono::milliseconds duration, uint8_t status);

  // ---- faults ------------------------------------------------------------------
  void SetSilent(bool silent);  // answers nothing at all
  void SetFault(uint8_t command, AnswerFault fault);
  // A 'C' read of REQUESTED answers naming NAMED (with NAMED's word).
  void SetWordIndexAnswer(uint8_t requested, uint8_t named);
  // A 'C' read of this word goes unanswered.
  void SilenceWordRead(uint8_t index);
  // A 'B' write of this word is neither applied nor acknowledged.
  void DropWriteAcknowledgement(uint8_t index);
  void ClearFaults();

  // ---- touches -------------------------------------------------------------------
  // Reports leave one per period while points are queued.
  void SetReportPeriod(std::chrono::milliseconds period);
  // REPORTS touching reports at (x, y).
  void Touch(int rawX, int rawY, int reports);
  // One released report at the last touched position.
  void Release();
  void Stroke(const std::vector<RawPoint>& points);
  // The 5 report bytes for a point.
  static Bytes EncodeReport(const RawPoint& point);

  // ---- observation ----------------------------------------------------------------
  // What the host sent since the last ClearLog: the most recent 65536 bytes and
  // 4096 commands are kept, so that a firmware served for hours stays small.
  Bytes ReceivedBytes() const;
  std::vector<ReceivedCommand> Commands() const;
  // The kept commands numbered FIRST and later (counting from 0 at the last
  // ClearLog); *NEXT receives the number the next command will have.
  std::vector<ReceivedCommand> CommandsFrom(size_t first, size_t* next) const;
  std::vector<uint8_t> CommandLetters() const;
  void ClearLog();
  // Waits until COUNT commands have been received (true) or TIMEOUT passes.
  bool WaitForCommands(size_t count, std::chrono::milliseconds timeout) const;
  // Waits until no touch point and no output byte is waiting to leave.
  bool WaitIdle(std::chrono::milliseconds timeout) const;
  size_t ReportsSent() const;
  // The answers queued since the firmware was made, and their bytes (on the
  // line at the line rate: the bytes' time there).
  struct AnswerTotals {
    size_t answers = 0;
    size_t bytes = 0;
  };
  AnswerTotals Answered() const;

 private:
  struct Pending {
    Clock::time_point due;
    Bytes bytes;
  };

  void HandleByteLocked(uint8_t c);
  void HandleCommandLocked(uint8_t letter, const Bytes& payload);
  void AnswerLocked(uint8_t command, uint8_t letter, Bytes payload,
                    std::chrono::milliseconds extraDelay = std::chrono::milliseconds(0));
  void QueueLocked(Bytes bytes, Clock::time_point due);
  // Hands what is due at NOW to the sink, with the lock released meanwhile;
  // false when nothing is due or another thread is delivering.
  bool DeliverDueLocked(std::unique_lock<std::mutex>& lock, Clock::time_point now);
  void Run();

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::thread thread_;
  bool quit_ = false;
  bool delivering_ = false;

  TimedSink sink_;
  bool sinkOnWriter_ = false;
  bool pacing_ = false;
  Clock::time_point lineFreeAt_{};
  std::deque<Pending> output_;  // kept in due order

  // host-side parser
  enum class ParseState { Idle, Length, Body } parse_ = ParseState::Idle;
  size_t expected_ = 0;
  Bytes body_;

  std::string version_ = "1.0";
  std::string model_ = "VT-100";
  std::string type_ = "SERIAL";
  uint16_t eeprom_[kEepromWords] = {};
  Bytes threshold_{0, 0, 0, 0};
  Bytes agcLimit_{0, 0, 0, 0};
  Bytes agcGain_{0, 0};
  Bytes validation_{'O', 'K', '1'};
  struct Procedure {
    std::chrono::milliseconds duration{0};
    uint8_t status = 1;
  };
  std::map<uint8_t, Procedure> procedures_;

  bool silent_ = false;
  std::map<uint8_t, AnswerFault> faults_;
  std::map<uint8_t, uint8_t> wordIndexAnswers_;
  std::map<uint8_t, bool> droppedAcks_;
  std::map<uint8_t, bool> silentReads_;

  std::chrono::milliseconds reportPeriod_{5};
  std::deque<RawPoint> touches_;
  RawPoint lastPoint_{};
  Clock::time_point nextReportAt_{};
  size_t reportsSent_ = 0;
  AnswerTotals answered_;

  // The most recent bytes and commands from the host.
  BoundedLog<uint8_t> received_{65536};
  BoundedLog<ReceivedCommand> commands_{4096};
};

}  // namespace vx::testbed
