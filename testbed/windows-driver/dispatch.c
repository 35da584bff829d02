/* One request of the driver's own codes: logged, answered by the request core
 * (which applies the fault armed for its code), and completed at once unless it
 * is a touch wait. */
#include "palmlink.h"

#define PL_POOL_TAG 0x6B6C6150u /* "Palk" */

void PalmlinkResetState(PalmlinkState* state) {
  PalmlinkCoreReset(&state->core);
  state->logTotal = 0;
}

static void Log(PalmlinkState* state, ULONG code, const UCHAR* input, ULONG inputSize, ULONG outputSize) {
  PalmlinkTestLogEntry* entry = &state->log[state->logTotal % PL_LOG_CAPACITY];
  const ULONG kept = inputSize < PALMLINK_TEST_LOG_INPUT ? inputSize : PALMLINK_TEST_LOG_INPUT;
  RtlZeroMemory(entry, sizeof *entry);
  entry->code = code;
  entry->inputSize = inputSize;
  entry->outputSize = outputSize;
  if (kept != 0) RtlCopyMemory(entry->input, input, kept);
  ++state->logTotal;
}

static NTSTATUS StatusOf(const PalmlinkOutcome* outcome) {
  switch (outcome->status) {
    case PALMLINK_OK: return STATUS_SUCCESS;
    case PALMLINK_INVALID_PARAMETER: return STATUS_INVALID_PARAMETER;
    case PALMLINK_BUFFER_TOO_SMALL: return STATUS_BUFFER_TOO_SMALL;
    case PALMLINK_NOT_FOUND: return STATUS_OBJECT_NAME_NOT_FOUND;
    case PALMLINK_INVALID_FUNCTION: return STATUS_INVALID_DEVICE_REQUEST;
    case PALMLINK_NO_RESOURCES: return STATUS_INSUFFICIENT_RESOURCES;
    case PALMLINK_NAME_TOO_LONG: return STATUS_NAME_TOO_LONG;
    default: return outcome->faultStatus != 0 ? (NTSTATUS)outcome->faultStatus : STATUS_UNSUCCESSFUL;
  }
}

static NTSTATUS Finish(PIRP irp, NTSTATUS status, ULONG_PTR information) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = NT_SUCCESS(status) ? information : 0;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

NTSTATUS PalmlinkDriverRequest(PalmlinkState* state, PIRP irp, ULONG code, UCHAR* buffer, ULONG inputSize,
                               ULONG outputSize) {
  if (inputSize != 0 && buffer == NULL) return Finish(irp, STATUS_INVALID_PARAMETER, 0);
  /* The outcome holds its own reply: the reply goes over the input's system buffer. */
  PalmlinkOutcome* outcome = (PalmlinkOutcome*)ExAllocatePoolWithTag(NonPagedPool, sizeof *outcome, PL_POOL_TAG);
  if (outcome == NULL) return Finish(irp, STATUS_INSUFFICIENT_RESOURCES, 0);

  KIRQL irql;
  KeAcquireSpinLock(&state->lock, &irql);
  Log(state, code, buffer, inputSize, outputSize);
  PalmlinkCoreRequest(&state->core, code, buffer, inputSize, outputSize, outcome);
  KeReleaseSpinLock(&state->lock, irql);

  NTSTATUS status = StatusOf(outcome);
  if (!NT_SUCCESS(status)) {
    Finish(irp, status, 0);
  } else if (outcome->pending) {
    status = PalmlinkQueueWait(state, irp, code);
  } else {
    if (outcome->syncPort) PalmlinkSyncPort(state, outcome->syncDevice);
    if (outcome->endWaits != 0) PalmlinkCompleteWaits(state, outcome->endWaits, STATUS_CANCELLED);
    /* The system copies the reported count back into a reply buffer: never
     * more than the buffer holds. With no reply buffer nothing is copied. */
    ULONG reported = outcome->reported;
    if (outputSize != 0 && reported > outputSize) reported = outputSize;
    if (outcome->written != 0) RtlCopyMemory(buffer, outcome->reply, outcome->written);
    Finish(irp, STATUS_SUCCESS, reported);
  }
  ExFreePoolWithTag(outcome, PL_POOL_TAG);
  return status;
}
