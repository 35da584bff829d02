/* The simulated kernel driver's test control interface: private device-control
 * codes above the driver's own range, and the records they exchange. Shared by
 * the driver (C, kernel mode) and the Windows test program (C++). */
#ifndef PALMLINK_TEST_CONTROL_H
#define PALMLINK_TEST_CONTROL_H

#include <stdint.h>

#define PALMLINK_CODE(function) (0x80000000u | ((uint32_t)(function) << 2))

/* Back to the state of a freshly started driver: default settings, no records,
 * instances, ports, log, faults, custom replies or mouse data; pending waits
 * are completed as cancelled. */
#define PALMLINK_TEST_RESET PALMLINK_CODE(0x800)
/* Out: a PalmlinkTestLogHeader, then as many PalmlinkTestLogEntry records as
 * fit, oldest first. Test control requests are not logged. */
#define PALMLINK_TEST_READ_LOG PALMLINK_CODE(0x801)
#define PALMLINK_TEST_CLEAR_LOG PALMLINK_CODE(0x802)
/* In: a PalmlinkTestFault; replaces the fault of that code. */
#define PALMLINK_TEST_SET_FAULT PALMLINK_CODE(0x803)
#define PALMLINK_TEST_CLEAR_FAULTS PALMLINK_CODE(0x804)
/* Complete every pending wait of that kind with success. Out: 4 bytes, how many. */
#define PALMLINK_TEST_INJECT_TOUCH_EVENT PALMLINK_CODE(0x805)
#define PALMLINK_TEST_INJECT_TOUCH_POINT PALMLINK_CODE(0x806)
/* In: n records of PALMLINK_MOUSE_RECORD_SIZE bytes, queued for ReadMouseData. */
#define PALMLINK_TEST_PUSH_MOUSE_DATA PALMLINK_CODE(0x807)
/* In: a 32-bit code, then the reply bytes the driver gives for that code from
 * now on (truncated to the caller's buffer), whatever the code. */
#define PALMLINK_TEST_SET_CUSTOM_REPLY PALMLINK_CODE(0x808)
/* Out: a PalmlinkTestState. */
#define PALMLINK_TEST_READ_STATE PALMLINK_CODE(0x809)
/* In: a PalmlinkTestState; its settings are taken, its counters ignored. */
#define PALMLINK_TEST_WRITE_STATE PALMLINK_CODE(0x80A)
/* In: a 32-bit device index. Out: a PalmlinkTestPort. */
#define PALMLINK_TEST_READ_PORT PALMLINK_CODE(0x80B)
/* In: a PalmlinkTestPortHolding. With `hold` set the driver keeps the device's
 * port ("\\.\NAME") open without sharing while it is connected, like a driver
 * that owns its controller; without it, it never opens the port. */
#define PALMLINK_TEST_SET_PORT_HOLDING PALMLINK_CODE(0x80C)

#define PALMLINK_PANEL_RECORD_SIZE 300u
#define PALMLINK_MOUSE_RECORD_SIZE 6u
#define PALMLINK_TEST_LOG_INPUT 320u  /* input bytes kept per logged request */
#define PALMLINK_TEST_LOG_CAPACITY 64u
#define PALMLINK_TEST_MAX_REPLY 64u   /* bytes of one custom reply */
#define PALMLINK_TEST_PORT_NAME 64u

enum PalmlinkTestFaultKind {
  PALMLINK_FAULT_FAIL = 0,            /* complete with `status`, no effect, no bytes */
  PALMLINK_FAULT_SHORT_REPLY = 1,     /* apply the effect, write and report at most `bytes` */
  PALMLINK_FAULT_REPORT_BYTES = 2,    /* apply the effect and write the reply, report `bytes` */
  PALMLINK_FAULT_COMPLETE_AT_ONCE = 3 /* touch waits: complete at once with success */
};

#pragma pack(push, 4)
typedef struct PalmlinkTestFault {
  uint32_t code;
  uint32_t kind;   /* PalmlinkTestFaultKind */
  uint32_t bytes;
  uint32_t status; /* NTSTATUS for PALMLINK_FAULT_FAIL; 0 gives STATUS_UNSUCCESSFUL */
} PalmlinkTestFault;

typedef struct PalmlinkTestLogHeader {
  uint32_t total;    /* requests logged since the last reset or clear */
  uint32_t returned; /* entries that follow */
} PalmlinkTestLogHeader;

typedef struct PalmlinkTestLogEntry {
  uint32_t code;
  uint32_t inputSize;  /* the whole input's size; `input` holds its first bytes */
  uint32_t outputSize;
  uint8_t input[PALMLINK_TEST_LOG_INPUT];
} PalmlinkTestLogEntry;

typedef struct PalmlinkTestState {
  uint32_t rotation;
  uint32_t mouseMode[3];
  uint32_t languageId;
  int32_t soundInfo[2];
  int32_t filter[8];
  int32_t bound[6];
  uint32_t multiMonitor;
  uint32_t monitorRect[5];
  uint32_t virtualDesktopRect[5];
  int32_t swapAxis[2];
  int32_t enable25Cal[2];
  /* Counters, read only. */
  int32_t beeps;
  int32_t pendingTouchEventWaits;
  int32_t pendingTouchPointWaits;
  uint32_t queuedMouseData;
  int32_t openHandles; /* opens of the device not closed yet */
} PalmlinkTestState;

typedef struct PalmlinkTestPort {
  uint32_t connected; /* 1 unless disconnected and not reconnected since */
  int32_t disconnects;
  int32_t reconnects;
  char name[PALMLINK_TEST_PORT_NAME]; /* NUL-terminated; empty when none */
  uint32_t hold;  /* the driver is to hold the port while connected */
  uint32_t held;  /* the driver has the port open now */
} PalmlinkTestPort;

typedef struct PalmlinkTestPortHolding {
  int32_t device;
  uint32_t hold;
} PalmlinkTestPortHolding;
#pragma pack(pop)

#endif
