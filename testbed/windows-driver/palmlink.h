/* The simulated touch driver as a kernel-mode driver: shared state and the
 * operations of its parts. Everything in PalmlinkState is guarded by its lock. */
#ifndef PALMLINK_H
#define PALMLINK_H

#include <ddk/wdm.h>

#include "palmlink_test_control.h"

/* The driver's own control codes. */
#define PL_DISCONNECT_COMM_PORT PALMLINK_CODE(0x100)
#define PL_RECONNECT_COMM_PORT PALMLINK_CODE(0x101)
#define PL_ASSIGN_COMM_PORT_NAME PALMLINK_CODE(0x102)
#define PL_SET_DEVICE_PANEL_PARAMETER PALMLINK_CODE(0x103)
#define PL_GET_DEVICE_PANEL_PARAMETER PALMLINK_CODE(0x104)
#define PL_CREATE_DEVICE_INSTANCE PALMLINK_CODE(0x107)
#define PL_DELETE_DEVICE_INSTANCE PALMLINK_CODE(0x108)
#define PL_GET_CONNECTED_COMM_PORT PALMLINK_CODE(0x109)
#define PL_QUERY_INSTANCE_COUNT PALMLINK_CODE(0x10C)
#define PL_ENUMERATE_INSTANCE_LIST PALMLINK_CODE(0x10D)
#define PL_GET_CONNECT_COMM_PORT_NAME_LENGTH PALMLINK_CODE(0x110)
#define PL_ADD_PNP_DEVICE_INSTANCE PALMLINK_CODE(0x111)
#define PL_REMOVE_PNP_DEVICE_INSTANCE PALMLINK_CODE(0x112)
#define PL_SWAP_AXIS PALMLINK_CODE(0x115)
#define PL_ENABLE_25_CAL PALMLINK_CODE(0x116)
#define PL_STOP_BLOCKING_WAIT PALMLINK_CODE(0x117)
#define PL_BLOCKING_WAIT_TOUCH_EVENT PALMLINK_CODE(0x119)
#define PL_SET_TOUCH_MOUSE_MODE PALMLINK_CODE(0x120)
#define PL_GET_TOUCH_MOUSE_MODE PALMLINK_CODE(0x121)
#define PL_SET_TOUCH_LANGUAGE_ID PALMLINK_CODE(0x122)
#define PL_GET_TOUCH_LANGUAGE_ID PALMLINK_CODE(0x123)
#define PL_BEEP PALMLINK_CODE(0x124)
#define PL_GET_TOUCH_FILTER_COEFF PALMLINK_CODE(0x125)
#define PL_GET_TOUCH_ROTATION PALMLINK_CODE(0x126)
#define PL_SET_TOUCH_ROTATION PALMLINK_CODE(0x127)
#define PL_SET_MULTI_MONITOR PALMLINK_CODE(0x128)
#define PL_GET_MULTI_MONITOR PALMLINK_CODE(0x129)
#define PL_SET_MONITOR_RECT PALMLINK_CODE(0x130)
#define PL_SET_VIRTUAL_DESKTOP_RECT PALMLINK_CODE(0x131)
#define PL_BLOCKING_WAIT_TOUCH_POINT PALMLINK_CODE(0x133)
#define PL_STOP_BLOCKING_WAIT_POINT PALMLINK_CODE(0x134)
#define PL_READ_MOUSE_DATA PALMLINK_CODE(0x135)
#define PL_SET_SOUND_INFO PALMLINK_CODE(0x136)
#define PL_GET_SOUND_INFO PALMLINK_CODE(0x137)
#define PL_GET_TOUCH_BOUND_COEFF PALMLINK_CODE(0x139)

#define PL_MAX_PANELS 16
#define PL_MAX_INSTANCES 32
#define PL_MAX_PORTS 16
#define PL_MAX_FAULTS 16
#define PL_MAX_CUSTOM_REPLIES 8
#define PL_MAX_MOUSE_RECORDS 64
#define PL_INSTANCE_NAME 64
#define PL_PNP_RECORD 64
/* Largest reply the driver builds: the mouse queue, or a panel record. */
#define PL_MAX_REPLY (PL_MAX_MOUSE_RECORDS * PALMLINK_MOUSE_RECORD_SIZE)

typedef struct PalmlinkPanel {
  BOOLEAN used;
  LONG device;
  UCHAR record[PALMLINK_PANEL_RECORD_SIZE];
} PalmlinkPanel;

typedef struct PalmlinkInstance {
  BOOLEAN used;
  LONG number;
  ULONG order; /* creation order, for enumeration */
  char name[PL_INSTANCE_NAME];
  ULONG pnpRecordSize;
  UCHAR pnpRecord[PL_PNP_RECORD];
} PalmlinkInstance;

typedef struct PalmlinkPort {
  BOOLEAN used;
  LONG device;
  BOOLEAN connected;
  BOOLEAN hold;   /* keep the port open while connected */
  HANDLE handle;  /* the port, while held */
  LONG disconnects;
  LONG reconnects;
  char name[PALMLINK_TEST_PORT_NAME];
} PalmlinkPort;

typedef struct PalmlinkCustomReply {
  BOOLEAN used;
  ULONG code;
  ULONG size;
  UCHAR bytes[PALMLINK_TEST_MAX_REPLY];
} PalmlinkCustomReply;

typedef struct PalmlinkSettings {
  ULONG rotation;
  ULONG mouseMode[3];
  ULONG languageId;
  LONG soundInfo[2];
  LONG filter[8];
  LONG bound[6];
  ULONG multiMonitor;
  ULONG monitorRect[5];
  ULONG virtualDesktopRect[5];
  LONG swapAxis[2];
  LONG enable25Cal[2];
  LONG beeps;
} PalmlinkSettings;

typedef struct PalmlinkState {
  KSPIN_LOCK lock;
  KMUTEX portMutex; /* serialises the opens and closes of held ports */
  PalmlinkSettings settings;
  PalmlinkPanel panels[PL_MAX_PANELS];
  PalmlinkInstance instances[PL_MAX_INSTANCES];
  LONG nextInstance;
  ULONG nextOrder;
  PalmlinkPort ports[PL_MAX_PORTS];
  PalmlinkTestFault faults[PL_MAX_FAULTS];
  ULONG faultCount;
  PalmlinkCustomReply customReplies[PL_MAX_CUSTOM_REPLIES];
  UCHAR mouseData[PL_MAX_MOUSE_RECORDS][PALMLINK_MOUSE_RECORD_SIZE];
  ULONG mouseCount;
  PalmlinkTestLogEntry log[PALMLINK_TEST_LOG_CAPACITY]; /* ring, oldest at logTotal % capacity once full */
  ULONG logTotal;
  LIST_ENTRY touchEventWaits;
  LIST_ENTRY touchPointWaits;
  LONG pendingTouchEventWaits;
  LONG pendingTouchPointWaits;
  LONG openHandles;
} PalmlinkState;

/* The driver's answer to one request, before a fault shapes it. */
typedef struct PalmlinkAnswer {
  NTSTATUS status;
  ULONG replySize;  /* bytes to write into the output buffer */
  ULONG reported;   /* byte count to report when reportedSet */
  BOOLEAN reportedSet;
  UCHAR reply[PL_MAX_REPLY];
} PalmlinkAnswer;

/* requests.c: the driver's answer to CODE; called with the lock held. */
void PalmlinkAnswerRequest(PalmlinkState* state, ULONG code, const UCHAR* input, ULONG inputSize,
                           ULONG outputSize, PalmlinkAnswer* answer);
/* requests.c: default settings and nothing else. Called with the lock held or
 * before the device exists. */
void PalmlinkResetState(PalmlinkState* state);

/* waits.c: pending touch waits. */
BOOLEAN PalmlinkIsWaitCode(ULONG code);
NTSTATUS PalmlinkQueueWait(PalmlinkState* state, PIRP irp, ULONG code);
/* Completes every pending wait of the kind of CODE with STATUS; returns how many. */
LONG PalmlinkCompleteWaits(PalmlinkState* state, ULONG code, NTSTATUS status);
/* Completes the waits of FILE (a closing handle) as cancelled. */
void PalmlinkCompleteFileWaits(PalmlinkState* state, PFILE_OBJECT file);

/* ports.c: port holding, at passive level without the lock held. Opens or
 * closes the held port of DEVICE to match its port record. */
void PalmlinkSyncPort(PalmlinkState* state, LONG device);
void PalmlinkSetPortHolding(PalmlinkState* state, LONG device, BOOLEAN hold);
/* Closes every held port (the records stay). */
void PalmlinkReleaseAllPorts(PalmlinkState* state);
/* requests.c: the port record of DEVICE, made when CREATE; NULL when none or
 * the table is full. Called with the lock held. */
PalmlinkPort* PalmlinkFindPort(PalmlinkState* state, LONG device, BOOLEAN create);

/* test_control.c: a private test request; FALSE when CODE is not one. */
BOOLEAN PalmlinkIsTestCode(ULONG code);
NTSTATUS PalmlinkTestControl(PalmlinkState* state, ULONG code, UCHAR* buffer, ULONG inputSize,
                             ULONG outputSize, ULONG_PTR* information);

/* dispatch.c: one of the driver's own requests, with its log entry and fault. */
NTSTATUS PalmlinkDriverRequest(PalmlinkState* state, PIRP irp, ULONG code, UCHAR* buffer, ULONG inputSize,
                               ULONG outputSize);

#endif
