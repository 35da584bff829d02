/* The core's tables: default state, faults, custom replies, mouse queue, panel
 * records, port records with their holding, device instances. */
#include "palmlink_core_internal.h"

/* Filled by position, so the entries must stay in the field order of PalmlinkSettings. */
static const PalmlinkSettings kDefaultSettings = {
    0,                            /* rotation */
    {0, 0, 0},                    /* mouse mode */
    0x0409,                       /* language */
    {500, 50},                    /* sound */
    {4, 4, 4, 12, 36, 1, 256, 1}, /* filter coefficients */
    {100, 100, 100, 100, 0, 0},   /* bound coefficients */
    0,                            /* multi-monitor mode */
    {0, 0, 0, 0, 0},              /* monitor rectangle */
    {0, 0, 0, 0, 0},              /* virtual desktop rectangle */
    {0, 0},                       /* last SwapAxis pair */
    {0, 0},                       /* last Enable25Cal pair */
    0,                            /* beeps */
};

void PalmlinkCoreReset(PalmlinkCore* core) {
  /* Zero also marks every table slot unused and empties the queues, so the nonzero defaults have
     to follow. Handles held by ports are forgotten, not closed. */
  memset(core, 0, sizeof *core);
  core->settings = kDefaultSettings;
  core->nextInstance = 1;
}

int PalmlinkCoreIsWaitCode(uint32_t code) {
  return code == PALMLINK_BLOCKING_WAIT_TOUCH_EVENT || code == PALMLINK_BLOCKING_WAIT_TOUCH_POINT;
}

/* ---- faults and custom replies ------------------------------------------------ */

int PalmlinkCoreSetFault(PalmlinkCore* core, const PalmlinkFault* fault) {
  /* A code has at most one entry, so an existing fault can be replaced even when the table is
     full. */
  for (uint32_t i = 0; i < core->faultCount; ++i) {
    if (core->faults[i].code != fault->code) continue;
    core->faults[i] = *fault;
    return 1;
  }
  if (core->faultCount == PALMLINK_MAX_FAULTS) return 0;
  core->faults[core->faultCount++] = *fault;
  return 1;
}

void PalmlinkCoreClearFault(PalmlinkCore* core, uint32_t code) {
  for (uint32_t i = 0; i < core->faultCount; ++i) {
    if (core->faults[i].code != code) continue;
    /* The last entry fills the gap, keeping the used entries contiguous: removing entry 0 of 3
       moves entry 2 to its place. Order is not kept, and a pointer from PalmlinkCoreFindFault may
       now show another fault. */
    core->faults[i] = core->faults[--core->faultCount];
    return;
  }
}

void PalmlinkCoreClearFaults(PalmlinkCore* core) { core->faultCount = 0; }

const PalmlinkFault* PalmlinkCoreFindFault(const PalmlinkCore* core, uint32_t code) {
  for (uint32_t i = 0; i < core->faultCount; ++i)
    if (core->faults[i].code == code) return &core->faults[i];
  return NULL;
}

int PalmlinkCoreSetCustomReply(PalmlinkCore* core, uint32_t code, const uint8_t* bytes, uint32_t size) {
  PalmlinkCustomReply* slot = NULL;
  if (size > PALMLINK_MAX_CUSTOM_REPLY) return 0;
  /* The whole table is searched for the code before a free slot is taken; otherwise a free slot in
     front of the existing entry would lead to a duplicate. */
  for (uint32_t i = 0; i < PALMLINK_MAX_CUSTOM_REPLIES && slot == NULL; ++i)
    if (core->customReplies[i].used && core->customReplies[i].code == code) slot = &core->customReplies[i];
  for (uint32_t i = 0; i < PALMLINK_MAX_CUSTOM_REPLIES && slot == NULL; ++i)
    if (!core->customReplies[i].used) slot = &core->customReplies[i];
  if (slot == NULL) return 0;
  slot->used = 1;
  slot->code = code;
  slot->size = size;
  /* An empty reply is a valid one, stored as used with size 0, and bytes may then be null. */
  if (size != 0) memcpy(slot->bytes, bytes, size);
  return 1;
}

/* ---- mouse data ----------------------------------------------------------------- */

int PalmlinkCoreQueueMouseData(PalmlinkCore* core, const uint8_t* records, uint32_t count, int dropOldest) {
  /* A batch larger than the whole queue keeps only its newest records. Without dropOldest it is
     refused entirely, never queued in part. */
  if (count > PALMLINK_MAX_MOUSE_RECORDS) {
    if (!dropOldest) return 0;
    records += (count - PALMLINK_MAX_MOUSE_RECORDS) * PALMLINK_MOUSE_RECORD_SIZE;
    count = PALMLINK_MAX_MOUSE_RECORDS;
  }
  if (count > PALMLINK_MAX_MOUSE_RECORDS - core->mouseCount) {
    if (!dropOldest) return 0;
    /* Removes just enough from the front: with room for 2 and 5 records arriving, the 3 oldest go. */
    PalmlinkCoreTakeMouseData(core, count - (PALMLINK_MAX_MOUSE_RECORDS - core->mouseCount), NULL);
  }
  if (count != 0) memcpy(core->mouseData[core->mouseCount], records, count * PALMLINK_MOUSE_RECORD_SIZE);
  core->mouseCount += count;
  return 1;
}

/* Takes from the front, at most what is queued. A null out discards the records; otherwise it
   needs room for count of them. */
void PalmlinkCoreTakeMouseData(PalmlinkCore* core, uint32_t count, uint8_t* out) {
  if (count > core->mouseCount) count = core->mouseCount;
  if (out != NULL && count != 0) memcpy(out, core->mouseData, count * PALMLINK_MOUSE_RECORD_SIZE);
  core->mouseCount -= count;
  /* mouseCount is already the number left, and the ranges can overlap, hence memmove. */
  memmove(core->mouseData, core->mouseData[count], core->mouseCount * PALMLINK_MOUSE_RECORD_SIZE);
}

/* ---- panel records ---------------------------------------------------------------- */

static PalmlinkPanel* FindPanel(PalmlinkCore* core, int32_t device, int create) {
  PalmlinkPanel* unused = NULL;
  for (uint32_t i = 0; i < PALMLINK_MAX_PANELS; ++i) {
    PalmlinkPanel* panel = &core->panels[i];
    if (panel->used && panel->device == device) return panel;
    /* Only remembered, since the device's own entry may still follow. */
    if (!panel->used && unused == NULL) unused = panel;
  }
  if (!create || unused == NULL) return NULL;
  memset(unused, 0, sizeof *unused);
  unused->used = 1;
  unused->device = device;
  return unused;
}

void PalmlinkCorePanelRecord(const PalmlinkCore* core, int32_t device, uint8_t record[PALMLINK_PANEL_RECORD_SIZE]) {
  /* Casting const away is harmless here: with create 0, FindPanel writes nothing. */
  const PalmlinkPanel* panel = FindPanel((PalmlinkCore*)core, device, 0);
  if (panel != NULL) {
    memcpy(record, panel->record, PALMLINK_PANEL_RECORD_SIZE);
    return;
  }
  memset(record, 0, PALMLINK_PANEL_RECORD_SIZE);
  /* An unknown device gets a zero record that starts with its number in native byte order. Nothing
     is stored for it. */
  memcpy(record, &device, sizeof device);
}

int PalmlinkCoreSetPanelRecord(PalmlinkCore* core, int32_t device, const uint8_t record[PALMLINK_PANEL_RECORD_SIZE]) {
  PalmlinkPanel* panel = FindPanel(core, device, 1);
  if (panel == NULL) return 0;
  memcpy(panel->record, record, PALMLINK_PANEL_RECORD_SIZE);
  return 1;
}

/* ---- ports -------------------------------------------------------------------------- */

PalmlinkPort* PalmlinkCoreFindPort(PalmlinkCore* core, int32_t device, int create) {
  PalmlinkPort* unused = NULL;
  for (uint32_t i = 0; i < PALMLINK_MAX_PORTS; ++i) {
    PalmlinkPort* port = &core->ports[i];
    if (port->used && port->device == device) return port;
    if (!port->used && unused == NULL) unused = port;
  }
  if (!create || unused == NULL) return NULL;
  memset(unused, 0, sizeof *unused);
  unused->used = 1;
  unused->device = device;
  /* A new port counts as connected but has no name, so PalmlinkCoreTakePort returns 0 for it until
     one is assigned. */
  unused->connected = 1;
  return unused;
}

int PalmlinkCoreAssignPort(PalmlinkCore* core, int32_t device, const char* name, int hold) {
  const size_t length = strlen(name);
  /* Tested before the port is looked up, so a name that is too long does not use up a slot. The
     limit includes the terminator. */
  if (length >= PALMLINK_NAME_SIZE) return 0;
  PalmlinkPort* port = PalmlinkCoreFindPort(core, device, 1);
  if (port == NULL) return 0;
  memcpy(port->name, name, length + 1);
  port->hold = hold ? 1 : 0;
  return 1;
}

/* Moves the held handle to the caller, so a second take yields 0. The result says whether the port
   is to be held, is connected and has a name; *held can be nonzero even when it is 0, so callers
   must check both. For an unknown device, name is left unwritten. */
int PalmlinkCoreTakePort(PalmlinkCore* core, int32_t device, uintptr_t* held, char name[PALMLINK_NAME_SIZE]) {
  PalmlinkPort* port = PalmlinkCoreFindPort(core, device, 0);
  *held = 0;
  if (port == NULL) return 0;
  *held = port->held;
  port->held = 0;
  memcpy(name, port->name, PALMLINK_NAME_SIZE);
  return port->hold && port->connected && port->name[0] != 0;
}

int PalmlinkCorePutPort(PalmlinkCore* core, int32_t device, uintptr_t handle) {
  PalmlinkPort* port = PalmlinkCoreFindPort(core, device, 0);
  if (port == NULL) return 0;
  /* Overwrites any handle already held, so take that one first. On a 0 return the handle stays
     with the caller. */
  port->held = handle;
  return 1;
}

/* ---- device instances ------------------------------------------------------------------ */

const PalmlinkInstance* PalmlinkCoreFindInstance(const PalmlinkCore* core, int32_t number) {
  for (uint32_t i = 0; i < PALMLINK_MAX_INSTANCES; ++i)
    if (core->instances[i].used && core->instances[i].number == number) return &core->instances[i];
  return NULL;
}

PalmlinkInstance* PalmlinkCoreNewInstance(PalmlinkCore* core) {
  for (uint32_t i = 0; i < PALMLINK_MAX_INSTANCES; ++i) {
    PalmlinkInstance* instance = &core->instances[i];
    if (instance->used) continue;
    memset(instance, 0, sizeof *instance);
    instance->used = 1;
    /* Numbers and orders keep counting up, so a reused slot gets new ones. */
    instance->number = core->nextInstance++;
    instance->order = core->nextOrder++;
    return instance;
  }
  return NULL;
}

/* Lists instances by creation order without sorting: each pass finds the smallest order above the
   last one, so slots with orders 7, 2, 5 come out as 2, 5, 7. The result is the count written,
   which stops at capacity. */
uint32_t PalmlinkCoreInstances(const PalmlinkCore* core, int32_t* numbers, uint32_t capacity) {
  uint32_t count = 0;
  uint32_t last = 0;
  for (;;) {
    const PalmlinkInstance* next = NULL;
    for (uint32_t i = 0; i < PALMLINK_MAX_INSTANCES; ++i) {
      const PalmlinkInstance* instance = &core->instances[i];
      /* Orders start at 0, the initial value of last, so the comparison is skipped until one
         instance has been listed. */
      if (!instance->used || (count != 0 && instance->order <= last)) continue;
      if (next == NULL || instance->order < next->order) next = instance;
    }
    if (next == NULL || count == capacity) return count;
    numbers[count++] = next->number;
    last = next->order;
  }
}
