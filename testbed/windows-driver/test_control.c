/* The private requests by which tests drive the driver: reset, request log,
 * faults, custom replies, injected touches and mouse data, settings. */
#include "palmlink.h"

/* Carries out the private test requests, which share one buffer for input and output.
   PalmlinkTestControl first handles what must run without the spin lock, namely completing waits
   and opening or closing ports, and then passes the rest to Locked, which works on the state under
   that lock. A reset uses both halves: waits and ports are dealt with first, the tables cleared
   afterwards. The test codes form one unbroken range, so a new code past its end needs the upper
   bound here moved. */
BOOLEAN PalmlinkIsTestCode(ULONG code) {
  return code >= PALMLINK_TEST_RESET && code <= PALMLINK_TEST_SET_PORT_HOLDING;
}

static void ReadState(const PalmlinkState* state, PalmlinkTestState* out) {
  /* Clears the caller's buffer first, so that no input bytes remain in a part of the record that
     is not assigned. */
  RtlZeroMemory(out, sizeof *out);
  out->settings = state->core.settings;
  out->pendingTouchEventWaits = state->pendingTouchEventWaits;
  out->pendingTouchPointWaits = state->pendingTouchPointWaits;
  out->queuedMouseData = state->core.mouseCount;
  out->openHandles = state->openHandles;
}

/* Takes the caller's settings; the beep count stays the driver's. */
static void WriteState(PalmlinkState* state, const PalmlinkTestState* in) {
  /* Saved before the whole structure is overwritten, then put back, so a test that reads the
     state, edits it and writes it back cannot turn the counter back. */
  const int32_t beeps = state->core.settings.beeps;
  state->core.settings = in->settings;
  state->core.settings.beeps = beeps;
}

/* Copies the log out oldest first and returns the bytes written. OUTPUTSIZE must cover the header,
   which Locked checks, or the subtraction below would wrap. */
static ULONG ReadLog(const PalmlinkState* state, UCHAR* buffer, ULONG outputSize) {
  PalmlinkTestLogHeader header;
  const ULONG kept = state->logTotal < PALMLINK_TEST_LOG_CAPACITY ? state->logTotal : PALMLINK_TEST_LOG_CAPACITY;
  const ULONG room = (outputSize - sizeof header) / sizeof(PalmlinkTestLogEntry);
  header.total = state->logTotal;
  /* A short buffer loses the newest entries: 1000 bytes hold the 8-byte header and two entries of
     332 bytes. The caller can compare `total` with `returned` to notice. */
  header.returned = kept < room ? kept : room;
  /* The log is a ring in which request n sits in slot n % 64. After 70 requests 64 are kept and
     reading starts at request 6, running through slots 6 to 63 and then 0 to 5. */
  const ULONG first = state->logTotal - kept;
  for (ULONG i = 0; i < header.returned; ++i)
    RtlCopyMemory(buffer + sizeof header + i * sizeof(PalmlinkTestLogEntry),
                  &state->log[(first + i) % PALMLINK_TEST_LOG_CAPACITY], sizeof(PalmlinkTestLogEntry));
  RtlCopyMemory(buffer, &header, sizeof header);
  return sizeof header + header.returned * sizeof(PalmlinkTestLogEntry);
}

static NTSTATUS SetCustomReply(PalmlinkState* state, const UCHAR* input, ULONG inputSize) {
  ULONG code;
  /* The first test keeps the subtraction from wrapping. A bare code with no reply bytes is
     accepted. */
  if (inputSize < 4 || inputSize - 4 > PALMLINK_TEST_MAX_REPLY) return STATUS_INVALID_PARAMETER;
  RtlCopyMemory(&code, input, 4);
  return PalmlinkCoreSetCustomReply(&state->core, code, input + 4, inputSize - 4) ? STATUS_SUCCESS
                                                                                  : STATUS_INSUFFICIENT_RESOURCES;
}

static NTSTATUS PushMouseData(PalmlinkState* state, const UCHAR* input, ULONG inputSize) {
  /* Only whole records are taken, since the division below would silently drop a remainder. */
  if (inputSize == 0 || inputSize % PALMLINK_MOUSE_RECORD_SIZE != 0) return STATUS_INVALID_PARAMETER;
  return PalmlinkCoreQueueMouseData(&state->core, input, inputSize / PALMLINK_MOUSE_RECORD_SIZE, 0)
             ? STATUS_SUCCESS
             : STATUS_INSUFFICIENT_RESOURCES;
}

static NTSTATUS ReadPort(const PalmlinkState* state, const UCHAR* input, PalmlinkTestPort* out) {
  LONG device;
  /* The device index must be read before the next line: input and output are the same buffer, and
     clearing the output wipes it. */
  RtlCopyMemory(&device, input, 4);
  RtlZeroMemory(out, sizeof *out);
  /* A device without a record is reported as connected, with zero counts and no name, instead of
     as an error. */
  out->connected = 1;
  for (ULONG i = 0; i < PALMLINK_MAX_PORTS; ++i) {
    const PalmlinkPort* port = &state->core.ports[i];
    if (!port->used || port->device != device) continue;
    out->connected = port->connected ? 1 : 0;
    out->disconnects = port->disconnects;
    out->reconnects = port->reconnects;
    RtlCopyMemory(out->name, port->name, sizeof out->name);
    out->hold = port->hold ? 1 : 0;
    out->held = port->held != 0 ? 1 : 0;
  }
  return STATUS_SUCCESS;
}

/* Requests that only touch the state, under its lock. */
static NTSTATUS Locked(PalmlinkState* state, ULONG code, UCHAR* buffer, ULONG inputSize, ULONG outputSize,
                       ULONG_PTR* information) {
  /* Each case checks its size before the buffer is cast or filled. The spin lock is held, so
     nothing called from here may wait. */
  switch (code) {
    case PALMLINK_TEST_READ_LOG:
      if (outputSize < sizeof(PalmlinkTestLogHeader)) return STATUS_BUFFER_TOO_SMALL;
      *information = ReadLog(state, buffer, outputSize);
      return STATUS_SUCCESS;
    case PALMLINK_TEST_CLEAR_LOG:
      /* The entries stay in the ring but can no longer be reached, as ReadLog derives everything
         from this total. */
      state->logTotal = 0;
      return STATUS_SUCCESS;
    case PALMLINK_TEST_SET_FAULT:
      if (inputSize != sizeof(PalmlinkTestFault)) return STATUS_INVALID_PARAMETER;
      return PalmlinkCoreSetFault(&state->core, (const PalmlinkTestFault*)buffer) ? STATUS_SUCCESS
                                                                                 : STATUS_INSUFFICIENT_RESOURCES;
    case PALMLINK_TEST_CLEAR_FAULTS:
      PalmlinkCoreClearFaults(&state->core);
      return STATUS_SUCCESS;
    case PALMLINK_TEST_PUSH_MOUSE_DATA:
      return PushMouseData(state, buffer, inputSize);
    case PALMLINK_TEST_SET_CUSTOM_REPLY:
      return SetCustomReply(state, buffer, inputSize);
    case PALMLINK_TEST_READ_STATE:
      if (outputSize < sizeof(PalmlinkTestState)) return STATUS_BUFFER_TOO_SMALL;
      ReadState(state, (PalmlinkTestState*)buffer);
      *information = sizeof(PalmlinkTestState);
      return STATUS_SUCCESS;
    case PALMLINK_TEST_WRITE_STATE:
      if (inputSize != sizeof(PalmlinkTestState)) return STATUS_INVALID_PARAMETER;
      WriteState(state, (const PalmlinkTestState*)buffer);
      return STATUS_SUCCESS;
    case PALMLINK_TEST_READ_PORT:
      if (inputSize != 4) return STATUS_INVALID_PARAMETER;
      if (outputSize < sizeof(PalmlinkTestPort)) return STATUS_BUFFER_TOO_SMALL;
      *information = sizeof(PalmlinkTestPort);
      return ReadPort(state, buffer, (PalmlinkTestPort*)buffer);
    case PALMLINK_TEST_RESET:
      PalmlinkResetState(state);
      return STATUS_SUCCESS;
    default:
      return STATUS_INVALID_DEVICE_REQUEST;
  }
}

NTSTATUS PalmlinkTestControl(PalmlinkState* state, ULONG code, UCHAR* buffer, ULONG inputSize, ULONG outputSize,
                             ULONG_PTR* information) {
  *information = 0;
  if (code == PALMLINK_TEST_INJECT_TOUCH_EVENT || code == PALMLINK_TEST_INJECT_TOUCH_POINT) {
    /* Checked before any wait is completed, so that touches are not used up when their number
       cannot be returned. */
    if (outputSize < 4) return STATUS_BUFFER_TOO_SMALL;
    const LONG completed = PalmlinkCompleteWaits(
        state, code == PALMLINK_TEST_INJECT_TOUCH_EVENT ? PALMLINK_BLOCKING_WAIT_TOUCH_EVENT : PALMLINK_BLOCKING_WAIT_TOUCH_POINT,
        STATUS_SUCCESS);
    RtlCopyMemory(buffer, &completed, 4);
    *information = 4;
    return STATUS_SUCCESS;
  }
  /* Kept out of Locked because PalmlinkSetPortHolding takes the spin lock itself, then waits for a
     mutex and may open or close the port. */
  if (code == PALMLINK_TEST_SET_PORT_HOLDING) {
    PalmlinkTestPortHolding holding;
    if (inputSize != sizeof holding) return STATUS_INVALID_PARAMETER;
    RtlCopyMemory(&holding, buffer, sizeof holding);
    PalmlinkSetPortHolding(state, holding.device, holding.hold != 0);
    return STATUS_SUCCESS;
  }
  /* These steps take the lock themselves, so they must come before it is acquired below. Ports are
     closed while the table still holds their handles; clearing it first would leave them open with
     nothing to close them by. */
  if (code == PALMLINK_TEST_RESET) {
    PalmlinkCompleteWaits(state, PALMLINK_BLOCKING_WAIT_TOUCH_EVENT, STATUS_CANCELLED);
    PalmlinkCompleteWaits(state, PALMLINK_BLOCKING_WAIT_TOUCH_POINT, STATUS_CANCELLED);
    PalmlinkReleaseAllPorts(state);
  }
  /* Stops a request that claims input but has no buffer before a handler reads from it. Requests
     without input may pass NULL. */
  if (inputSize != 0 && buffer == NULL) return STATUS_INVALID_PARAMETER;
  KIRQL irql;
  KeAcquireSpinLock(&state->lock, &irql);
  const NTSTATUS status = Locked(state, code, buffer, inputSize, outputSize, information);
  KeReleaseSpinLock(&state->lock, irql);
  return status;
}
