/* Driver entry and unload, the control device "\Device\Palmlink" with its DOS
 * name, and the dispatch of opens, closes and device-control requests. */
#include "palmlink.h"

static const WCHAR kDeviceName[] = L"\\Device\\Palmlink";
static const WCHAR kDosName[] = L"\\DosDevices\\Palmlink";

/* The IRP must not be touched once IoCompleteRequest has run, so the status returned comes from
   the parameter and not from the IRP. */
static NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR information) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = information;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

/* Any number of handles may be open: tests drive the driver beside the library. */
static NTSTATUS NTAPI DispatchCreate(PDEVICE_OBJECT device, PIRP irp) {
  /* Interlocked because opens and closes can run at the same time and this path does not take the
     state's lock. */
  InterlockedIncrement(&((PalmlinkState*)device->DeviceExtension)->openHandles);
  return Complete(irp, STATUS_SUCCESS, 0);
}

/* A closing handle's pending waits end with it. */
static NTSTATUS NTAPI DispatchCleanup(PDEVICE_OBJECT device, PIRP irp) {
  PalmlinkCompleteFileWaits((PalmlinkState*)device->DeviceExtension, IoGetCurrentIrpStackLocation(irp)->FileObject);
  return Complete(irp, STATUS_SUCCESS, 0);
}

/* Also where the system sends no cleanup before the close. */
static NTSTATUS NTAPI DispatchClose(PDEVICE_OBJECT device, PIRP irp) {
  PalmlinkState* state = (PalmlinkState*)device->DeviceExtension;
  PalmlinkCompleteFileWaits(state, IoGetCurrentIrpStackLocation(irp)->FileObject);
  InterlockedDecrement(&state->openHandles);
  return Complete(irp, STATUS_SUCCESS, 0);
}

static NTSTATUS NTAPI DispatchControl(PDEVICE_OBJECT device, PIRP irp) {
  PalmlinkState* state = (PalmlinkState*)device->DeviceExtension;
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  const ULONG code = stack->Parameters.DeviceIoControl.IoControlCode;
  const ULONG inputSize = stack->Parameters.DeviceIoControl.InputBufferLength;
  const ULONG outputSize = stack->Parameters.DeviceIoControl.OutputBufferLength;
  /* With buffered control codes this one buffer holds the input and receives the reply, so writing
     the reply overwrites the input. */
  UCHAR* buffer = (UCHAR*)irp->AssociatedIrp.SystemBuffer;
  /* Test requests finish here at once. The driver's own requests are completed by
     PalmlinkDriverRequest or left pending as touch waits, so this function must not complete them
     a second time. */
  if (PalmlinkIsTestCode(code)) {
    ULONG_PTR information = 0;
    const NTSTATUS status = PalmlinkTestControl(state, code, buffer, inputSize, outputSize, &information);
    return Complete(irp, status, NT_SUCCESS(status) ? information : 0);
  }
  return PalmlinkDriverRequest(state, irp, code, buffer, inputSize, outputSize);
}

/* The state lives in the device extension and is freed with the device, so the waits are cancelled
   and the ports released first, and IoDeleteDevice comes last. */
static VOID NTAPI Unload(PDRIVER_OBJECT driver) {
  UNICODE_STRING dosName;
  PDEVICE_OBJECT device = driver->DeviceObject;
  PalmlinkState* state = (PalmlinkState*)device->DeviceExtension;
  PalmlinkCompleteWaits(state, PALMLINK_BLOCKING_WAIT_TOUCH_EVENT, STATUS_CANCELLED);
  PalmlinkCompleteWaits(state, PALMLINK_BLOCKING_WAIT_TOUCH_POINT, STATUS_CANCELLED);
  PalmlinkReleaseAllPorts(state);
  RtlInitUnicodeString(&dosName, kDosName);
  IoDeleteSymbolicLink(&dosName);
  IoDeleteDevice(device);
}

NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
  UNICODE_STRING deviceName, dosName;
  PDEVICE_OBJECT device = NULL;
  (void)registryPath;
  RtlInitUnicodeString(&deviceName, kDeviceName);
  RtlInitUnicodeString(&dosName, kDosName);
  NTSTATUS status = IoCreateDevice(driver, sizeof(PalmlinkState), &deviceName, FILE_DEVICE_UNKNOWN, 0, FALSE, &device);
  if (!NT_SUCCESS(status)) return status;

  PalmlinkState* state = (PalmlinkState*)device->DeviceExtension;
  /* Zeroing comes before the initialisations below, since it would wipe the lock, the mutex and
     the list heads. */
  RtlZeroMemory(state, sizeof *state);
  KeInitializeSpinLock(&state->lock);
  KeInitializeMutex(&state->portMutex, 0);
  InitializeListHead(&state->touchEventWaits);
  InitializeListHead(&state->touchPointWaits);
  /* Needs no lock: DO_DEVICE_INITIALIZING is still set, so the system lets nobody open the device
     yet. */
  PalmlinkResetState(state);

  status = IoCreateSymbolicLink(&dosName, &deviceName);
  if (!NT_SUCCESS(status)) {
    /* The system does not call the unload routine when DriverEntry fails, so the device has to be
       deleted here. */
    IoDeleteDevice(device);
    return status;
  }
  device->Flags |= DO_BUFFERED_IO;
  device->Flags &= ~DO_DEVICE_INITIALIZING;
  /* Request types without a handler here, such as reads and writes, keep the system's default one,
     which fails them as invalid requests. */
  driver->MajorFunction[IRP_MJ_CREATE] = DispatchCreate;
  driver->MajorFunction[IRP_MJ_CLOSE] = DispatchClose;
  driver->MajorFunction[IRP_MJ_CLEANUP] = DispatchCleanup;
  driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = DispatchControl;
  driver->DriverUnload = Unload;
  return STATUS_SUCCESS;
}
