// A global operator new that can be told to fail once: the Nth allocation made
// from now on by the calling thread throws std::bad_alloc. Allocations of other
// threads are neither counted nor failed. Under valgrind, pass
// --soname-synonyms=somalloc=nouserintercepts, or valgrind's operator new is
// the one called and nothing fails.
#pragma once

namespace vx::testing {

// Counts this thread's allocations from now on; the NTH of them (1 = the next)
// throws. With 0 nothing fails.
void FailAllocation(int nth);
// This thread's allocations since FailAllocation.
int AllocationsCounted();
// Disarms; true when the armed failure was thrown.
bool AllocationFailed();

}  // namespace vx::testing
