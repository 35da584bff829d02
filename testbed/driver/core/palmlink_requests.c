/* The driver's side of every control code: the armed fault, the effect on the
 * state, the reply and the byte count to report. */
#include "palmlink_core_internal.h"

/* Copies the bytes rather than casting the pointer, as a request's buffer need not be aligned for
   a 32-bit read. The value is taken in the machine's own byte order, and the caller must have
   checked that four bytes are there. */
static uint32_t ReadU32(const uint8_t* input) {
  uint32_t value;
  memcpy(&value, input, sizeof value);
  return value;
}

/* Only records the status. PalmlinkCoreRequest clears the byte counts of a failed request
   afterwards, so a handler may leave through here at any point without tidying the outcome. */
static void Fail(PalmlinkOutcome* outcome, PalmlinkStatus status) { outcome->status = status; }

/* A fixed-size reply: the caller's buffer must hold all of it. */
static void Reply(PalmlinkOutcome* outcome, uint32_t outputSize, const void* bytes, uint32_t size) {
  if (outputSize < size) return Fail(outcome, PALMLINK_BUFFER_TOO_SMALL);
  memcpy(outcome->reply, bytes, size);
  /* The reported count stays unset here; PalmlinkCoreRequest fills it in from this one. */
  outcome->written = size;
}

/* A setting taken from an input of exactly SIZE bytes. */
static void Take(PalmlinkOutcome* outcome, void* setting, const uint8_t* input, uint32_t inputSize, uint32_t size) {
  /* A longer input is refused as well as a shorter one, and the setting then keeps its old value:
     the 4-byte rotation does not accept 8 bytes. */
  if (inputSize != size) return Fail(outcome, PALMLINK_INVALID_PARAMETER);
  memcpy(setting, input, size);
}

/* Counts the characters before the NUL, so the name must hold one. PortRequest sees to that by
   refusing a name whose last byte is not zero. */
static uint32_t NameLength(const char* name) {
  uint32_t n = 0;
  while (name[n] != 0) ++n;
  return n;
}

static void PortRequest(PalmlinkCore* core, uint32_t code, const uint8_t* input, uint32_t inputSize,
                        uint32_t outputSize, PalmlinkOutcome* outcome) {
  if (code == PALMLINK_ASSIGN_COMM_PORT_NAME) {
    /* device, L (the name's length with its NUL), the name, its NUL, 4 spare bytes. */
    if (inputSize < 12) return Fail(outcome, PALMLINK_INVALID_PARAMETER);
    const int32_t device = (int32_t)ReadU32(input);
    /* For "COM3" the length is 5 and the whole input 4 + 4 + 5 + 4 = 17 bytes, so 17 - 12 gives
       the length back. */
    const uint32_t length = ReadU32(input + 4);
    /* The order of the tests matters: a zero length is ruled out before length - 1 is used, and
       the match with the input size keeps the index inside the input. Subtracting 12 from the
       size, known to be at least 12, cannot wrap, while adding 12 to a caller's length could. */
    if (length == 0 || inputSize - 12 != length || input[8 + length - 1] != 0)
      return Fail(outcome, PALMLINK_INVALID_PARAMETER);
    /* The length includes the NUL, so the longest name kept has 63 characters. */
    if (length > PALMLINK_NAME_SIZE) return Fail(outcome, PALMLINK_NAME_TOO_LONG);
    PalmlinkPort* port = PalmlinkCoreFindPort(core, device, 1);
    if (port == NULL) return Fail(outcome, PALMLINK_NO_RESOURCES);
    /* The NUL is copied along. A length of 1 stores an empty name, which the two name queries
       below answer as not found. */
    memcpy(port->name, input + 8, length);
    return;
  }
  if (inputSize != 4) return Fail(outcome, PALMLINK_INVALID_PARAMETER);
  const int32_t device = (int32_t)ReadU32(input);
  if (code == PALMLINK_DISCONNECT_COMM_PORT || code == PALMLINK_RECONNECT_COMM_PORT) {
    /* The record is made when missing, so a disconnect is remembered even for a device that was
       never given a name. */
    PalmlinkPort* port = PalmlinkCoreFindPort(core, device, 1);
    if (port == NULL) return Fail(outcome, PALMLINK_NO_RESOURCES);
    /* The counters count requests, not changes of state: two disconnects in a row leave the port
       disconnected and add 2. */
    port->connected = code == PALMLINK_RECONNECT_COMM_PORT;
    if (port->connected)
      ++port->reconnects;
    else
      ++port->disconnects;
    return;
  }
  /* The name's length, or its characters without a NUL, as many as fit. */
  const PalmlinkPort* port = PalmlinkCoreFindPort(core, device, 0);
  /* Looked up without creating, so a query never uses up a slot of the table. */
  if (port == NULL || port->name[0] == 0) return Fail(outcome, PALMLINK_NOT_FOUND);
  const uint32_t length = NameLength(port->name);
  if (code == PALMLINK_GET_CONNECT_COMM_PORT_NAME_LENGTH) return Reply(outcome, outputSize, &length, 4);
  /* A short buffer gets the front of the name and success, where the length query above would
     fail: "COM10" into 3 bytes gives "COM". */
  outcome->written = length < outputSize ? length : outputSize;
  memcpy(outcome->reply, port->name, outcome->written);
}

static void PanelRequest(PalmlinkCore* core, uint32_t code, const uint8_t* input, uint32_t inputSize,
                         uint32_t outputSize, PalmlinkOutcome* outcome) {
  if (code == PALMLINK_GET_DEVICE_PANEL_PARAMETER) {
    /* Only the first four bytes, the device index, are read, so a caller may pass a whole record
       here; the set request below insists on the exact size. */
    if (inputSize < 4) return Fail(outcome, PALMLINK_INVALID_PARAMETER);
    /* Checked before the record is built, as a panel record is handed back whole or not at all. */
    if (outputSize < PALMLINK_PANEL_RECORD_SIZE) return Fail(outcome, PALMLINK_BUFFER_TOO_SMALL);
    PalmlinkCorePanelRecord(core, (int32_t)ReadU32(input), outcome->reply);
    outcome->written = PALMLINK_PANEL_RECORD_SIZE;
    return;
  }
  if (inputSize != PALMLINK_PANEL_RECORD_SIZE) return Fail(outcome, PALMLINK_INVALID_PARAMETER);
  /* The device index is the first field of the record itself, so the same bytes serve as the key
     and as the stored record. */
  if (!PalmlinkCoreSetPanelRecord(core, (int32_t)ReadU32(input), input)) return Fail(outcome, PALMLINK_NO_RESOURCES);
  /* The set request has no reply, but reports the record's size as taken. */
  outcome->reported = PALMLINK_PANEL_RECORD_SIZE;
}

static void InstanceRequest(PalmlinkCore* core, uint32_t code, const uint8_t* input, uint32_t inputSize,
                            uint32_t outputSize, PalmlinkOutcome* outcome) {
  switch (code) {
    case PALMLINK_CREATE_DEVICE_INSTANCE:
    case PALMLINK_ADD_PNP_DEVICE_INSTANCE: {
      const int named = code == PALMLINK_CREATE_DEVICE_INSTANCE;
      /* The empty input is tested first: otherwise inputSize - 1 would wrap around and a null
         input would be read. */
      if (inputSize == 0 || (named && input[inputSize - 1] != 0)) return Fail(outcome, PALMLINK_INVALID_PARAMETER);
      if (named && inputSize > PALMLINK_NAME_SIZE) return Fail(outcome, PALMLINK_NAME_TOO_LONG);
      if (!named && inputSize > PALMLINK_PNP_RECORD_SIZE) return Fail(outcome, PALMLINK_INVALID_PARAMETER);
      /* Checked first, so that no instance is made whose number cannot be handed back. */
      if (outputSize < 4) return Fail(outcome, PALMLINK_BUFFER_TOO_SMALL);
      PalmlinkInstance* instance = PalmlinkCoreNewInstance(core);
      if (instance == NULL) return Fail(outcome, PALMLINK_NO_RESOURCES);
      if (named) {
        memcpy(instance->name, input, inputSize);
      } else {
        memcpy(instance->pnpRecord, input, inputSize);
        /* The record is plain bytes without a terminator, so its length has to be kept beside it. */
        instance->pnpRecordSize = inputSize;
      }
      return Reply(outcome, outputSize, &instance->number, 4);
    }
    case PALMLINK_DELETE_DEVICE_INSTANCE:
    case PALMLINK_REMOVE_PNP_DEVICE_INSTANCE: {
      if (inputSize != 4) return Fail(outcome, PALMLINK_INVALID_PARAMETER);
      /* The lookup returns a pointer to const for its reading callers. The core is writable here,
         so the cast only gives back the access this function already has. */
      PalmlinkInstance* instance = (PalmlinkInstance*)PalmlinkCoreFindInstance(core, (int32_t)ReadU32(input));
      if (instance == NULL) return Fail(outcome, PALMLINK_NOT_FOUND);
      /* Clearing the mark is the whole removal. Either delete code removes an instance of either
         kind, since the number alone is looked up. */
      instance->used = 0;
      return;
    }
    case PALMLINK_QUERY_INSTANCE_COUNT: {
      int32_t numbers[PALMLINK_MAX_INSTANCES];
      const uint32_t count = PalmlinkCoreInstances(core, numbers, PALMLINK_MAX_INSTANCES);
      return Reply(outcome, outputSize, &count, 4);
    }
    default: {
      /* The instance numbers in creation order, as many as the buffer holds. */
      int32_t numbers[PALMLINK_MAX_INSTANCES];
      /* A 10-byte buffer has room for 10 / 4 = 2 numbers and gets 8 bytes; one under 4 bytes gets
         none and still succeeds. The cap at the table size keeps the list within the local array. */
      const uint32_t count = PalmlinkCoreInstances(core, numbers, outputSize / 4 < PALMLINK_MAX_INSTANCES
                                                                      ? outputSize / 4
                                                                      : PALMLINK_MAX_INSTANCES);
      outcome->written = count * 4;
      memcpy(outcome->reply, numbers, outcome->written);
      return;
    }
  }
}

static void ReadMouseData(PalmlinkCore* core, const uint8_t* input, uint32_t inputSize, uint32_t outputSize,
                          PalmlinkOutcome* outcome) {
  if (inputSize != 4) return Fail(outcome, PALMLINK_INVALID_PARAMETER);
  uint32_t n = ReadU32(input);
  if (n > core->mouseCount) n = core->mouseCount;
  /* Both limits must be applied before the records are taken, because taking removes them from the
     queue. With 5 asked for, 3 queued and a 15-byte buffer, 15 / 6 = 2 records go out as 12 bytes
     and one stays queued. */
  if (n > outputSize / PALMLINK_MOUSE_RECORD_SIZE) n = outputSize / PALMLINK_MOUSE_RECORD_SIZE;
  PalmlinkCoreTakeMouseData(core, n, outcome->reply);
  outcome->written = n * PALMLINK_MOUSE_RECORD_SIZE;
}

/* The effect and reply of CODE; outcome->reported is set only where it is not
 * the reply's size. */
static void Answer(PalmlinkCore* core, uint32_t code, const uint8_t* input, uint32_t inputSize, uint32_t outputSize,
                   PalmlinkOutcome* outcome) {
  PalmlinkSettings* s = &core->settings;
  /* A custom reply takes the place of the effect as well as the answer: the input is not checked
     and the state does not change. It also makes a code succeed that the switch below would
     refuse. */
  for (uint32_t i = 0; i < PALMLINK_MAX_CUSTOM_REPLIES; ++i) {
    const PalmlinkCustomReply* custom = &core->customReplies[i];
    if (!custom->used || custom->code != code) continue;
    outcome->written = custom->size < outputSize ? custom->size : outputSize;
    memcpy(outcome->reply, custom->bytes, outcome->written);
    return;
  }

  switch (code) {
    case PALMLINK_DISCONNECT_COMM_PORT:
    case PALMLINK_RECONNECT_COMM_PORT:
    case PALMLINK_ASSIGN_COMM_PORT_NAME:
    case PALMLINK_GET_CONNECT_COMM_PORT_NAME_LENGTH:
    case PALMLINK_GET_CONNECTED_COMM_PORT:
      return PortRequest(core, code, input, inputSize, outputSize, outcome);
    case PALMLINK_GET_DEVICE_PANEL_PARAMETER:
    case PALMLINK_SET_DEVICE_PANEL_PARAMETER:
      return PanelRequest(core, code, input, inputSize, outputSize, outcome);
    case PALMLINK_CREATE_DEVICE_INSTANCE:
    case PALMLINK_ADD_PNP_DEVICE_INSTANCE:
    case PALMLINK_DELETE_DEVICE_INSTANCE:
    case PALMLINK_REMOVE_PNP_DEVICE_INSTANCE:
    case PALMLINK_QUERY_INSTANCE_COUNT:
    case PALMLINK_ENUMERATE_INSTANCE_LIST:
      return InstanceRequest(core, code, input, inputSize, outputSize, outcome);

    /* The settings are arrays inside the struct, so sizeof gives the size of the whole array, 8
       bytes for this pair. */
    case PALMLINK_SWAP_AXIS: return Take(outcome, s->swapAxis, input, inputSize, sizeof s->swapAxis);
    case PALMLINK_ENABLE_25_CAL: return Take(outcome, s->enable25Cal, input, inputSize, sizeof s->enable25Cal);
    case PALMLINK_SET_TOUCH_MOUSE_MODE: return Take(outcome, s->mouseMode, input, inputSize, sizeof s->mouseMode);
    case PALMLINK_GET_TOUCH_MOUSE_MODE: return Reply(outcome, outputSize, s->mouseMode, sizeof s->mouseMode);
    case PALMLINK_SET_TOUCH_LANGUAGE_ID:
      return Take(outcome, &s->languageId, input, inputSize, sizeof s->languageId);
    case PALMLINK_GET_TOUCH_LANGUAGE_ID: return Reply(outcome, outputSize, &s->languageId, sizeof s->languageId);
    case PALMLINK_BEEP: ++s->beeps; return;
    case PALMLINK_GET_TOUCH_FILTER_COEFF: return Reply(outcome, outputSize, s->filter, sizeof s->filter);
    case PALMLINK_GET_TOUCH_BOUND_COEFF: return Reply(outcome, outputSize, s->bound, sizeof s->bound);
    case PALMLINK_GET_TOUCH_ROTATION: return Reply(outcome, outputSize, &s->rotation, sizeof s->rotation);
    case PALMLINK_SET_TOUCH_ROTATION: return Take(outcome, &s->rotation, input, inputSize, sizeof s->rotation);
    case PALMLINK_SET_MULTI_MONITOR:
      return Take(outcome, &s->multiMonitor, input, inputSize, sizeof s->multiMonitor);
    case PALMLINK_GET_MULTI_MONITOR: return Reply(outcome, outputSize, &s->multiMonitor, sizeof s->multiMonitor);
    case PALMLINK_SET_MONITOR_RECT: return Take(outcome, s->monitorRect, input, inputSize, sizeof s->monitorRect);
    case PALMLINK_SET_VIRTUAL_DESKTOP_RECT:
      return Take(outcome, s->virtualDesktopRect, input, inputSize, sizeof s->virtualDesktopRect);
    case PALMLINK_SET_SOUND_INFO: return Take(outcome, s->soundInfo, input, inputSize, sizeof s->soundInfo);
    case PALMLINK_GET_SOUND_INFO: return Reply(outcome, outputSize, s->soundInfo, sizeof s->soundInfo);

    case PALMLINK_STOP_BLOCKING_WAIT:
    case PALMLINK_STOP_BLOCKING_WAIT_POINT:
      /* The stop input is one 32-bit value. */
      if (inputSize != 4) Fail(outcome, PALMLINK_INVALID_PARAMETER);
      return;
    case PALMLINK_READ_MOUSE_DATA:
      return ReadMouseData(core, input, inputSize, outputSize, outcome);
    default:
      Fail(outcome, PALMLINK_INVALID_FUNCTION);
  }
}

void PalmlinkCoreRequest(PalmlinkCore* core, uint32_t code, const uint8_t* input, uint32_t inputSize,
                         uint32_t outputSize, PalmlinkOutcome* outcome) {
  const PalmlinkFault* fault = PalmlinkCoreFindFault(core, code);
  /* A value that matches no fault kind, so that without a fault each comparison below is simply
     false. */
  const uint32_t kind = fault != NULL ? fault->kind : (uint32_t)-1;
  outcome->status = PALMLINK_OK;
  outcome->faultStatus = 0;
  outcome->pending = 0;
  outcome->written = 0;
  /* Marks the count as not set. Zero would not do, since it is a count a request can really
     report. */
  outcome->reported = (uint32_t)-1;
  outcome->endWaits = 0;
  outcome->syncPort = 0;
  outcome->syncDevice = 0;

  /* Decided before Answer runs, so a request that is made to fail leaves the state as it was. */
  if (kind == PALMLINK_FAULT_FAIL) {
    outcome->status = PALMLINK_FAULTED;
    outcome->faultStatus = fault->status;
    outcome->reported = 0;
    return;
  }
  /* Waits never reach Answer: their input is not checked, custom replies do not apply to them, and
     of the remaining faults only the one that completes at once changes anything. */
  if (PalmlinkCoreIsWaitCode(code)) {
    outcome->pending = kind != PALMLINK_FAULT_COMPLETE_AT_ONCE;
    outcome->reported = 0;
    return;
  }
  Answer(core, code, input, inputSize, outputSize, outcome);
  if (outcome->status != PALMLINK_OK) {
    outcome->written = 0;
    outcome->reported = 0;
    return;
  }
  /* The port hand-over: a held port follows its record before the caller hears back. */
  if ((code == PALMLINK_DISCONNECT_COMM_PORT || code == PALMLINK_RECONNECT_COMM_PORT ||
       code == PALMLINK_ASSIGN_COMM_PORT_NAME) && inputSize >= 4) {
    /* The size test above is needed because a custom reply succeeds without looking at the input,
       which may then hold no device number. */
    outcome->syncPort = 1;
    outcome->syncDevice = (int32_t)ReadU32(input);
  }
  /* A stop ends the pending waits of its kind as cancelled: no touch came. */
  if (code == PALMLINK_STOP_BLOCKING_WAIT) outcome->endWaits = PALMLINK_BLOCKING_WAIT_TOUCH_EVENT;
  if (code == PALMLINK_STOP_BLOCKING_WAIT_POINT) outcome->endWaits = PALMLINK_BLOCKING_WAIT_TOUCH_POINT;

  if (outcome->written > outputSize) outcome->written = outputSize;
  /* Follows the limit on the written bytes, so the two counts agree. The panel set request has
     already stored its own count and keeps it. */
  if (outcome->reported == (uint32_t)-1) outcome->reported = outcome->written;
  if (kind == PALMLINK_FAULT_SHORT_REPLY) {
    /* With a limit of 100 a 300-byte panel record is written and reported as 100 bytes; a limit of
       500 changes nothing. The effect has already happened, so mouse records cut off here have
       left the queue. */
    if (outcome->written > fault->bytes) outcome->written = fault->bytes;
    outcome->reported = outcome->written;
  }
  /* Only the count changes: a 4-byte reply with a fault of 12 bytes still writes 4 and reports 12. */
  if (kind == PALMLINK_FAULT_REPORT_BYTES) outcome->reported = fault->bytes;
}
