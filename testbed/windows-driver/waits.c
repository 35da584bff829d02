/* The two touch waits: left pending in a queue per kind until a stop request,
 * an injected touch, the cancellation of the request or the close of its handle. */
#include "palmlink.h"

static PLIST_ENTRY QueueOf(PalmlinkState* state, ULONG code) {
  return code == PALMLINK_BLOCKING_WAIT_TOUCH_EVENT ? &state->touchEventWaits : &state->touchPointWaits;
}

static LONG* CountOf(PalmlinkState* state, ULONG code) {
  return code == PALMLINK_BLOCKING_WAIT_TOUCH_EVENT ? &state->pendingTouchEventWaits : &state->pendingTouchPointWaits;
}

static ULONG CodeOf(PIRP irp) {
  return IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.IoControlCode;
}

static void Complete(PIRP irp, NTSTATUS status) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = 0;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
}

static VOID NTAPI CancelWait(PDEVICE_OBJECT device, PIRP irp) {
  PalmlinkState* state = (PalmlinkState*)device->DeviceExtension;
  KIRQL irql;
  IoReleaseCancelSpinLock(irp->CancelIrql);
  KeAcquireSpinLock(&state->lock, &irql);
  RemoveEntryList(&irp->Tail.Overlay.ListEntry);
  --*CountOf(state, CodeOf(irp));
  KeReleaseSpinLock(&state->lock, irql);
  Complete(irp, STATUS_CANCELLED);
}

NTSTATUS PalmlinkQueueWait(PalmlinkState* state, PIRP irp, ULONG code) {
  KIRQL irql;
  KeAcquireSpinLock(&state->lock, &irql);
  IoSetCancelRoutine(irp, CancelWait);
  if (irp->Cancel && IoSetCancelRoutine(irp, NULL) != NULL) {
    /* Cancelled before it was queued, and the routine will not run. */
    KeReleaseSpinLock(&state->lock, irql);
    Complete(irp, STATUS_CANCELLED);
    return STATUS_CANCELLED;
  }
  IoMarkIrpPending(irp);
  InsertTailList(QueueOf(state, code), &irp->Tail.Overlay.ListEntry);
  ++*CountOf(state, code);
  KeReleaseSpinLock(&state->lock, irql);
  return STATUS_PENDING;
}

/* Moves the waits of QUEUE that FILE matches (every one when FILE is null) to
 * TAKEN, except those whose cancel routine is already running: it removes them. */
static void TakeWaits(PalmlinkState* state, ULONG code, PFILE_OBJECT file, PLIST_ENTRY taken) {
  PLIST_ENTRY queue = QueueOf(state, code);
  PLIST_ENTRY entry = queue->Flink;
  while (entry != queue) {
    PLIST_ENTRY next = entry->Flink;
    PIRP irp = CONTAINING_RECORD(entry, IRP, Tail.Overlay.ListEntry);
    if ((file == NULL || IoGetCurrentIrpStackLocation(irp)->FileObject == file) &&
        IoSetCancelRoutine(irp, NULL) != NULL) {
      RemoveEntryList(entry);
      --*CountOf(state, code);
      InsertTailList(taken, entry);
    }
    entry = next;
  }
}

static LONG CompleteTaken(PLIST_ENTRY taken, NTSTATUS status) {
  LONG completed = 0;
  while (!IsListEmpty(taken)) {
    PIRP irp = CONTAINING_RECORD(RemoveHeadList(taken), IRP, Tail.Overlay.ListEntry);
    Complete(irp, status);
    ++completed;
  }
  return completed;
}

LONG PalmlinkCompleteWaits(PalmlinkState* state, ULONG code, NTSTATUS status) {
  LIST_ENTRY taken;
  KIRQL irql;
  InitializeListHead(&taken);
  KeAcquireSpinLock(&state->lock, &irql);
  TakeWaits(state, code, NULL, &taken);
  KeReleaseSpinLock(&state->lock, irql);
  return CompleteTaken(&taken, status);
}

void PalmlinkCompleteFileWaits(PalmlinkState* state, PFILE_OBJECT file) {
  LIST_ENTRY taken;
  KIRQL irql;
  InitializeListHead(&taken);
  KeAcquireSpinLock(&state->lock, &irql);
  TakeWaits(state, PALMLINK_BLOCKING_WAIT_TOUCH_EVENT, file, &taken);
  TakeWaits(state, PALMLINK_BLOCKING_WAIT_TOUCH_POINT, file, &taken);
  KeReleaseSpinLock(&state->lock, irql);
  CompleteTaken(&taken, STATUS_CANCELLED);
}
