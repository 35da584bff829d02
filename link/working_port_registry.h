// Ports that calling programs keep open across calls ("working ports"), found
// again by a key: the value of the port's device handle as a 32-bit integer.
// The library has one instance with static storage duration; destroying it
// closes every port still open.
//
// Lock order: the registry's lock, then a port's lock, never the reverse.
#pragma once

#include "Win32Api.h"
#include "framework/collections.h"

class CPort;

class WorkingPortRegistry {
 public:
  WorkingPortRegistry();
  ~WorkingPortRegistry();
  WorkingPortRegistry(const WorkingPortRegistry&) = delete;
  WorkingPortRegistry& operator=(const WorkingPortRegistry&) = delete;

  // Opens a port for NAME; on success stores its key and returns 1. On failure
  // returns 0 and leaves *key untouched.
  int Create(const char* portName, DWORD* key, int serialOnly);
  // 1 when a port with KEY was found and closed, else 0.
  int Close(DWORD key);
  // Sends BYTES unchanged; 1 when the port was found, whatever the write gave.
  int Write(DWORD key, const BYTE* bytes, DWORD count);
  // AddNotification's result (1 new, 0 flags merged) when found, else 0.
  int Register(DWORD key, HWND window, UINT message, DWORD flags);
  // 1 when the port was found (every registration of WINDOW removed), else 0.
  int Unregister(DWORD key, HWND window);

  // Number of working ports open (for tests and diagnostics).
  int Count();

 private:
  // The newest port with KEY, or null; the caller holds lock.
  CPort* FindLocked(DWORD key, POSITION* at = nullptr) const;

  CObList ports;  // CPort objects, newest first; owned
  CRITICAL_SECTION lock;
};

// The library's working ports: one of its static objects, defined with the
// others where they are made.
WorkingPortRegistry& LibraryPortRegistry();
