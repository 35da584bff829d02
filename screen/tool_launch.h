// The exported entry sequence of the tools that read the controller: register
// the window class, build the ScreenTool (the driver lets go of the port), give
// it its own state, create the full-screen window and start the frame.
#pragma once

#include <cstdint>

#include "Win32Api.h"
#include "screen/screen_tool.h"

// What differs between the tools at their start.
struct ToolKind {
  const char* className;
  WNDPROC procedure;
  // The tool's own state, or null for a tool without one. A factory that
  // returns null when the state cannot be made ends the start.
  ToolData* (*newToolData)();
  // The calibration tools begin their run with WM_TOOL_START.
  bool postsStart;
};

// The six arguments of the tool exports, as the caller gives them.
struct ToolArguments {
  void* instance;
  const char* portName;
  int32_t device;
  int32_t pnpPort;
  void* notifyWindow;
  uint32_t notifyMessage;
};

// Starts a tool of KIND; the caller's message loop runs it from here. A tool
// whose state or window cannot be made is destroyed at once, which hands the
// port back to the driver. Always 1, the exports' result, also when an
// exception ends the start.
int LaunchScreenTool(const ToolKind& kind, const ToolArguments& arguments);
