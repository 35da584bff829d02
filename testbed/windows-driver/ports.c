/* Port holding: a driver that owns its controller keeps the controller's port
 * open without sharing while the port is connected, and lets go of it when the
 * library asks for it (disconnect) until it is handed back (reconnect). */
#include "palmlink.h"

static void LockPorts(PalmlinkState* state) {
  KeWaitForSingleObject(&state->portMutex, Executive, KernelMode, FALSE, NULL);
}

static void UnlockPorts(PalmlinkState* state) { KeReleaseMutex(&state->portMutex, FALSE); }

/* "\??\NAME" opened for reading and writing, without sharing; NULL on failure. */
static HANDLE OpenPort(const char* name) {
  WCHAR path[4 + PALMLINK_NAME_SIZE];
  UNICODE_STRING unicodePath;
  OBJECT_ATTRIBUTES attributes;
  IO_STATUS_BLOCK io;
  HANDLE handle = NULL;
  ULONG n = 0;
  path[0] = L'\\';
  path[1] = L'?';
  path[2] = L'?';
  path[3] = L'\\';
  while (name[n] != 0 && n < PALMLINK_NAME_SIZE - 1) {
    path[4 + n] = (WCHAR)(UCHAR)name[n];
    ++n;
  }
  path[4 + n] = 0;
  RtlInitUnicodeString(&unicodePath, path);
  InitializeObjectAttributes(&attributes, &unicodePath, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, NULL, NULL);
  const NTSTATUS status = ZwCreateFile(&handle, GENERIC_READ | GENERIC_WRITE | SYNCHRONIZE, &attributes, &io, NULL,
                                       FILE_ATTRIBUTE_NORMAL, 0, FILE_OPEN, FILE_NON_DIRECTORY_FILE, NULL, 0);
  return NT_SUCCESS(status) ? handle : NULL;
}

void PalmlinkSyncPort(PalmlinkState* state, LONG device) {
  char name[PALMLINK_NAME_SIZE];
  uintptr_t held = 0;
  KIRQL irql;
  LockPorts(state);
  KeAcquireSpinLock(&state->lock, &irql);
  const int wanted = PalmlinkCoreTakePort(&state->core, device, &held, name);
  KeReleaseSpinLock(&state->lock, irql);
  /* A rename while held closes the old port before the new one opens. */
  if (held != 0) ZwClose((HANDLE)held);
  HANDLE handle = wanted ? OpenPort(name) : NULL;
  KeAcquireSpinLock(&state->lock, &irql);
  const int kept = PalmlinkCorePutPort(&state->core, device, (uintptr_t)handle);
  KeReleaseSpinLock(&state->lock, irql);
  if (!kept && handle != NULL) ZwClose(handle); /* the record went meanwhile */
  UnlockPorts(state);
}

void PalmlinkSetPortHolding(PalmlinkState* state, LONG device, BOOLEAN hold) {
  KIRQL irql;
  KeAcquireSpinLock(&state->lock, &irql);
  PalmlinkPort* port = PalmlinkCoreFindPort(&state->core, device, 1);
  if (port != NULL) port->hold = hold;
  KeReleaseSpinLock(&state->lock, irql);
  PalmlinkSyncPort(state, device);
}

void PalmlinkReleaseAllPorts(PalmlinkState* state) {
  HANDLE held[PALMLINK_MAX_PORTS];
  ULONG count = 0;
  KIRQL irql;
  LockPorts(state);
  KeAcquireSpinLock(&state->lock, &irql);
  for (ULONG i = 0; i < PALMLINK_MAX_PORTS; ++i) {
    if (state->core.ports[i].held == 0) continue;
    held[count++] = (HANDLE)state->core.ports[i].held;
    state->core.ports[i].held = 0;
  }
  KeReleaseSpinLock(&state->lock, irql);
  for (ULONG i = 0; i < count; ++i) ZwClose(held[i]);
  UnlockPorts(state);
}
