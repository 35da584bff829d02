/*
 * Ties the driver channel to the application's life: both hooks act on the channel before calling
 * the base.
 */
#include "driver/library_app.h"

#include "driver/driver_channel.h"

CLibraryApp::CLibraryApp() : CWinApp(nullptr) {}

CLibraryApp::~CLibraryApp() = default;

BOOL CLibraryApp::InitInstance() {
  DriverChannel::Open();
  return CWinApp::InitInstance();
}

int CLibraryApp::ExitInstance() {
  DriverChannel::Close();
  return CWinApp::ExitInstance();
}
