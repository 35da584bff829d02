// The frame of the full-screen tools: the object that, for the life of a tool
// window, owns the controller's port and a copy of the device's panel record.
//
// Building it asks the driver to release the controller's port; destroying it
// closes the port and, 100 ms later, hands the port back to the driver. The
// window's end destroys it: its close handler, or its destruction without one
// (DestroyWindow, the end of the thread that owns it); or the export, when the
// window could not be created.
#pragma once

#include <memory>
#include <string>

#include "Win32Api.h"
#include "screen/calibration_mapping.h"
#include "screen/device_panel_parameter.h"

class CPort;

// A tool's own state, owned by its ScreenTool.
struct ToolData {
  virtual ~ToolData() = default;
};

class ScreenTool {
 public:
  // Releases the port from the driver, then reads the record and rotation.
  // A record that cannot be read is zero-filled apart from its device index.
  ScreenTool(int32_t device, const char* portName, int pnpPort);
  virtual ~ScreenTool();
  ScreenTool(const ScreenTool&) = delete;
  ScreenTool& operator=(const ScreenTool&) = delete;

  // 1 when it created (and linked) the window; 0 when there was one already or
  // creation failed.
  int CreateToolWindow(const char* className, HINSTANCE instance);
  // Creates the window if needed, posts WM_TOOL_ATTACH and starts the frame
  // timer: 1, or 0 without a window.
  int Start(const char* className, HINSTANCE instance);
  // Opens the port and registers the window for touch reports. Always 1; a port
  // that cannot be opened stays attached and delivers nothing.
  int AttachPort();
  // Stops report delivery to the window. Always 1.
  int DetachPort();
  // Posts notifyMessage to notifyWindow with RESULT as wParam and lParam 0;
  // nothing without a notification window. RETRYONCE: a failed post is
  // repeated once, 10 ms later.
  void NotifyCaller(WPARAM result, bool retryOnce) const;

  // The tool linked to WINDOW, or null.
  static ScreenTool* Of(HWND window);
  // Unlinks WINDOW's tool and destroys it: the port is closed and, 100 ms
  // later, handed back to the driver. Nothing without a tool.
  static void DestroyLinked(HWND window);

  template <typename T>
  T* data() const {
    return static_cast<T*>(toolData.get());
  }

  std::string portName;
  PanelRecord panel;
  PanelMapping mapping;  // prepared from panel whenever it is read
  DWORD rotation = 0;
  CPort* port = nullptr;
  HWND window = nullptr;
  UINT_PTR frameTimerId;
  HWND notifyWindow = nullptr;
  UINT notifyMessage = 0;
  int pnpPort;
  std::unique_ptr<ToolData> toolData;

 private:
  // Links WINDOW to no tool.
  static void Unlink(HWND window);
};

// A new tool, or null when it cannot be made (nothing was asked of the driver
// then).
ScreenTool* NewScreenTool(int32_t device, const char* portName, int pnpPort);

// The messages every tool window handles alike: WM_TOOL_ATTACH attaches the
// port of the window's tool, the Escape character posts WM_CLOSE, other
// characters do nothing. True when MESSAGE is one of these; its result is 0.
// Every message passes TrackToolWindow first.
bool HandleCommonToolMessage(HWND window, UINT message, WPARAM wParam);
