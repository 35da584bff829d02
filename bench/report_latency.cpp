// Touch report latency on one pseudo-terminal, three ways, in alternating
// blocks of the same run:
//   - library: a working port opened on the slave (the real tty path: termios,
//     overlapped reads, the reader thread, framing, NOTIFY_REPORT), delivering
//     to a window that pumps messages on a thread of its own;
//   - design floor: the library's design done minimally on the same slave: a
//     reader thread that reads 3 bytes at a time, a read ending 1 ms after its
//     last byte (or 503 ms after it started), and one hand-off of each report
//     to a consumer thread;
//   - termios: poll, VMIN = 1, every byte as it comes, one hand-off.
// Latency runs from the return of write() of a report's 5 bytes on the master
// to the consumer (window or thread) holding the report. CPU time and context
// switches per report are given for the design's own threads (everything but
// the thread that plays the controller) and for the whole process, this
// program's writing and pacing included, which is the same for the three. The process is pinned to
// four CPUs.
//
// Usage: bench_report_latency [REPORTS_PER_DESIGN_AND_RUN [RUNS]]
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Vantrix.h"
#include "figures_util.h"
#include "platform/tty.h"
#include "support/user_message_window.h"

namespace {

using vx::figures::Clock;

constexpr UINT kMessage = WM_USER + 26;
constexpr int kBlock = 100;  // reports per block
const char kPort[] = "COM381";

// The consumer's side, shared by the three designs: the last report held and when.
struct Arrival {
  std::mutex mutex;
  std::condition_variable changed;
  long lastPacked = -1;
  Clock::time_point at;

  void Record(long packed) {
    const auto now = Clock::now();
    std::lock_guard<std::mutex> lock(mutex);
    lastPacked = packed;
    at = now;
    changed.notify_all();
  }
};

// Cuts 5-byte reports out of a byte stream; the packed value as the library
// decodes a well-formed report.
class ReportFramer {
 public:
  template <typename Deliver>
  void Feed(const unsigned char* bytes, size_t count, Deliver deliver) {
    for (size_t i = 0; i < count; ++i) {
      const unsigned char c = bytes[i];
      if (c >= 0x80 && c <= 0x8F) {
        report_[0] = c;
        position_ = 1;
      } else if (position_ > 0) {
        report_[position_++] = c;
        if (position_ == 5) {
          position_ = 0;
          const long x = (((report_[1] & 0x0F) << 7) | report_[2]) * 32;
          const long y = (((report_[3] & 0x0F) << 7) | report_[4]) * 32;
          deliver(x | (y << 16));
        }
      }
    }
  }

 private:
  unsigned char report_[5] = {};
  int position_ = 0;
};

// One hand-off: the reader thread passes each report to a consumer thread,
// which records it.
class Consumer {
 public:
  explicit Consumer(Arrival& arrival) : thread_([this, &arrival] { Run(arrival); }) {}
  ~Consumer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_one();
    thread_.join();
  }
  void Deliver(long packed) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.push_back(packed);
    }
    changed_.notify_one();
  }

 private:
  void Run(Arrival& arrival) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stop_ || !pending_.empty(); });
      if (stop_) return;
      std::vector<long> reports;
      reports.swap(pending_);
      lock.unlock();
      for (long packed : reports) arrival.Record(packed);
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<long> pending_;
  bool stop_ = false;
  std::thread thread_;
};

void SetLine(int fd, int vmin) {
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  t.c_cc[VMIN] = static_cast<cc_t>(vmin);
  t.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &t);
  tcflush(fd, TCIFLUSH);
}

// The design floor's reader: reads of up to 3 bytes, each ending with its 3rd
// byte, 1 ms after its last byte, or 503 ms after it started.
void FloorReader(int fd, int stop, Consumer& consumer) {
  ReportFramer framer;
  pollfd fds[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
  for (;;) {
    unsigned char buffer[3];
    size_t got = 0;
    const Clock::time_point started = Clock::now();
    Clock::time_point last{};
    while (got < 3) {
      const Clock::time_point end = got == 0 ? started + std::chrono::milliseconds(503)
                                             : last + std::chrono::milliseconds(1);
      const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - Clock::now()).count();
      if (left <= 0) break;
      const timespec timeout{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
      if (ppoll(fds, 2, &timeout, nullptr) < 0) continue;
      if (fds[1].revents != 0) return;
      if (fds[0].revents & POLLIN) {
        const ssize_t n = read(fd, buffer + got, 3 - got);
        if (n > 0) {
          got += static_cast<size_t>(n);
          last = Clock::now();
        }
      }
    }
    framer.Feed(buffer, got, [&](long packed) { consumer.Deliver(packed); });
  }
}

// The plain termios reader: poll, then every byte there is.
void TermiosReader(int fd, int stop, Consumer& consumer) {
  ReportFramer framer;
  pollfd fds[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    unsigned char buffer[64];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) framer.Feed(buffer, static_cast<size_t>(n), [&](long packed) { consumer.Deliver(packed); });
  }
}

struct Figures {
  std::vector<double> latencies;
  double cpuSeconds = 0;      // whole process
  long switches = 0;          // whole process
  double designCpuSeconds = 0;  // the design's own threads, without the player
  long designSwitches = 0;
  int reports = 0;
  int lost = 0;

  double p(double percentile) const { return vx::figures::Percentile(latencies, percentile); }
  double PerReport(double total) const { return reports == 0 ? 0 : total / reports; }
};

long ContextSwitches() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw + usage.ru_nivcsw;
}

// CPU seconds and context switches of every thread but the calling one.
struct OtherThreads {
  double cpuSeconds = 0;
  long switches = 0;

  static OtherThreads Now() {
    OtherThreads total;
    const int self = static_cast<int>(gettid());
    for (int tid : vx::figures::TaskIds()) {
      if (tid == self) continue;
      total.cpuSeconds += vx::figures::TaskCpuSeconds(tid);
      total.switches += vx::figures::TaskContextSwitches(tid);
    }
    return total;
  }
};

// Writes COUNT reports on MASTER, 3 ms apart, waiting for each at ARRIVAL.
void Play(int master, Arrival& arrival, int count, int& sequence, Figures& out) {
  const double cpu = vx::figures::ProcessCpuSeconds();
  const long switches = ContextSwitches();
  const OtherThreads design = OtherThreads::Now();
  for (int i = 0; i < count; ++i, ++sequence) {
    const int x = 1 + sequence % 2000, y = 1 + (sequence * 7) % 2000;
    const unsigned char report[5] = {0x81, static_cast<unsigned char>(x >> 7), static_cast<unsigned char>(x & 0x7F),
                                     static_cast<unsigned char>(y >> 7), static_cast<unsigned char>(y & 0x7F)};
    const long packed = static_cast<long>(x * 32) | (static_cast<long>(y * 32) << 16);
    if (write(master, report, sizeof report) != static_cast<ssize_t>(sizeof report)) {
      ++out.lost;
      continue;
    }
    const auto written = Clock::now();
    std::unique_lock<std::mutex> lock(arrival.mutex);
    if (arrival.changed.wait_for(lock, std::chrono::seconds(1), [&] { return arrival.lastPacked == packed; })) {
      out.latencies.push_back(vx::figures::Microseconds(arrival.at - written));
    } else {
      ++out.lost;
    }
    lock.unlock();
    usleep(3000);  // reports a few milliseconds apart, as from a finger
  }
  const OtherThreads designAfter = OtherThreads::Now();
  out.cpuSeconds += vx::figures::ProcessCpuSeconds() - cpu;
  out.switches += ContextSwitches() - switches;
  out.designCpuSeconds += designAfter.cpuSeconds - design.cpuSeconds;
  out.designSwitches += designAfter.switches - design.switches;
  out.reports += count;
}

bool LibraryBlock(int master, HWND window, Arrival& arrival, int count, int& sequence, Figures& out) {
  int32_t key = 0;
  if (CreateWorkingCommPort(kPort, &key, 1) != 1) return false;
  RegisterCommNotification(key, window, kMessage, VANTRIX_NOTIFY_REPORT);
  usleep(50 * 1000);  // past the configuration and the first read
  Play(master, arrival, count, sequence, out);
  CloseWorkingCommPort(key);
  return true;
}

template <typename Reader>
void ReaderBlock(Reader reader, int slave, int vmin, int master, Arrival& arrival, int count, int& sequence,
                 Figures& out) {
  SetLine(slave, vmin);
  const int stop = eventfd(0, EFD_CLOEXEC);
  {
    Consumer consumer(arrival);
    std::thread thread([&] { reader(slave, stop, consumer); });
    usleep(50 * 1000);
    Play(master, arrival, count, sequence, out);
    const uint64_t one = 1;
    (void)!write(stop, &one, sizeof one);
    thread.join();
  }
  close(stop);
}

// Pins the process to the last four CPUs it may run on; returns their list.
std::string PinToFourCpus() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return "not pinned";
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  std::string list;
  int taken = 0;
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && taken < 4; --cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    CPU_SET(cpu, &chosen);
    list = std::to_string(cpu) + (list.empty() ? "" : " ") + list;
    ++taken;
  }
  if (sched_setaffinity(0, sizeof chosen, &chosen) != 0) return "not pinned";
  return "CPUs " + list;
}

void PrintRow(const char* name, const Figures& f) {
  std::printf("  %-13s %8.0f %8.0f %9.0f %9.2f %9.0f %9.2f %5d\n", name, f.p(50), f.p(99),
              f.PerReport(f.designCpuSeconds) * 1e6, f.PerReport(static_cast<double>(f.designSwitches)),
              f.PerReport(f.cpuSeconds) * 1e6, f.PerReport(static_cast<double>(f.switches)), f.lost);
}

double Ratio(double a, double b) { return b == 0 ? 0 : a / b; }

}  // namespace

int main(int argc, char** argv) {
  const int perDesign = argc > 1 ? std::max(kBlock, std::atoi(argv[1]) / kBlock * kBlock) : 1000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string pinned = PinToFourCpus();

  int master = -1, slave = -1;
  char slavePath[128] = {};
  if (openpty(&master, &slave, slavePath, nullptr, nullptr) != 0) {
    std::perror("openpty");
    return 1;
  }
  SetLine(master, 1);
  vx::platform::MapTty(kPort, slavePath);

  Arrival arrival;
  vx::testing::PumpingWindow window([&](UINT message, WPARAM, LPARAM lParam) {
    if (message == kMessage) arrival.Record(static_cast<long>(lParam));
  });

  std::printf("machine: %s; %s\n", vx::figures::MachineLine().c_str(), pinned.c_str());
  std::printf("report latency, pty master write -> consumer, %d reports per design and run, in alternating blocks "
              "of %d, 3 ms apart\n",
              perDesign, kBlock);
  int sequence = 0;
  int lostTotal = 0;
  for (int run = 1; run <= runs; ++run) {
    Figures library, floor, termios;
    for (int block = 0; block < perDesign / kBlock; ++block) {
      if (!LibraryBlock(master, window.window(), arrival, kBlock, sequence, library)) {
        std::fprintf(stderr, "report_latency: cannot open %s on %s\n", kPort, slavePath);
        return 1;
      }
      ReaderBlock(FloorReader, slave, 0, master, arrival, kBlock, sequence, floor);
      ReaderBlock(TermiosReader, slave, 1, master, arrival, kBlock, sequence, termios);
    }
    std::printf("run %d of %d:\n", run, runs);
    std::printf("  %-13s %8s %8s %19s %19s %5s\n", "", "", "", "design's threads", "whole process", "");
    std::printf("  %-13s %8s %8s %9s %9s %9s %9s %5s\n", "design", "p50 us", "p99 us", "CPU us", "switches",
                "CPU us", "switches", "lost");
    PrintRow("library", library);
    PrintRow("design floor", floor);
    PrintRow("termios", termios);
    std::printf("  library / design floor: p50 %.3f, p99 %.3f; design's threads: CPU %.2f, switches %.2f; "
                "whole process: CPU %.2f, switches %.2f\n",
                Ratio(library.p(50), floor.p(50)), Ratio(library.p(99), floor.p(99)),
                Ratio(library.designCpuSeconds, floor.designCpuSeconds),
                Ratio(library.designSwitches, floor.designSwitches), Ratio(library.cpuSeconds, floor.cpuSeconds),
                Ratio(library.switches, floor.switches));
    lostTotal += library.lost + floor.lost + termios.lost;
  }
  vx::platform::UnmapTty(kPort);
  close(slave);
  close(master);
  return lostTotal == 0 ? 0 : 1;
}
