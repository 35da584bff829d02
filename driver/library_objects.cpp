// The library's static objects, all in this one translation unit so that their
// order of construction (and the reverse order of destruction) is the order of
// their definitions below.
#include "driver/library_objects.h"

#include "driver/library_app.h"
#include "framework/lifetime_trace.h"
#include "framework/module_state_scope.h"
#include "link/working_port_registry.h"
#include "messages/message_table.h"

namespace {

// Traces EVENT when constructed.
struct TraceWhenMade {
  explicit TraceWhenMade(const char* event) { TraceLifetime(event); }
};

// Traces EVENT when destroyed.
struct TraceWhenGone {
  const char* event;
  ~TraceWhenGone() { TraceLifetime(event); }
};

// A static object between two trace points: "made" once it is constructed,
// "gone" once it is destroyed.
template <class T>
struct Traced {
  TraceWhenGone gone;
  T object;
  TraceWhenMade made;
};

// 1. The framework's state of this module; it makes itself the loading
//    thread's current one, so the objects below register with the library.
//    (The framework traces its destruction itself.)
AFX_MODULE_STATE g_moduleState(TRUE, kFrameworkVersion);
TraceWhenMade g_moduleStateMade("module state constructed");

// 2. The message table, from the language file in the current directory.
Traced<MessageTable> g_messageTable{
    {"message table destroyed"}, MessageTable("TOUCH.INI"), TraceWhenMade("message table constructed")};

// 3. The working ports; destroying the registry closes the ports still open.
Traced<WorkingPortRegistry> g_portRegistry{
    {"registry destroyed"}, {}, TraceWhenMade("registry constructed")};

// 4. The application object.
Traced<CLibraryApp> g_app{{"app destroyed"}, {}, TraceWhenMade("app constructed")};

// Defined last: runs the entry's load steps after every object above exists
// and its unload steps before the first of them goes.
const LibraryEntrySteps* g_entrySteps = nullptr;
bool g_staticObjectsReady = false;

struct StaticObjectsSentinel {
  StaticObjectsSentinel() {
    g_staticObjectsReady = true;
    if (g_entrySteps != nullptr) g_entrySteps->attach();
  }
  ~StaticObjectsSentinel() {
    if (g_entrySteps != nullptr) g_entrySteps->detach();
    g_staticObjectsReady = false;
  }
};
StaticObjectsSentinel g_sentinel;

}  // namespace

AFX_MODULE_STATE& LibraryModuleState() { return g_moduleState; }
MessageTable& LibraryMessageTable() { return g_messageTable.object; }
WorkingPortRegistry& LibraryPortRegistry() { return g_portRegistry.object; }
CLibraryApp& LibraryApp() { return g_app.object; }

void RunAroundStaticObjects(const LibraryEntrySteps* steps) {
  g_entrySteps = steps;
  if (g_staticObjectsReady) steps->attach();
}
