// The library's application object: opens the driver channel when the library
// starts and closes it when the library ends. No data of its own.
#pragma once

#include "framework/win_app.h"

class CLibraryApp : public CWinApp {
 public:
  CLibraryApp();
  ~CLibraryApp() override;

  // Opens the channel (its outcome is not looked at: the library loads without
  // the driver), then the base's start-up.
  BOOL InitInstance() override;
  // Closes the channel, then the base's shut-down.
  int ExitInstance() override;
};
