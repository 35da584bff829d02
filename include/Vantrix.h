/* Vantrix: the touch-screen controller interface library.
 *
 * The calling programs' header: every export with its calling convention.
 * Exports whose Windows name is decorated (_Name@N) are __stdcall; the others
 * are __cdecl. On Linux both conventions are the platform's default, and every
 * export is available under its plain name. */
#ifndef VANTRIX_H
#define VANTRIX_H

#include <stdint.h>

/* The library's version. The build takes its project version from these three
 * lines, and the DLL's version resource shows the same. */
#define VANTRIX_VERSION_MAJOR 1
#define VANTRIX_VERSION_MINOR 0
#define VANTRIX_VERSION_PATCH 0
#define VANTRIX_VERSION_TEXT_(x) #x
#define VANTRIX_VERSION_TEXT(x) VANTRIX_VERSION_TEXT_(x)
/* "MAJOR.MINOR.PATCH" */
#define VANTRIX_VERSION_STRING                        \
  VANTRIX_VERSION_TEXT(VANTRIX_VERSION_MAJOR)         \
  "." VANTRIX_VERSION_TEXT(VANTRIX_VERSION_MINOR) "." \
  VANTRIX_VERSION_TEXT(VANTRIX_VERSION_PATCH)

#ifdef _WIN32
#define VANTRIX_STDCALL __stdcall
#define VANTRIX_CDECL __cdecl
#else
#define VANTRIX_STDCALL
#define VANTRIX_CDECL
#endif

#if defined(VANTRIX_BUILDING) && !defined(_WIN32)
#define VANTRIX_EXPORT __attribute__((visibility("default")))
#else
#define VANTRIX_EXPORT
#endif

#ifdef __cplusplus
#define VANTRIX_API extern "C" VANTRIX_EXPORT
#else
#define VANTRIX_API extern VANTRIX_EXPORT
#endif

/* ---- library and driver channel; driver settings; waits and mouse data ------- */
/* Records exchanged with the touch driver. The library passes them on as they
 * stand; all values are little-endian 32-bit. */

/* The driver's 300-byte per-device panel record. Callers see it as opaque apart
 * from its leading device index, which selects the device on a get. */
typedef struct DevicePanelParameter {
  int32_t device;     /* index of the device whose parameters these are */
  uint8_t body[296];  /* corner sets, flags and corrections */
} DevicePanelParameter;

typedef struct TouchMouseMode {
  uint32_t value[3];
} TouchMouseMode; /* 12 bytes */

/* Percentages by which mapped coordinates outside the calibrated span are stretched. */
typedef struct BoundCoefficients {
  int32_t lowXPercent;
  int32_t highXPercent;
  int32_t highYPercent;
  int32_t lowYPercent;
  int32_t reserved[2];
} BoundCoefficients; /* 24 bytes */

/* Smoothing filter of the draw test; GetTouchFilterCoeff supplies the defaults
 * 4, 4, 4, 12, 36, 1, 256, 1 when the driver gives no full reply. */
typedef struct FilterCoefficients {
  int32_t oldestWeight;
  int32_t secondOldestWeight;
  int32_t secondNewestWeight;
  int32_t newestStartWeight;
  int32_t newestMaxWeight;
  int32_t newestMinWeight;
  int32_t movementThreshold;
  int32_t enabled; /* 0 off, other values on */
} FilterCoefficients; /* 32 bytes */

typedef struct MonitorRect {
  uint32_t value[5];
} MonitorRect; /* 20 bytes */

typedef struct VirtualDesktopRect {
  uint32_t value[5];
} VirtualDesktopRect; /* 20 bytes */

/* _GetSoundInfo@4 stores first = 500, second = 50 when the driver gives no full reply. */
typedef struct SoundInfo {
  int32_t first;
  int32_t second;
} SoundInfo; /* 8 bytes */

typedef struct MouseData {
  uint8_t bytes[6];
} MouseData; /* 6 bytes, as the driver writes them */

/* Library and driver channel. Results are 1 for success and 0 for failure
 * unless noted; an export whose request needs the channel returns 0 without a
 * request while it is closed. The load opens the channel when the driver is
 * there; Open/Close return 1 only when they changed its state. */
VANTRIX_API int VANTRIX_STDCALL OpenTouchDriver(void);   /* _OpenTouchDriver@0 */
VANTRIX_API int VANTRIX_STDCALL CloseTouchDriver(void);  /* _CloseTouchDriver@0 */
VANTRIX_API int VANTRIX_STDCALL IsDriverOpen(void);      /* _IsDriverOpen@0 */
VANTRIX_API int VANTRIX_CDECL GetTouchRotation(uint32_t* rotation);
VANTRIX_API int VANTRIX_CDECL SetTouchRotation(uint32_t rotation);

/* Port hand-over between the driver and the library. DisConnectCommPort makes
 * the driver let go of the device's port so the caller can open it;
 * ReConnectCommPort hands it back. GetConnectCommPortNameLength gives the
 * driver's reply, or -1 when it gave no 4-byte reply. GetConnectedCommPort adds a
 * NUL after the name when the reply leaves room (none when it fills `size`). */
VANTRIX_API int VANTRIX_STDCALL DisConnectCommPort(int32_t device);                  /* _DisConnectCommPort@4 */
VANTRIX_API int VANTRIX_STDCALL ReConnectCommPort(int32_t device);                   /* _ReConnectCommPort@4 */
VANTRIX_API int VANTRIX_STDCALL AssignCommPortName(int32_t device, const char* name); /* _AssignCommPortName@8 */
VANTRIX_API int VANTRIX_STDCALL GetConnectCommPortNameLength(int32_t device); /* _GetConnectCommPortNameLength@4 */
VANTRIX_API int VANTRIX_STDCALL GetConnectedCommPort(int32_t device, char* buffer,
                                                     uint32_t size); /* _GetConnectedCommPort@12 */

/* Device instances. CreateDeviceInstance gives the new instance number, -1 when
 * the driver gave no 4-byte reply. QueryNumbersOfInstances and EnumerateInstances
 * send the caller's own `code`. AddPnPDeviceInstance receives the instance into
 * *deviceInstance (not cleared first) and returns 1 when it is non-zero. */
VANTRIX_API int VANTRIX_STDCALL CreateDeviceInstance(const char* name);      /* _CreateDeviceInstance@4 */
VANTRIX_API int VANTRIX_STDCALL DeleteDeviceInstance(int32_t deviceInstance); /* _DeleteDeviceInstance@4 */
VANTRIX_API int VANTRIX_STDCALL QueryNumbersOfInstances(uint32_t code);       /* _QueryNumbersOfInstances@4 */
VANTRIX_API int VANTRIX_STDCALL EnumerateInstances(void* buffer, uint32_t size,
                                                   uint32_t code); /* _EnumerateInstances@12 */
VANTRIX_API int VANTRIX_STDCALL AddPnPDeviceInstance(const void* record, uint32_t size,
                                                     int32_t* deviceInstance); /* _AddPnPDeviceInstance@12 */
VANTRIX_API int VANTRIX_STDCALL RemovePnPDeviceInstance(int32_t deviceInstance); /* _RemovePnPDeviceInstance@4 */

/* Panel parameters: 1 only when the driver exchanged exactly 300 bytes. */
VANTRIX_API int VANTRIX_STDCALL GetDevicePanelParameter(DevicePanelParameter* record); /* _GetDevicePanelParameter@4 */
VANTRIX_API int VANTRIX_STDCALL SetDevicePanelParameter(
    const DevicePanelParameter* record); /* _SetDevicePanelParameter@4 */

/* Touch settings. GetTouchFilterCoeff stores the defaults when the driver gives
 * no full reply; GetTouchMouseMode and GetTouchBoundCoeff store 0 for the bytes
 * the driver did not send. GetTouchLanguageID returns the identifier itself. */
VANTRIX_API int VANTRIX_CDECL SwapAxis(int32_t first, int32_t second);
VANTRIX_API int VANTRIX_CDECL Enable25Cal(int32_t first, int32_t second);
VANTRIX_API int VANTRIX_CDECL SetTouchMouseMode(const TouchMouseMode* record);
VANTRIX_API int VANTRIX_CDECL GetTouchMouseMode(TouchMouseMode* record);
VANTRIX_API int VANTRIX_CDECL SetTouchBoundCoeff(const BoundCoefficients* record); /* record not read; 0 */
VANTRIX_API int VANTRIX_CDECL GetTouchBoundCoeff(BoundCoefficients* record);
VANTRIX_API int VANTRIX_CDECL GetTouchFilterCoeff(FilterCoefficients* record);
VANTRIX_API int VANTRIX_CDECL GetTouchLanguageID(void);
VANTRIX_API void VANTRIX_CDECL SetTouchLanguageID(uint32_t language);
VANTRIX_API void VANTRIX_CDECL WIN9XBeep(void);

/* Monitors and sound. These send their request even with the channel closed
 * (where it fails at once). The three rectangle and mode setters return the byte
 * count the driver reports; GetMultiMonitor the mode itself; SetSoundInfo 1. */
VANTRIX_API int VANTRIX_STDCALL GetMultiMonitor(void);                                /* _GetMultiMonitor@0 */
VANTRIX_API int VANTRIX_STDCALL SetMultiMonitor(uint32_t mode);                       /* _SetMultiMonitor@4 */
VANTRIX_API int VANTRIX_STDCALL SetMonitorRect(const MonitorRect* record);            /* _SetMonitorRect@4 */
VANTRIX_API int VANTRIX_STDCALL SetVirtualDesktopRect(const VirtualDesktopRect* record); /* _SetVirtualDesktopRect@4 */
VANTRIX_API int VANTRIX_STDCALL SetSoundInfo(const SoundInfo* record);                /* _SetSoundInfo@4 */
VANTRIX_API int VANTRIX_STDCALL GetSoundInfo(SoundInfo* record);                      /* _GetSoundInfo@4 */

/* Touch event waits and mouse data. `event` is a Win32 event handle. A wait
 * holds the calling thread until the driver completes it (a stop request or a
 * touch); with the channel closed, until the caller signals `event` itself.
 * A null or unusable event makes the wait return 0 at once. */
VANTRIX_API int VANTRIX_CDECL BlockingWaitTouchEvent(uint32_t reserved, void* event);
VANTRIX_API int VANTRIX_CDECL StopBlockingWait(void);
VANTRIX_API int VANTRIX_CDECL BlockingWaitTouchPointEvent(uint32_t reserved, void* event);
VANTRIX_API int VANTRIX_CDECL StopBlockingWaitPoint(void);
VANTRIX_API int VANTRIX_CDECL ReadMouseData(MouseData* buffer, uint32_t count, uint32_t* returned);

/* ---- message table ------------------------------------------------------------- */
/* The library's string object, as the message table holds it and as the text
 * exports fill it: a single pointer to NUL-terminated 8-bit text. Just before the
 * text lies a VantrixStringHeader: reference count, length in bytes (without the
 * NUL), allocated length, three 32-bit ints in that order. A null pointer (a
 * zero-filled object) is a valid empty string. Callers read the text and never
 * write through the pointer. */
typedef struct VantrixStringHeader {
  int32_t references; /* negative: a static text, never freed */
  int32_t length;
  int32_t allocated;
} VantrixStringHeader;

typedef struct VantrixString {
  const char* text;
} VantrixString;

/* The message table: VANTRIX_MESSAGE_COUNT string objects, contiguous, in index
 * order; entry VANTRIX_MESSAGE_CALHINT is the calibration prompt. The address
 * returned stays the same while the library is loaded; the text of an entry may
 * move when UpdateLanguage reloads it, so fetch it again afterwards. */
#define VANTRIX_MESSAGE_COUNT 68
#define VANTRIX_MESSAGE_CALHINT 36
VANTRIX_API VantrixString* VANTRIX_CDECL GetMsgStringPointer(void);
/* Reloads every entry from the section "Msg String" of the language file at
 * `path` (relative to the current directory); entries the file does not give,
 * or all of them when it cannot be read, take their built-in English defaults. */
VANTRIX_API void VANTRIX_CDECL UpdateLanguage(const char* path);

/* ---- controller commands and working ports ------------------------------------ */
/* Controller commands: each call opens the named port (COM1, ..., or "PS2AUX"
 * for the PS/2 port unless serialOnly is non-zero), makes its exchange and
 * closes the port again. A port that is held elsewhere (the driver, a working
 * port) does not open, and the call fails. Results: 1 success, 0 failure.
 *
 * Text results (`text`): pass a VantrixString that is zero-filled or was last
 * filled by this library. On success the library stores the answer there and
 * releases the text the object held before; on failure the object is left
 * alone. The text belongs to the object: a C caller frees nothing itself and
 * reuses one object for its calls (each call releases the previous text), so
 * at most one text per object stays allocated while the library is loaded.
 *
 * EEPROM words are 16-bit; the controller has words 0 to 127, read and written
 * through arrays of 64 words indexed by word number (the second block: word
 * number - 64). */
VANTRIX_API int VANTRIX_STDCALL IsControllerOnCommPort(const char* port); /* _IsControllerOnCommPort@4 */
VANTRIX_API int VANTRIX_STDCALL GetFirmwareVersion(const char* port, int32_t serialOnly,
                                                   VantrixString* text); /* _GetFirmwareVersion@12 */
VANTRIX_API int VANTRIX_STDCALL GetControllerModel(const char* port, int32_t serialOnly,
                                                   VantrixString* text); /* _GetControllerModel@12 */
VANTRIX_API int VANTRIX_STDCALL GetControllerType(const char* port, int32_t serialOnly,
                                                  VantrixString* text); /* _GetControllerType@12 */
/* 1 when all 64 reads were answered; a word lands at the index the controller names. */
VANTRIX_API int VANTRIX_CDECL GetAuthenicationInfo(const char* port, uint16_t words[64], int32_t serialOnly);
VANTRIX_API int VANTRIX_CDECL GetAuthenicationInfoSecondBlock(const char* port, uint16_t words[64],
                                                              int32_t serialOnly);
VANTRIX_API int VANTRIX_CDECL UpdateEEPROMContext(const char* port, uint8_t index, uint16_t value, int32_t serialOnly);
VANTRIX_API int VANTRIX_CDECL UpdateEEPROM4PtContext(const char* port, const uint16_t words[64], int32_t serialOnly);
VANTRIX_API int VANTRIX_CDECL UpdateEEPROM25PtContext(const char* port, const uint16_t words[64], int32_t serialOnly);
VANTRIX_API int VANTRIX_CDECL UpdateEEPROMControlContext(const char* port, const uint16_t words[64],
                                                         int32_t serialOnly);
/* destination: 4 bytes; an answer of up to 3 bytes is copied with a terminating zero. */
VANTRIX_API int VANTRIX_STDCALL ValidateThouchThreshold(const char* port, int32_t serialOnly,
                                                        uint8_t* destination); /* _ValidateThouchThreshold@12 */
/* destination: 4 bytes. */
VANTRIX_API int VANTRIX_STDCALL GetThreshold(const char* port, int32_t serialOnly,
                                             uint8_t* destination); /* _GetThreshold@12 */
/* destination: 2 bytes, the word low byte first, written only when the answer
 * names the requested index. */
VANTRIX_API int VANTRIX_STDCALL GetEEPROM(const char* port, int32_t serialOnly, uint8_t index,
                                          uint8_t* destination); /* _GetEEPROM@16 */
/* The set commands wait for no answer: the result is that of sending. */
VANTRIX_API int VANTRIX_STDCALL SetThreshold(const char* port, int32_t serialOnly,
                                             const uint8_t* four); /* _SetThreshold@12 */
VANTRIX_API int VANTRIX_STDCALL SetAGCLimit(const char* port, int32_t serialOnly,
                                            const uint8_t* four); /* _SetAGCLimit@12 */
VANTRIX_API int VANTRIX_STDCALL SetAGCGain(const char* port, int32_t serialOnly, int32_t mode,
                                           int32_t value); /* _SetAGCGain@16 */
/* The bytes go out unchanged; the caller frames them. */
VANTRIX_API int VANTRIX_STDCALL WriteTouchCmd(const char* port, int32_t serialOnly, const uint8_t* bytes,
                                              int32_t count); /* _WriteTouchCmd@16 */
/* The two long controller procedures (up to 60 s): 1 when answered with a non-zero status. */
VANTRIX_API int VANTRIX_CDECL HW4PtCalibration(const char* port, int32_t serialOnly);
VANTRIX_API int VANTRIX_CDECL StrayCollection(const char* port, int32_t serialOnly);
VANTRIX_API int VANTRIX_CDECL GainCalibration(void); /* always 1 */

/* Working ports: kept open, with their reader running, from CreateWorkingCommPort
 * to CloseWorkingCommPort (or library unload), found by their key. Windows
 * registered on a working port receive, by flag:
 *   0x02 every touch report, posted: wParam 1 touching / 0 released, lParam X | Y << 16
 *   0x04 every controller packet, sent: wParam its length, lParam the bytes
 *        (letter, payload, zero), valid during the call only
 *   0x08 touching reports, posted: wParam the key, lParam X | Y << 16
 *   0x10 released reports, posted: wParam the key, lParam X | Y << 16
 * Coordinates are the controller's 11-bit values times 32. A handler of a sent
 * (0x04) message may register, unregister, and close the port it came from; a
 * close from inside the handler releases the reader's send first, so the packet
 * bytes are no longer valid after the close.
 * A thread that owns a window registered for packets must keep dispatching
 * messages while another thread closes that port: the close waits for the
 * port's reader, which may be blocked sending a packet to that window, as any
 * synchronous delivery on Win32 would. A close on the window's own thread
 * handles those sends itself; otherwise no export handles or answers messages
 * sent to the calling thread. */
#define VANTRIX_NOTIFY_REPORT 0x02
#define VANTRIX_NOTIFY_PACKET 0x04
#define VANTRIX_NOTIFY_TOUCHING 0x08
#define VANTRIX_NOTIFY_RELEASED 0x10
VANTRIX_API int VANTRIX_CDECL CreateWorkingCommPort(const char* port, int32_t* key, int32_t serialOnly);
VANTRIX_API int VANTRIX_CDECL CloseWorkingCommPort(int32_t key);
VANTRIX_API int VANTRIX_CDECL WriteWorkingCommPort(int32_t key, const uint8_t* bytes, int32_t count);
/* window: an HWND. */
VANTRIX_API int VANTRIX_CDECL RegisterCommNotification(int32_t key, void* window, uint32_t message, uint32_t flags);
VANTRIX_API int VANTRIX_CDECL UnRegisterCommNotification(int32_t key, void* window);

/* ---- calibration, draw test, pivot test ------------------------------------------ */
/* Full-screen tools. Each opens its window on the calling thread, which must
 * dispatch window messages, and returns 1 at once; the tool then runs in that
 * thread's message loop. `instance` is the calling module's instance handle,
 * `portName` the controller's port ("COM1", "PS2AUX" or a plug-and-play device
 * name), `device` the driver's device index, `pnpPort` non-zero for a
 * plug-and-play controller. While a calibration or the draw test runs, the
 * driver has released the controller's port; it gets it back when the tool
 * ends. At the end `notifyMessage` is posted to `notifyWindow` (unless it is
 * null) with lParam 0 and wParam 1 when a calibration was measured and stored,
 * 0 when it was cancelled, timed out or could not be stored; the draw test
 * always posts wParam 0. */
VANTRIX_API int VANTRIX_STDCALL Do4PtsCalibration(void* instance, const char* portName, int32_t device,
                                                  int32_t pnpPort, void* notifyWindow,
                                                  uint32_t notifyMessage); /* _Do4PtsCalibration@24 */
VANTRIX_API int VANTRIX_STDCALL Do25PtsCalibration(void* instance, const char* portName, int32_t device,
                                                   int32_t pnpPort, void* notifyWindow,
                                                   uint32_t notifyMessage); /* _Do25PtsCalibration@24 */
VANTRIX_API int VANTRIX_STDCALL DoDrawTest(void* instance, const char* portName, int32_t device, int32_t pnpPort,
                                           void* notifyWindow, uint32_t notifyMessage); /* _DoDrawTest@24 */
/* Corrects the driver's rotation setting from where the user touches the mark;
 * posts nothing: the result is the driver's setting. */
VANTRIX_API int VANTRIX_STDCALL DoPivotTest(void* instance); /* _DoPivotTest@4 */

/* ---- loading the library at run time ------------------------------------------ */
/* For a caller that loads the library itself (LoadLibraryA, GetProcAddress)
 * instead of linking its import library: for each export Name, VantrixNameFn is
 * its function-pointer type and VANTRIX_PROC_Name the name to ask
 * GetProcAddress for, "_Name@N" for the __stdcall exports on Windows and the
 * plain name otherwise. VANTRIX_FOR_EACH_EXPORT(X) expands X(Name) for every
 * export, in the order of the export table. For example:
 *
 *   VantrixIsDriverOpenFn isDriverOpen =
 *       (VantrixIsDriverOpenFn)GetProcAddress(module, VANTRIX_PROC_IsDriverOpen); */
#ifdef _WIN32
#define VANTRIX_STDCALL_PROC(name, argumentBytes) "_" #name "@" #argumentBytes
#else
#define VANTRIX_STDCALL_PROC(name, argumentBytes) #name
#endif

typedef int(VANTRIX_STDCALL* VantrixOpenTouchDriverFn)(void);
typedef int(VANTRIX_STDCALL* VantrixCloseTouchDriverFn)(void);
typedef int(VANTRIX_STDCALL* VantrixIsDriverOpenFn)(void);
typedef int(VANTRIX_CDECL* VantrixGetTouchRotationFn)(uint32_t* rotation);
typedef int(VANTRIX_CDECL* VantrixSetTouchRotationFn)(uint32_t rotation);
typedef int(VANTRIX_STDCALL* VantrixDisConnectCommPortFn)(int32_t device);
typedef int(VANTRIX_STDCALL* VantrixReConnectCommPortFn)(int32_t device);
typedef int(VANTRIX_STDCALL* VantrixAssignCommPortNameFn)(int32_t device, const char* name);
typedef int(VANTRIX_STDCALL* VantrixGetConnectCommPortNameLengthFn)(int32_t device);
typedef int(VANTRIX_STDCALL* VantrixGetConnectedCommPortFn)(int32_t device, char* buffer, uint32_t size);
typedef int(VANTRIX_STDCALL* VantrixCreateDeviceInstanceFn)(const char* name);
typedef int(VANTRIX_STDCALL* VantrixDeleteDeviceInstanceFn)(int32_t deviceInstance);
typedef int(VANTRIX_STDCALL* VantrixQueryNumbersOfInstancesFn)(uint32_t code);
typedef int(VANTRIX_STDCALL* VantrixEnumerateInstancesFn)(void* buffer, uint32_t size, uint32_t code);
typedef int(VANTRIX_STDCALL* VantrixAddPnPDeviceInstanceFn)(const void* record, uint32_t size, int32_t* deviceInstance);
typedef int(VANTRIX_STDCALL* VantrixRemovePnPDeviceInstanceFn)(int32_t deviceInstance);
typedef int(VANTRIX_STDCALL* VantrixGetDevicePanelParameterFn)(DevicePanelParameter* record);
typedef int(VANTRIX_STDCALL* VantrixSetDevicePanelParameterFn)(const DevicePanelParameter* record);
typedef int(VANTRIX_CDECL* VantrixSwapAxisFn)(int32_t first, int32_t second);
typedef int(VANTRIX_CDECL* VantrixEnable25CalFn)(int32_t first, int32_t second);
typedef int(VANTRIX_CDECL* VantrixSetTouchMouseModeFn)(const TouchMouseMode* record);
typedef int(VANTRIX_CDECL* VantrixGetTouchMouseModeFn)(TouchMouseMode* record);
typedef int(VANTRIX_CDECL* VantrixSetTouchBoundCoeffFn)(const BoundCoefficients* record);
typedef int(VANTRIX_CDECL* VantrixGetTouchBoundCoeffFn)(BoundCoefficients* record);
typedef int(VANTRIX_CDECL* VantrixGetTouchFilterCoeffFn)(FilterCoefficients* record);
typedef int(VANTRIX_CDECL* VantrixGetTouchLanguageIDFn)(void);
typedef void(VANTRIX_CDECL* VantrixSetTouchLanguageIDFn)(uint32_t language);
typedef void(VANTRIX_CDECL* VantrixWIN9XBeepFn)(void);
typedef int(VANTRIX_STDCALL* VantrixGetMultiMonitorFn)(void);
typedef int(VANTRIX_STDCALL* VantrixSetMultiMonitorFn)(uint32_t mode);
typedef int(VANTRIX_STDCALL* VantrixSetMonitorRectFn)(const MonitorRect* record);
typedef int(VANTRIX_STDCALL* VantrixSetVirtualDesktopRectFn)(const VirtualDesktopRect* record);
typedef int(VANTRIX_STDCALL* VantrixSetSoundInfoFn)(const SoundInfo* record);
typedef int(VANTRIX_STDCALL* VantrixGetSoundInfoFn)(SoundInfo* record);
typedef int(VANTRIX_CDECL* VantrixBlockingWaitTouchEventFn)(uint32_t reserved, void* event);
typedef int(VANTRIX_CDECL* VantrixStopBlockingWaitFn)(void);
typedef int(VANTRIX_CDECL* VantrixBlockingWaitTouchPointEventFn)(uint32_t reserved, void* event);
typedef int(VANTRIX_CDECL* VantrixStopBlockingWaitPointFn)(void);
typedef int(VANTRIX_CDECL* VantrixReadMouseDataFn)(MouseData* buffer, uint32_t count, uint32_t* returned);
typedef int(VANTRIX_STDCALL* VantrixIsControllerOnCommPortFn)(const char* port);
typedef int(VANTRIX_STDCALL* VantrixGetFirmwareVersionFn)(const char* port, int32_t serialOnly, VantrixString* text);
typedef int(VANTRIX_STDCALL* VantrixGetControllerModelFn)(const char* port, int32_t serialOnly, VantrixString* text);
typedef int(VANTRIX_STDCALL* VantrixGetControllerTypeFn)(const char* port, int32_t serialOnly, VantrixString* text);
typedef int(VANTRIX_CDECL* VantrixGetAuthenicationInfoFn)(const char* port, uint16_t words[64], int32_t serialOnly);
typedef int(VANTRIX_CDECL* VantrixGetAuthenicationInfoSecondBlockFn)(const char* port, uint16_t words[64],
                                                                     int32_t serialOnly);
typedef int(VANTRIX_CDECL* VantrixUpdateEEPROMContextFn)(const char* port, uint8_t index, uint16_t value,
                                                         int32_t serialOnly);
typedef int(VANTRIX_CDECL* VantrixUpdateEEPROM4PtContextFn)(const char* port, const uint16_t words[64],
                                                            int32_t serialOnly);
typedef int(VANTRIX_CDECL* VantrixUpdateEEPROM25PtContextFn)(const char* port, const uint16_t words[64],
                                                             int32_t serialOnly);
typedef int(VANTRIX_CDECL* VantrixUpdateEEPROMControlContextFn)(const char* port, const uint16_t words[64],
                                                                int32_t serialOnly);
typedef int(VANTRIX_STDCALL* VantrixValidateThouchThresholdFn)(const char* port, int32_t serialOnly,
                                                               uint8_t* destination);
typedef int(VANTRIX_STDCALL* VantrixGetThresholdFn)(const char* port, int32_t serialOnly, uint8_t* destination);
typedef int(VANTRIX_STDCALL* VantrixGetEEPROMFn)(const char* port, int32_t serialOnly, uint8_t index,
                                                 uint8_t* destination);
typedef int(VANTRIX_STDCALL* VantrixSetThresholdFn)(const char* port, int32_t serialOnly, const uint8_t* four);
typedef int(VANTRIX_STDCALL* VantrixSetAGCLimitFn)(const char* port, int32_t serialOnly, const uint8_t* four);
typedef int(VANTRIX_STDCALL* VantrixSetAGCGainFn)(const char* port, int32_t serialOnly, int32_t mode, int32_t value);
typedef int(VANTRIX_STDCALL* VantrixWriteTouchCmdFn)(const char* port, int32_t serialOnly, const uint8_t* bytes,
                                                     int32_t count);
typedef int(VANTRIX_CDECL* VantrixHW4PtCalibrationFn)(const char* port, int32_t serialOnly);
typedef int(VANTRIX_CDECL* VantrixStrayCollectionFn)(const char* port, int32_t serialOnly);
typedef int(VANTRIX_CDECL* VantrixGainCalibrationFn)(void);
typedef int(VANTRIX_CDECL* VantrixCreateWorkingCommPortFn)(const char* port, int32_t* key, int32_t serialOnly);
typedef int(VANTRIX_CDECL* VantrixCloseWorkingCommPortFn)(int32_t key);
typedef int(VANTRIX_CDECL* VantrixWriteWorkingCommPortFn)(int32_t key, const uint8_t* bytes, int32_t count);
typedef int(VANTRIX_CDECL* VantrixRegisterCommNotificationFn)(int32_t key, void* window, uint32_t message,
                                                              uint32_t flags);
typedef int(VANTRIX_CDECL* VantrixUnRegisterCommNotificationFn)(int32_t key, void* window);
typedef int(VANTRIX_STDCALL* VantrixDo4PtsCalibrationFn)(void* instance, const char* portName, int32_t device,
                                                         int32_t pnpPort, void* notifyWindow, uint32_t notifyMessage);
typedef int(VANTRIX_STDCALL* VantrixDo25PtsCalibrationFn)(void* instance, const char* portName, int32_t device,
                                                          int32_t pnpPort, void* notifyWindow, uint32_t notifyMessage);
typedef int(VANTRIX_STDCALL* VantrixDoDrawTestFn)(void* instance, const char* portName, int32_t device, int32_t pnpPort,
                                                  void* notifyWindow, uint32_t notifyMessage);
typedef int(VANTRIX_STDCALL* VantrixDoPivotTestFn)(void* instance);
typedef VantrixString*(VANTRIX_CDECL* VantrixGetMsgStringPointerFn)(void);
typedef void(VANTRIX_CDECL* VantrixUpdateLanguageFn)(const char* path);

#define VANTRIX_PROC_OpenTouchDriver VANTRIX_STDCALL_PROC(OpenTouchDriver, 0)
#define VANTRIX_PROC_CloseTouchDriver VANTRIX_STDCALL_PROC(CloseTouchDriver, 0)
#define VANTRIX_PROC_IsDriverOpen VANTRIX_STDCALL_PROC(IsDriverOpen, 0)
#define VANTRIX_PROC_GetTouchRotation "GetTouchRotation"
#define VANTRIX_PROC_SetTouchRotation "SetTouchRotation"
#define VANTRIX_PROC_DisConnectCommPort VANTRIX_STDCALL_PROC(DisConnectCommPort, 4)
#define VANTRIX_PROC_ReConnectCommPort VANTRIX_STDCALL_PROC(ReConnectCommPort, 4)
#define VANTRIX_PROC_AssignCommPortName VANTRIX_STDCALL_PROC(AssignCommPortName, 8)
#define VANTRIX_PROC_GetConnectCommPortNameLength VANTRIX_STDCALL_PROC(GetConnectCommPortNameLength, 4)
#define VANTRIX_PROC_GetConnectedCommPort VANTRIX_STDCALL_PROC(GetConnectedCommPort, 12)
#define VANTRIX_PROC_CreateDeviceInstance VANTRIX_STDCALL_PROC(CreateDeviceInstance, 4)
#define VANTRIX_PROC_DeleteDeviceInstance VANTRIX_STDCALL_PROC(DeleteDeviceInstance, 4)
#define VANTRIX_PROC_QueryNumbersOfInstances VANTRIX_STDCALL_PROC(QueryNumbersOfInstances, 4)
#define VANTRIX_PROC_EnumerateInstances VANTRIX_STDCALL_PROC(EnumerateInstances, 12)
#define VANTRIX_PROC_AddPnPDeviceInstance VANTRIX_STDCALL_PROC(AddPnPDeviceInstance, 12)
#define VANTRIX_PROC_RemovePnPDeviceInstance VANTRIX_STDCALL_PROC(RemovePnPDeviceInstance, 4)
#define VANTRIX_PROC_GetDevicePanelParameter VANTRIX_STDCALL_PROC(GetDevicePanelParameter, 4)
#define VANTRIX_PROC_SetDevicePanelParameter VANTRIX_STDCALL_PROC(SetDevicePanelParameter, 4)
#define VANTRIX_PROC_SwapAxis "SwapAxis"
#define VANTRIX_PROC_Enable25Cal "Enable25Cal"
#define VANTRIX_PROC_SetTouchMouseMode "SetTouchMouseMode"
#define VANTRIX_PROC_GetTouchMouseMode "GetTouchMouseMode"
#define VANTRIX_PROC_SetTouchBoundCoeff "SetTouchBoundCoeff"
#define VANTRIX_PROC_GetTouchBoundCoeff "GetTouchBoundCoeff"
#define VANTRIX_PROC_GetTouchFilterCoeff "GetTouchFilterCoeff"
#define VANTRIX_PROC_GetTouchLanguageID "GetTouchLanguageID"
#define VANTRIX_PROC_SetTouchLanguageID "SetTouchLanguageID"
#define VANTRIX_PROC_WIN9XBeep "WIN9XBeep"
#define VANTRIX_PROC_GetMultiMonitor VANTRIX_STDCALL_PROC(GetMultiMonitor, 0)
#define VANTRIX_PROC_SetMultiMonitor VANTRIX_STDCALL_PROC(SetMultiMonitor, 4)
#define VANTRIX_PROC_SetMonitorRect VANTRIX_STDCALL_PROC(SetMonitorRect, 4)
#define VANTRIX_PROC_SetVirtualDesktopRect VANTRIX_STDCALL_PROC(SetVirtualDesktopRect, 4)
#define VANTRIX_PROC_SetSoundInfo VANTRIX_STDCALL_PROC(SetSoundInfo, 4)
#define VANTRIX_PROC_GetSoundInfo VANTRIX_STDCALL_PROC(GetSoundInfo, 4)
#define VANTRIX_PROC_BlockingWaitTouchEvent "BlockingWaitTouchEvent"
#define VANTRIX_PROC_StopBlockingWait "StopBlockingWait"
#define VANTRIX_PROC_BlockingWaitTouchPointEvent "BlockingWaitTouchPointEvent"
#define VANTRIX_PROC_StopBlockingWaitPoint "StopBlockingWaitPoint"
#define VANTRIX_PROC_ReadMouseData "ReadMouseData"
#define VANTRIX_PROC_IsControllerOnCommPort VANTRIX_STDCALL_PROC(IsControllerOnCommPort, 4)
#define VANTRIX_PROC_GetFirmwareVersion VANTRIX_STDCALL_PROC(GetFirmwareVersion, 12)
#define VANTRIX_PROC_GetControllerModel VANTRIX_STDCALL_PROC(GetControllerModel, 12)
#define VANTRIX_PROC_GetControllerType VANTRIX_STDCALL_PROC(GetControllerType, 12)
#define VANTRIX_PROC_GetAuthenicationInfo "GetAuthenicationInfo"
#define VANTRIX_PROC_GetAuthenicationInfoSecondBlock "GetAuthenicationInfoSecondBlock"
#define VANTRIX_PROC_UpdateEEPROMContext "UpdateEEPROMContext"
#define VANTRIX_PROC_UpdateEEPROM4PtContext "UpdateEEPROM4PtContext"
#define VANTRIX_PROC_UpdateEEPROM25PtContext "UpdateEEPROM25PtContext"
#define VANTRIX_PROC_UpdateEEPROMControlContext "UpdateEEPROMControlContext"
#define VANTRIX_PROC_ValidateThouchThreshold VANTRIX_STDCALL_PROC(ValidateThouchThreshold, 12)
#define VANTRIX_PROC_GetThreshold VANTRIX_STDCALL_PROC(GetThreshold, 12)
#define VANTRIX_PROC_GetEEPROM VANTRIX_STDCALL_PROC(GetEEPROM, 16)
#define VANTRIX_PROC_SetThreshold VANTRIX_STDCALL_PROC(SetThreshold, 12)
#define VANTRIX_PROC_SetAGCLimit VANTRIX_STDCALL_PROC(SetAGCLimit, 12)
#define VANTRIX_PROC_SetAGCGain VANTRIX_STDCALL_PROC(SetAGCGain, 16)
#define VANTRIX_PROC_WriteTouchCmd VANTRIX_STDCALL_PROC(WriteTouchCmd, 16)
#define VANTRIX_PROC_HW4PtCalibration "HW4PtCalibration"
#define VANTRIX_PROC_StrayCollection "StrayCollection"
#define VANTRIX_PROC_GainCalibration "GainCalibration"
#define VANTRIX_PROC_CreateWorkingCommPort "CreateWorkingCommPort"
#define VANTRIX_PROC_CloseWorkingCommPort "CloseWorkingCommPort"
#define VANTRIX_PROC_WriteWorkingCommPort "WriteWorkingCommPort"
#define VANTRIX_PROC_RegisterCommNotification "RegisterCommNotification"
#define VANTRIX_PROC_UnRegisterCommNotification "UnRegisterCommNotification"
#define VANTRIX_PROC_Do4PtsCalibration VANTRIX_STDCALL_PROC(Do4PtsCalibration, 24)
#define VANTRIX_PROC_Do25PtsCalibration VANTRIX_STDCALL_PROC(Do25PtsCalibration, 24)
#define VANTRIX_PROC_DoDrawTest VANTRIX_STDCALL_PROC(DoDrawTest, 24)
#define VANTRIX_PROC_DoPivotTest VANTRIX_STDCALL_PROC(DoPivotTest, 4)
#define VANTRIX_PROC_GetMsgStringPointer "GetMsgStringPointer"
#define VANTRIX_PROC_UpdateLanguage "UpdateLanguage"

#define VANTRIX_FOR_EACH_EXPORT(X)   \
  X(OpenTouchDriver)                 \
  X(CloseTouchDriver)                \
  X(IsDriverOpen)                    \
  X(GetTouchRotation)                \
  X(SetTouchRotation)                \
  X(DisConnectCommPort)              \
  X(ReConnectCommPort)               \
  X(AssignCommPortName)              \
  X(GetConnectCommPortNameLength)    \
  X(GetConnectedCommPort)            \
  X(CreateDeviceInstance)            \
  X(DeleteDeviceInstance)            \
  X(QueryNumbersOfInstances)         \
  X(EnumerateInstances)              \
  X(AddPnPDeviceInstance)            \
  X(RemovePnPDeviceInstance)         \
  X(GetDevicePanelParameter)         \
  X(SetDevicePanelParameter)         \
  X(SwapAxis)                        \
  X(Enable25Cal)                     \
  X(SetTouchMouseMode)               \
  X(GetTouchMouseMode)               \
  X(SetTouchBoundCoeff)              \
  X(GetTouchBoundCoeff)              \
  X(GetTouchFilterCoeff)             \
  X(GetTouchLanguageID)              \
  X(SetTouchLanguageID)              \
  X(WIN9XBeep)                       \
  X(GetMultiMonitor)                 \
  X(SetMultiMonitor)                 \
  X(SetMonitorRect)                  \
  X(SetVirtualDesktopRect)           \
  X(SetSoundInfo)                    \
  X(GetSoundInfo)                    \
  X(BlockingWaitTouchEvent)          \
  X(StopBlockingWait)                \
  X(BlockingWaitTouchPointEvent)     \
  X(StopBlockingWaitPoint)           \
  X(ReadMouseData)                   \
  X(IsControllerOnCommPort)          \
  X(GetFirmwareVersion)              \
  X(GetControllerModel)              \
  X(GetControllerType)               \
  X(GetAuthenicationInfo)            \
  X(GetAuthenicationInfoSecondBlock) \
  X(UpdateEEPROMContext)             \
  X(UpdateEEPROM4PtContext)          \
  X(UpdateEEPROM25PtContext)         \
  X(UpdateEEPROMControlContext)      \
  X(ValidateThouchThreshold)         \
  X(GetThreshold)                    \
  X(GetEEPROM)                       \
  X(SetThreshold)                    \
  X(SetAGCLimit)                     \
  X(SetAGCGain)                      \
  X(WriteTouchCmd)                   \
  X(HW4PtCalibration)                \
  X(StrayCollection)                 \
  X(GainCalibration)                 \
  X(CreateWorkingCommPort)           \
  X(CloseWorkingCommPort)            \
  X(WriteWorkingCommPort)            \
  X(RegisterCommNotification)        \
  X(UnRegisterCommNotification)      \
  X(Do4PtsCalibration)               \
  X(Do25PtsCalibration)              \
  X(DoDrawTest)                      \
  X(DoPivotTest)                     \
  X(GetMsgStringPointer)             \
  X(UpdateLanguage)

#endif /* VANTRIX_H */
