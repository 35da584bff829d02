/* One request of the driver's own codes: logged, shaped by the fault armed for
 * its code, answered, and completed at once unless it is a touch wait. */
#include "palmlink.h"

#define PL_POOL_TAG 0x6B6C6150u /* "Palk" */

static void Log(PalmlinkState* state, ULONG code, const UCHAR* input, ULONG inputSize, ULONG outputSize) {
  PalmlinkTestLogEntry* entry = &state->log[state->logTotal % PALMLINK_TEST_LOG_CAPACITY];
  const ULONG kept = inputSize < PALMLINK_TEST_LOG_INPUT ? inputSize : PALMLINK_TEST_LOG_INPUT;
  RtlZeroMemory(entry, sizeof *entry);
  entry->code = code;
  entry->inputSize = inputSize;
  entry->outputSize = outputSize;
  if (kept != 0) RtlCopyMemory(entry->input, input, kept);
  ++state->logTotal;
}

static BOOLEAN FindFault(const PalmlinkState* state, ULONG code, PalmlinkTestFault* fault) {
  for (ULONG i = 0; i < state->faultCount; ++i) {
    if (state->faults[i].code != code) continue;
    *fault = state->faults[i];
    return TRUE;
  }
  return FALSE;
}

static NTSTATUS Finish(PIRP irp, NTSTATUS status, ULONG_PTR information) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = NT_SUCCESS(status) ? information : 0;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

NTSTATUS PalmlinkDriverRequest(PalmlinkState* state, PIRP irp, ULONG code, UCHAR* buffer, ULONG inputSize,
                               ULONG outputSize) {
  /* The input is copied first: the reply goes over the same system buffer. */
  UCHAR* input = NULL;
  if (inputSize != 0) {
    if (buffer == NULL) return Finish(irp, STATUS_INVALID_PARAMETER, 0);
    input = (UCHAR*)ExAllocatePoolWithTag(NonPagedPool, inputSize, PL_POOL_TAG);
    if (input == NULL) return Finish(irp, STATUS_INSUFFICIENT_RESOURCES, 0);
    RtlCopyMemory(input, buffer, inputSize);
  }
  PalmlinkAnswer* answer = (PalmlinkAnswer*)ExAllocatePoolWithTag(NonPagedPool, sizeof *answer, PL_POOL_TAG);
  if (answer == NULL) {
    if (input != NULL) ExFreePoolWithTag(input, PL_POOL_TAG);
    return Finish(irp, STATUS_INSUFFICIENT_RESOURCES, 0);
  }

  PalmlinkTestFault fault = {0, 0, 0, 0};
  LONG deviceIndex = 0;
  const LONG* device = NULL;  /* the leading device index of the input, when it has one */
  if (input != NULL && inputSize >= 4) {
    RtlCopyMemory(&deviceIndex, input, 4);
    device = &deviceIndex;
  }
  BOOLEAN faulted;
  KIRQL irql;
  KeAcquireSpinLock(&state->lock, &irql);
  Log(state, code, input, inputSize, outputSize);
  faulted = FindFault(state, code, &fault);
  if (!(faulted && fault.kind == PALMLINK_FAULT_FAIL) && !PalmlinkIsWaitCode(code))
    PalmlinkAnswerRequest(state, code, input, inputSize, outputSize, answer);
  KeReleaseSpinLock(&state->lock, irql);
  if (input != NULL) ExFreePoolWithTag(input, PL_POOL_TAG);

  NTSTATUS status;
  if (faulted && fault.kind == PALMLINK_FAULT_FAIL) {
    status = Finish(irp, fault.status != 0 ? (NTSTATUS)fault.status : STATUS_UNSUCCESSFUL, 0);
  } else if (PalmlinkIsWaitCode(code)) {
    status = faulted && fault.kind == PALMLINK_FAULT_COMPLETE_AT_ONCE ? Finish(irp, STATUS_SUCCESS, 0)
                                                                      : PalmlinkQueueWait(state, irp, code);
  } else if (!NT_SUCCESS(answer->status)) {
    status = Finish(irp, answer->status, 0);
  } else {
    /* The port hand-over: a held port follows its record before the caller hears back. */
    if ((code == PL_DISCONNECT_COMM_PORT || code == PL_RECONNECT_COMM_PORT || code == PL_ASSIGN_COMM_PORT_NAME) &&
        device != NULL)
      PalmlinkSyncPort(state, *device);
    /* A stop ends the pending waits of its kind as cancelled: no touch came. */
    if (code == PL_STOP_BLOCKING_WAIT) PalmlinkCompleteWaits(state, PL_BLOCKING_WAIT_TOUCH_EVENT, STATUS_CANCELLED);
    if (code == PL_STOP_BLOCKING_WAIT_POINT)
      PalmlinkCompleteWaits(state, PL_BLOCKING_WAIT_TOUCH_POINT, STATUS_CANCELLED);
    ULONG written = answer->replySize < outputSize ? answer->replySize : outputSize;
    ULONG reported = answer->reportedSet ? answer->reported : written;
    if (faulted && fault.kind == PALMLINK_FAULT_SHORT_REPLY) {
      if (written > fault.bytes) written = fault.bytes;
      reported = written;
    }
    if (faulted && fault.kind == PALMLINK_FAULT_REPORT_BYTES) reported = fault.bytes;
    /* The system copies the reported count back into a reply buffer: never
     * more than the buffer holds. With no reply buffer nothing is copied. */
    if (outputSize != 0 && reported > outputSize) reported = outputSize;
    if (written != 0) RtlCopyMemory(buffer, answer->reply, written);
    status = Finish(irp, STATUS_SUCCESS, reported);
  }
  ExFreePoolWithTag(answer, PL_POOL_TAG);
  return status;
}
