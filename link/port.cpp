#include "link/port.h"

#include "link/comm_notification.h"
#include "link/line_format.h"
#include "link/scoped_lock.h"
#include "link/touch_report.h"

IMPLEMENT_DYNCREATE(CPort, CObject)

namespace {

constexpr DWORD kWriteWait = 1000;
constexpr DWORD kReadWait = 2000;
constexpr DWORD kStopPoll = 100;

CString DevicePath(const CString& name) {
  CString path("\\\\.\\");
  path += name;
  return path;
}

void CloseAndClear(HANDLE& handle) {
  if (handle != nullptr) {
    CloseHandle(handle);
    handle = nullptr;
  }
}

}  // namespace

CPort::CPort() { Initialise("", CBR_9600); }

CPort::CPort(const char* name, DWORD baud) { Initialise(name, baud); }

void CPort::Initialise(const char* name, DWORD baud) {
  // The name is the one allocation that can fail: made first, so that a
  // failure leaves no event behind.
  portName = name;
  // The events come next: nothing can use the port before they exist.
  stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  readEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  writeEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  baudRate = baud;
  portHandle = nullptr;
  thread = nullptr;
  threadId = 0;
  responseEvent = nullptr;
  awaitedCommand = 0;
  responseLength = 0;
  for (BYTE& b : responseBytes) b = 0;
  stopRequested = 0;
  threadExited = 0;
  readerSend = 0;
  responseSetting = nullptr;
  sendSerial = 0;
  InitializeCriticalSection(&lock);
}

CPort::~CPort() {
  Close();
  DeleteCriticalSection(&lock);
}

BOOL CPort::Connect() { return Open() ? Configure() : FALSE; }

BOOL CPort::Close() {
  Stop();
  CloseAndClear(thread);
  CloseAndClear(readEvent);
  CloseAndClear(stopEvent);
  CloseAndClear(writeEvent);
  CloseAndClear(portHandle);
  return TRUE;
}

int CPort::CoordinateScale() { return kReportScale; }

BOOL CPort::Prepare() { return TRUE; }

BOOL CPort::DecodeTouchReport(const BYTE* report, int* touch, DWORD* packed) {
  return DecodeTouchReportBytes(report, touch, packed);
}

// ---- serial line ----------------------------------------------------------------

BOOL CPort::Open() { return OpenDevice(true); }

BOOL CPort::OpenDevice(bool serialPort) {
  if (portHandle == nullptr) {
    HANDLE h = CreateFileA(DevicePath(portName), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
    portHandle = h == INVALID_HANDLE_VALUE ? nullptr : h;
    // A name may open a device that is no serial port (the driver's control
    // device, a disk, a volume): one whose comm state cannot be read is let go
    // at once, before the reader reads from it or a packet is written to it.
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    if (portHandle != nullptr && serialPort && !GetCommState(portHandle, &dcb)) CloseAndClear(portHandle);
  }
  if (portHandle != nullptr) StartReader();
  return thread != nullptr;
}

BOOL CPort::Configure() {
  if (portHandle == nullptr) return TRUE;
  SetControllerLineFormat(portHandle, baudRate);
  COMMTIMEOUTS timeouts = {};
  GetCommTimeouts(portHandle, &timeouts);
  timeouts.ReadIntervalTimeout = 1;
  timeouts.ReadTotalTimeoutMultiplier = 1;
  timeouts.ReadTotalTimeoutConstant = 500;
  SetCommTimeouts(portHandle, &timeouts);
  return TRUE;
}

BOOL CPort::Write(const BYTE* bytes, DWORD count, DWORD* written) {
  OVERLAPPED overlapped = {};
  overlapped.hEvent = writeEvent;
  ResetEvent(writeEvent);
  if (WriteFile(portHandle, bytes, count, written, &overlapped)) return TRUE;
  if (GetLastError() != ERROR_IO_PENDING) return FALSE;
  if (WaitForSingleObject(writeEvent, kWriteWait) == WAIT_OBJECT_0) {
    GetOverlappedResult(portHandle, &overlapped, written, FALSE);
    return TRUE;
  }
  // The write must not outlive OVERLAPPED: cancel it and collect it.
  CancelIo(portHandle);
  DWORD ignored = 0;
  GetOverlappedResult(portHandle, &overlapped, &ignored, TRUE);
  return FALSE;
}

BOOL CPort::Read(BYTE* buffer, DWORD count, DWORD* received, HANDLE completionEvent) {
  OVERLAPPED overlapped = {};
  overlapped.hEvent = completionEvent;
  ResetEvent(completionEvent);
  *received = 0;
  if (ReadFile(portHandle, buffer, count, received, &overlapped)) return TRUE;
  // A read that failed outright is waited for too, so that a broken port is
  // retried at most once per wait rather than in a tight loop. Nothing is
  // outstanding then, so its completion event is not waited for: a failure
  // reported at once may have signalled it already.
  const bool pending = GetLastError() == ERROR_IO_PENDING;
  if (!pending) {
    WaitForSingleObject(stopEvent, kReadWait);
    *received = 0;
    return FALSE;
  }
  const HANDLE waits[2] = {completionEvent, stopEvent};
  if (WaitForMultipleObjects(2, waits, FALSE, kReadWait) == WAIT_OBJECT_0) {
    return GetOverlappedResult(portHandle, &overlapped, received, TRUE);
  }
  // Given up (stop or time-out): the read must not outlive BUFFER and
  // OVERLAPPED. Bytes it took before the cancel are passed on, not lost: the
  // count is reported with the cancelled read's failure.
  CancelIo(portHandle);
  DWORD taken = 0;
  GetOverlappedResult(portHandle, &overlapped, &taken, TRUE);
  *received = taken;
  return taken > 0 ? TRUE : FALSE;
}

BOOL CPort::Stop() {
  StopReader();
  ScopedLock held(lock);
  for (int i = 0; i < notifications.GetSize(); ++i) delete static_cast<CommNotification*>(notifications[i]);
  notifications.RemoveAll();
  return TRUE;
}

// ---- the reader thread ------------------------------------------------------------

void CPort::StartReader() {
  if (thread == nullptr) {
    thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CPort::ReaderThread, this, 0, &threadId));
  }
  stopRequested = 0;
  threadExited = 0;
}

void CPort::StopReader() {
  if (stopEvent != nullptr) {
    SetEvent(stopEvent);
    stopRequested = 1;
  }
  if (thread == nullptr) return;
  const DWORD self = GetCurrentThreadId();
  uint64_t seen = 0;     // a send to this thread found outstanding after a pump
  uint64_t replied = 0;  // the send answered early
  DWORD state = 0;
  while (GetExitCodeThread(thread, &state) && state == STILL_ACTIVE && threadExited == 0) {
    const uint64_t send = readerSend;
    if (send == 0 || static_cast<DWORD>(send) != self) {
      WaitForSingleObject(thread, kStopPoll);
      continue;
    }
    // The reader waits in SendMessageA for this thread: handle the messages
    // sent to it, or both threads would wait for each other forever.
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    if (readerSend != send) continue;
    if (send == seen && send != replied && InSendMessage()) {
      // Still outstanding a poll after a pump: this thread is inside the
      // handler of that very send, further up its stack. Release the reader.
      ReplyMessage(0);
      replied = send;
      continue;
    }
    seen = send;
    MsgWaitForMultipleObjects(1, &thread, FALSE, kStopPoll, QS_SENDMESSAGE);
  }
  CloseAndClear(thread);
}
