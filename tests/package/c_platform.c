/* A C program on the library and its platform's C header: it maps a port name
 * to the tty of VANTRIX_TEST_TTY with MapTty, keeps a working port whose touch
 * reports are posted to a window of its own message loop, and holds a blocking
 * touch wait until a thread of its own signals the event. Exits 0 when all
 * holds. */
#include <Vantrix.h>
#include <Win32Api.h>
#include <stdio.h>
#include <stdlib.h>

#define REPORT_MESSAGE (WM_USER + 7)
#define GIVE_UP_TIMER 1
#define GIVE_UP_MS 10000

/* What the simulated controller plays on the host's 'z' packet: after 100 ms,
 * one touch at raw (320, 1600) of three touching reports, then a release. */
static const uint8_t kTouch[] = {0x0A, 0x05, 'z', 0x01, 320 / 8, 1600 / 8, 3};
static const LPARAM kTouchAt = (LPARAM)(320 * 32) | ((LPARAM)(1600 * 32) << 16);

static int touching = 0, released = 0, elsewhere = 0, gaveUp = 0;

static LRESULT CALLBACK ReportProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == REPORT_MESSAGE) {
    if (lParam != kTouchAt) ++elsewhere;
    if (wParam == 1) ++touching;
    if (wParam == 0 && ++released == 1) PostQuitMessage(0);
    return 0;
  }
  if (message == WM_TIMER && wParam == GIVE_UP_TIMER) {
    gaveUp = 1;
    PostQuitMessage(1);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

static int ReportsReachTheWindow(const char* tty) {
  WNDCLASSEXA windowClass = {0};
  HWND window;
  MSG message;
  int32_t key = 0;
  MapTty("VXCTEST", tty);
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = ReportProcedure;
  windowClass.lpszClassName = "CPlatformConsumer";
  if (RegisterClassExA(&windowClass) == 0) return 0;
  window = CreateWindowExA(0, "CPlatformConsumer", "", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
  if (window == NULL || CreateWorkingCommPort("VXCTEST", &key, 0) != 1) {
    fprintf(stderr, "c_platform: no window or no working port on %s\n", tty);
    return 0;
  }
  RegisterCommNotification(key, window, REPORT_MESSAGE, VANTRIX_NOTIFY_REPORT);
  WriteWorkingCommPort(key, kTouch, (int32_t)sizeof kTouch);
  SetTimer(window, GIVE_UP_TIMER, GIVE_UP_MS, NULL);
  while (GetMessageA(&message, NULL, 0, 0) > 0) DispatchMessageA(&message);
  CloseWorkingCommPort(key);
  DestroyWindow(window);
  UnregisterClassA("CPlatformConsumer", NULL);
  printf("c_platform: %d touching and %d released reports, %d elsewhere\n", touching, released, elsewhere);
  return !gaveUp && touching == 3 && released == 1 && elsewhere == 0;
}

/* Signals the event again and again until its stop event is set, so that the
 * signal cannot come before the wait has started. */
struct Signalling {
  HANDLE event;
  HANDLE stop;
};
static unsigned __stdcall Signaller(void* context) {
  const struct Signalling* s = (const struct Signalling*)context;
  while (WaitForSingleObject(s->stop, 50) == WAIT_TIMEOUT) SetEvent(s->event);
  return 0;
}

static int TheWaitEndsOnItsEvent(void) {
  HANDLE event = CreateEventA(NULL, TRUE, FALSE, NULL);
  HANDLE stop = CreateEventA(NULL, TRUE, FALSE, NULL);
  struct Signalling signalling;
  HANDLE thread;
  int result;
  DWORD start, took;
  if (event == NULL || stop == NULL) return 0;
  signalling.event = event;
  signalling.stop = stop;
  start = GetTickCount();
  thread = (HANDLE)_beginthreadex(NULL, 0, Signaller, &signalling, 0, NULL);
  if (thread == NULL) return 0;
  /* No driver is open here: only the caller's event ends the wait. */
  result = BlockingWaitTouchEvent(0, event);
  took = GetTickCount() - start;
  SetEvent(stop);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  CloseHandle(stop);
  CloseHandle(event);
  printf("c_platform: the wait returned %d after %lu ms\n", result, (unsigned long)took);
  return result == 1 && took >= 40;
}

int main(void) {
  const char* tty = getenv("VANTRIX_TEST_TTY");
  int failures = 0;
  if (tty == NULL || tty[0] == '\0') {
    fprintf(stderr, "c_platform: VANTRIX_TEST_TTY names no tty\n");
    return 2;
  }
  if (IsDriverOpen() != 0) {
    fprintf(stderr, "c_platform: a driver is open where none exists\n");
    return 2;
  }
  if (!ReportsReachTheWindow(tty)) {
    fprintf(stderr, "c_platform: the touch did not reach the window as played\n");
    ++failures;
  }
  if (!TheWaitEndsOnItsEvent()) {
    fprintf(stderr, "c_platform: the blocking wait did not end on its event\n");
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
