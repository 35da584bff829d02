// A global operator new for this test program that can be made to fail once,
// to show what a step does when it runs out of memory.
#pragma once

namespace vx::messages_test {

// The N-th allocation from now (1 = the next) throws std::bad_alloc, or, for
// the nothrow forms, returns null; 0 disarms.
void FailAllocationAfter(long n);
// True once the armed failure has happened.
bool AllocationFailed();

}  // namespace vx::messages_test
