// CPU time of an idle open port: a working port held open on a controller
// that sends nothing, on each attachment, against a bare thread that sleeps in
// a loop with the period at which the port's reader wakes when idle (the
// serial read time-out, 503 ms for the reader's 3 bytes; the PS/2 poll pause,
// 5 ms), with the platform's Sleep, the call that makes the PS/2 pause.
//
// The figures of a few microseconds a wake move by half between runs on a
// shared virtual machine, so the two are measured in alternating short blocks
// (port, bare, bare, port, ...): a block with the port open and the bare thread
// parked, a block with the port closed and the bare thread running. Each block
// gives the CPU per period of its threads (their CPU from /proc schedstat over
// the times they went to sleep, which a period ends with, so that a block's
// edges cost no fraction of a period); each pair of blocks gives a ratio and
// the CPU per period beyond the bare thread's, and the medians over the pairs
// are printed. The measured threads (the port's and the bare one) run on one
// CPU, the last one the process may use; the rest of the process on the others.
// On the pty, each round of blocks also measures the design's floor
// (tty_floor.h), one thread waiting on the tty in epoll with the same period,
// two ways: arming a timer descriptor for each wait (the platform's design)
// and with epoll_pwait2's own time-out; each is set against the bare sleeper
// and the port against each.
// Usage: bench_idle_cpu [ATTACHMENT...] (Serial, Pty, Ps2; all three if none)
#include <sched.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Vantrix.h"
#include "figures_util.h"
#include "win32/api.h"
#include "support/controller_fixture.h"
#include "tty_floor.h"

namespace {

using vx::testing::Attachment;

// How an attachment is measured: the period at which its idle reader wakes,
// the length of a block, the pairs of blocks, and the time after an open
// before its block starts (past the configuration and the first reads).
struct Plan {
  DWORD periodMs;
  int blockMs;
  int pairs;
  int settleMs;
};

Plan PlanFor(Attachment attachment) {
  switch (attachment) {
    case Attachment::Ps2: return {5, 100, 45, 50};
    // The pty's rounds hold four blocks (with the two floors): one more
    // round, and the whole run stays under a minute.
    case Attachment::Pty: return {503, 2012, 6, 300};
    case Attachment::PnP:
    case Attachment::Serial: break;
  }
  return {503, 2012, 5, 300};
}

void SleepMs(int ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

// The CPUs of the measured threads and of the rest of the process.
struct Cpus {
  cpu_set_t measured;
  cpu_set_t rest;
};

Cpus SplitCpus() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  sched_getaffinity(0, sizeof allowed, &allowed);
  Cpus cpus{};
  CPU_ZERO(&cpus.measured);
  cpus.rest = allowed;
  int last = -1;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) last = cpu;
  }
  if (last < 0) return cpus;
  CPU_SET(last, &cpus.measured);
  if (CPU_COUNT(&allowed) > 1) CPU_CLR(last, &cpus.rest);
  return cpus;
}

void Pin(int tid, const cpu_set_t& set) { sched_setaffinity(tid, sizeof set, &set); }

// The CPU and the sleeps of each of a set of threads.
struct Sample {
  double cpu = 0;
  std::vector<long> sleeps;
};

Sample SampleOf(const std::vector<int>& tids) {
  Sample sample;
  for (int tid : tids) {
    sample.cpu += vx::figures::TaskCpuSeconds(tid);
    sample.sleeps.push_back(vx::figures::TaskVoluntarySwitches(tid));
  }
  return sample;
}

// One block's figures: CPU per period and per second of its threads.
struct Block {
  double perPeriodUs = 0;
  double perSecondMs = 0;
  long periods = 0;
};

// Samples TIDS over BLOCK_MS. A period is one sleep of the thread that slept
// most in the block: the one that wakes at the period (the port's reader).
Block MeasureBlock(const std::vector<int>& tids, int blockMs) {
  const auto start = vx::figures::Clock::now();
  const Sample before = SampleOf(tids);
  SleepMs(blockMs);
  const Sample after = SampleOf(tids);
  const double seconds = vx::figures::Microseconds(vx::figures::Clock::now() - start) / 1e6;
  Block block;
  for (size_t i = 0; i < tids.size(); ++i) block.periods = std::max(block.periods, after.sleeps[i] - before.sleeps[i]);
  block.perSecondMs = (after.cpu - before.cpu) / seconds * 1e3;
  if (block.periods > 0) block.perPeriodUs = (after.cpu - before.cpu) / static_cast<double>(block.periods) * 1e6;
  return block;
}

// A bare thread that sleeps PERIOD in a loop with the platform's Sleep while
// it is running, and waits, not counted, while parked.
class BareSleeper {
 public:
  BareSleeper(DWORD period, const cpu_set_t& cpu)
      : thread_([this, period] {
          tid_ = static_cast<int>(gettid());
          std::unique_lock<std::mutex> lock(mutex_);
          for (;;) {
            changed_.wait(lock, [this] { return !parked_ || stop_; });
            if (stop_) return;
            lock.unlock();
            while (running_.load()) Sleep(period);
            lock.lock();
            parked_ = true;
            changed_.notify_all();
          }
        }) {
    while (tid_ == 0) usleep(1000);
    Pin(tid_, cpu);
  }
  ~BareSleeper() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      running_ = false;
    }
    changed_.notify_all();
    thread_.join();
  }
  void Run() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      running_ = true;
      parked_ = false;
    }
    changed_.notify_all();
  }
  // Returns once the thread has ended its last sleep.
  void Park() {
    std::unique_lock<std::mutex> lock(mutex_);
    running_ = false;
    changed_.wait(lock, [this] { return parked_; });
  }
  int tid() const { return tid_; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> running_{false};
  bool parked_ = true;
  bool stop_ = false;
  std::atomic<int> tid_{0};
  std::thread thread_;
};

// A block with the port open: the threads that appeared with it are measured,
// on the measured CPU.
bool MeasurePortBlock(const vx::testing::ControllerFixture& controller, const Plan& plan, const Cpus& cpus,
                      Block* block, size_t* threads) {
  const auto tasksBefore = vx::figures::TaskIds();
  int32_t key = 0;
  if (CreateWorkingCommPort(controller.portName().c_str(), &key, 0) != 1) return false;
  const auto tasksOpen = vx::figures::TaskIds();
  std::vector<int> added;
  std::set_difference(tasksOpen.begin(), tasksOpen.end(), tasksBefore.begin(), tasksBefore.end(),
                      std::back_inserter(added));
  for (int tid : added) Pin(tid, cpus.measured);
  SleepMs(plan.settleMs);
  *block = MeasureBlock(added, plan.blockMs);
  *threads = added.size();
  CloseWorkingCommPort(key);
  return true;
}

Block MeasureBareBlock(BareSleeper& bare, const Plan& plan) {
  bare.Run();
  SleepMs(std::max<int>(50, static_cast<int>(plan.periodMs) + plan.periodMs / 2));
  const Block block = MeasureBlock({bare.tid()}, plan.blockMs);
  bare.Park();
  return block;
}

double Median(std::vector<double> values) { return vx::figures::Percentile(std::move(values), 50); }

// A block of the design's floor on the pty (tty_floor.h): the tty opened as
// the port opens it and one reader thread waiting on it, measured on the
// measured CPU; it waits at once, so a short settling time does.
constexpr int kFloorSettleMs = 50;

bool MeasureFloorBlock(const vx::testing::ControllerFixture& controller, vx::figures::FloorIdleReader::Way way,
                       const Plan& plan, const Cpus& cpus, Block* block) {
  const int fd = vx::figures::OpenRawTty(controller.pty()->slavePath());
  if (fd < 0) return false;
  bool ok = false;
  {
    vx::figures::FloorIdleReader reader(fd, way, std::chrono::milliseconds(plan.periodMs), cpus.measured);
    if (reader.ok()) {
      SleepMs(kFloorSettleMs);
      *block = MeasureBlock({reader.tid()}, plan.blockMs);
      ok = reader.ok();
    }
  }
  close(fd);
  return ok;
}

// What a round of blocks measures: the port, the bare sleeper and, on the pty,
// the design's two floors.
enum Kind { kPort, kBare, kFloorTimer, kFloorWait, kKinds };

struct Series {
  std::vector<double> perPeriodUs, perSecondMs;
};

std::vector<double> Ratios(const Series& over, const Series& under) {
  std::vector<double> ratios;
  for (size_t i = 0; i < over.perPeriodUs.size(); ++i) ratios.push_back(over.perPeriodUs[i] / under.perPeriodUs[i]);
  return ratios;
}

std::vector<double> Excess(const Series& over, const Series& under) {
  std::vector<double> excess;
  for (size_t i = 0; i < over.perPeriodUs.size(); ++i) excess.push_back(over.perPeriodUs[i] - under.perPeriodUs[i]);
  return excess;
}

std::string Quartiles(const std::vector<double>& ratios) {
  char text[64];
  std::snprintf(text, sizeof text, "%5.2f (%4.2f-%4.2f)", Median(ratios), vx::figures::Percentile(ratios, 25),
                vx::figures::Percentile(ratios, 75));
  return text;
}

void Measure(Attachment attachment, const Cpus& cpus) {
  const Plan plan = PlanFor(attachment);
  vx::testing::ControllerFixture controller(attachment);
  BareSleeper bare(plan.periodMs, cpus.measured);
  const bool floors = attachment == Attachment::Pty;
  const int kinds = floors ? kKinds : kBare + 1;
  Series series[kKinds];
  size_t threads = 0;
  for (int pair = 0; pair < plan.pairs; ++pair) {
    Block blocks[kKinds];
    // Alternately in order and in reverse order (port, bare, ... then ...,
    // bare, port), so that a drift of the machine falls on all alike.
    for (int step = 0; step < kinds; ++step) {
      const int kind = pair % 2 == 0 ? step : kinds - 1 - step;
      switch (kind) {
        case kPort:
          if (!MeasurePortBlock(controller, plan, cpus, &blocks[kPort], &threads)) {
            std::printf("  %-6s cannot open %s\n", vx::testing::AttachmentName(attachment),
                        controller.portName().c_str());
            return;
          }
          break;
        case kBare:
          blocks[kBare] = MeasureBareBlock(bare, plan);
          break;
        case kFloorTimer:
        case kFloorWait: {
          const auto way = kind == kFloorTimer ? vx::figures::FloorIdleReader::Way::TimerFd
                                               : vx::figures::FloorIdleReader::Way::WaitTimeout;
          if (!MeasureFloorBlock(controller, way, plan, cpus, &blocks[kind])) blocks[kind] = Block{};
          break;
        }
        default:
          break;
      }
    }
    if (std::any_of(blocks, blocks + kinds, [](const Block& b) { return b.periods == 0; })) continue;
    for (int kind = 0; kind < kinds; ++kind) {
      series[kind].perPeriodUs.push_back(blocks[kind].perPeriodUs);
      series[kind].perSecondMs.push_back(blocks[kind].perSecondMs);
    }
  }
  const Series& port = series[kPort];
  const Series& plain = series[kBare];
  if (port.perPeriodUs.empty()) {
    std::printf("  %-6s no block saw a period\n", vx::testing::AttachmentName(attachment));
    return;
  }
  const std::vector<double> ratios = Ratios(port, plain);
  std::printf("  %-6s %zu thread(s) %7.2f us/period %7.3f ms/s   bare %3lu ms sleeper %7.2f us/period %7.3f ms/s"
              "   port / bare %s   beyond the bare sleep %6.2f us/period (%zu pairs)\n",
              vx::testing::AttachmentName(attachment), threads, Median(port.perPeriodUs), Median(port.perSecondMs),
              static_cast<unsigned long>(plan.periodMs), Median(plain.perPeriodUs), Median(plain.perSecondMs),
              Quartiles(ratios).c_str(), Median(Excess(port, plain)), ratios.size());
  if (!floors) return;
  const char* names[kKinds] = {"", "", "timer fd + epoll_wait", "epoll_pwait2 time-out"};
  for (int kind : {kFloorTimer, kFloorWait}) {
    const Series& floor = series[kind];
    std::printf("  %-6s floor (%s) %7.2f us/period %7.3f ms/s   floor / bare %s   port / floor %s"
                "   port beyond the floor %6.2f us/period (same rounds)\n",
                vx::testing::AttachmentName(attachment), names[kind], Median(floor.perPeriodUs),
                Median(floor.perSecondMs), Quartiles(Ratios(floor, plain)).c_str(),
                Quartiles(Ratios(port, floor)).c_str(), Median(Excess(port, floor)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A plug-and-play device has no serial state, so a working port (a serial or
  // PS/2 port) does not open on it; its reader is the screen tools' alone.
  const Attachment measured[] = {Attachment::Serial, Attachment::Pty, Attachment::Ps2};
  std::vector<Attachment> chosen;
  for (int i = 1; i < argc; ++i) {
    const auto named = std::find_if(std::begin(measured), std::end(measured), [&](Attachment attachment) {
      return strcasecmp(argv[i], vx::testing::AttachmentName(attachment)) == 0;
    });
    if (named == std::end(measured)) {
      std::fprintf(stderr, "usage: %s [Serial|Pty|Ps2]...\n", argv[0]);
      return 2;
    }
    chosen.push_back(*named);
  }
  if (chosen.empty()) chosen.assign(std::begin(measured), std::end(measured));
  const Cpus cpus = SplitCpus();
  // Threads made from now on start on the other CPUs; the measured ones are
  // moved to theirs.
  sched_setaffinity(0, sizeof cpus.rest, &cpus.rest);
  int measuredCpu = -1;
  for (int cpu = 0; cpu < CPU_SETSIZE && measuredCpu < 0; ++cpu) {
    if (CPU_ISSET(cpu, &cpus.measured)) measuredCpu = cpu;
  }
  std::printf("machine: %s\n", vx::figures::MachineLine().c_str());
  std::printf("CPU of an idle open working port against a bare sleeper of its period, in alternating blocks "
              "on CPU %d; medians over the pairs of blocks (ratio quartiles in brackets):\n",
              measuredCpu);
  for (Attachment attachment : chosen) Measure(attachment, cpus);
  return 0;
}
