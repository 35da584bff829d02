/*
 * Runs one tool's start inside Guarded, each step needing the one before it. Until the window
 * exists this function owns the tool and deletes it on failure; once the window is made, nothing
 * here frees it.
 */
#include "screen/tool_launch.h"

#include "framework/export_fence.h"
#include "framework/module_state_scope.h"
#include "screen/tool_classes.h"
#include "screen/tool_window_messages.h"

int LaunchScreenTool(const ToolKind& kind, const ToolArguments& arguments) {
  return Guarded(
      [&] {
        ModuleStateScope moduleState;
        const HINSTANCE module = static_cast<HINSTANCE>(arguments.instance);
        RegisterToolClass(module, kind.className, kind.procedure);
        ScreenTool* tool = NewScreenTool(arguments.device, arguments.portName, arguments.pnpPort);
        if (tool == nullptr) return 1;
        if (kind.newToolData != nullptr) {
          tool->toolData.reset(kind.newToolData());
          if (tool->toolData == nullptr) {
            delete tool;  // gives the port back to the driver
            return 1;
          }
        }
        if (tool->CreateToolWindow(kind.className, module) == 0) {
          delete tool;
          return 1;
        }
        // Set before Start, so the frame never begins without its notification target.
        tool->notifyWindow = static_cast<HWND>(arguments.notifyWindow);
        tool->notifyMessage = arguments.notifyMessage;
        tool->Start(kind.className, module);
        // Posted rather than sent, so it queues behind messages already posted and this function
        // returns without waiting for the run.
        if (kind.postsStart) PostMessageA(tool->window, WM_TOOL_START, 0, 0);
        return 1;
      },
      1);
}
