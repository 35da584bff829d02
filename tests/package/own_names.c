/* A calling program with functions of its own named as Win32 functions the
 * library and its platform use (Sleep, CloseHandle, ReadFile). It runs
 * controller commands and a working port on the controller of the port named
 * by VANTRIX_TEST_COM; none of its own functions may be called by them.
 * Linked with its symbols exported, so that the dynamic linker could bind
 * them if a library asked for these names. Exits 0 when all holds. */
#include <Vantrix.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int ownCalls = 0;

void Sleep(unsigned milliseconds) {
  (void)milliseconds;
  ++ownCalls;
  fprintf(stderr, "own_names: the program's Sleep was called\n");
}
int CloseHandle(void* handle) {
  (void)handle;
  ++ownCalls;
  fprintf(stderr, "own_names: the program's CloseHandle was called\n");
  return 0;
}
int ReadFile(void* file, void* buffer, unsigned count, unsigned* read, void* overlapped) {
  (void)file, (void)buffer, (void)count, (void)read, (void)overlapped;
  ++ownCalls;
  fprintf(stderr, "own_names: the program's ReadFile was called\n");
  return 0;
}

static int failures = 0;
static void Expect(int holds, const char* what) {
  if (!holds) {
    fprintf(stderr, "own_names: %s\n", what);
    ++failures;
  }
}

int main(void) {
  const char* port = getenv("VANTRIX_TEST_COM");
  VantrixString text = {0};
  int32_t key = 0;
  /* The host asks the simulated controller for a touch it never answers. */
  const uint8_t touch[] = {0x0A, 0x05, 'z', 0x01, 40, 200, 3};
  if (port == NULL || port[0] == '\0') {
    fprintf(stderr, "own_names: VANTRIX_TEST_COM names no port\n");
    return 2;
  }
  Expect(IsControllerOnCommPort(port) == 1, "no controller answers");
  Expect(GetFirmwareVersion(port, 0, &text) == 1 && text.text != NULL && text.text[0] != '\0',
         "no firmware version");
  Expect(CreateWorkingCommPort(port, &key, 0) == 1, "the working port did not open");
  Expect(WriteWorkingCommPort(key, touch, (int32_t)sizeof touch) == 1, "the working port was not written");
  Expect(CloseWorkingCommPort(key) == 1, "the working port did not close");
  Expect(IsControllerOnCommPort(port) == 1, "the port did not open again after the working port");
  Expect(ownCalls == 0, "the library called a function of the program");
  if (failures == 0) printf("own_names: the library ran without the program's own functions\n");
  return failures == 0 ? 0 : 1;
}
