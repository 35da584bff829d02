#include "link/working_port_registry.h"

#include "link/create_port.h"

WorkingPortRegistry::WorkingPortRegistry() { InitializeCriticalSection(&lock); }

WorkingPortRegistry::~WorkingPortRegistry() {
  // Unload: every port still open is stopped and closed. The ports are taken
  // out under the lock and destroyed after it, as Close does: a window handler
  // on another thread that calls into the registry while a port's reader is
  // sending to it must not wait for a lock held by the thread waiting for
  // that reader.
  CObList doomed;
  EnterCriticalSection(&lock);
  while (!ports.IsEmpty()) doomed.AddTail(ports.RemoveHead());
  LeaveCriticalSection(&lock);
  while (!doomed.IsEmpty()) delete static_cast<CPort*>(doomed.RemoveHead());
  DeleteCriticalSection(&lock);
}

CPort* WorkingPortRegistry::FindLocked(DWORD key, POSITION* at) const {
  for (POSITION position = ports.GetHeadPosition(); position != nullptr;) {
    const POSITION current = position;
    auto* port = static_cast<CPort*>(ports.GetNext(position));
    if (port->Key() == key) {
      if (at != nullptr) *at = current;
      return port;
    }
  }
  return nullptr;
}

int WorkingPortRegistry::Create(const char* portName, DWORD* key, int serialOnly) {
  CPort* port = CreatePort(portName, serialOnly);
  if (port == nullptr) return 0;
  port->Connect();
  if (!port->IsOpen()) {
    delete port;
    return 0;
  }
  *key = port->Key();
  EnterCriticalSection(&lock);
  ports.AddHead(port);
  LeaveCriticalSection(&lock);
  return 1;
}

int WorkingPortRegistry::Close(DWORD key) {
  EnterCriticalSection(&lock);
  POSITION at = nullptr;
  CPort* port = FindLocked(key, &at);
  if (port != nullptr) ports.RemoveAt(at);
  LeaveCriticalSection(&lock);
  // Destroyed outside the lock: it can no longer be found, and its stop waits
  // for the reader thread.
  delete port;
  return port != nullptr ? 1 : 0;
}

int WorkingPortRegistry::Write(DWORD key, const BYTE* bytes, DWORD count) {
  EnterCriticalSection(&lock);
  CPort* port = FindLocked(key);
  if (port != nullptr) {
    DWORD written = 0;
    port->Write(bytes, count, &written);  // a failed write is not reported
  }
  LeaveCriticalSection(&lock);
  return port != nullptr ? 1 : 0;
}

int WorkingPortRegistry::Register(DWORD key, HWND window, UINT message, DWORD flags) {
  EnterCriticalSection(&lock);
  CPort* port = FindLocked(key);
  const int result = port != nullptr ? port->AddNotification(window, message, flags) : 0;
  LeaveCriticalSection(&lock);
  return result;
}

int WorkingPortRegistry::Unregister(DWORD key, HWND window) {
  EnterCriticalSection(&lock);
  CPort* port = FindLocked(key);
  if (port != nullptr) port->RemoveNotifications(window);
  LeaveCriticalSection(&lock);
  return port != nullptr ? 1 : 0;
}

int WorkingPortRegistry::Count() {
  EnterCriticalSection(&lock);
  const int count = ports.GetCount();
  LeaveCriticalSection(&lock);
  return count;
}
