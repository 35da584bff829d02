/* The simulated kernel driver's test control interface: private device-control
 * codes above the driver's own range, and the records they exchange. Shared by
 * the driver (C, kernel mode) and the Windows test program (C++). */
#ifndef PALMLINK_TEST_CONTROL_H
#define PALMLINK_TEST_CONTROL_H

#include <stdint.h>

#include "testbed/driver/core/palmlink_core.h"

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

#define PALMLINK_TEST_LOG_INPUT 320u  /* input bytes kept per logged request */
#define PALMLINK_TEST_LOG_CAPACITY 64u
#define PALMLINK_TEST_MAX_REPLY PALMLINK_MAX_CUSTOM_REPLY
#define PALMLINK_TEST_PORT_NAME PALMLINK_NAME_SIZE

#pragma pack(push, 4)
/* The core's fault record; `status` is an NTSTATUS, 0 for STATUS_UNSUCCESSFUL. */
typedef PalmlinkFault PalmlinkTestFault;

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
  PalmlinkSettings settings; /* its beeps is a counter: read only */
  /* Counters, read only. */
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
