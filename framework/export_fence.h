// The one fence between the library and its callers: every export runs its body
// through it, so that no exception leaves the library.
#pragma once

#include <type_traits>

// BODY's result, or FAILED when an exception ends it. The result's type is the
// body's alone: FAILED's type takes no part in deducing it (decay_t is a
// non-deduced context), so a FAILED of another type is converted to it.
template <typename Body, typename Result = std::invoke_result_t<Body&>>
Result Guarded(Body body, std::decay_t<Result> failed = Result()) {
  try {
    return body();
  } catch (...) {
    return failed;
  }
}

// For the exports that return nothing: BODY, and nothing more when an exception
// ends it part way.
template <typename Body>
void GuardedCall(Body body) {
  try {
    body();
  } catch (...) {
  }
}
