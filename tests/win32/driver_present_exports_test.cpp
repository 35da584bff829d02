// Every driver export with the driver present: the request it sends (code, input,
// reply capacity), what it makes of the reply, and its byte-count rules under
// the driver's faults.
#include <functional>
#include <string>

#include "driver_present.h"

namespace {

// Calls the library's driver exports and checks both sides of each call: the result the caller
// gets and the request the driver logged. The first test walks a table of calls in order against
// one driver state, so later rows read what earlier rows stored. The others cover null arguments,
// which must send nothing, and replies that fail, fall short or report an odd byte count, for
// which a table resets the driver and plants one fault per row. The last ones follow the default
// values, the port name text and the mouse data through several calls each.
constexpr uint32_t Code(uint32_t function) { return CTL_CODE(0x8000u, function, METHOD_BUFFERED, FILE_ANY_ACCESS); }
// Code(0x10C) is 0x80000000 + (0x10C << 2) = 0x80000430, since buffered method and any access add
// nothing. This code and the next have names because the exports that use them take the code as an
// argument.
constexpr uint32_t kQueryInstanceCount = Code(0x10C);
constexpr uint32_t kEnumerateInstanceList = Code(0x10D);

// Lays the values out as the driver logs them, low byte first whatever the host: 0x0411 becomes 11
// 04 00 00.
std::vector<uint8_t> U32(std::initializer_list<uint32_t> values) {
  std::vector<uint8_t> bytes;
  for (uint32_t v : values)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return bytes;
}

using DriverPresentExports = DriverPresent;

// One export call and the single request it must send.
struct Sent {
  const char* what;
  std::function<int(const VantrixDll&)> call;
  // Calls that check more than the return value fold a mismatch into -99, which no row expects.
  int result;
  uint32_t code;
  // Compared in full, except for the port name and panel record requests, where only these leading
  // bytes count.
  std::vector<uint8_t> input;
  // The reply capacity offered with the request, not the number of bytes that came back.
  uint32_t outputSize;
};

// The order of the rows matters. The rotation is set to 7 before it is read, COM5 is assigned
// before its length and text are asked for, and the create and add rows precede the count of 2,
// the list and the removals.
TEST_F(DriverPresentExports, EachExportSendsItsRequest) {
  // Static storage lets the lambdas below use these objects without capturing them, and keeps
  // their contents from one row to the next.
  static const char kName[] = "COM5";
  static const uint8_t kPnP[8] = {9, 8, 7, 6, 5, 4, 3, 2};
  static int32_t instance = 0;
  static DevicePanelParameter panel;
  static TouchMouseMode mouseMode = {{1, 2, 3}};
  static MonitorRect monitor = {{1, 2, 3, 4, 5}};
  static VirtualDesktopRect desktop = {{6, 7, 8, 9, 10}};
  static SoundInfo sound = {300, 20};
  static uint8_t buffer[64];
  panel.device = 3;
  const Sent cases[] = {
      {"SetTouchRotation", [](const VantrixDll& d) { return d.Get<VX_FN(SetTouchRotation)>("SetTouchRotation")(7); },
       1, Code(0x127), U32({7}), 0},
      {"GetTouchRotation",
       [](const VantrixDll& d) {
         // Returns the value read rather than the success flag, so the row checks both: 7 can only
         // come out when the export returned 1.
         uint32_t r = 0;
         return d.Get<VX_FN(GetTouchRotation)>("GetTouchRotation")(&r) == 1 ? static_cast<int>(r) : -99;
       },
       7, Code(0x126), {}, 4},
      {"DisConnectCommPort", [](const VantrixDll& d) { return d.Get<VX_FN(DisConnectCommPort)>("_DisConnectCommPort@4")(2); },
       1, Code(0x100), U32({2}), 0},
      {"ReConnectCommPort", [](const VantrixDll& d) { return d.Get<VX_FN(ReConnectCommPort)>("_ReConnectCommPort@4")(2); },
       1, Code(0x101), U32({2}), 0},
      {"AssignCommPortName",
       [](const VantrixDll& d) { return d.Get<VX_FN(AssignCommPortName)>("_AssignCommPortName@8")(0, kName); }, 1,
       Code(0x102), {0, 0, 0, 0, 5, 0, 0, 0, 'C', 'O', 'M', '5', 0}, 0},  // + 4 spare bytes, not compared
      {"GetConnectCommPortNameLength",
       [](const VantrixDll& d) { return d.Get<VX_FN(GetConnectCommPortNameLength)>("_GetConnectCommPortNameLength@4")(0); },
       4, Code(0x110), U32({0}), 4},
      {"GetConnectedCommPort",
       [](const VantrixDll& d) {
         // The fill has no zero byte, so the string can end after COM5 only if the export wrote
         // the NUL itself.
         std::memset(buffer, 0xA5, sizeof buffer);
         int r = d.Get<VX_FN(GetConnectedCommPort)>("_GetConnectedCommPort@12")(0, reinterpret_cast<char*>(buffer), 16);
         return r == 1 && std::string(reinterpret_cast<char*>(buffer)) == "COM5" ? 1 : -99;
       },
       1, Code(0x109), U32({0}), 16},
      {"CreateDeviceInstance",
       [](const VantrixDll& d) { return d.Get<VX_FN(CreateDeviceInstance)>("_CreateDeviceInstance@4")("TOUCH"); }, 1,
       Code(0x107), {'T', 'O', 'U', 'C', 'H', 0}, 4},
      {"AddPnPDeviceInstance",
       [](const VantrixDll& d) {
         // Cleared first, so the 2 checked below must have been written by this call.
         instance = 0;
         int r = d.Get<VX_FN(AddPnPDeviceInstance)>("_AddPnPDeviceInstance@12")(kPnP, 8, &instance);
         return r == 1 && instance == 2 ? 1 : -99;
       },
       1, Code(0x111), std::vector<uint8_t>(kPnP, kPnP + 8), 4},
      {"QueryNumbersOfInstances",
       [](const VantrixDll& d) { return d.Get<VX_FN(QueryNumbersOfInstances)>("_QueryNumbersOfInstances@4")(kQueryInstanceCount); },
       2, kQueryInstanceCount, {}, 4},
      {"EnumerateInstances",
       [](const VantrixDll& d) {
         std::memset(buffer, 0, sizeof buffer);
         int r = d.Get<VX_FN(EnumerateInstances)>("_EnumerateInstances@12")(buffer, 12, kEnumerateInstanceList);
         // Twelve bytes have room for three instance numbers; with two instances the third stays
         // 0.
         return r == 1 && std::vector<uint8_t>(buffer, buffer + 12) == U32({1, 2, 0}) ? 1 : -99;
       },
       1, kEnumerateInstanceList, {}, 12},
      {"RemovePnPDeviceInstance",
       [](const VantrixDll& d) { return d.Get<VX_FN(RemovePnPDeviceInstance)>("_RemovePnPDeviceInstance@4")(2); }, 1,
       Code(0x112), U32({2}), 0},
      {"DeleteDeviceInstance",
       [](const VantrixDll& d) { return d.Get<VX_FN(DeleteDeviceInstance)>("_DeleteDeviceInstance@4")(1); }, 1,
       Code(0x108), U32({1}), 0},
      {"RemovePnPDeviceInstance 0 still sends",
       [](const VantrixDll& d) { return d.Get<VX_FN(RemovePnPDeviceInstance)>("_RemovePnPDeviceInstance@4")(0); }, 0,
       Code(0x112), U32({0}), 0},
      {"GetDevicePanelParameter",
       [](const VantrixDll& d) {
         // The fill proves that the zeros come from the reply. It also overwrites the device
         // index, which has to be put back before the call. Body bytes 0 and 295 are the first and
         // last after the 4-byte index, 300 bytes in all.
         std::memset(&panel, 0xA5, sizeof panel);
         panel.device = 3;
         int r = d.Get<VX_FN(GetDevicePanelParameter)>("_GetDevicePanelParameter@4")(&panel);
         return r == 1 && panel.body[0] == 0 && panel.body[295] == 0 ? 1 : -99;  // never set: zeros
       },
       1, Code(0x104), U32({3}), 300},
      {"SetDevicePanelParameter",
       [](const VantrixDll& d) {
         // Device 3 keeps this pattern, and the read after the loop looks for it. The index is
         // still 3 from the row above.
         std::memset(panel.body, 0x5A, sizeof panel.body);
         return d.Get<VX_FN(SetDevicePanelParameter)>("_SetDevicePanelParameter@4")(&panel);
       },
       1, Code(0x103), {3, 0, 0, 0, 0x5A, 0x5A}, 0},  // first bytes of the 300 compared
      {"SwapAxis", [](const VantrixDll& d) { return d.Get<VX_FN(SwapAxis)>("SwapAxis")(1, 2); }, 1, Code(0x115),
       U32({1, 2}), 0},
      {"Enable25Cal", [](const VantrixDll& d) { return d.Get<VX_FN(Enable25Cal)>("Enable25Cal")(3, 4); }, 1,
       Code(0x116), U32({3, 4}), 0},
      {"SetTouchMouseMode",
       [](const VantrixDll& d) { return d.Get<VX_FN(SetTouchMouseMode)>("SetTouchMouseMode")(&mouseMode); }, 1,
       Code(0x120), U32({1, 2, 3}), 0},
      {"GetTouchMouseMode",
       [](const VantrixDll& d) {
         // Starts from zeros, so 1, 2, 3 must be what the previous row stored in the driver.
         TouchMouseMode m{};
         int r = d.Get<VX_FN(GetTouchMouseMode)>("GetTouchMouseMode")(&m);
         return r == 1 && m.value[0] == 1 && m.value[1] == 2 && m.value[2] == 3 ? 1 : -99;
       },
       1, Code(0x121), {}, 12},
      {"GetTouchBoundCoeff",
       [](const VantrixDll& d) {
         BoundCoefficients b{};
         int r = d.Get<VX_FN(GetTouchBoundCoeff)>("GetTouchBoundCoeff")(&b);
         // No row sets these coefficients, so 100 is what the driver holds without being told.
         return r == 1 && b.lowXPercent == 100 && b.lowYPercent == 100 ? 1 : -99;
       },
       1, Code(0x139), {}, 24},
      {"SetTouchLanguageID",
       [](const VantrixDll& d) {
         // The export's own result is not looked at here; the row rests on the logged request, and
         // the next row reads the language back.
         d.Get<VX_FN(SetTouchLanguageID)>("SetTouchLanguageID")(0x0411);
         return 1;
       },
       1, Code(0x122), U32({0x0411}), 0},
      {"GetTouchLanguageID", [](const VantrixDll& d) { return d.Get<VX_FN(GetTouchLanguageID)>("GetTouchLanguageID")(); },
       0x0411, Code(0x123), {}, 4},
      {"WIN9XBeep",
       [](const VantrixDll& d) {
         d.Get<VX_FN(WIN9XBeep)>("WIN9XBeep")();
         return 1;
       },
       1, Code(0x124), {}, 0},
      // The set requests' result is the driver's byte count: none for these.
      {"SetMultiMonitor", [](const VantrixDll& d) { return d.Get<VX_FN(SetMultiMonitor)>("_SetMultiMonitor@4")(2); }, 0,
       Code(0x128), U32({2}), 0},
      {"GetMultiMonitor", [](const VantrixDll& d) { return d.Get<VX_FN(GetMultiMonitor)>("_GetMultiMonitor@0")(); }, 2,
       Code(0x129), {}, 4},
      {"SetMonitorRect", [](const VantrixDll& d) { return d.Get<VX_FN(SetMonitorRect)>("_SetMonitorRect@4")(&monitor); },
       0, Code(0x130), U32({1, 2, 3, 4, 5}), 0},
      {"SetVirtualDesktopRect",
       [](const VantrixDll& d) { return d.Get<VX_FN(SetVirtualDesktopRect)>("_SetVirtualDesktopRect@4")(&desktop); }, 0,
       Code(0x131), U32({6, 7, 8, 9, 10}), 0},
      {"SetSoundInfo", [](const VantrixDll& d) { return d.Get<VX_FN(SetSoundInfo)>("_SetSoundInfo@4")(&sound); }, 1,
       Code(0x136), U32({300, 20}), 0},
      {"GetSoundInfo",
       [](const VantrixDll& d) {
         // Reads back the 300 and 20 that the row above sent.
         SoundInfo s{};
         int r = d.Get<VX_FN(GetSoundInfo)>("_GetSoundInfo@4")(&s);
         return r == 1 && s.first == 300 && s.second == 20 ? 1 : -99;
       },
       1, Code(0x137), {}, 8},
      {"StopBlockingWait", [](const VantrixDll& d) { return d.Get<VX_FN(StopBlockingWait)>("StopBlockingWait")(); }, 1,
       Code(0x117), U32({0}), 0},
      {"StopBlockingWaitPoint",
       [](const VantrixDll& d) { return d.Get<VX_FN(StopBlockingWaitPoint)>("StopBlockingWaitPoint")(); }, 1,
       Code(0x134), U32({0}), 0},
  };
  // Each row makes its call and then takes the logged request at once, so the entry belongs to
  // that row.
  for (const Sent& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(*dll), c.result);
    const PalmlinkTestLogEntry entry = OnlyRequest();
    EXPECT_EQ(entry.code, c.code);
    EXPECT_EQ(entry.outputSize, c.outputSize);
    std::vector<uint8_t> input = LoggedInput(entry);
    // 17 is 4 bytes of index, 4 of length, the 5 of "COM5" with its NUL, and 4 spare. The length
    // field holds 5 because it counts the NUL.
    if (c.code == Code(0x102)) {
      EXPECT_EQ(entry.inputSize, 17u);  // the name record with its 4 spare bytes
    }
    if (c.code == Code(0x103)) {
      EXPECT_EQ(entry.inputSize, 300u);
    }
    // Cuts only these two requests down to the bytes the table lists. An input shorter than its
    // row is left alone and fails the comparison, as do surplus bytes on any other request.
    if (input.size() > c.input.size() && (c.code == Code(0x102) || c.code == Code(0x103))) input.resize(c.input.size());
    EXPECT_EQ(input, c.input);
  }

  // What the driver kept of it.
  const PalmlinkTestState state = driver.State();
  // These values were sent by the rows above, so they show that the driver filed each argument in
  // its place: SwapAxis(1, 2) gives elements 1 and 2, and the fifth monitor value is 5.
  EXPECT_EQ(state.settings.rotation, 7u);
  EXPECT_EQ(state.settings.swapAxis[0], 1);
  EXPECT_EQ(state.settings.swapAxis[1], 2);
  EXPECT_EQ(state.settings.enable25Cal[1], 4);
  EXPECT_EQ(state.settings.monitorRect[4], 5u);
  EXPECT_EQ(state.settings.virtualDesktopRect[0], 6u);
  EXPECT_EQ(state.settings.beeps, 1);
  // The disconnect and reconnect rows named device 2, once each, while the name went to device 0.
  EXPECT_EQ(driver.Port(2).disconnects, 1);
  EXPECT_EQ(driver.Port(2).reconnects, 1);
  EXPECT_STREQ(driver.Port(0).name, "COM5");
  // A fresh record, so the pattern can only come from the driver. The same two bytes read as zero
  // before the set row ran.
  DevicePanelParameter readBack{};
  readBack.device = 3;
  EXPECT_EQ(dll->Get<VX_FN(GetDevicePanelParameter)>("_GetDevicePanelParameter@4")(&readBack), 1);
  EXPECT_EQ(readBack.body[0], 0x5A);
  EXPECT_EQ(readBack.body[295], 0x5A);
}

// One log check at the end covers all the calls, so any of them that sent a request would fail the
// test. The other arguments are usable, leaving the null pointer as the reason for each refusal.
TEST_F(DriverPresentExports, RecordExportsRefuseNullWithoutARequest) {
  EXPECT_EQ(dll->Get<VX_FN(GetTouchRotation)>("GetTouchRotation")(nullptr), 0);
  EXPECT_EQ(dll->Get<VX_FN(GetDevicePanelParameter)>("_GetDevicePanelParameter@4")(nullptr), 0);
  EXPECT_EQ(dll->Get<VX_FN(SetDevicePanelParameter)>("_SetDevicePanelParameter@4")(nullptr), 0);
  EXPECT_EQ(dll->Get<VX_FN(SetTouchMouseMode)>("SetTouchMouseMode")(nullptr), 0);
  EXPECT_EQ(dll->Get<VX_FN(GetTouchMouseMode)>("GetTouchMouseMode")(nullptr), 0);
  EXPECT_EQ(dll->Get<VX_FN(GetTouchBoundCoeff)>("GetTouchBoundCoeff")(nullptr), 0);
  EXPECT_EQ(dll->Get<VX_FN(GetTouchFilterCoeff)>("GetTouchFilterCoeff")(nullptr), 0);
  EXPECT_EQ(dll->Get<VX_FN(EnumerateInstances)>("_EnumerateInstances@12")(nullptr, 16, kEnumerateInstanceList), 0);
  int32_t instance = 0;
  EXPECT_EQ(dll->Get<VX_FN(AddPnPDeviceInstance)>("_AddPnPDeviceInstance@12")(nullptr, 8, &instance), 0);
  BoundCoefficients bound{};
  EXPECT_EQ(dll->Get<VX_FN(SetTouchBoundCoeff)>("SetTouchBoundCoeff")(&bound), 0);  // never sends
  EXPECT_TRUE(driver.Log().empty());
}

// Results that follow the returned-byte count, with the driver failing or
// shortening the reply.
TEST_F(DriverPresentExports, ByteCountRulesUnderFaults) {
  struct Case {
    const char* what;
    uint32_t code;
    uint32_t kind;
    // The byte count reported for REPORT_BYTES, or the length of the reply for SHORT_REPLY; the
    // FAIL rows leave it 0.
    uint32_t bytes;
    std::function<int(const VantrixDll&)> call;
    int result;
  };
  static int32_t instance;
  // The exports do not share one failure value. A failed request gives -1 for the name length, 0
  // for the monitor and language reads, and still 1 for DisConnectCommPort and SetSoundInfo, so a
  // caller cannot take 1 from those two as proof that the driver obeyed.
  const Case cases[] = {
      {"CreateDeviceInstance reported 3", Code(0x107), PALMLINK_FAULT_REPORT_BYTES, 3,
       [](const VantrixDll& d) { return d.Get<VX_FN(CreateDeviceInstance)>("_CreateDeviceInstance@4")("TOUCH"); }, -1},
      {"GetConnectCommPortNameLength failed", Code(0x110), PALMLINK_FAULT_FAIL, 0,
       [](const VantrixDll& d) { return d.Get<VX_FN(GetConnectCommPortNameLength)>("_GetConnectCommPortNameLength@4")(0); },
       -1},
      {"QueryNumbersOfInstances 3 bytes", kQueryInstanceCount, PALMLINK_FAULT_SHORT_REPLY, 3,
       [](const VantrixDll& d) { return d.Get<VX_FN(QueryNumbersOfInstances)>("_QueryNumbersOfInstances@4")(kQueryInstanceCount); },
       0},
      {"GetDevicePanelParameter 299 bytes", Code(0x104), PALMLINK_FAULT_SHORT_REPLY, 299,
       [](const VantrixDll& d) {
         // One byte less than the 300-byte record is enough to turn the result to 0.
         DevicePanelParameter p{};
         return d.Get<VX_FN(GetDevicePanelParameter)>("_GetDevicePanelParameter@4")(&p);
       },
       0},
      {"SetDevicePanelParameter reported 299", Code(0x103), PALMLINK_FAULT_REPORT_BYTES, 299,
       [](const VantrixDll& d) {
         // Here the driver reports 299 for a set, and the export judges success by that count, so
         // the result is 0.
         DevicePanelParameter p{};
         return d.Get<VX_FN(SetDevicePanelParameter)>("_SetDevicePanelParameter@4")(&p);
       },
       0},
      {"SetMonitorRect reported 20", Code(0x130), PALMLINK_FAULT_REPORT_BYTES, 20,
       [](const VantrixDll& d) {
         // The reported count comes back as the result: 20 here, against 0 in the table of the
         // first test, where the driver reports no bytes.
         MonitorRect m{};
         return d.Get<VX_FN(SetMonitorRect)>("_SetMonitorRect@4")(&m);
       },
       20},
      {"SetMultiMonitor failed", Code(0x128), PALMLINK_FAULT_FAIL, 0,
       [](const VantrixDll& d) { return d.Get<VX_FN(SetMultiMonitor)>("_SetMultiMonitor@4")(1); }, 0},
      {"GetMultiMonitor failed", Code(0x129), PALMLINK_FAULT_FAIL, 0,
       [](const VantrixDll& d) { return d.Get<VX_FN(GetMultiMonitor)>("_GetMultiMonitor@0")(); }, 0},
      {"GetTouchLanguageID failed", Code(0x123), PALMLINK_FAULT_FAIL, 0,
       [](const VantrixDll& d) { return d.Get<VX_FN(GetTouchLanguageID)>("GetTouchLanguageID")(); }, 0},
      {"EnumerateInstances no byte", kEnumerateInstanceList, PALMLINK_FAULT_SHORT_REPLY, 0,
       [](const VantrixDll& d) {
         uint8_t b[16];
         return d.Get<VX_FN(EnumerateInstances)>("_EnumerateInstances@12")(b, 16, kEnumerateInstanceList);
       },
       0},
      {"SetSoundInfo failed", Code(0x136), PALMLINK_FAULT_FAIL, 0,
       [](const VantrixDll& d) {
         SoundInfo s{1, 2};
         return d.Get<VX_FN(SetSoundInfo)>("_SetSoundInfo@4")(&s);
       },
       1},
      {"AddPnPDeviceInstance failed, variable held 7", Code(0x111), PALMLINK_FAULT_FAIL, 0,
       [](const VantrixDll& d) {
         // With the request failing, the result follows what the caller's variable holds: 7 is
         // left in place and the export returns 1. The next row starts from 0 and gets 0.
         instance = 7;
         uint8_t r[4] = {1, 2, 3, 4};
         return d.Get<VX_FN(AddPnPDeviceInstance)>("_AddPnPDeviceInstance@12")(r, 4, &instance) == 1 && instance == 7;
       },
       1},
      {"AddPnPDeviceInstance failed, variable held 0", Code(0x111), PALMLINK_FAULT_FAIL, 0,
       [](const VantrixDll& d) {
         instance = 0;
         uint8_t r[4] = {1, 2, 3, 4};
         return d.Get<VX_FN(AddPnPDeviceInstance)>("_AddPnPDeviceInstance@12")(r, 4, &instance);
       },
       0},
      {"DisConnectCommPort failed", Code(0x100), PALMLINK_FAULT_FAIL, 0,
       [](const VantrixDll& d) { return d.Get<VX_FN(DisConnectCommPort)>("_DisConnectCommPort@4")(0); }, 1},
      {"StopBlockingWait failed", Code(0x117), PALMLINK_FAULT_FAIL, 0,
       [](const VantrixDll& d) { return d.Get<VX_FN(StopBlockingWait)>("StopBlockingWait")(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset comes before SetFault, so that each row meets its own fault and no state left by the
    // row before.
    driver.Reset();
    driver.SetFault(c.code, c.kind, c.bytes);
    EXPECT_EQ(c.call(*dll), c.result);
    // A request that the driver fails is logged too, and it must be the only one: the export does
    // not try again.
    EXPECT_EQ(OnlyRequest().code, c.code);
  }
}

TEST_F(DriverPresentExports, DefaultsWhenTheReplyFallsShort) {
  // Reads the whole state, changes the filter alone and writes it back, so the other settings keep
  // their values. Each custom number differs from the default in its place, which keeps the two
  // sets apart below.
  PalmlinkTestState state = driver.State();
  const int32_t custom[8] = {1, 2, 3, 4, 5, 6, 7, 0};
  std::memcpy(state.settings.filter, custom, sizeof custom);
  driver.WriteState(state);
  auto filter = dll->Get<VX_FN(GetTouchFilterCoeff)>("GetTouchFilterCoeff");
  FilterCoefficients f{};
  EXPECT_EQ(filter(&f), 1);  // a full reply: the driver's values
  EXPECT_EQ(std::memcmp(&f, custom, sizeof custom), 0);

  // 31 is one byte short of the eight 4-byte values. The export still returns 1, but replaces the
  // whole record with defaults, including the custom values f held from the call before.
  driver.SetFault(Code(0x125), PALMLINK_FAULT_SHORT_REPLY, 31);
  EXPECT_EQ(filter(&f), 1);
  const int32_t defaults[8] = {4, 4, 4, 12, 36, 1, 256, 1};
  EXPECT_EQ(std::memcmp(&f, defaults, sizeof defaults), 0);

  // Unlike the filter, the sound read returns 0 on failure, yet it still overwrites the caller's 1
  // and 2 with defaults.
  driver.SetFault(Code(0x137), PALMLINK_FAULT_FAIL);
  SoundInfo sound{1, 2};
  EXPECT_EQ(dll->Get<VX_FN(GetSoundInfo)>("_GetSoundInfo@4")(&sound), 0);
  EXPECT_EQ(sound.first, 500);
  EXPECT_EQ(sound.second, 50);
}

TEST_F(DriverPresentExports, PortNameTextAndItsNul) {
  ASSERT_EQ(dll->Get<VX_FN(AssignCommPortName)>("_AssignCommPortName@8")(1, "COM12"), 1);
  auto get = dll->Get<VX_FN(GetConnectedCommPort)>("_GetConnectedCommPort@12");
  char buffer[16];
  // Filled with 'x' before each read, so that a NUL in the buffer must have been written by the
  // call.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(get(1, buffer, 16), 1);  // 5 bytes into 16: byte 5 becomes NUL
  EXPECT_STREQ(buffer, "COM12");
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(get(1, buffer, 5), 1);  // exactly the size: no NUL added
  // Built with an explicit length of 6 because the text has no NUL here; the sixth byte still
  // being 'x' shows that nothing was written past the size given.
  EXPECT_EQ(std::string(buffer, 6), "COM12x");
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(get(7, buffer, 16), 1);  // no port: the request fails, the text is empty
  EXPECT_EQ(buffer[0], '\0');
  // The length leaves out the NUL, and for a port without a name it is -1, whereas the text read
  // above returns 1 with an empty string.
  EXPECT_EQ(dll->Get<VX_FN(GetConnectCommPortNameLength)>("_GetConnectCommPortNameLength@4")(1), 5);
  EXPECT_EQ(dll->Get<VX_FN(GetConnectCommPortNameLength)>("_GetConnectCommPortNameLength@4")(7), -1);
}

TEST_F(DriverPresentExports, MouseDataInBatches) {
  std::vector<uint8_t> records;
  // Eighteen distinct bytes, 1 to 18, make three 6-byte records, and a shifted or reordered copy
  // would not match.
  for (uint8_t i = 0; i < 18; ++i) records.push_back(static_cast<uint8_t>(i + 1));
  driver.PushMouseData(records);
  auto read = dll->Get<VX_FN(ReadMouseData)>("ReadMouseData");
  MouseData data[10];
  std::memset(data, 0, sizeof data);
  // 77 is a marker that neither call should leave behind: the export has to write the count even
  // when it is 0.
  uint32_t returned = 77;
  EXPECT_EQ(read(data, 10, &returned), 1);
  // The count is in bytes, not records: 18 for three records.
  EXPECT_EQ(returned, 18u);
  EXPECT_EQ(std::memcmp(data, records.data(), 18), 0);
  PalmlinkTestLogEntry entry = OnlyRequest();
  EXPECT_EQ(entry.code, Code(0x135));
  // The request carries the number of records wanted, while the reply capacity is in bytes: 10
  // records of 6 bytes make 60.
  EXPECT_EQ(LoggedInput(entry), U32({10}));
  EXPECT_EQ(entry.outputSize, 60u);

  returned = 77;
  EXPECT_EQ(read(data, 0, &returned), 1);  // sends 0 and offers an empty buffer
  EXPECT_EQ(returned, 0u);
  entry = OnlyRequest();
  EXPECT_EQ(LoggedInput(entry), U32({0}));
  EXPECT_EQ(entry.outputSize, 0u);
}

}  // namespace
