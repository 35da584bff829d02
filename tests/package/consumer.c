/* A calling program built against the installed package and linked the
 * ordinary way (on Windows through the import library libVantrix.dll.a). It
 * calls a __stdcall and a __cdecl export of each family that has both, with no
 * touch driver on the machine, and exits 0 when every answer is the documented
 * one. With a PORT argument, a simulated controller must answer there.
 * Usage: consumer [PORT] */
#include <Vantrix.h>
#include <stdio.h>
#include <string.h>
#ifdef _WIN32
#include <windows.h>
#endif

static int failures = 0;

static void Expect(int holds, const char* what) {
  if (!holds) {
    fprintf(stderr, "consumer: %s\n", what);
    ++failures;
  }
}

/* Driver channel and settings: with no driver the channel stays closed and a
 * request answers 0 without writing the caller's value. */
static void DriverFamily(void) {
  uint32_t rotation = 77;
  Expect(IsDriverOpen() == 0, "a driver is open where none exists");
  Expect(OpenTouchDriver() == 0, "OpenTouchDriver opened a driver that does not exist");
  Expect(GetTouchRotation(&rotation) == 0, "GetTouchRotation answered with the channel closed");
  Expect(rotation == 77, "GetTouchRotation wrote the rotation with the channel closed");
}

/* Message table: the prompt is there, and a language file that cannot be read
 * gives the built-in texts again, in the table at the same address. */
static void MessageFamily(void) {
  char prompt[256] = "";
  VantrixString* table = GetMsgStringPointer();
  const char* text = table != NULL ? table[VANTRIX_MESSAGE_CALHINT].text : NULL;
  Expect(text != NULL && strlen(text) > 0 && strlen(text) < sizeof prompt, "the message table has no calibration prompt");
  if (text == NULL || strlen(text) >= sizeof prompt) return;
  strcpy(prompt, text);
  printf("consumer: prompt \"%s\"\n", prompt);
  UpdateLanguage("no-such-language.ini");
  Expect(GetMsgStringPointer() == table, "the message table moved");
  text = table[VANTRIX_MESSAGE_CALHINT].text; /* fetched again: a reload may move it */
  Expect(text != NULL && strcmp(text, prompt) == 0, "an unreadable language file changed the prompt");
}

/* Controller commands and working ports on PORT. */
static void LinkFamily(const char* port) {
  /* The library keeps the text of its object until the object is reused or the
   * library unloads, so the object lives as long as the program. */
  static VantrixString text = {NULL};
  uint16_t words[64];
  int32_t key = 0;
  Expect(IsControllerOnCommPort("VXNOSUCHPORT") == 0, "a controller answered on a port that does not exist");
  if (port == NULL) return;
  Expect(IsControllerOnCommPort(port) == 1, "no controller answers on the port");
  Expect(GetFirmwareVersion(port, 1, &text) == 1 && text.text != NULL && strlen(text.text) > 0,
         "no firmware version");
  if (text.text != NULL) printf("consumer: firmware \"%s\"\n", text.text);
  memset(words, 0, sizeof words);
  Expect(GetAuthenicationInfo(port, words, 1) == 1, "the first EEPROM block was not read");
  /* (That a command cannot open the port while the working port holds it is
   * not checked here: Wine does not enforce the share mode of serial ports.) */
  Expect(CreateWorkingCommPort(port, &key, 1) == 1, "the working port did not open");
  Expect(CloseWorkingCommPort(key) == 1, "the working port did not close");
  Expect(CloseWorkingCommPort(key) == 0, "a closed working port closed again");
  Expect(IsControllerOnCommPort(port) == 1, "the port is still held after the working port closed");
}

#ifdef _WIN32
/* Screen tools (all __stdcall): the pivot test opens its window on this thread
 * and returns at once; the window closes on WM_CLOSE. */
static void ScreenFamily(void) {
  HWND window;
  DWORD start;
  MSG message;
  Expect(DoPivotTest(GetModuleHandleA(NULL)) == 1, "DoPivotTest did not start");
  window = FindWindowA("PivotTestClass", NULL);
  Expect(window != NULL, "the pivot test window is not there");
  if (window == NULL) return;
  PostMessageA(window, WM_CLOSE, 0, 0);
  for (start = GetTickCount(); IsWindow(window) && GetTickCount() - start < 5000;) {
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    Sleep(10);
  }
  Expect(!IsWindow(window), "the pivot test window did not close");
}
#endif

int main(int argc, char** argv) {
  const char* port = argc > 1 ? argv[1] : NULL;
  printf("consumer: Vantrix.h %s\n", VANTRIX_VERSION_STRING);
  DriverFamily();
  MessageFamily();
  LinkFamily(port);
#ifdef _WIN32
  ScreenFamily();
#endif
  if (failures == 0) printf("consumer: passed\n");
  return failures == 0 ? 0 : 1;
}
