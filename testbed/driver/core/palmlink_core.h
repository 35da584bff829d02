/* The touch driver's request core: the driver's state and its answer to every
 * control code, written once in plain C for every driver that answers the
 * library: the in-process simulated driver, the kernel-mode driver and the
 * Linux daemon. It allocates nothing, blocks on nothing and calls no platform
 * function; its caller holds its own lock around every call and does what the
 * outcome of a request asks of the platform (complete the request or leave a
 * wait pending, end the waits of a kind, let a held port follow its record). */
#ifndef PALMLINK_CORE_H
#define PALMLINK_CORE_H

#include <stdint.h>

/* CTL_CODE as the Win32 API defines it: on Windows the toolchain's
 * <devioctl.h>, which kernel-mode drivers and programs may both include (the
 * kernel-mode driver's TUs hold <ddk/wdm.h> besides, <windows.h> could not
 * be); elsewhere the platform's Win32 API. */
#ifdef _WIN32
#include <devioctl.h>
#else
#include "Win32Api.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The driver's code for FUNCTION: device type 0x8000, buffered, any access. */
#define PALMLINK_CODE(function) ((uint32_t)CTL_CODE(0x8000u, (function), METHOD_BUFFERED, FILE_ANY_ACCESS))

#define PALMLINK_DISCONNECT_COMM_PORT PALMLINK_CODE(0x100)
#define PALMLINK_RECONNECT_COMM_PORT PALMLINK_CODE(0x101)
#define PALMLINK_ASSIGN_COMM_PORT_NAME PALMLINK_CODE(0x102)
#define PALMLINK_SET_DEVICE_PANEL_PARAMETER PALMLINK_CODE(0x103)
#define PALMLINK_GET_DEVICE_PANEL_PARAMETER PALMLINK_CODE(0x104)
#define PALMLINK_CREATE_DEVICE_INSTANCE PALMLINK_CODE(0x107)
#define PALMLINK_DELETE_DEVICE_INSTANCE PALMLINK_CODE(0x108)
#define PALMLINK_GET_CONNECTED_COMM_PORT PALMLINK_CODE(0x109)
#define PALMLINK_QUERY_INSTANCE_COUNT PALMLINK_CODE(0x10C)     /* reply: number of instances, 4 bytes */
#define PALMLINK_ENUMERATE_INSTANCE_LIST PALMLINK_CODE(0x10D)  /* reply: the instance numbers, 4 bytes each */
#define PALMLINK_GET_CONNECT_COMM_PORT_NAME_LENGTH PALMLINK_CODE(0x110)
#define PALMLINK_ADD_PNP_DEVICE_INSTANCE PALMLINK_CODE(0x111)
#define PALMLINK_REMOVE_PNP_DEVICE_INSTANCE PALMLINK_CODE(0x112)
#define PALMLINK_SWAP_AXIS PALMLINK_CODE(0x115)
#define PALMLINK_ENABLE_25_CAL PALMLINK_CODE(0x116)
#define PALMLINK_STOP_BLOCKING_WAIT PALMLINK_CODE(0x117)
#define PALMLINK_BLOCKING_WAIT_TOUCH_EVENT PALMLINK_CODE(0x119)
#define PALMLINK_SET_TOUCH_MOUSE_MODE PALMLINK_CODE(0x120)
#define PALMLINK_GET_TOUCH_MOUSE_MODE PALMLINK_CODE(0x121)
#define PALMLINK_SET_TOUCH_LANGUAGE_ID PALMLINK_CODE(0x122)
#define PALMLINK_GET_TOUCH_LANGUAGE_ID PALMLINK_CODE(0x123)
#define PALMLINK_BEEP PALMLINK_CODE(0x124)
#define PALMLINK_GET_TOUCH_FILTER_COEFF PALMLINK_CODE(0x125)
#define PALMLINK_GET_TOUCH_ROTATION PALMLINK_CODE(0x126)
#define PALMLINK_SET_TOUCH_ROTATION PALMLINK_CODE(0x127)
#define PALMLINK_SET_MULTI_MONITOR PALMLINK_CODE(0x128)
#define PALMLINK_GET_MULTI_MONITOR PALMLINK_CODE(0x129)
#define PALMLINK_SET_MONITOR_RECT PALMLINK_CODE(0x130)
#define PALMLINK_SET_VIRTUAL_DESKTOP_RECT PALMLINK_CODE(0x131)
#define PALMLINK_BLOCKING_WAIT_TOUCH_POINT PALMLINK_CODE(0x133)
#define PALMLINK_STOP_BLOCKING_WAIT_POINT PALMLINK_CODE(0x134)
#define PALMLINK_READ_MOUSE_DATA PALMLINK_CODE(0x135)
#define PALMLINK_SET_SOUND_INFO PALMLINK_CODE(0x136)
#define PALMLINK_GET_SOUND_INFO PALMLINK_CODE(0x137)
#define PALMLINK_GET_TOUCH_BOUND_COEFF PALMLINK_CODE(0x139)

#define PALMLINK_PANEL_RECORD_SIZE 300u
#define PALMLINK_MOUSE_RECORD_SIZE 6u

/* Table sizes: a request that would overflow one fails with PALMLINK_NO_RESOURCES. */
#define PALMLINK_MAX_PANELS 32u
#define PALMLINK_MAX_INSTANCES 32u
#define PALMLINK_MAX_PORTS 16u
#define PALMLINK_MAX_FAULTS 16u
#define PALMLINK_MAX_CUSTOM_REPLIES 8u
#define PALMLINK_MAX_CUSTOM_REPLY 64u /* bytes of one custom reply */
#define PALMLINK_MAX_MOUSE_RECORDS 64u
#define PALMLINK_NAME_SIZE 64u        /* port and instance names, their NUL included */
#define PALMLINK_PNP_RECORD_SIZE 64u
/* Largest reply the core builds: the whole mouse queue, or a panel record. */
#define PALMLINK_MAX_REPLY (PALMLINK_MAX_MOUSE_RECORDS * PALMLINK_MOUSE_RECORD_SIZE)

/* How a request ends, in the core's own terms; each driver maps it to its
 * platform's status. */
typedef enum PalmlinkStatus {
  PALMLINK_OK = 0,
  PALMLINK_INVALID_PARAMETER, /* wrong input size or form */
  PALMLINK_BUFFER_TOO_SMALL,  /* a fixed reply does not fit the caller's buffer */
  PALMLINK_NOT_FOUND,         /* no port name, no such instance */
  PALMLINK_INVALID_FUNCTION,  /* a code the driver does not know */
  PALMLINK_NO_RESOURCES,      /* a table is full */
  PALMLINK_NAME_TOO_LONG,     /* a name beyond PALMLINK_NAME_SIZE - 1 characters */
  PALMLINK_FAULTED            /* an armed failure: the fault's own platform status */
} PalmlinkStatus;

/* What the driver does with the requests of one code instead of answering them. */
typedef enum PalmlinkFaultKind {
  PALMLINK_FAULT_FAIL = 0,            /* end with the fault's status, no effect, no bytes */
  PALMLINK_FAULT_SHORT_REPLY = 1,     /* apply the effect, write and report at most `bytes` */
  PALMLINK_FAULT_REPORT_BYTES = 2,    /* apply the effect and write the reply, report `bytes` */
  PALMLINK_FAULT_COMPLETE_AT_ONCE = 3 /* touch waits: complete at once with success */
} PalmlinkFaultKind;

typedef struct PalmlinkFault {
  uint32_t code;
  uint32_t kind; /* PalmlinkFaultKind */
  uint32_t bytes;
  uint32_t status; /* the platform's status for PALMLINK_FAULT_FAIL; 0: its generic failure */
} PalmlinkFault;

typedef struct PalmlinkSettings {
  uint32_t rotation;
  uint32_t mouseMode[3];
  uint32_t languageId;
  int32_t soundInfo[2];
  int32_t filter[8];
  int32_t bound[6];
  uint32_t multiMonitor;
  uint32_t monitorRect[5];
  uint32_t virtualDesktopRect[5];
  int32_t swapAxis[2];    /* the last SwapAxis pair */
  int32_t enable25Cal[2]; /* the last Enable25Cal pair */
  int32_t beeps;
} PalmlinkSettings;

typedef struct PalmlinkPanel {
  uint8_t used;
  int32_t device;
  uint8_t record[PALMLINK_PANEL_RECORD_SIZE];
} PalmlinkPanel;

typedef struct PalmlinkInstance {
  uint8_t used;
  int32_t number;
  uint32_t order; /* creation order, for enumeration */
  char name[PALMLINK_NAME_SIZE];
  uint32_t pnpRecordSize;
  uint8_t pnpRecord[PALMLINK_PNP_RECORD_SIZE];
} PalmlinkInstance;

typedef struct PalmlinkPort {
  uint8_t used;
  int32_t device;
  uint8_t connected; /* not disconnected, or reconnected since */
  uint8_t hold;      /* the driver keeps the port open while connected */
  uintptr_t held;    /* the driver's own handle of the port while it holds it; 0 otherwise */
  int32_t disconnects;
  int32_t reconnects;
  char name[PALMLINK_NAME_SIZE];
} PalmlinkPort;

typedef struct PalmlinkCustomReply {
  uint8_t used;
  uint32_t code;
  uint32_t size;
  uint8_t bytes[PALMLINK_MAX_CUSTOM_REPLY];
} PalmlinkCustomReply;

typedef struct PalmlinkCore {
  PalmlinkSettings settings;
  PalmlinkPanel panels[PALMLINK_MAX_PANELS];
  PalmlinkInstance instances[PALMLINK_MAX_INSTANCES];
  int32_t nextInstance;
  uint32_t nextOrder;
  PalmlinkPort ports[PALMLINK_MAX_PORTS];
  PalmlinkFault faults[PALMLINK_MAX_FAULTS];
  uint32_t faultCount;
  PalmlinkCustomReply customReplies[PALMLINK_MAX_CUSTOM_REPLIES];
  uint8_t mouseData[PALMLINK_MAX_MOUSE_RECORDS][PALMLINK_MOUSE_RECORD_SIZE];
  uint32_t mouseCount;
} PalmlinkCore;

/* What the caller does with one request once the core has answered it. */
typedef struct PalmlinkOutcome {
  PalmlinkStatus status;
  uint32_t faultStatus; /* PALMLINK_FAULTED: the armed fault's status */
  uint8_t pending;      /* a touch wait to leave pending until it is ended */
  uint32_t written;     /* reply bytes in `reply` for the caller's buffer */
  uint32_t reported;    /* the byte count to report */
  uint32_t endWaits;    /* 0, or the wait code whose pending waits end as cancelled */
  uint8_t syncPort;     /* the port record of syncDevice changed: a held port follows it */
  int32_t syncDevice;
  uint8_t reply[PALMLINK_MAX_REPLY];
} PalmlinkOutcome;

/* A freshly started driver: default settings and nothing else. Held ports must
 * have been let go first. */
void PalmlinkCoreReset(PalmlinkCore* core);

/* Answers one request: its armed fault, its effect, its reply. INPUT may be
 * null when INPUTSIZE is 0; it is not written. */
void PalmlinkCoreRequest(PalmlinkCore* core, uint32_t code, const uint8_t* input, uint32_t inputSize,
                         uint32_t outputSize, PalmlinkOutcome* outcome);

/* 1 for the two touch waits. */
int PalmlinkCoreIsWaitCode(uint32_t code);

/* Faults, by code: a second fault of a code replaces the first. 0 when the table is full. */
int PalmlinkCoreSetFault(PalmlinkCore* core, const PalmlinkFault* fault);
void PalmlinkCoreClearFault(PalmlinkCore* core, uint32_t code);
void PalmlinkCoreClearFaults(PalmlinkCore* core);

/* From now on requests of CODE answer these bytes (truncated to the caller's
 * buffer), whatever the code. 0 when the table is full or the reply too long. */
int PalmlinkCoreSetCustomReply(PalmlinkCore* core, uint32_t code, const uint8_t* bytes, uint32_t size);

/* Queues COUNT mouse records for ReadMouseData. All or nothing: 0 when they do
 * not fit, unless DROPOLDEST, which makes room by dropping the oldest. */
int PalmlinkCoreQueueMouseData(PalmlinkCore* core, const uint8_t* records, uint32_t count, int dropOldest);

/* The panel record of DEVICE: a device never set answers a record of zeros
 * with its index in front. */
void PalmlinkCorePanelRecord(const PalmlinkCore* core, int32_t device, uint8_t record[PALMLINK_PANEL_RECORD_SIZE]);
/* 0 when the table is full. */
int PalmlinkCoreSetPanelRecord(PalmlinkCore* core, int32_t device, const uint8_t record[PALMLINK_PANEL_RECORD_SIZE]);

/* The port record of DEVICE, made when CREATE; null when none or the table is full. */
PalmlinkPort* PalmlinkCoreFindPort(PalmlinkCore* core, int32_t device, int create);
/* 0 when the name is too long or the table full. */
int PalmlinkCoreAssignPort(PalmlinkCore* core, int32_t device, const char* name, int hold);

/* Port holding, in two steps around the caller's own open and close of the
 * port, which happen without its lock held. The first takes the held handle
 * out of the record (*HELD, 0 when none: the caller closes it) and says whether
 * the port is to be held now: then NAME receives its name and the caller opens
 * it. The second puts the new handle (0 when none) back; 0 when the record went
 * meanwhile, and the caller closes it again. */
int PalmlinkCoreTakePort(PalmlinkCore* core, int32_t device, uintptr_t* held, char name[PALMLINK_NAME_SIZE]);
int PalmlinkCorePutPort(PalmlinkCore* core, int32_t device, uintptr_t handle);

/* The instance numbers in creation order into NUMBERS, at most CAPACITY of them; returns how many. */
uint32_t PalmlinkCoreInstances(const PalmlinkCore* core, int32_t* numbers, uint32_t capacity);
const PalmlinkInstance* PalmlinkCoreFindInstance(const PalmlinkCore* core, int32_t number);

#ifdef __cplusplus
}
#endif

#endif
