/*
 * Runs a full-screen tool from taking over the device to handing it back. The constructor
 * disconnects the driver's port and loads the panel data, Start creates the window and posts the
 * attach message, and handling that message opens the port and registers for reports. Handlers
 * reach the tool through the pointer in the window's user data, which is null before linking and
 * after unlinking.
 */
#include "screen/screen_tool.h"

#include <cstring>
#include <new>

#include "Vantrix.h"
#include "link/comm_notification.h"
#include "link/create_port.h"
#include "link/pnp_port.h"
#include "screen/driver_panel_store.h"
#include "screen/tool_window_messages.h"
#include "screen/tool_windows.h"

ScreenTool::ScreenTool(int32_t device, const char* name, int pnp)
    : portName(name != nullptr ? name : ""), frameTimerId(kFrameTimerId), pnpPort(pnp) {
  DisConnectCommPort(device);

  std::memset(&panel, 0, sizeof panel);
  panel.deviceIndex = device;
  // The call gets a copy, so a failed read cannot leave a half-filled record in panel.
  PanelRecord read = panel;
  if (DriverPanelStore().Read(read) != 0) panel = read;
  mapping = PanelMapping(panel);

  uint32_t value = 0;
  if (GetTouchRotation(&value) != 0) rotation = value;
}

ScreenTool::~ScreenTool() {
  if (port != nullptr) {
    delete port;  // closes the device and ends its reader thread
    port = nullptr;
  }
  toolData.reset();
  Sleep(100);
  ReConnectCommPort(panel.deviceIndex);
}

int ScreenTool::CreateToolWindow(const char* className, HINSTANCE instance) {
  if (window != nullptr) return 0;
  window = CreateWindowExA(0, className, nullptr, WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                           GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 0;
  ShowWindow(window, SW_SHOW);
  // Linking comes after creation, so handlers for messages sent while the window is being created
  // or shown find no tool through Of.
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return 1;
}

int ScreenTool::Start(const char* className, HINSTANCE instance) {
  if (window == nullptr) CreateToolWindow(className, instance);
  if (window == nullptr) return 0;
  // Posted rather than sent, so the port is opened later, from the thread's message loop.
  PostMessageA(window, WM_TOOL_ATTACH, 0, 0);
  SetTimer(window, frameTimerId, kFrameTimerPeriod, nullptr);
  return 1;
}

int ScreenTool::AttachPort() {
  // A repeated attach keeps the existing port and only registers the window again.
  if (port == nullptr) {
    port = pnpPort != 0 ? new (std::nothrow) CPnPPort(portName.c_str()) : CreatePort(portName.c_str(), 0);
    if (port != nullptr) port->Connect();
  }
  if (port != nullptr) port->AddNotification(window, WM_TOOL_REPORT, NOTIFY_REPORT);
  return 1;
}

int ScreenTool::DetachPort() {
  if (window != nullptr && port != nullptr) port->RemoveNotifications(window);
  return 1;
}

ScreenTool* ScreenTool::Of(HWND window) {
  return reinterpret_cast<ScreenTool*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

void ScreenTool::Unlink(HWND window) { SetWindowLongPtrA(window, GWLP_USERDATA, 0); }

void ScreenTool::NotifyCaller(WPARAM result, bool retryOnce) const {
  if (notifyWindow == nullptr) return;
  if (PostMessageA(notifyWindow, notifyMessage, result, 0) || !retryOnce) return;
  Sleep(10);
  PostMessageA(notifyWindow, notifyMessage, result, 0);
}

void ScreenTool::DestroyLinked(HWND window) {
  ScreenTool* tool = Of(window);
  if (tool == nullptr) return;
  // Unlinking first makes a second call return early, and a message handled while the destructor
  // runs finds no half-destroyed tool.
  Unlink(window);
  delete tool;
}

ScreenTool* NewScreenTool(int32_t device, const char* portName, int pnpPort) {
  try {
    return new ScreenTool(device, portName, pnpPort);
  } catch (...) {  // the name could not be copied: nothing was asked of the driver yet
    return nullptr;
  }
}

bool HandleCommonToolMessage(HWND window, UINT message, WPARAM wParam) {
  TrackToolWindow(window, message);
  switch (message) {
    case WM_TOOL_ATTACH:
      if (ScreenTool* tool = ScreenTool::Of(window)) tool->AttachPort();
      return true;
    case WM_CHAR:
      if (wParam == VK_ESCAPE) PostMessageA(window, WM_CLOSE, 0, 0);
      return true;
    default:
      return false;
  }
}
