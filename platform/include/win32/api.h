// Win32 functions provided by the platform library (libvantrix_platform.so).
// C linkage and the Win32 names and signatures, so the code above it is the same
// code that builds against <windows.h>.
#pragma once

#include "win32/types.h"

#define VX_PLATFORM_API extern "C" __attribute__((visibility("default")))

// ---- kernel: handles, last error, time --------------------------------------
VX_PLATFORM_API BOOL WINAPI CloseHandle(HANDLE hObject);
VX_PLATFORM_API DWORD WINAPI GetLastError(void);
VX_PLATFORM_API void WINAPI SetLastError(DWORD dwErrCode);
VX_PLATFORM_API void WINAPI Sleep(DWORD dwMilliseconds);
VX_PLATFORM_API DWORD WINAPI GetTickCount(void);

// ---- kernel: events and waits --------------------------------------------------
VX_PLATFORM_API HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset,
                                           BOOL bInitialState, LPCSTR lpName);
VX_PLATFORM_API BOOL WINAPI SetEvent(HANDLE hEvent);
VX_PLATFORM_API BOOL WINAPI ResetEvent(HANDLE hEvent);
VX_PLATFORM_API DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
VX_PLATFORM_API DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                                    DWORD dwMilliseconds);

// ---- kernel: critical sections -------------------------------------------------
VX_PLATFORM_API void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
VX_PLATFORM_API void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
VX_PLATFORM_API void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
VX_PLATFORM_API void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// ---- kernel: threads -----------------------------------------------------------
VX_PLATFORM_API uintptr_t __cdecl _beginthreadex(void* security, unsigned stack_size,
                                                 unsigned(__stdcall* start_address)(void*), void* arglist,
                                                 unsigned initflag, unsigned* thrdaddr);
VX_PLATFORM_API BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
VX_PLATFORM_API DWORD WINAPI GetCurrentThreadId(void);
VX_PLATFORM_API DWORD WINAPI GetCurrentProcessId(void);
VX_PLATFORM_API DWORD WINAPI ResumeThread(HANDLE hThread);

// ---- kernel: files and devices -------------------------------------------------
VX_PLATFORM_API HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                          LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                          HANDLE hTemplateFile);
VX_PLATFORM_API BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer,
                                            DWORD nInBufferSize, LPVOID lpOutBuffer, DWORD nOutBufferSize,
                                            LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped);
VX_PLATFORM_API BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
VX_PLATFORM_API BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
VX_PLATFORM_API BOOL WINAPI GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped,
                                                LPDWORD lpNumberOfBytesTransferred, BOOL bWait);
VX_PLATFORM_API BOOL WINAPI CancelIo(HANDLE hFile);

// ---- kernel: serial ------------------------------------------------------------
VX_PLATFORM_API BOOL WINAPI GetCommState(HANDLE hFile, LPDCB lpDCB);
VX_PLATFORM_API BOOL WINAPI SetCommState(HANDLE hFile, LPDCB lpDCB);
VX_PLATFORM_API BOOL WINAPI GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
VX_PLATFORM_API BOOL WINAPI SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
VX_PLATFORM_API BOOL WINAPI PurgeComm(HANDLE hFile, DWORD dwFlags);

// ---- kernel: modules -----------------------------------------------------------
VX_PLATFORM_API HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
VX_PLATFORM_API FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
VX_PLATFORM_API BOOL WINAPI FreeLibrary(HMODULE hLibModule);
VX_PLATFORM_API HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);

// ---- windows and messages ------------------------------------------------------
VX_PLATFORM_API ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* lpwcx);
VX_PLATFORM_API BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance);
VX_PLATFORM_API HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName,
                                            DWORD dwStyle, int X, int Y, int nWidth, int nHeight,
                                            HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam);
VX_PLATFORM_API BOOL WINAPI DestroyWindow(HWND hWnd);
VX_PLATFORM_API LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
VX_PLATFORM_API BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
VX_PLATFORM_API BOOL WINAPI UpdateWindow(HWND hWnd);
VX_PLATFORM_API BOOL WINAPI IsWindow(HWND hWnd);
VX_PLATFORM_API BOOL WINAPI IsWindowVisible(HWND hWnd);
VX_PLATFORM_API HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName);
VX_PLATFORM_API BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                                         UINT uFlags);
VX_PLATFORM_API BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
VX_PLATFORM_API BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
VX_PLATFORM_API int WINAPI GetSystemMetrics(int nIndex);
VX_PLATFORM_API LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex);
VX_PLATFORM_API LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong);
VX_PLATFORM_API LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex);
VX_PLATFORM_API LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
VX_PLATFORM_API DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);
VX_PLATFORM_API HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
VX_PLATFORM_API HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);

VX_PLATFORM_API BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
VX_PLATFORM_API BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
VX_PLATFORM_API LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
VX_PLATFORM_API BOOL WINAPI InSendMessage(void);
VX_PLATFORM_API BOOL WINAPI ReplyMessage(LRESULT lResult);
VX_PLATFORM_API BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
VX_PLATFORM_API BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                                         UINT wRemoveMsg);
VX_PLATFORM_API BOOL WINAPI TranslateMessage(const MSG* lpMsg);
VX_PLATFORM_API LRESULT WINAPI DispatchMessageA(const MSG* lpMsg);
VX_PLATFORM_API void WINAPI PostQuitMessage(int nExitCode);
VX_PLATFORM_API DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll,
                                                       DWORD dwMilliseconds, DWORD dwWakeMask);
VX_PLATFORM_API UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
VX_PLATFORM_API BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);
VX_PLATFORM_API BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);

// ---- painting and GDI ----------------------------------------------------------
VX_PLATFORM_API HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
VX_PLATFORM_API BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
VX_PLATFORM_API HDC WINAPI GetDC(HWND hWnd);
VX_PLATFORM_API HDC WINAPI GetWindowDC(HWND hWnd);
VX_PLATFORM_API int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
VX_PLATFORM_API HGDIOBJ WINAPI GetStockObject(int i);
VX_PLATFORM_API HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
VX_PLATFORM_API HBRUSH WINAPI CreateSolidBrush(COLORREF color);
VX_PLATFORM_API HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
VX_PLATFORM_API BOOL WINAPI DeleteObject(HGDIOBJ ho);
VX_PLATFORM_API BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
VX_PLATFORM_API BOOL WINAPI LineTo(HDC hdc, int x, int y);
VX_PLATFORM_API BOOL WINAPI Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
VX_PLATFORM_API BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
VX_PLATFORM_API BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
VX_PLATFORM_API int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
VX_PLATFORM_API BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
VX_PLATFORM_API int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format);
VX_PLATFORM_API UINT WINAPI SetTextAlign(HDC hdc, UINT align);
VX_PLATFORM_API COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
VX_PLATFORM_API COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
VX_PLATFORM_API int WINAPI SetBkMode(HDC hdc, int mode);
VX_PLATFORM_API COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
