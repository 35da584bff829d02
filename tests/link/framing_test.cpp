// The byte step of the reader: a table of byte streams, each fed in several
// chunkings, must give the same frames and stored responses every time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/frame_assembler.h"
#include "link/touch_report.h"

namespace {

using Bytes = std::vector<BYTE>;

// Records what the framing hands to its port, in order.
struct RecordingSink : FrameSink {
  // The cases that wait for no answer leave this at 0, and none of their packets may produce a
  // store event.
  BYTE awaited = 0;
  // Both callbacks write to one list, so a store that came after its frame would fail the
  // comparison.
  std::vector<std::string> events;  // "store:" / "frame:" + hex

  static std::string Hex(const BYTE* p, DWORD n) {
    std::string s;
    char b[4];
    for (DWORD i = 0; i < n; ++i) {
      // Two digits and the closing zero fit in the four bytes; the separator goes before every
      // byte but the first, as in "31 32".
      snprintf(b, sizeof b, "%02X", p[i]);
      s += (i ? " " : "") + std::string(b);
    }
    return s;
  }
  // For 0A 03 'D' '1' '2' the length is 3: the letter is skipped and 31 32 00 is recorded. The
  // packet therefore has to be readable for length + 1 bytes.
  void StoreIfAwaited(const BYTE* packet, DWORD length) override {
    // The port stores L bytes from byte 1 (payload + the terminating zero).
    if (AnswersAwaitedCommand(packet[0], awaited)) events.push_back("store:" + Hex(packet + 1, length));
  }
  // For a packet the length here includes the letter and the added zero, one more than the length
  // byte said: 44 31 32 00 for a 3. A report comes as its five bytes with no zero.
  void DeliverFrame(const BYTE* frame, DWORD length) override {
    events.push_back("frame:" + Hex(frame, length));
  }
};

struct FramingCase {
  const char* name;
  BYTE awaited;
  Bytes stream;
  std::vector<std::string> expected;
};

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The bytes 0x61 to 0x70, all different, so a frame shows which of them were taken. None is 0x0A
// or has its high bit set, so when they fall between frames they cannot start one.
Bytes Sixteen() {
  Bytes b;
  for (BYTE i = 0; i < 16; ++i) b.push_back(static_cast<BYTE>('a' + i));
  return b;
}

const std::vector<FramingCase>& Cases() {
  // A set high bit alone does not start a report: 0x90 and 0xFF are dropped as garbage, while 0x80
  // and 0x81 open one. Inside a packet such bytes are data, and straight after 0x0A even 0x81 is a
  // length. With length 0x20, sixteen bytes make the frame, the 'z' after them is dropped and the
  // 0x81 behind it starts a report.
  static const std::vector<FramingCase> cases = {
      {"report", 0, {0x81, 0x0F, 0x7F, 0x00, 0x01}, {"frame:81 0F 7F 00 01"}},
      {"status byte restarts report", 0,
       {0x80, 0x01, 0x02, 0x81, 0x0F, 0x7F, 0x00, 0x01}, {"frame:81 0F 7F 00 01"}},
      {"answer stored before dispatch", 'D', {0x0A, 0x03, 'D', '1', '2'},
       {"store:31 32 00", "frame:44 31 32 00"}},
      {"other letter only dispatched", 'E', {0x0A, 0x03, 'D', '1', '2'}, {"frame:44 31 32 00"}},
      {"zero payload byte kept in bytes", 'D', {0x0A, 0x04, 'D', '1', 0x00, '2'},
       {"store:31 00 32 00", "frame:44 31 00 32 00"}},
      {"0x0A inside a report is data", 0, {0x81, 0x0A, 0x01, 0x0A, 0x02}, {"frame:81 0A 01 0A 02"}},
      {"status bytes inside a packet are data", 0, {0x0A, 0x03, 'C', 0x81, 0x85},
       {"frame:43 81 85 00"}},
      {"letter of 0x80 or more never matches", 0x81, {0x0A, 0x01, 0x81}, {"frame:81 00"}},
      {"garbage between frames dropped", 0,
       Concat({{0x00, 0x41, 0x7F, 0x90, 0xFF, 0x0B}, {0x80, 0x00, 0x01, 0x00, 0x02}, {0x55},
               {0x0A, 0x01, 'A'}}),
       {"frame:80 00 01 00 02", "frame:41 00"}},
      {"length 0x20 taken as 16, 17th byte between frames", 0,
       Concat({{0x0A, 0x20}, Sixteen(), {'z', 0x81, 1, 2, 3, 4}}),
       {"frame:61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 00", "frame:81 01 02 03 04"}},
      {"length 0xFF taken as 16", 'a', Concat({{0x0A, 0xFF}, Sixteen()}),
       {"store:62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 00",
        "frame:61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 00"}},
      {"length 0 dropped, stream resynchronises", 0,
       Concat({{0x0A, 0x00}, Sixteen(), Sixteen(), {0x0A, 0x01, 'A'}}), {"frame:41 00"}},
      {"length 17 capped, status byte as length", 0, Concat({{0x0A, 0x81}, Sixteen()}),
       {"frame:61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 00"}},
      {"packet then report back to back", 'A', {0x0A, 0x01, 'A', 0x81, 0x00, 0x10, 0x00, 0x20},
       {"store:00", "frame:41 00", "frame:81 00 10 00 20"}},
  };
  return cases;
}

TEST(Framing, SameFramesForEveryChunking) {
  for (const FramingCase& c : Cases()) {
    // Chunks of one byte put a boundary at every position; the last size feeds the whole stream in
    // one call.
    for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{4}, size_t{5}, size_t{7}, c.stream.size()}) {
      SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(chunk));
      // The assembler carries a half-built frame from one Feed to the next, so each chunking
      // starts with a new one.
      FrameAssembler assembler;
      RecordingSink sink;
      sink.awaited = c.awaited;
      for (size_t at = 0; at < c.stream.size(); at += chunk) {
        // The last piece may be shorter, and a chunk larger than the stream becomes the whole
        // stream.
        const size_t n = std::min(chunk, c.stream.size() - at);
        assembler.Feed(c.stream.data() + at, static_cast<DWORD>(n), sink);
      }
      EXPECT_EQ(sink.events, c.expected);
    }
  }
}

TEST(Framing, StateSurvivesEmptyReads) {
  FrameAssembler assembler;
  RecordingSink sink;
  const BYTE first[] = {0x81, 0x0F, 0x7F};
  const BYTE second[] = {0x00, 0x01};
  assembler.Feed(first, 3, sink);
  // The three bytes already taken have to survive this call, for the next two to complete the
  // report.
  assembler.Feed(nullptr, 0, sink);  // a read that returned nothing
  assembler.Feed(second, 2, sink);
  EXPECT_EQ(sink.events, std::vector<std::string>{"frame:81 0F 7F 00 01"});
}

TEST(Framing, CapLength) {
  // Lengths from 0x80 up would turn negative in a signed byte and slip under a cap of 16; here
  // they come out as 16. A 0 stays 0 and is not raised to a usable length.
  const struct {
    BYTE in;
    DWORD out;
  } table[] = {{0, 0}, {1, 1}, {16, 16}, {17, 16}, {0x7F, 16}, {0x80, 16}, {0xFF, 16}};
  for (const auto& row : table) EXPECT_EQ(FrameAssembler::CapLength(row.in), row.out) << int(row.in);
}

TEST(TouchReport, Decode) {
  // The low word is X * 32 and the high word Y * 32, each cut to 16 bits. In the first row X is 15
  // * 128 + 127 = 2047, giving 0xFFE0, and Y is 1, giving 0x0020. The last two rows lack the high
  // bit in the first byte and are refused.
  const struct {
    Bytes bytes;
    int accepted;
    int touch;
    DWORD packed;
  } table[] = {
      {{0x81, 0x0F, 0x7F, 0x00, 0x01}, 1, 1, 0x0020FFE0u},
      {{0x80, 0x00, 0x00, 0x00, 0x00}, 1, 0, 0},
      {{0x8F, 0x00, 0x01, 0x0F, 0x7F}, 1, 1, 0xFFE00020u},  // bits 3..1 ignored
      {{0x80, 0xFF, 0xFF, 0x00, 0x00}, 1, 0, 0x0000EFE0u},  // (-1*128 - 1) * 32 mod 65536
      {{0x81, 0x7F, 0x7F, 0x10, 0x00}, 1, 1, 0x0000FFE0u},  // (127*128+127)*32 and 16*128*32 wrap
      {{0x7F, 0x01, 0x01, 0x01, 0x01}, 0, -7, 0xDEADBEEFu},
      {{0x41, 0x01, 0x01, 0x01, 0x01}, 0, -7, 0xDEADBEEFu},
  };
  for (const auto& row : table) {
    // Values that no accepted row produces, so the refused rows also prove that the decoder leaves
    // both outputs alone.
    int touch = -7;
    DWORD packed = 0xDEADBEEFu;
    EXPECT_EQ(DecodeTouchReportBytes(row.bytes.data(), &touch, &packed), row.accepted);
    EXPECT_EQ(touch, row.touch);
    EXPECT_EQ(packed, row.packed) << std::hex << packed;
  }
}

}  // namespace
