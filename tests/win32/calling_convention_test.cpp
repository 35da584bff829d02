// The export table's promise about calling conventions, checked on the real
// i686 DLL: every export is called through a thunk that records the stack
// pointer around the call, and an export named _Name@N must have removed exactly
// N bytes of arguments (__stdcall), a plain name none (__cdecl). The arguments
// are harmless: null windows, a port name that does not exist, a scratch buffer,
// an event handle that is not one, and the driver channel closed.
#if defined(_WIN32) && defined(__i386__)

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vantrix_dll.h"

namespace {

// Pushes ARGS (right to left, as both conventions do), calls FN and returns how
// many bytes the callee removed from the stack. The stack pointer is restored
// whatever the callee did.
__attribute__((noinline)) uint32_t BytesPoppedByCallee(FARPROC fn, const uint32_t* args, uint32_t count) {
  uintptr_t target = reinterpret_cast<uintptr_t>(fn);
  const uint32_t* from = args;
  asm volatile(
      "movl %%esp, %%esi\n\t"
      "1:\n\t"
      "testl %%ecx, %%ecx\n\t"
      "jz 2f\n\t"
      "pushl -4(%%edx,%%ecx,4)\n\t"
      "decl %%ecx\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "movl %%esp, %%edi\n\t"
      "call *%%eax\n\t"
      "movl %%esp, %%eax\n\t"
      "subl %%edi, %%eax\n\t"
      "movl %%esi, %%esp\n\t"
      : "+a"(target), "+c"(count), "+d"(from)
      :
      : "esi", "edi", "memory", "cc");
  return static_cast<uint32_t>(target);
}

// N for _Name@N, 0 for a plain name.
uint32_t DecoratedArgumentBytes(const std::string& name) {
  const size_t at = name.rfind('@');
  if (name.empty() || name[0] != '_' || at == std::string::npos) return 0;
  return static_cast<uint32_t>(std::strtoul(name.c_str() + at + 1, nullptr, 10));
}

struct Scratch {
  alignas(8) unsigned char bytes[1024] = {};
};

TEST(CallingConvention, EveryExportRemovesWhatItsNameSays) {
  ScopedWorkDir dir;  // UpdateLanguage reads nothing from here
  VantrixDll dll;
  ASSERT_TRUE(dll.loaded());
  static Scratch scratch, second;
  const uint32_t P = reinterpret_cast<uint32_t>(scratch.bytes);
  const uint32_t Q = reinterpret_cast<uint32_t>(second.bytes);
  const uint32_t S = reinterpret_cast<uint32_t>("COM199");  // no such port
  const uint32_t L = reinterpret_cast<uint32_t>("no-such-language.ini");
  const uint32_t BadEvent = 0x7FFF0000;
  const uint32_t Instance = reinterpret_cast<uint32_t>(GetModuleHandleA(nullptr));

  struct Case {
    const char* name;
    std::vector<uint32_t> args;
    const char* toolClass;  // a tool window the call opens, closed again at once
  };
  const Case cases[] = {
      {"_OpenTouchDriver@0", {}, nullptr},
      {"_CloseTouchDriver@0", {}, nullptr},
      {"_IsDriverOpen@0", {}, nullptr},
      {"GetTouchRotation", {P}, nullptr},
      {"SetTouchRotation", {0}, nullptr},
      {"_DisConnectCommPort@4", {0}, nullptr},
      {"_ReConnectCommPort@4", {0}, nullptr},
      {"_AssignCommPortName@8", {0, S}, nullptr},
      {"_GetConnectCommPortNameLength@4", {0}, nullptr},
      {"_GetConnectedCommPort@12", {0, P, 16}, nullptr},
      {"_CreateDeviceInstance@4", {S}, nullptr},
      {"_DeleteDeviceInstance@4", {0}, nullptr},
      {"_QueryNumbersOfInstances@4", {0}, nullptr},
      {"_EnumerateInstances@12", {P, 16, 0}, nullptr},
      {"_AddPnPDeviceInstance@12", {P, 8, Q}, nullptr},
      {"_RemovePnPDeviceInstance@4", {0}, nullptr},
      {"_GetDevicePanelParameter@4", {P}, nullptr},
      {"_SetDevicePanelParameter@4", {P}, nullptr},
      {"SwapAxis", {0, 0}, nullptr},
      {"Enable25Cal", {0, 0}, nullptr},
      {"SetTouchMouseMode", {P}, nullptr},
      {"GetTouchMouseMode", {P}, nullptr},
      {"SetTouchBoundCoeff", {P}, nullptr},
      {"GetTouchBoundCoeff", {P}, nullptr},
      {"GetTouchFilterCoeff", {P}, nullptr},
      {"GetTouchLanguageID", {}, nullptr},
      {"SetTouchLanguageID", {0}, nullptr},
      {"WIN9XBeep", {}, nullptr},
      {"_GetMultiMonitor@0", {}, nullptr},
      {"_SetMultiMonitor@4", {0}, nullptr},
      {"_SetMonitorRect@4", {P}, nullptr},
      {"_SetVirtualDesktopRect@4", {P}, nullptr},
      {"_SetSoundInfo@4", {P}, nullptr},
      {"_GetSoundInfo@4", {P}, nullptr},
      {"BlockingWaitTouchEvent", {0, BadEvent}, nullptr},
      {"StopBlockingWait", {}, nullptr},
      {"BlockingWaitTouchPointEvent", {0, BadEvent}, nullptr},
      {"StopBlockingWaitPoint", {}, nullptr},
      {"ReadMouseData", {P, 1, Q}, nullptr},
      {"_IsControllerOnCommPort@4", {S}, nullptr},
      {"_GetFirmwareVersion@12", {S, 1, P}, nullptr},
      {"_GetControllerModel@12", {S, 1, P}, nullptr},
      {"_GetControllerType@12", {S, 1, P}, nullptr},
      {"GetAuthenicationInfo", {S, P, 1}, nullptr},
      {"GetAuthenicationInfoSecondBlock", {S, P, 1}, nullptr},
      {"UpdateEEPROMContext", {S, 0, 0, 1}, nullptr},
      {"UpdateEEPROM4PtContext", {S, P, 1}, nullptr},
      {"UpdateEEPROM25PtContext", {S, P, 1}, nullptr},
      {"UpdateEEPROMControlContext", {S, P, 1}, nullptr},
      {"_ValidateThouchThreshold@12", {S, 1, P}, nullptr},
      {"_GetThreshold@12", {S, 1, P}, nullptr},
      {"_GetEEPROM@16", {S, 1, 0, P}, nullptr},
      {"_SetThreshold@12", {S, 1, P}, nullptr},
      {"_SetAGCLimit@12", {S, 1, P}, nullptr},
      {"_SetAGCGain@16", {S, 1, 0, 0}, nullptr},
      {"_WriteTouchCmd@16", {S, 1, P, 0}, nullptr},
      {"HW4PtCalibration", {S, 1}, nullptr},
      {"StrayCollection", {S, 1}, nullptr},
      {"GainCalibration", {}, nullptr},
      {"CreateWorkingCommPort", {S, P, 1}, nullptr},
      {"CloseWorkingCommPort", {0}, nullptr},
      {"WriteWorkingCommPort", {0, P, 0}, nullptr},
      {"RegisterCommNotification", {0, 0, 0, 0}, nullptr},
      {"UnRegisterCommNotification", {0, 0}, nullptr},
      {"_Do4PtsCalibration@24", {Instance, S, 0, 0, 0, 0}, "Calibration4Points"},
      {"_Do25PtsCalibration@24", {Instance, S, 0, 0, 0, 0}, "Calibration25Points"},
      {"_DoDrawTest@24", {Instance, S, 0, 0, 0, 0}, "ScreenDrawTestClass"},
      {"_DoPivotTest@4", {Instance}, "PivotTestClass"},
      {"GetMsgStringPointer", {}, nullptr},
      {"UpdateLanguage", {L}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t promised = DecoratedArgumentBytes(c.name);
    if (promised != 0) {
      ASSERT_EQ(c.args.size() * 4, promised) << "the table's arguments disagree with the name";
    }
    std::memset(scratch.bytes, 0, sizeof scratch.bytes);
    std::memset(second.bytes, 0, sizeof second.bytes);
    FARPROC fn = GetProcAddress(GetModuleHandleA("Vantrix.dll"), c.name);
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(BytesPoppedByCallee(fn, c.args.data(), static_cast<uint32_t>(c.args.size())), promised);
    if (c.toolClass != nullptr) {
      HWND tool = FindWindowA(c.toolClass, nullptr);
      EXPECT_NE(tool, nullptr);
      if (tool != nullptr) SendMessageA(tool, WM_CLOSE, 0, 0);
      EXPECT_EQ(FindWindowA(c.toolClass, nullptr), nullptr);
    }
  }
}

}  // namespace

#endif
