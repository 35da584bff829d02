/* The simulated touch driver as a kernel-mode driver: shared state and the
 * operations of its parts. The requests are answered by the driver's request
 * core; this driver adds the kernel's side (IRPs, pending waits, held ports, the
 * request log, the test controls). Everything in PalmlinkState is guarded by
 * its lock. */
#ifndef PALMLINK_H
#define PALMLINK_H

#include <ddk/wdm.h>

#include "palmlink_test_control.h"
#include "testbed/driver/core/palmlink_core.h"

#define PL_LOG_CAPACITY PALMLINK_TEST_LOG_CAPACITY

typedef struct PalmlinkState {
  KSPIN_LOCK lock;
  KMUTEX portMutex; /* serialises the opens and closes of held ports */
  PalmlinkCore core;
  PalmlinkTestLogEntry log[PL_LOG_CAPACITY]; /* ring, oldest at logTotal % capacity once full */
  ULONG logTotal;
  LIST_ENTRY touchEventWaits;
  LIST_ENTRY touchPointWaits;
  LONG pendingTouchEventWaits;
  LONG pendingTouchPointWaits;
  LONG openHandles;
} PalmlinkState;

/* dispatch.c: back to a freshly started driver's state, log included. Called
 * with the lock held or before the device exists; held ports must have been
 * released first. */
void PalmlinkResetState(PalmlinkState* state);

/* waits.c: pending touch waits. */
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

/* test_control.c: a private test request; FALSE when CODE is not one. */
BOOLEAN PalmlinkIsTestCode(ULONG code);
NTSTATUS PalmlinkTestControl(PalmlinkState* state, ULONG code, UCHAR* buffer, ULONG inputSize,
                             ULONG outputSize, ULONG_PTR* information);

/* dispatch.c: one of the driver's own requests, with its log entry and fault. */
NTSTATUS PalmlinkDriverRequest(PalmlinkState* state, PIRP irp, ULONG code, UCHAR* buffer, ULONG inputSize,
                               ULONG outputSize);

#endif
