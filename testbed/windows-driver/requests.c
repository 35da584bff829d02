/* The driver's side of every control code: per-device panel records, device
 * instances, port names and hand-over, settings, mouse data. */
#include "palmlink.h"

/* Answers the driver's control codes out of a PalmlinkState and writes the outcome into a
   PalmlinkAnswer. PalmlinkAnswerRequest clears the answer, lets a matching custom reply win, and
   otherwise passes the request to a helper for ports, panels, instances, mouse data or a plain
   setting. The helpers check sizes before they touch the state, so a refused request changes
   nothing and leaves an empty reply. Records live in fixed tables whose entries count only while
   `used` is set; a full table is reported as insufficient resources. The defaults below are
   positional, so their order must follow the fields of PalmlinkSettings. */
static const PalmlinkSettings kDefaultSettings = {
    0,                               /* rotation */
    {0, 0, 0},                       /* mouse mode */
    0x0409,                          /* language */
    {500, 50},                       /* sound */
    {4, 4, 4, 12, 36, 1, 256, 1},    /* filter coefficients */
    {100, 100, 100, 100, 0, 0},      /* bound coefficients */
    0,                               /* multi-monitor mode */
    {0, 0, 0, 0, 0},                 /* monitor rectangle */
    {0, 0, 0, 0, 0},                 /* virtual desktop rectangle */
    {0, 0},                          /* last SwapAxis pair */
    {0, 0},                          /* last Enable25Cal pair */
    0,                               /* beeps */
};

/* Held ports must have been released first (PalmlinkReleaseAllPorts). */
void PalmlinkResetState(PalmlinkState* state) {
  /* A test reset calls this with the state's spin lock held, so nothing here may wait or close a
     handle. Clearing the port table forgets the stored handles, which is why they have to be
     closed beforehand. */
  state->settings = kDefaultSettings;
  RtlZeroMemory(state->panels, sizeof state->panels);
  RtlZeroMemory(state->instances, sizeof state->instances);
  /* Numbers given to callers start at 1, while the creation order starts at 0; EnumerateInstances
     copes with that zero by its `first` flag. */
  state->nextInstance = 1;
  state->nextOrder = 0;
  RtlZeroMemory(state->ports, sizeof state->ports);
  state->faultCount = 0;
  RtlZeroMemory(state->customReplies, sizeof state->customReplies);
  /* Resetting the count is enough for the mouse data and for the log below: their readers go no
     further than the count, so old bytes may stay behind. */
  state->mouseCount = 0;
  state->logTotal = 0;
}

/* ---- small helpers ---------------------------------------------------------- */

static ULONG ReadU32(const UCHAR* input) {
  /* Copied rather than read through a cast pointer, because a byte buffer promises no alignment
     for a ULONG. */
  ULONG value;
  RtlCopyMemory(&value, input, sizeof value);
  return value;
}

/* Records a failure in the answer. The status is also returned, but the callers here drop it with
   a void cast so that they can fail and leave in one statement. */
static NTSTATUS Fail(PalmlinkAnswer* answer, NTSTATUS status) {
  answer->status = status;
  return status;
}

/* A fixed-size reply: the caller's buffer must hold all of it. */
static void Reply(PalmlinkAnswer* answer, ULONG outputSize, const void* bytes, ULONG size) {
  /* All or nothing: a short buffer gets no part of the value and replySize stays 0. The status is
     written only on failure, since PalmlinkAnswerRequest has already set success. */
  if (outputSize < size) {
    answer->status = STATUS_BUFFER_TOO_SMALL;
    return;
  }
  RtlCopyMemory(answer->reply, bytes, size);
  answer->replySize = size;
}

/* A setting taken from an input of exactly SIZE bytes. */
static void Take(PalmlinkAnswer* answer, void* setting, const UCHAR* input, ULONG inputSize, ULONG size) {
  /* Longer inputs are refused as well as shorter ones, so a setting is replaced whole or keeps its
     old value. */
  if (inputSize != size) {
    answer->status = STATUS_INVALID_PARAMETER;
    return;
  }
  RtlCopyMemory(setting, input, size);
}

/* Finds the port record of a device, or with `create` makes one in the first unused slot. The
   whole table is searched before a slot is taken, so a device never gets a second record. NULL
   means no record when `create` is false, and a full table when it is true. */
PalmlinkPort* PalmlinkFindPort(PalmlinkState* state, LONG device, BOOLEAN create) {
  PalmlinkPort* unused = NULL;
  for (ULONG i = 0; i < PL_MAX_PORTS; ++i) {
    PalmlinkPort* port = &state->ports[i];
    if (port->used && port->device == device) return port;
    if (!port->used && unused == NULL) unused = port;
  }
  if (!create || unused == NULL) return NULL;
  RtlZeroMemory(unused, sizeof *unused);
  unused->used = TRUE;
  unused->device = device;
  /* A device counts as connected until a disconnect request says otherwise, so a record made only
     to store a name must start that way. */
  unused->connected = TRUE;
  return unused;
}

/* Works like PalmlinkFindPort, for panel records. A new entry is all zeros apart from its device,
   and the set request fills in its record at once. */
static PalmlinkPanel* FindPanel(PalmlinkState* state, LONG device, BOOLEAN create) {
  PalmlinkPanel* unused = NULL;
  for (ULONG i = 0; i < PL_MAX_PANELS; ++i) {
    PalmlinkPanel* panel = &state->panels[i];
    if (panel->used && panel->device == device) return panel;
    if (!panel->used && unused == NULL) unused = panel;
  }
  if (!create || unused == NULL) return NULL;
  RtlZeroMemory(unused, sizeof *unused);
  unused->used = TRUE;
  unused->device = device;
  return unused;
}

/* Looks an instance up by the number its creator was given, not by its slot. Deleted entries are
   skipped, so a stale number finds nothing. */
static PalmlinkInstance* FindInstance(PalmlinkState* state, LONG number) {
  for (ULONG i = 0; i < PL_MAX_INSTANCES; ++i)
    if (state->instances[i].used && state->instances[i].number == number) return &state->instances[i];
  return NULL;
}

/* A new instance numbered in sequence; NULL when the table is full. */
static PalmlinkInstance* NewInstance(PalmlinkState* state) {
  for (ULONG i = 0; i < PL_MAX_INSTANCES; ++i) {
    PalmlinkInstance* instance = &state->instances[i];
    if (instance->used) continue;
    RtlZeroMemory(instance, sizeof *instance);
    instance->used = TRUE;
    /* Both counters move only once a free slot is found, so a failed creation uses up no number.
       Deleting does not turn them back: after 1, 2 and 3 are made and 1 is deleted, the next
       instance reuses the first slot but is number 4. */
    instance->number = state->nextInstance++;
    instance->order = state->nextOrder++;
    return instance;
  }
  return NULL;
}

/* Counts the used slots on every call, so creating and deleting have no separate total to keep in
   step. */
static ULONG InstanceCount(const PalmlinkState* state) {
  ULONG count = 0;
  for (ULONG i = 0; i < PL_MAX_INSTANCES; ++i) count += state->instances[i].used ? 1 : 0;
  return count;
}

/* The instance numbers in creation order, as many as OUTPUTSIZE holds. */
static void EnumerateInstances(PalmlinkState* state, ULONG outputSize, PalmlinkAnswer* answer) {
  ULONG last = 0;
  BOOLEAN first = TRUE;
  /* Each round appends the used instance with the lowest order above the last one written. The
     table's own order will not do, because freed slots are reused: with number 4 in the first slot
     before 2 and 3, the list still reads 2, 3, 4. Only whole numbers are written, so 10 bytes of
     room yield two of them, and a cut list still counts as success. */
  while (answer->replySize + 4 <= outputSize) {
    const PalmlinkInstance* next = NULL;
    for (ULONG i = 0; i < PL_MAX_INSTANCES; ++i) {
      const PalmlinkInstance* instance = &state->instances[i];
      /* The first round must not compare with `last`: the earliest instance has order 0 and would
         be skipped. */
      if (!instance->used || (!first && instance->order <= last)) continue;
      if (next == NULL || instance->order < next->order) next = instance;
    }
    if (next == NULL) return;
    RtlCopyMemory(answer->reply + answer->replySize, &next->number, 4);
    answer->replySize += 4;
    last = next->order;
    first = FALSE;
  }
}

/* Needs a NUL inside the array. New port records are zeroed and the assign request insists on a
   final NUL, so a stored name has one. */
static ULONG NameLength(const char* name) {
  ULONG n = 0;
  while (name[n] != 0) ++n;
  return n;
}

/* ---- the codes ----------------------------------------------------------------- */

static void PortRequest(PalmlinkState* state, ULONG code, const UCHAR* input, ULONG inputSize, ULONG outputSize,
                        PalmlinkAnswer* answer) {
  if (code == PL_ASSIGN_COMM_PORT_NAME) {
    /* device, L (the name's length with its NUL), the name, its NUL, 4 spare bytes. */
    if (inputSize < 8) return (void)Fail(answer, STATUS_INVALID_PARAMETER);
    const LONG device = (LONG)ReadU32(input);
    const ULONG length = ReadU32(input + 4);
    /* The size is tested before 12 is subtracted, as the unsigned difference would wrap for a
       short input. For "COM3" the length is 5, the input 17 bytes, and the NUL must be at offset
       12. */
    if (length == 0 || inputSize < 12 || inputSize - 12 != length || input[8 + length - 1] != 0)
      return (void)Fail(answer, STATUS_INVALID_PARAMETER);
    /* The length includes the NUL, so a name that fills the array exactly is still terminated. A
       length of 1 stores an empty name, which the name queries then treat as no name at all. */
    if (length > PALMLINK_TEST_PORT_NAME) return (void)Fail(answer, STATUS_NAME_TOO_LONG);
    PalmlinkPort* port = PalmlinkFindPort(state, device, TRUE);
    if (port == NULL) return (void)Fail(answer, STATUS_INSUFFICIENT_RESOURCES);
    RtlCopyMemory(port->name, input + 8, length);
    return;
  }
  if (inputSize != 4) return (void)Fail(answer, STATUS_INVALID_PARAMETER);
  const LONG device = (LONG)ReadU32(input);
  if (code == PL_DISCONNECT_COMM_PORT || code == PL_RECONNECT_COMM_PORT) {
    PalmlinkPort* port = PalmlinkFindPort(state, device, TRUE);
    if (port == NULL) return (void)Fail(answer, STATUS_INSUFFICIENT_RESOURCES);
    /* The counter goes up with each request, even when the port was already in that state, so
       repeated disconnects can be told from a single one. */
    port->connected = code == PL_RECONNECT_COMM_PORT;
    if (port->connected)
      ++port->reconnects;
    else
      ++port->disconnects;
    return;
  }
  /* The name's length, or its characters without a NUL as many as fit. */
  const PalmlinkPort* port = PalmlinkFindPort(state, device, FALSE);
  /* A record may exist without a name, for example after a disconnect request for a device never
     named. Queries do not create records. */
  if (port == NULL || port->name[0] == 0) return (void)Fail(answer, STATUS_OBJECT_NAME_NOT_FOUND);
  const ULONG length = NameLength(port->name);
  if (code == PL_GET_CONNECT_COMM_PORT_NAME_LENGTH) return Reply(answer, outputSize, &length, 4);
  /* A short buffer is no error here, unlike in Reply: with room for 3 bytes "COM3" comes back as
     "COM". The length query lets a caller size its buffer first. */
  answer->replySize = length < outputSize ? length : outputSize;
  RtlCopyMemory(answer->reply, port->name, answer->replySize);
}

static void PanelRequest(PalmlinkState* state, ULONG code, const UCHAR* input, ULONG inputSize, ULONG outputSize,
                         PalmlinkAnswer* answer) {
  if (code == PL_GET_DEVICE_PANEL_PARAMETER) {
    /* Only the first four bytes are read, so a caller may pass a whole record with the device
       index in front. */
    if (inputSize < 4) return (void)Fail(answer, STATUS_INVALID_PARAMETER);
    if (outputSize < PALMLINK_PANEL_RECORD_SIZE) return (void)Fail(answer, STATUS_BUFFER_TOO_SMALL);
    const LONG device = (LONG)ReadU32(input);
    const PalmlinkPanel* panel = FindPanel(state, device, FALSE);
    /* A device never set answers a record of zeros with its index in front. */
    RtlZeroMemory(answer->reply, PALMLINK_PANEL_RECORD_SIZE);
    if (panel != NULL)
      RtlCopyMemory(answer->reply, panel->record, PALMLINK_PANEL_RECORD_SIZE);
    else
      RtlCopyMemory(answer->reply, &device, 4);
    answer->replySize = PALMLINK_PANEL_RECORD_SIZE;
    return;
  }
  if (inputSize != PALMLINK_PANEL_RECORD_SIZE) return (void)Fail(answer, STATUS_INVALID_PARAMETER);
  /* The device index is the record's own first field. It is stored with the rest, so a later get
     returns it in front without extra work. */
  PalmlinkPanel* panel = FindPanel(state, (LONG)ReadU32(input), TRUE);
  if (panel == NULL) return (void)Fail(answer, STATUS_INSUFFICIENT_RESOURCES);
  RtlCopyMemory(panel->record, input, PALMLINK_PANEL_RECORD_SIZE);
  /* The set request has no reply, but reports the record's size as taken. */
  answer->reported = PALMLINK_PANEL_RECORD_SIZE;
  answer->reportedSet = TRUE;
}

static void InstanceRequest(PalmlinkState* state, ULONG code, const UCHAR* input, ULONG inputSize, ULONG outputSize,
                            PalmlinkAnswer* answer) {
  switch (code) {
    case PL_CREATE_DEVICE_INSTANCE:
    case PL_ADD_PNP_DEVICE_INSTANCE: {
      const BOOLEAN named = code == PL_CREATE_DEVICE_INSTANCE;
      /* A name must end in a NUL that its size includes. A PnP record is plain bytes: it needs no
         terminator, and its size is kept beside it instead. */
      if (inputSize == 0 || (named && input[inputSize - 1] != 0)) return (void)Fail(answer, STATUS_INVALID_PARAMETER);
      if (named && inputSize > PL_INSTANCE_NAME) return (void)Fail(answer, STATUS_NAME_TOO_LONG);
      if (!named && inputSize > PL_PNP_RECORD) return (void)Fail(answer, STATUS_INVALID_PARAMETER);
      /* Checked first, so that no instance is made whose number cannot be given back. */
      if (outputSize < 4) return (void)Fail(answer, STATUS_BUFFER_TOO_SMALL);
      PalmlinkInstance* instance = NewInstance(state);
      if (instance == NULL) return (void)Fail(answer, STATUS_INSUFFICIENT_RESOURCES);
      if (named) {
        RtlCopyMemory(instance->name, input, inputSize);
      } else {
        RtlCopyMemory(instance->pnpRecord, input, inputSize);
        instance->pnpRecordSize = inputSize;
      }
      return Reply(answer, outputSize, &instance->number, 4);
    }
    case PL_DELETE_DEVICE_INSTANCE:
    case PL_REMOVE_PNP_DEVICE_INSTANCE: {
      if (inputSize != 4) return (void)Fail(answer, STATUS_INVALID_PARAMETER);
      PalmlinkInstance* instance = FindInstance(state, (LONG)ReadU32(input));
      if (instance == NULL) return (void)Fail(answer, STATUS_OBJECT_NAME_NOT_FOUND);
      /* Freeing the slot is enough, as NewInstance wipes it before reuse. Either removal code
         deletes either kind of instance, because the lookup goes by number alone. */
      instance->used = FALSE;
      return;
    }
    case PL_QUERY_INSTANCE_COUNT: {
      const ULONG count = InstanceCount(state);
      return Reply(answer, outputSize, &count, 4);
    }
    /* PalmlinkAnswerRequest sends only the enumerate code this way, so a new instance code needs
       its own case or it would be answered with the list. */
    default:
      return EnumerateInstances(state, outputSize, answer);
  }
}

static void ReadMouseData(PalmlinkState* state, const UCHAR* input, ULONG inputSize, ULONG outputSize,
                          PalmlinkAnswer* answer) {
  if (inputSize != 4) return (void)Fail(answer, STATUS_INVALID_PARAMETER);
  ULONG n = ReadU32(input);
  /* The request is cut to what is queued and then to the whole records that fit. With 5 queued, 3
     asked for and room for 2, two are returned and three stay. Nothing queued gives an empty
     success. */
  if (n > state->mouseCount) n = state->mouseCount;
  if (n > outputSize / PALMLINK_MOUSE_RECORD_SIZE) n = outputSize / PALMLINK_MOUSE_RECORD_SIZE;
  answer->replySize = n * PALMLINK_MOUSE_RECORD_SIZE;
  RtlCopyMemory(answer->reply, state->mouseData, answer->replySize);
  /* The count is lowered first because the move below uses it as the number of records left.
     Source and destination can overlap, hence a move and not a copy. */
  state->mouseCount -= n;
  RtlMoveMemory(state->mouseData, state->mouseData[n], state->mouseCount * PALMLINK_MOUSE_RECORD_SIZE);
}

/* Turns one request into an answer. It takes no lock of its own although it changes shared state,
   and it leaves the completion of waits to its caller. */
void PalmlinkAnswerRequest(PalmlinkState* state, ULONG code, const UCHAR* input, ULONG inputSize, ULONG outputSize,
                           PalmlinkAnswer* answer) {
  PalmlinkSettings* s = &state->settings;
  answer->status = STATUS_SUCCESS;
  answer->replySize = 0;
  answer->reported = 0;
  answer->reportedSet = FALSE;

  /* Custom replies come before everything else, so they also cover codes the driver does not know.
     The real handler is then skipped: its input is not checked and no setting or record changes. */
  for (ULONG i = 0; i < PL_MAX_CUSTOM_REPLIES; ++i) {
    const PalmlinkCustomReply* custom = &state->customReplies[i];
    if (!custom->used || custom->code != code) continue;
    answer->replySize = custom->size < outputSize ? custom->size : outputSize;
    RtlCopyMemory(answer->reply, custom->bytes, answer->replySize);
    return;
  }

  switch (code) {
    case PL_DISCONNECT_COMM_PORT:
    case PL_RECONNECT_COMM_PORT:
    case PL_ASSIGN_COMM_PORT_NAME:
    case PL_GET_CONNECT_COMM_PORT_NAME_LENGTH:
    case PL_GET_CONNECTED_COMM_PORT:
      return PortRequest(state, code, input, inputSize, outputSize, answer);
    case PL_GET_DEVICE_PANEL_PARAMETER:
    case PL_SET_DEVICE_PANEL_PARAMETER:
      return PanelRequest(state, code, input, inputSize, outputSize, answer);
    case PL_CREATE_DEVICE_INSTANCE:
    case PL_ADD_PNP_DEVICE_INSTANCE:
    case PL_DELETE_DEVICE_INSTANCE:
    case PL_REMOVE_PNP_DEVICE_INSTANCE:
    case PL_QUERY_INSTANCE_COUNT:
    case PL_ENUMERATE_INSTANCE_LIST:
      return InstanceRequest(state, code, input, inputSize, outputSize, answer);

    /* Array settings are passed as they are and single values by address; `sizeof` on the field
       gives the exact size required in both cases. */
    case PL_SWAP_AXIS: return Take(answer, s->swapAxis, input, inputSize, sizeof s->swapAxis);
    case PL_ENABLE_25_CAL: return Take(answer, s->enable25Cal, input, inputSize, sizeof s->enable25Cal);
    case PL_SET_TOUCH_MOUSE_MODE: return Take(answer, s->mouseMode, input, inputSize, sizeof s->mouseMode);
    case PL_GET_TOUCH_MOUSE_MODE: return Reply(answer, outputSize, s->mouseMode, sizeof s->mouseMode);
    case PL_SET_TOUCH_LANGUAGE_ID: return Take(answer, &s->languageId, input, inputSize, sizeof s->languageId);
    case PL_GET_TOUCH_LANGUAGE_ID: return Reply(answer, outputSize, &s->languageId, sizeof s->languageId);
    /* Nothing sounds; tests see the beep through the counter. Any input is ignored. */
    case PL_BEEP: ++s->beeps; return;
    case PL_GET_TOUCH_FILTER_COEFF: return Reply(answer, outputSize, s->filter, sizeof s->filter);
    case PL_GET_TOUCH_BOUND_COEFF: return Reply(answer, outputSize, s->bound, sizeof s->bound);
    case PL_GET_TOUCH_ROTATION: return Reply(answer, outputSize, &s->rotation, sizeof s->rotation);
    case PL_SET_TOUCH_ROTATION: return Take(answer, &s->rotation, input, inputSize, sizeof s->rotation);
    case PL_SET_MULTI_MONITOR: return Take(answer, &s->multiMonitor, input, inputSize, sizeof s->multiMonitor);
    case PL_GET_MULTI_MONITOR: return Reply(answer, outputSize, &s->multiMonitor, sizeof s->multiMonitor);
    case PL_SET_MONITOR_RECT: return Take(answer, s->monitorRect, input, inputSize, sizeof s->monitorRect);
    case PL_SET_VIRTUAL_DESKTOP_RECT:
      return Take(answer, s->virtualDesktopRect, input, inputSize, sizeof s->virtualDesktopRect);
    case PL_SET_SOUND_INFO: return Take(answer, s->soundInfo, input, inputSize, sizeof s->soundInfo);
    case PL_GET_SOUND_INFO: return Reply(answer, outputSize, s->soundInfo, sizeof s->soundInfo);

    case PL_STOP_BLOCKING_WAIT:
    case PL_STOP_BLOCKING_WAIT_POINT:
      /* The stop input is one 32-bit value; the caller completes the waits. */
      if (inputSize != 4) Fail(answer, STATUS_INVALID_PARAMETER);
      return;
    case PL_READ_MOUSE_DATA:
      return ReadMouseData(state, input, inputSize, outputSize, answer);
    default:
      Fail(answer, STATUS_INVALID_DEVICE_REQUEST);
  }
}
