// CPort: the library's connection to one touch controller on a serial port.
// It owns the device handle, three events, a lock, the reader thread that
// frames the incoming bytes, the state of the one request that may wait for an
// answer, and the windows registered for what arrives. CPnPPort and CPS2Port
// change only how the device is opened, configured, read, written and stopped.
//
// Life: construct, Connect (Open starts the reader, Configure sets the line),
// use, destroy (Close: Stop, then every handle released).
#pragma once

#include <atomic>
#include <cstdint>

#include "Win32Api.h"
#include "framework/collections.h"
#include "framework/cstring.h"
#include "framework/object.h"

class CPort : public CObject {
  DECLARE_DYNCREATE(CPort)

 public:
  // Dynamic creation: 9600 baud and no name.
  CPort();
  CPort(const char* portName, DWORD baudRate);
  ~CPort() override;

  // ---- virtual slots, in this order after CObject's -------------------------
  // Stops the reader thread and drops every notification record. Returns 1.
  virtual BOOL Stop();
  // Opens the device and starts the reader: 1 when the reader runs afterwards.
  virtual BOOL Open();
  // Applies the line settings; always 1.
  virtual BOOL Configure();
  // Hands a completed frame to the registered windows; always 1.
  virtual BOOL Dispatch(const BYTE* frame, DWORD length);
  virtual BOOL DecodeTouchReport(const BYTE* report, int* touch, DWORD* packed);
  virtual BOOL Write(const BYTE* bytes, DWORD count, DWORD* written);
  // 1 when the read completed (possibly with no bytes).
  virtual BOOL Read(BYTE* buffer, DWORD count, DWORD* received, HANDLE completionEvent);
  // Called before the EEPROM block operations' first exchange; returns 1.
  virtual BOOL Prepare();

  // Open, then Configure when Open succeeded. Callers test IsOpen() afterwards.
  BOOL Connect();
  // Stop, then release thread, read event, stop event, write event and device.
  BOOL Close();
  bool IsOpen() const { return portHandle != nullptr; }
  // A working port's key: the device handle's value as a 32-bit integer.
  DWORD Key() const { return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(portHandle)); }
  const CString& Name() const { return portName; }
  static int CoordinateScale();

  // ---- requests: one packet out, one answer awaited --------------------------
  // 'A' answered by 'A' within 1500 ms; 0 at once when the port is not open.
  BOOL Probe();
  // Answered within 2000 ms: TEXT receives the answer's text.
  BOOL QueryText(BYTE command, BYTE answer, CString* text);
  // Answered within 3000 ms: 4 bytes copied unless the payload exceeds *CAPACITY.
  BOOL QueryFour(BYTE command, BYTE answer, BYTE* destination, DWORD* capacity);
  // Answered within 60 s: STATUS receives the answer's first payload byte.
  BOOL QueryStatus(BYTE command, BYTE answer, BYTE* status);
  // Answered within 2000 ms: payload + zero copied unless longer than *CAPACITY.
  BOOL QueryBytes(BYTE command, BYTE answer, BYTE argument, BYTE* destination, DWORD* capacity);
  // 'B' (index, value) acknowledged by 'X' within TIMEOUT ms.
  BOOL WriteParameter(BYTE index, WORD value, DWORD timeout);

  // ---- notifications ------------------------------------------------------------
  // 1 for a new record; 0 when WINDOW/MESSAGE existed and FLAGS were OR-ed in.
  BOOL AddNotification(HWND window, UINT message, DWORD flags);
  void RemoveNotifications(HWND window);

  // ---- the reader's side ----------------------------------------------------------
  // Stores a completed packet (letter, payload, zero; LENGTH = L) when it answers
  // the request in progress, and signals the request. Called by the reader only.
  void StoreResponse(const BYTE* packet, DWORD length);

  // The reader thread's procedure (the port is its argument).
  static unsigned __stdcall ReaderThread(void* port);

 protected:
  // Open's work: the device opened for overlapped I/O unless it is open, then
  // the reader started. With SERIALPORT a device whose comm state cannot be
  // read is closed again at once: it is no serial port.
  BOOL OpenDevice(bool serialPort);
  // Starts the reader thread unless it runs, and clears both stop flags.
  void StartReader();
  // Asks the reader to end and waits for it. Only while the reader waits in a
  // send to a window of this thread are messages sent to this thread handled,
  // and only that send is answered early, when this thread is inside its
  // handler (see the thread notes in Vantrix.h).
  void StopReader();
  // Runs one request: installs the awaited letter and a fresh event, writes
  // PACKET, waits TIMEOUT ms; when answered calls COPY under the lock.
  template <typename Copy>
  BOOL Exchange(const BYTE* packet, DWORD size, BYTE awaited, DWORD timeout, Copy copy);

  DWORD baudRate;
  HANDLE portHandle;
  HANDLE stopEvent;
  HANDLE readEvent;
  HANDLE writeEvent;
  HANDLE thread;
  unsigned threadId;
  CString portName;
  CRITICAL_SECTION lock;
  HANDLE responseEvent;
  BYTE awaitedCommand;
  CString responseText;
  DWORD responseLength;
  BYTE responseBytes[32];
  std::atomic<LONG> stopRequested;
  std::atomic<LONG> threadExited;
  CPtrArray notifications;
  // The reader's send in progress: a serial number in the high half, the
  // receiving window's thread in the low half; 0 when it sends nothing.
  std::atomic<uint64_t> readerSend;
  // The response event the reader is setting: chosen under the lock, set after
  // it (so the woken request finds the lock free), cleared once set. A request
  // that gives up waits for it to change before it closes its event.
  std::atomic<HANDLE> responseSetting;

 private:
  void Initialise(const char* name, DWORD baud);
  void DeliverReport(int touch, DWORD packed);
  void DeliverPacket(const BYTE* frame, DWORD length);

  DWORD sendSerial;  // the reader's own count of its sends
};

// WriteParameter on PORT; the EEPROM update exports' step.
BOOL WriteEepromWord(CPort* port, BYTE index, WORD value, DWORD timeout);
