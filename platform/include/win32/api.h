// Win32 functions provided by the platform library (libvantrix_platform.so).
// C linkage and the Win32 names and signatures, so the code above it is the same
// code that builds against <windows.h>. Valid C99 and C++.
#pragma once

#include "win32/types.h"

#ifdef __cplusplus
// extern "C" turns off C++ name mangling, so C and C++ callers link to the same symbol. Default
// visibility keeps the function exported even when the library is built with hidden visibility.
#define VX_PLATFORM_API extern "C" __attribute__((visibility("default")))
#else
// C has no mangling to turn off, so plain extern with the same visibility declares the same
// symbol.
#define VX_PLATFORM_API extern __attribute__((visibility("default")))
#endif
// Every function is linked under its Win32 name with this prefix, so that a
// program's own function of the same name (a Sleep of its own) is never bound
// to the platform's callers, and the platform's never to the program's.
#define VX_PLATFORM_LINK_PREFIX "vxw_"
// The # turns the argument into a string and adjacent literals join, so VX_LINK_NAME(Sleep)
// becomes __asm__("vxw_" "Sleep") and the symbol is vxw_Sleep. The label belongs to the
// declaration, so a source file that defines one of these functions must include this header
// first; otherwise it would emit the plain name and callers would not link. A lookup by name with
// dlsym needs the prefix too.
#define VX_LINK_NAME(name) __asm__(VX_PLATFORM_LINK_PREFIX #name)

// ---- kernel: handles, last error, time --------------------------------------
VX_PLATFORM_API BOOL WINAPI CloseHandle(HANDLE hObject) VX_LINK_NAME(CloseHandle);
// Read it right after the call that failed, because a later call may overwrite it. The serial
// calls, for example, set it only on failure, so after a success it still holds an older value.
VX_PLATFORM_API DWORD WINAPI GetLastError(void) VX_LINK_NAME(GetLastError);
VX_PLATFORM_API void WINAPI SetLastError(DWORD dwErrCode) VX_LINK_NAME(SetLastError);
VX_PLATFORM_API void WINAPI Sleep(DWORD dwMilliseconds) VX_LINK_NAME(Sleep);
// The 32-bit millisecond count wraps after about 49.7 days. Measure intervals by unsigned
// subtraction, which survives the wrap: from 0xFFFFFFF0 to 0x00000010 gives 0x20, or 32 ms.
// Comparing two counts with < does not.
VX_PLATFORM_API DWORD WINAPI GetTickCount(void) VX_LINK_NAME(GetTickCount);

// ---- kernel: events and waits --------------------------------------------------
VX_PLATFORM_API HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset,
                                           BOOL bInitialState, LPCSTR lpName) VX_LINK_NAME(CreateEventA);
VX_PLATFORM_API BOOL WINAPI SetEvent(HANDLE hEvent) VX_LINK_NAME(SetEvent);
// Matters for manual-reset events, which stay signalled until this call; an auto-reset event goes
// back by itself once it has released one waiter.
VX_PLATFORM_API BOOL WINAPI ResetEvent(HANDLE hEvent) VX_LINK_NAME(ResetEvent);
// Success is WAIT_OBJECT_0, which is zero, so the result must be compared with the WAIT_ constants
// and never tested as a BOOL.
VX_PLATFORM_API DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) VX_LINK_NAME(WaitForSingleObject);
// When bWaitAll is false, the result less WAIT_OBJECT_0 is the index of the handle that ended the
// wait: 2 means lpHandles[2]. nCount may not exceed MAXIMUM_WAIT_OBJECTS.
VX_PLATFORM_API DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                                    DWORD dwMilliseconds) VX_LINK_NAME(WaitForMultipleObjects);

// ---- kernel: critical sections -------------------------------------------------
VX_PLATFORM_API void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) VX_LINK_NAME(InitializeCriticalSection);
VX_PLATFORM_API void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) VX_LINK_NAME(DeleteCriticalSection);
VX_PLATFORM_API void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) VX_LINK_NAME(EnterCriticalSection);
// Each Enter needs its own Leave on the same thread: the lock is recursive, so after two Enters a
// single Leave still keeps other threads out.
VX_PLATFORM_API void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) VX_LINK_NAME(LeaveCriticalSection);

// ---- kernel: threads -----------------------------------------------------------
VX_PLATFORM_API uintptr_t __cdecl _beginthreadex(void* security, unsigned stack_size,
                                                 unsigned(__stdcall* start_address)(void*), void* arglist,
                                                 unsigned initflag, unsigned* thrdaddr) VX_LINK_NAME(_beginthreadex);
// A running thread reports STILL_ACTIVE (259), and so does a thread that returned 259. To learn
// whether it has ended, wait on the handle with a zero timeout instead.
VX_PLATFORM_API BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) VX_LINK_NAME(GetExitCodeThread);
VX_PLATFORM_API DWORD WINAPI GetCurrentThreadId(void) VX_LINK_NAME(GetCurrentThreadId);
VX_PLATFORM_API DWORD WINAPI GetCurrentProcessId(void) VX_LINK_NAME(GetCurrentProcessId);
// Needed to start a thread created with CREATE_SUSPENDED; until then its procedure does not run,
// which leaves the creator time to store the handle or id.
VX_PLATFORM_API DWORD WINAPI ResumeThread(HANDLE hThread) VX_LINK_NAME(ResumeThread);

// ---- kernel: files and devices -------------------------------------------------
VX_PLATFORM_API HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                          LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                          HANDLE hTemplateFile) VX_LINK_NAME(CreateFileA);
VX_PLATFORM_API BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer,
                                            DWORD nInBufferSize, LPVOID lpOutBuffer, DWORD nOutBufferSize,
                                            LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped) VX_LINK_NAME(DeviceIoControl);
// With an OVERLAPPED, FALSE and ERROR_IO_PENDING mean the request has started, not failed. The
// buffer and the OVERLAPPED must then stay alive and untouched until it completes, so neither may
// be a local of a function that returns earlier. WriteFile and DeviceIoControl follow the same
// rule.
VX_PLATFORM_API BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) VX_LINK_NAME(ReadFile);
VX_PLATFORM_API BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) VX_LINK_NAME(WriteFile);
// With bWait false, a request still in progress gives FALSE and ERROR_IO_INCOMPLETE, which a
// polling caller must tell from a real failure.
VX_PLATFORM_API BOOL WINAPI GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped,
                                                LPDWORD lpNumberOfBytesTransferred, BOOL bWait) VX_LINK_NAME(GetOverlappedResult);
// Cancelling only asks for an end: the request still completes, usually with
// ERROR_OPERATION_ABORTED, so wait for that before freeing its buffer or OVERLAPPED.
VX_PLATFORM_API BOOL WINAPI CancelIo(HANDLE hFile) VX_LINK_NAME(CancelIo);

// ---- kernel: serial ------------------------------------------------------------
VX_PLATFORM_API BOOL WINAPI GetCommState(HANDLE hFile, LPDCB lpDCB) VX_LINK_NAME(GetCommState);
// The whole record is applied, so start from GetCommState and change single fields; a field left
// unset would be taken as a setting.
VX_PLATFORM_API BOOL WINAPI SetCommState(HANDLE hFile, LPDCB lpDCB) VX_LINK_NAME(SetCommState);
VX_PLATFORM_API BOOL WINAPI GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) VX_LINK_NAME(GetCommTimeouts);
VX_PLATFORM_API BOOL WINAPI SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) VX_LINK_NAME(SetCommTimeouts);
VX_PLATFORM_API BOOL WINAPI PurgeComm(HANDLE hFile, DWORD dwFlags) VX_LINK_NAME(PurgeComm);

// ---- kernel: modules -----------------------------------------------------------
VX_PLATFORM_API HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) VX_LINK_NAME(LoadLibraryA);
// Cast the result to the function's real type before calling it, since FARPROC carries no
// parameter types. The pointer is good only while the module stays loaded.
VX_PLATFORM_API FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) VX_LINK_NAME(GetProcAddress);
VX_PLATFORM_API BOOL WINAPI FreeLibrary(HMODULE hLibModule) VX_LINK_NAME(FreeLibrary);
// Adds no reference to the module, so the result must not be passed to FreeLibrary.
VX_PLATFORM_API HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) VX_LINK_NAME(GetModuleHandleA);

// ---- windows and messages ------------------------------------------------------
VX_PLATFORM_API ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* lpwcx) VX_LINK_NAME(RegisterClassExA);
VX_PLATFORM_API BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance) VX_LINK_NAME(UnregisterClassA);
// The window procedure already runs inside this call, for WM_NCCREATE and WM_CREATE, before the
// caller has the returned HWND. State it needs then goes through lpParam, which arrives as
// CREATESTRUCTA::lpCreateParams.
VX_PLATFORM_API HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName,
                                            DWORD dwStyle, int X, int Y, int nWidth, int nHeight,
                                            HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) VX_LINK_NAME(CreateWindowExA);
// Must be called on the thread that created the window; another thread has to post a message
// asking for it.
VX_PLATFORM_API BOOL WINAPI DestroyWindow(HWND hWnd) VX_LINK_NAME(DestroyWindow);
VX_PLATFORM_API LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) VX_LINK_NAME(DefWindowProcA);
VX_PLATFORM_API BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) VX_LINK_NAME(ShowWindow);
VX_PLATFORM_API BOOL WINAPI UpdateWindow(HWND hWnd) VX_LINK_NAME(UpdateWindow);
VX_PLATFORM_API BOOL WINAPI IsWindow(HWND hWnd) VX_LINK_NAME(IsWindow);
VX_PLATFORM_API BOOL WINAPI IsWindowVisible(HWND hWnd) VX_LINK_NAME(IsWindowVisible);
VX_PLATFORM_API HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) VX_LINK_NAME(FindWindowA);
VX_PLATFORM_API BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                                         UINT uFlags) VX_LINK_NAME(SetWindowPos);
VX_PLATFORM_API BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) VX_LINK_NAME(GetClientRect);
// Screen coordinates, while GetClientRect starts at 0,0. A window without frames at (100, 50), 200
// wide and 80 high, gives {100, 50, 300, 130} here and {0, 0, 200, 80} there.
VX_PLATFORM_API BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) VX_LINK_NAME(GetWindowRect);
VX_PLATFORM_API int WINAPI GetSystemMetrics(int nIndex) VX_LINK_NAME(GetSystemMetrics);
VX_PLATFORM_API LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) VX_LINK_NAME(GetWindowLongA);
VX_PLATFORM_API LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong) VX_LINK_NAME(SetWindowLongA);
VX_PLATFORM_API LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex) VX_LINK_NAME(GetWindowLongPtrA);
// Pointers must use this pair: the LONG of SetWindowLongA has 32 bits and would cut off the upper
// half of a 64-bit pointer. The result is the previous value, which may rightly be 0, so clear the
// last error first to tell that from a failure.
VX_PLATFORM_API LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) VX_LINK_NAME(SetWindowLongPtrA);
VX_PLATFORM_API DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) VX_LINK_NAME(GetWindowThreadProcessId);
VX_PLATFORM_API HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) VX_LINK_NAME(LoadIconA);
VX_PLATFORM_API HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) VX_LINK_NAME(LoadCursorA);

// Returns before the message is handled, so memory that lParam points to must outlive the call.
// SendMessageA waits for the procedure, so there a local is fine.
VX_PLATFORM_API BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) VX_LINK_NAME(PostMessageA);
// The message has a null hwnd, so DispatchMessageA reaches no window procedure with it; the
// thread's loop must handle it itself.
VX_PLATFORM_API BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) VX_LINK_NAME(PostThreadMessageA);
// Blocks until the procedure answers. Calling it while holding a lock that the target thread wants
// deadlocks both threads.
VX_PLATFORM_API LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) VX_LINK_NAME(SendMessageA);
VX_PLATFORM_API BOOL WINAPI InSendMessage(void) VX_LINK_NAME(InSendMessage);
// Lets the waiting sender go on before the procedure is finished, so data the sender passed by
// pointer must not be used afterwards.
VX_PLATFORM_API BOOL WINAPI ReplyMessage(LRESULT lResult) VX_LINK_NAME(ReplyMessage);
// Three results in spite of BOOL: positive for a message, 0 for WM_QUIT and -1 for an error. A
// loop written as while (GetMessageA(...)) keeps running on -1.
VX_PLATFORM_API BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) VX_LINK_NAME(GetMessageA);
VX_PLATFORM_API BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                                         UINT wRemoveMsg) VX_LINK_NAME(PeekMessageA);
VX_PLATFORM_API BOOL WINAPI TranslateMessage(const MSG* lpMsg) VX_LINK_NAME(TranslateMessage);
VX_PLATFORM_API LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) VX_LINK_NAME(DispatchMessageA);
VX_PLATFORM_API void WINAPI PostQuitMessage(int nExitCode) VX_LINK_NAME(PostQuitMessage);
// A result of WAIT_OBJECT_0 + nCount means queue input, not a handle: with two handles, 0 and 1
// name them and 2 means messages.
VX_PLATFORM_API DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll,
                                                       DWORD dwMilliseconds, DWORD dwWakeMask) VX_LINK_NAME(MsgWaitForMultipleObjects);
VX_PLATFORM_API UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) VX_LINK_NAME(SetTimer);
VX_PLATFORM_API BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) VX_LINK_NAME(KillTimer);
VX_PLATFORM_API BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) VX_LINK_NAME(InvalidateRect);

// ---- painting and GDI ----------------------------------------------------------
VX_PLATFORM_API HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) VX_LINK_NAME(BeginPaint);
// Must follow each BeginPaint with the same PAINTSTRUCT, also on early exits from WM_PAINT.
VX_PLATFORM_API BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) VX_LINK_NAME(EndPaint);
VX_PLATFORM_API HDC WINAPI GetDC(HWND hWnd) VX_LINK_NAME(GetDC);
VX_PLATFORM_API HDC WINAPI GetWindowDC(HWND hWnd) VX_LINK_NAME(GetWindowDC);
// Gives back a DC from GetDC or GetWindowDC; one from BeginPaint goes back through EndPaint.
VX_PLATFORM_API int WINAPI ReleaseDC(HWND hWnd, HDC hDC) VX_LINK_NAME(ReleaseDC);
VX_PLATFORM_API HGDIOBJ WINAPI GetStockObject(int i) VX_LINK_NAME(GetStockObject);
VX_PLATFORM_API HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) VX_LINK_NAME(CreatePen);
VX_PLATFORM_API HBRUSH WINAPI CreateSolidBrush(COLORREF color) VX_LINK_NAME(CreateSolidBrush);
// Returns the object it replaces. Keep it and select it back before deleting your own pen or
// brush, which must not be deleted while a DC still uses it.
VX_PLATFORM_API HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) VX_LINK_NAME(SelectObject);
VX_PLATFORM_API BOOL WINAPI DeleteObject(HGDIOBJ ho) VX_LINK_NAME(DeleteObject);
VX_PLATFORM_API BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) VX_LINK_NAME(MoveToEx);
VX_PLATFORM_API BOOL WINAPI LineTo(HDC hdc, int x, int y) VX_LINK_NAME(LineTo);
VX_PLATFORM_API BOOL WINAPI Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) VX_LINK_NAME(Arc);
VX_PLATFORM_API BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) VX_LINK_NAME(Ellipse);
// The right and bottom edges are exclusive: left 10 and right 20 cover columns 10 to 19.
VX_PLATFORM_API BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) VX_LINK_NAME(Rectangle);
VX_PLATFORM_API int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) VX_LINK_NAME(FillRect);
VX_PLATFORM_API BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) VX_LINK_NAME(TextOutA);
// With DT_CALCRECT it draws nothing and writes the measured size into lprc, so pass a copy if the
// original rectangle is still needed.
VX_PLATFORM_API int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) VX_LINK_NAME(DrawTextA);
VX_PLATFORM_API UINT WINAPI SetTextAlign(HDC hdc, UINT align) VX_LINK_NAME(SetTextAlign);
VX_PLATFORM_API COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) VX_LINK_NAME(SetTextColor);
VX_PLATFORM_API COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) VX_LINK_NAME(SetBkColor);
VX_PLATFORM_API int WINAPI SetBkMode(HDC hdc, int mode) VX_LINK_NAME(SetBkMode);
VX_PLATFORM_API COLORREF WINAPI GetPixel(HDC hdc, int x, int y) VX_LINK_NAME(GetPixel);

// ---- host: serial port names ----------------------------------------------------
// vx::platform::MapTty for C programs: maps the port name lpPortName (COM7) to the
// tty lpTtyPath (/dev/pts/4) for this process; a null or empty path removes the
// mapping. See platform/tty.h for how names resolve.
VX_PLATFORM_API void WINAPI MapTty(LPCSTR lpPortName, LPCSTR lpTtyPath) VX_LINK_NAME(MapTty);
