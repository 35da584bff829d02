/* A calling program built against the installed package: it loads the library,
 * reads the message table and asks for a driver and a controller that are not
 * there. Exits 0 when every answer is the documented one. */
#include <Vantrix.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  int failures = 0;
  VantrixString* table = GetMsgStringPointer();
  if (table == NULL || table[VANTRIX_MESSAGE_CALHINT].text == NULL ||
      strlen(table[VANTRIX_MESSAGE_CALHINT].text) == 0) {
    fprintf(stderr, "consumer: the message table has no calibration prompt\n");
    ++failures;
  } else {
    printf("consumer: prompt \"%s\"\n", table[VANTRIX_MESSAGE_CALHINT].text);
  }
  if (IsDriverOpen() != 0) {
    fprintf(stderr, "consumer: a driver is open where none exists\n");
    ++failures;
  }
  if (IsControllerOnCommPort("VXNOSUCHPORT") != 0) {
    fprintf(stderr, "consumer: a controller answered on a port that does not exist\n");
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
