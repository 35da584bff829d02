// Framing throughput: the controller stream as the reader thread sees it, a
// realistic mix of touch reports with the odd answer packet and line noise,
// cut into frames in reads of 3 bytes (the reader's) and of 64.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "link/frame_assembler.h"

namespace {

class CountingSink : public FrameSink {
 public:
  void StoreIfAwaited(const BYTE* packet, DWORD length) override { stored += packet[0] == 'D' ? length : 0; }
  void DeliverFrame(const BYTE* frame, DWORD length) override {
    ++frames;
    checksum += frame[length - 1];
  }
  uint64_t frames = 0;
  uint64_t stored = 0;
  uint64_t checksum = 0;
};

// About 95% of the bytes in touch reports; answers of 3 to 18 bytes (texts,
// EEPROM words, thresholds, acknowledgements); one stray byte in a thousand.
std::vector<BYTE> RealisticStream(size_t bytes) {
  std::mt19937 random(7);
  std::vector<BYTE> stream;
  stream.reserve(bytes + 32);
  int x = 1000, y = 1000;
  while (stream.size() < bytes) {
    const unsigned pick = random() % 100;
    if (pick < 90) {
      x = (x + static_cast<int>(random() % 17) - 8) & 0x7FF;
      y = (y + static_cast<int>(random() % 17) - 8) & 0x7FF;
      const BYTE status = static_cast<BYTE>(0x80 | (pick < 85 ? 1 : 0));
      stream.insert(stream.end(), {status, static_cast<BYTE>(x >> 7), static_cast<BYTE>(x & 0x7F),
                                   static_cast<BYTE>(y >> 7), static_cast<BYTE>(y & 0x7F)});
    } else if (pick < 99) {
      static const std::vector<std::vector<BYTE>> answers = {
          {0x0A, 0x05, 'D', '1', '.', '2', '3'},
          {0x0A, 0x04, 'C', 0x05, 0x34, 0x12},
          {0x0A, 0x05, 'H', 1, 2, 3, 4},
          {0x0A, 0x01, 'X'},
          {0x0A, 0x10, 'E', 'V', 'T', '-', '1', '0', '0', ' ', 'M', 'O', 'D', 'E', 'L', ' ', 'X', 'Y'},
      };
      const auto& answer = answers[random() % answers.size()];
      stream.insert(stream.end(), answer.begin(), answer.end());
    } else {
      stream.push_back(static_cast<BYTE>(0x20 + random() % 0x50));
    }
  }
  return stream;
}

void Framing(benchmark::State& state) {
  const std::vector<BYTE> stream = RealisticStream(1 << 16);
  const DWORD chunk = static_cast<DWORD>(state.range(0));
  FrameAssembler assembler;
  CountingSink sink;
  for (auto _ : state) {
    for (size_t offset = 0; offset < stream.size(); offset += chunk) {
      const DWORD count = static_cast<DWORD>(std::min<size_t>(chunk, stream.size() - offset));
      assembler.Feed(stream.data() + offset, count, sink);
    }
    benchmark::DoNotOptimize(sink.checksum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(sink.frames), benchmark::Counter::kIsRate);
}
BENCHMARK(Framing)->Arg(3)->Arg(64);

}  // namespace
