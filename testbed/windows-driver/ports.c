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
  WCHAR path[4 + PALMLINK_TEST_PORT_NAME];
  UNICODE_STRING unicodePath;
  OBJECT_ATTRIBUTES attributes;
  IO_STATUS_BLOCK io;
  HANDLE handle = NULL;
  ULONG n = 0;
  path[0] = L'\\';
  path[1] = L'?';
  path[2] = L'?';
  path[3] = L'\\';
  while (name[n] != 0 && n < PALMLINK_TEST_PORT_NAME - 1) {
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
  char name[PALMLINK_TEST_PORT_NAME];
  BOOLEAN wanted = FALSE;
  HANDLE held = NULL;
  KIRQL irql;
  LockPorts(state);
  KeAcquireSpinLock(&state->lock, &irql);
  PalmlinkPort* port = PalmlinkFindPort(state, device, FALSE);
  if (port != NULL) {
    RtlCopyMemory(name, port->name, sizeof name);
    wanted = port->hold && port->connected && name[0] != 0;
    held = port->handle;
    port->handle = NULL;
  }
  KeReleaseSpinLock(&state->lock, irql);
  /* A rename while held closes the old port before the new one opens. */
  if (held != NULL) ZwClose(held);
  HANDLE handle = wanted ? OpenPort(name) : NULL;
  KeAcquireSpinLock(&state->lock, &irql);
  port = PalmlinkFindPort(state, device, FALSE);
  if (port != NULL) {
    port->handle = handle;
    handle = NULL;
  }
  KeReleaseSpinLock(&state->lock, irql);
  if (handle != NULL) ZwClose(handle);  /* the record went meanwhile */
  UnlockPorts(state);
}

void PalmlinkSetPortHolding(PalmlinkState* state, LONG device, BOOLEAN hold) {
  KIRQL irql;
  KeAcquireSpinLock(&state->lock, &irql);
  PalmlinkPort* port = PalmlinkFindPort(state, device, TRUE);
  if (port != NULL) port->hold = hold;
  KeReleaseSpinLock(&state->lock, irql);
  PalmlinkSyncPort(state, device);
}

void PalmlinkReleaseAllPorts(PalmlinkState* state) {
  HANDLE held[PL_MAX_PORTS];
  ULONG count = 0;
  KIRQL irql;
  LockPorts(state);
  KeAcquireSpinLock(&state->lock, &irql);
  for (ULONG i = 0; i < PL_MAX_PORTS; ++i) {
    if (state->ports[i].handle == NULL) continue;
    held[count++] = state->ports[i].handle;
    state->ports[i].handle = NULL;
  }
  KeReleaseSpinLock(&state->lock, irql);
  for (ULONG i = 0; i < count; ++i) ZwClose(held[i]);
  UnlockPorts(state);
}
