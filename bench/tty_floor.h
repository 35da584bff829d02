// The floor of the library's serial design on a tty: the least that any
// implementation of that design must do on raw Linux (no stand-in, no
// library), for the measuring programs to set the library against on the same
// pty. A command export's exchanges (FloorCommandPort) and an idle open port's
// reader (FloorIdleReader).
#pragma once

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace vx::figures {

// Opens PATH as the library's port opens a tty: read and write, no controlling
// terminal, non-blocking, an exclusive lock, raw at 9600 baud 8N1 with
// VMIN = VTIME = 0, the input flushed. -1 on failure.
int OpenRawTty(const std::string& path);

// The port of one command export's call, done minimally: the tty opened raw,
// a reader thread made for the call that reads in pieces of up to 3 bytes,
// each piece ending when it is full or after 1 ms with no byte (a poll with a
// 1 ms time-out after each byte), and a complete answer handed to the caller
// once, after the piece it ended in. Destroying it stops and joins the reader
// and closes the tty.
class FloorCommandPort {
 public:
  explicit FloorCommandPort(const std::string& path);
  ~FloorCommandPort();
  FloorCommandPort(const FloorCommandPort&) = delete;
  FloorCommandPort& operator=(const FloorCommandPort&) = delete;

  using Clock = std::chrono::steady_clock;
  // Where a call's time went, summed over its exchanges.
  struct Phases {
    Clock::duration answer{};   // from each write to its answer's first bytes in the reader
    Clock::duration late{};     // each interval's end beyond 1 ms after its piece's last byte
    Clock::duration handOff{};  // from the end of each answer's last piece to the caller running
    Clock::time_point firstWrite{}, lastAnswer{};  // the first write; the caller's last wake with an answer
  };

  bool ok() const { return reader_.joinable(); }
  // Writes PACKET and waits up to TIMEOUT for the next complete answer.
  bool Exchange(const uint8_t* packet, size_t size, std::chrono::milliseconds timeout);
  // The pieces that only the 1 ms interval ended so far.
  uint64_t intervals() const { return intervals_; }
  // Read between exchanges: the reader writes them before it hands an answer
  // over.
  const Phases& phases() const { return phases_; }

 private:
  void Read();
  void EndPiece(const uint8_t* bytes, size_t count, Clock::time_point ended);

  int fd_ = -1;
  int stop_ = -1;  // eventfd that ends the reader
  std::atomic<Clock::rep> writtenAt_{0};  // the last write's time until its answer's first read
  uint64_t intervals_ = 0;
  Phases phases_;
  Clock::time_point lastByte_{};  // the reader's
  // The answer framing: 0x0A, the length byte, then that many bytes.
  bool started_ = false;
  int left_ = 0;
  std::mutex mutex_;
  std::condition_variable answered_;
  uint64_t answers_ = 0;
  Clock::time_point handedAt_{};  // when the last answer's last piece ended
  std::thread reader_;
};

// The reader of an idle open port, done minimally: one thread with an epoll
// set holding the tty and, in the timer-descriptor way, a timer descriptor
// that it arms for each wait's deadline (what the platform's design does); in
// the plain way the wait has its own time-out (epoll_pwait2, no timer
// descriptor). Each wait lasts PERIOD when no byte comes.
class FloorIdleReader {
 public:
  enum class Way { TimerFd, WaitTimeout };
  FloorIdleReader(int ttyFd, Way way, std::chrono::milliseconds period, const cpu_set_t& cpu);
  ~FloorIdleReader();
  FloorIdleReader(const FloorIdleReader&) = delete;
  FloorIdleReader& operator=(const FloorIdleReader&) = delete;

  bool ok() const { return ok_.load(); }
  int tid() const { return tid_.load(); }

 private:
  void Run(int ttyFd, Way way, std::chrono::milliseconds period);

  int epoll_ = -1;
  int timer_ = -1;
  int stop_ = -1;
  std::atomic<bool> ok_{true};
  std::atomic<int> tid_{0};
  std::thread thread_;
};

// Moves every thread of this process to SET; threads made later by them
// start there too.
void PinProcess(const cpu_set_t& set);

}  // namespace vx::figures
