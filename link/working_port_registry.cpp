#include "link/working_port_registry.h"

#include <memory>

#include "link/create_port.h"
#include "link/scoped_lock.h"

WorkingPortRegistry::WorkingPortRegistry() { InitializeCriticalSection(&lock); }

WorkingPortRegistry::~WorkingPortRegistry() {
  // Unload: every port still open is stopped and closed. Each is taken out
  // under the lock and destroyed after it, as Close does: a window handler on
  // another thread that calls into the registry while a port's reader is
  // sending to it must not wait for a lock held by the thread waiting for
  // that reader. Taking one out allocates nothing.
  for (;;) {
    CPort* port = nullptr;
    {
      ScopedLock held(lock);
      if (ports.IsEmpty()) break;
      port = static_cast<CPort*>(ports.RemoveHead());
    }
    delete port;
  }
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
  // Owned here until the list holds it: a failure on the way closes it again.
  std::unique_ptr<CPort> port(CreatePort(portName, serialOnly));
  if (port == nullptr) return 0;
  port->Connect();
  if (!port->IsOpen()) return 0;
  const DWORD opened = port->Key();
  {
    ScopedLock held(lock);
    ports.AddHead(port.get());
  }
  port.release();
  *key = opened;
  return 1;
}

int WorkingPortRegistry::Close(DWORD key) {
  CPort* port = nullptr;
  {
    ScopedLock held(lock);
    POSITION at = nullptr;
    port = FindLocked(key, &at);
    if (port != nullptr) ports.RemoveAt(at);
  }
  // Destroyed outside the lock: it can no longer be found, and its stop waits
  // for the reader thread.
  delete port;
  return port != nullptr ? 1 : 0;
}

int WorkingPortRegistry::Write(DWORD key, const BYTE* bytes, DWORD count) {
  ScopedLock held(lock);
  CPort* port = FindLocked(key);
  if (port == nullptr) return 0;
  DWORD written = 0;
  port->Write(bytes, count, &written);  // a failed write is not reported
  return 1;
}

int WorkingPortRegistry::Register(DWORD key, HWND window, UINT message, DWORD flags) {
  ScopedLock held(lock);
  CPort* port = FindLocked(key);
  return port != nullptr ? port->AddNotification(window, message, flags) : 0;
}

int WorkingPortRegistry::Unregister(DWORD key, HWND window) {
  ScopedLock held(lock);
  CPort* port = FindLocked(key);
  if (port == nullptr) return 0;
  port->RemoveNotifications(window);
  return 1;
}

int WorkingPortRegistry::Count() {
  ScopedLock held(lock);
  return ports.GetCount();
}
