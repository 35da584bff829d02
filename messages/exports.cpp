// The message table's exports.
#include "Vantrix.h"
#include "framework/export_fence.h"
#include "messages/message_table.h"

static_assert(sizeof(CString) == sizeof(VantrixString), "a table entry is one pointer");
static_assert(sizeof(CStringData) == sizeof(VantrixStringHeader), "the header has three 32-bit ints");

VANTRIX_API VantrixString* VANTRIX_CDECL GetMsgStringPointer(void) {
  return Guarded([] { return reinterpret_cast<VantrixString*>(LibraryMessageTable().Entries()); });
}

// Load throws nothing; the fence is every export's.
VANTRIX_API void VANTRIX_CDECL UpdateLanguage(const char* path) {
  GuardedCall([&] { LibraryMessageTable().Load(path); });
}
