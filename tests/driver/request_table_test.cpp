// Every driver export against the simulated driver: the one request it sends
// (code, input bytes, output capacity, never overlapped) and its result, or no
// request at all where an argument check stops it.
#include <functional>

#include "driver_test_support.h"

namespace {

using vx::driver_test::Bytes;
using vx::driver_test::BytesOf;
using vx::driver_test::Le32;
using vx::driver_test::OpenDriver;
using vx::driver_test::Text;
using vx::driver_test::operator+;
using vx::testbed::PalmlinkDriver;
namespace code = vx::testbed::palmlink;

// Drives the exports through a table whose rows hold a setup, a call and the exact request and
// result expected from it. For each row the test installs a new simulated driver, runs the setup,
// clears the log, makes the call and compares the single log entry field by field. Rows marked
// with this zero code expect an empty log instead. The calls share global buffers, which the row's
// check then reads. A second test reads queued mouse data in several steps.
constexpr DWORD kNoRequest = 0;
// For requests that carry no input. It also fills the input column of rows that expect no request,
// where it is not compared.
const Bytes kNone;

struct RequestCase {
  const char* name;
  // May call exports itself, as CreateTwoInstances does; the requests this causes are wiped from
  // the log before the tested call.
  std::function<void(PalmlinkDriver&)> setup;  // before the log is cleared; may be empty
  std::function<int()> call;
  // Most rows use the named codes. The row for a caller's own code writes the number out: function
  // 0x105 times 4 is 0x414, which on top of 0x80000000 gives 0x80000414.
  DWORD code;  // kNoRequest: nothing must reach the driver
  // Compared byte for byte, length included. AssignCommPortName(3, "COM4") sends 17 bytes: the
  // port 3, the length 5 counting the NUL, the four letters, the NUL and four zero bytes.
  // GetConnectCommPortNameLength, in contrast, reports 4 for a name of four letters.
  Bytes input;
  // The room offered for the reply, in bytes, not what comes back. Reading ten mouse records
  // offers 10 times 6, so 60; reading none offers 0.
  DWORD outputSize;
  // Not always a success flag: RemovePnPDeviceInstance(0) sends its request and gives 0, while id
  // 2 gives 1.
  int result;
  // Not run for rows that expect no request, since the loop moves on before reaching it.
  std::function<void(PalmlinkDriver&)> check;  // driver state or caller buffers afterwards; may be empty
};

// Caller-side buffers the cases write into and check.
uint32_t g_value;
// Global because the calls take no arguments and their lambdas capture nothing. The contents
// outlive a row, so a row that depends on the starting value sets it in its setup.
char g_name[16];
int32_t g_instances[4];
// Set to 0 before the AddPnPDeviceInstance row, because that export's result depends on whether
// the variable is nonzero afterwards.
int32_t g_instance;
DevicePanelParameter g_panel;
TouchMouseMode g_mouseMode;
BoundCoefficients g_bound;
FilterCoefficients g_filter;
SoundInfo g_sound;
MouseData g_mouse[10];

// Gives a panel record with one byte value throughout, except for the device index at its start.
DevicePanelParameter PanelFor(int32_t device, uint8_t fill) {
  DevicePanelParameter record;
  std::memset(&record, fill, sizeof record);
  // Has to follow the fill, which covers these bytes too. PanelFor(4, 0x5A) starts with 04 00 00
  // 00 and goes on with 5A to the end.
  record.device = device;
  return record;
}

// All values differ, so bytes that are swapped, dropped or doubled on the way make the comparison
// fail.
const uint8_t kPnpRecord[8] = {1, 2, 3, 4, 5, 6, 7, 8};
const TouchMouseMode kMouseMode = {{11, 22, 33}};
// Shares no value with the desktop rectangle below, so a mix-up of the two records or their
// requests would be seen.
const MonitorRect kMonitor = {{1, 2, 3, 4, 5}};
const VirtualDesktopRect kDesktop = {{6, 7, 8, 9, 10}};
const SoundInfo kSound = {440, 120};

// Leaves the ids 1 and 2 in a new driver, in that order. The rows for deleting, counting and
// listing rely on these numbers.
void CreateTwoInstances(PalmlinkDriver&) {
  CreateDeviceInstance("A");
  CreateDeviceInstance("B");
}

// Builds the table when the test runs, by which time the globals it copies from, such as the empty
// input, have been constructed.
std::vector<RequestCase> Cases() {
  // Static because the lambda in the table uses it after this function has returned; an ordinary
  // local would be gone by then.
  static const DevicePanelParameter kPanelToSet = PanelFor(4, 0x5A);
  return {
      // Library and channel.
      {"GetTouchRotation", [](PalmlinkDriver& d) { d.setRotation(3); }, [] { return GetTouchRotation(&g_value); },
       code::kGetTouchRotation, kNone, 4, 1, [](PalmlinkDriver&) { EXPECT_EQ(g_value, 3u); }},
      {"GetTouchRotation(null)", {}, [] { return GetTouchRotation(nullptr); }, kNoRequest, kNone, 0, 0, {}},
      {"SetTouchRotation", {}, [] { return SetTouchRotation(7); }, code::kSetTouchRotation, Le32(7), 0, 1,
       [](PalmlinkDriver& d) { EXPECT_EQ(d.rotation(), 7u); }},
      // Port hand-over.
      {"DisConnectCommPort", {}, [] { return DisConnectCommPort(2); }, code::kDisconnectCommPort, Le32(2), 0, 1,
       [](PalmlinkDriver& d) { EXPECT_FALSE(d.connected(2)); }},
      {"ReConnectCommPort", {}, [] { return ReConnectCommPort(2); }, code::kReconnectCommPort, Le32(2), 0, 1,
       [](PalmlinkDriver& d) { EXPECT_EQ(d.reconnects(2), 1); }},
      {"AssignCommPortName", {}, [] { return AssignCommPortName(3, "COM4"); }, code::kAssignCommPortName,
       Le32(3) + Le32(5) + Text("COM4") + Bytes{0} + Bytes(4, 0), 0, 1,
       [](PalmlinkDriver& d) { EXPECT_EQ(d.portName(3), "COM4"); }},
      {"GetConnectCommPortNameLength", [](PalmlinkDriver& d) { d.assignPort(2, "COM7", false); },
       [] { return GetConnectCommPortNameLength(2); }, code::kGetConnectCommPortNameLength, Le32(2), 4, 4, {}},
      {"GetConnectedCommPort",
       [](PalmlinkDriver& d) {
         d.assignPort(2, "COM7", false);
         // Without this fill, zeros already in the buffer could end the name and hide a missing
         // terminator.
         std::memset(g_name, 'x', sizeof g_name);
       },
       [] { return GetConnectedCommPort(2, g_name, sizeof g_name); }, code::kGetConnectedCommPort, Le32(2), 16, 1,
       [](PalmlinkDriver&) { EXPECT_STREQ(g_name, "COM7"); }},
      // Device instances.
      {"CreateDeviceInstance", {}, [] { return CreateDeviceInstance("TOUCH"); }, code::kCreateDeviceInstance,
       Text("TOUCH") + Bytes{0}, 4, 1, [](PalmlinkDriver& d) { EXPECT_EQ(d.instanceName(1), "TOUCH"); }},
      {"DeleteDeviceInstance", CreateTwoInstances, [] { return DeleteDeviceInstance(1); },
       code::kDeleteDeviceInstance, Le32(1), 0, 1,
       [](PalmlinkDriver& d) { EXPECT_EQ(d.instances(), std::vector<int32_t>{2}); }},
      {"QueryNumbersOfInstances", CreateTwoInstances, [] { return QueryNumbersOfInstances(code::kQueryInstanceCount); },
       code::kQueryInstanceCount, kNone, 4, 2, {}},
      // Any code of the caller's goes out as it stands.
      {"QueryNumbersOfInstances(any code)", [](PalmlinkDriver& d) { d.setCustomReply(code::Code(0x105), Le32(9)); },
       [] { return QueryNumbersOfInstances(code::Code(0x105)); }, 0x80000414, kNone, 4, 9, {}},
      {"EnumerateInstances",
       [](PalmlinkDriver& d) {
         CreateTwoInstances(d);
         // Clears what an earlier run left, so the ids found afterwards come from this reply.
         std::memset(g_instances, 0, sizeof g_instances);
       },
       [] { return EnumerateInstances(g_instances, sizeof g_instances, code::kEnumerateInstanceList); },
       code::kEnumerateInstanceList, kNone, 16, 1,
       [](PalmlinkDriver&) {
         EXPECT_EQ(g_instances[0], 1);
         EXPECT_EQ(g_instances[1], 2);
         // The sixteen bytes have room for four ids. Only two instances exist, so the third place
         // must still read 0.
         EXPECT_EQ(g_instances[2], 0);
       }},
      {"EnumerateInstances(null)", {}, [] { return EnumerateInstances(nullptr, 16, code::kEnumerateInstanceList); },
       kNoRequest, kNone, 0, 0, {}},
      {"AddPnPDeviceInstance", [](PalmlinkDriver&) { g_instance = 0; },
       [] { return AddPnPDeviceInstance(kPnpRecord, sizeof kPnpRecord, &g_instance); }, code::kAddPnPDeviceInstance,
       Bytes(kPnpRecord, kPnpRecord + 8), 4, 1,
       [](PalmlinkDriver& d) {
         // The setup put 0 here, so this 1 is the id from the reply, the first one a new driver
         // gives out.
         EXPECT_EQ(g_instance, 1);
         EXPECT_EQ(d.instanceRecord(1), Bytes(kPnpRecord, kPnpRecord + 8));
       }},
      {"AddPnPDeviceInstance(null)", {}, [] { return AddPnPDeviceInstance(nullptr, 8, &g_instance); }, kNoRequest,
       kNone, 0, 0, {}},
      {"RemovePnPDeviceInstance", CreateTwoInstances, [] { return RemovePnPDeviceInstance(2); },
       code::kRemovePnPDeviceInstance, Le32(2), 0, 1,
       [](PalmlinkDriver& d) { EXPECT_EQ(d.instances(), std::vector<int32_t>{1}); }},
      {"RemovePnPDeviceInstance(0)", {}, [] { return RemovePnPDeviceInstance(0); }, code::kRemovePnPDeviceInstance,
       Le32(0), 0, 0, {}},
      // Panel parameters.
      {"GetDevicePanelParameter",
       [](PalmlinkDriver& d) {
         PalmlinkDriver::PanelRecord record;
         record.fill(0x33);
         // The device index 4 as four little-endian bytes, written over the fill; the rest of the
         // record keeps 0x33.
         std::memcpy(record.data(), "\x04\0\0\0", 4);
         d.setPanelRecord(4, record);
         // The index in the caller's record picks the panel and is the only part sent, four bytes
         // in all. The body starts at 0, so any 0x33 in it must come from the driver.
         g_panel = PanelFor(4, 0);
       },
       [] { return GetDevicePanelParameter(&g_panel); }, code::kGetDevicePanelParameter, Le32(4), 300, 1,
       [](PalmlinkDriver&) {
         EXPECT_EQ(g_panel.device, 4);
         EXPECT_EQ(g_panel.body[0], 0x33);
         // The last byte of the record, at offset 299; together with the first body byte it shows
         // that the reply was copied to its end.
         EXPECT_EQ(g_panel.body[295], 0x33);
       }},
      {"GetDevicePanelParameter(null)", {}, [] { return GetDevicePanelParameter(nullptr); }, kNoRequest, kNone, 0, 0,
       {}},
      {"SetDevicePanelParameter", {}, [] { return SetDevicePanelParameter(&kPanelToSet); },
       code::kSetDevicePanelParameter, BytesOf(kPanelToSet), 0, 1,
       [](PalmlinkDriver& d) {
         PalmlinkDriver::PanelRecord stored = d.panelRecord(4);
         // Covers the device index as well as the body, since the record is sent as it stands, all
         // 300 bytes.
         EXPECT_EQ(0, std::memcmp(stored.data(), &kPanelToSet, 300));
       }},
      {"SetDevicePanelParameter(null)", {}, [] { return SetDevicePanelParameter(nullptr); }, kNoRequest, kNone, 0, 0,
       {}},
      // Touch settings.
      {"SwapAxis", {}, [] { return SwapAxis(1, -2); }, code::kSwapAxis, Le32(1) + Le32(0xFFFFFFFE), 0, 1,
       [](PalmlinkDriver& d) { EXPECT_EQ(d.swapAxis()[1], -2); }},
      {"Enable25Cal", {}, [] { return Enable25Cal(3, 4); }, code::kEnable25Cal, Le32(3) + Le32(4), 0, 1,
       [](PalmlinkDriver& d) { EXPECT_EQ(d.enable25Cal()[0], 3); }},
      {"SetTouchMouseMode", {}, [] { return SetTouchMouseMode(&kMouseMode); }, code::kSetTouchMouseMode,
       BytesOf(kMouseMode), 0, 1, [](PalmlinkDriver& d) { EXPECT_EQ(d.mouseMode()[2], 33u); }},
      {"SetTouchMouseMode(null)", {}, [] { return SetTouchMouseMode(nullptr); }, kNoRequest, kNone, 0, 0, {}},
      {"GetTouchMouseMode", [](PalmlinkDriver& d) { d.setMouseMode({{5, 6, 7}}); },
       [] { return GetTouchMouseMode(&g_mouseMode); }, code::kGetTouchMouseMode, kNone, 12, 1,
       [](PalmlinkDriver&) { EXPECT_EQ(g_mouseMode.value[2], 7u); }},
      {"GetTouchMouseMode(null)", {}, [] { return GetTouchMouseMode(nullptr); }, kNoRequest, kNone, 0, 0, {}},
      {"SetTouchBoundCoeff", {}, [] { return SetTouchBoundCoeff(&g_bound); }, kNoRequest, kNone, 0, 0, {}},
      {"GetTouchBoundCoeff", [](PalmlinkDriver& d) { d.setBoundCoefficients({{10, 20, 30, 40, 50, 60}}); },
       [] { return GetTouchBoundCoeff(&g_bound); }, code::kGetTouchBoundCoeff, kNone, 24, 1,
       [](PalmlinkDriver&) {
         EXPECT_EQ(g_bound.lowXPercent, 10);
         // The fourth of the six values set, which ties the field to offset 12 in the reply.
         EXPECT_EQ(g_bound.lowYPercent, 40);
         EXPECT_EQ(g_bound.reserved[1], 60);
       }},
      {"GetTouchBoundCoeff(null)", {}, [] { return GetTouchBoundCoeff(nullptr); }, kNoRequest, kNone, 0, 0, {}},
      {"GetTouchFilterCoeff", [](PalmlinkDriver& d) { d.setFilterCoefficients({{1, 2, 3, 4, 5, 6, 7, 8}}); },
       [] { return GetTouchFilterCoeff(&g_filter); }, code::kGetTouchFilterCoeff, kNone, 32, 1,
       [](PalmlinkDriver&) {
         EXPECT_EQ(g_filter.oldestWeight, 1);
         EXPECT_EQ(g_filter.enabled, 8);
       }},
      {"GetTouchFilterCoeff(null)", {}, [] { return GetTouchFilterCoeff(nullptr); }, kNoRequest, kNone, 0, 0, {}},
      {"GetTouchLanguageID", [](PalmlinkDriver& d) { d.setLanguageId(0x0407); }, [] { return GetTouchLanguageID(); },
       code::kGetTouchLanguageId, kNone, 4, 0x0407, {}},
      {"SetTouchLanguageID", {},
       [] {
         // The 0 returned below is the lambda's own, so this row is decided by the request and by
         // the language id stored in the driver.
         SetTouchLanguageID(0x0411);
         return 0;
       },
       code::kSetTouchLanguageId, Le32(0x0411), 0, 0, [](PalmlinkDriver& d) { EXPECT_EQ(d.languageId(), 0x0411u); }},
      {"WIN9XBeep", {},
       [] {
         WIN9XBeep();
         return 0;
       },
       code::kBeep, kNone, 0, 0, [](PalmlinkDriver& d) { EXPECT_EQ(d.beeps(), 1); }},
      // Monitors and sound.
      {"GetMultiMonitor", [](PalmlinkDriver& d) { d.setMultiMonitor(2); }, [] { return GetMultiMonitor(); },
       code::kGetMultiMonitor, kNone, 4, 2, {}},
      // A driver that reports no bytes for a set request: the result is that count, 0.
      {"SetMultiMonitor", {}, [] { return SetMultiMonitor(1); }, code::kSetMultiMonitor, Le32(1), 0, 0,
       [](PalmlinkDriver& d) { EXPECT_EQ(d.multiMonitor(), 1u); }},
      {"SetMonitorRect", {}, [] { return SetMonitorRect(&kMonitor); }, code::kSetMonitorRect, BytesOf(kMonitor), 0, 0,
       [](PalmlinkDriver& d) { EXPECT_EQ(d.monitorRect()[4], 5u); }},
      {"SetVirtualDesktopRect", {}, [] { return SetVirtualDesktopRect(&kDesktop); }, code::kSetVirtualDesktopRect,
       BytesOf(kDesktop), 0, 0, [](PalmlinkDriver& d) { EXPECT_EQ(d.virtualDesktopRect()[0], 6u); }},
      {"SetSoundInfo", {}, [] { return SetSoundInfo(&kSound); }, code::kSetSoundInfo, BytesOf(kSound), 0, 1,
       [](PalmlinkDriver& d) { EXPECT_EQ(d.soundInfo()[0], 440); }},
      {"GetSoundInfo", [](PalmlinkDriver& d) { d.setSoundInfo({{880, 60}}); }, [] { return GetSoundInfo(&g_sound); },
       code::kGetSoundInfo, kNone, 8, 1,
       [](PalmlinkDriver&) {
         // Both values differ from the defaults 500 and 50, so a fallback in place of the real
         // reply would be noticed.
         EXPECT_EQ(g_sound.first, 880);
         EXPECT_EQ(g_sound.second, 60);
       }},
      // Stops and mouse data (the waits are in touch_waits_test.cpp).
      {"StopBlockingWait", {}, [] { return StopBlockingWait(); }, code::kStopBlockingWait, Le32(0), 0, 1, {}},
      {"StopBlockingWaitPoint", {}, [] { return StopBlockingWaitPoint(); }, code::kStopBlockingWaitPoint, Le32(0), 0,
       1, {}},
      {"ReadMouseData(10)", {}, [] { return ReadMouseData(g_mouse, 10, &g_value); }, code::kReadMouseData, Le32(10),
       60, 1, {}},
      {"ReadMouseData(0)", {}, [] { return ReadMouseData(g_mouse, 0, &g_value); }, code::kReadMouseData, Le32(0), 0, 1,
       {}},
  };
}

// The fields of the log entry are compared separately, so one run shows every part of a request
// that has changed.
TEST(DriverRequests, EachExportSendsItsRequestAndReturnsItsResult) {
  for (const RequestCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // A new driver for each row: instance ids start at 1 again and counters such as beeps and
    // reconnects start at 0.
    OpenDriver driver;
    ASSERT_TRUE(driver.ready());
    if (c.setup) c.setup(*driver);
    // Must stand between setup and call. Otherwise the two requests of CreateTwoInstances would be
    // counted with the tested one and the size check below would fail.
    driver->ClearLog();

    EXPECT_EQ(c.call(), c.result);

    std::vector<vx::testbed::PalmlinkRequest> log = driver->Log();
    if (c.code == kNoRequest) {
      // The result was compared above, so a refused argument has to show both ways: the right
      // return value and no request.
      EXPECT_TRUE(log.empty());
      continue;
    }
    // Stops the test here if the log is empty, because the lines below read its first entry.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].code, c.code);
    EXPECT_EQ(log[0].input, c.input);
    EXPECT_EQ(log[0].outputSize, c.outputSize);
    EXPECT_FALSE(log[0].overlapped);
    if (c.check) c.check(*driver);
  }
}

TEST(DriverRequests, MouseDataArrivesInRecordsUpToTheCount) {
  OpenDriver driver;
  ASSERT_TRUE(driver.ready());
  // Queues three records marked in their first and last byte: 1 and 10, 2 and 20, 3 and 30.
  for (uint8_t i = 1; i <= 3; ++i) driver->PushMouseData({{i, 0, 0, 0, 0, static_cast<uint8_t>(i * 10)}});
  MouseData records[10];
  uint32_t returned = 0;
  // Asks for fewer records than are waiting; the third has to stay in the queue for the next call.
  EXPECT_EQ(ReadMouseData(records, 2, &returned), 1);
  // Counted in bytes, not records: two records of six bytes.
  EXPECT_EQ(returned, 12u);
  EXPECT_EQ(records[1].bytes[0], 2);
  // The last byte of the second record, at offset 11 of the reply, shows that records lie directly
  // behind one another.
  EXPECT_EQ(records[1].bytes[5], 20);
  EXPECT_EQ(ReadMouseData(records, 10, &returned), 1);
  // Room for ten but only one left, so the count drops to six bytes instead of the read failing or
  // waiting for more.
  EXPECT_EQ(returned, 6u);
  // Each call fills the array from its start, so the third record replaces the first one here.
  EXPECT_EQ(records[0].bytes[0], 3);
  EXPECT_EQ(ReadMouseData(records, 10, &returned), 1);
  // An empty queue still gives the result 1; only the count of 0 tells the caller that nothing was
  // read.
  EXPECT_EQ(returned, 0u);
}

}  // namespace
