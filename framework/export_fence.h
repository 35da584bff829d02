// The one fence between the library and its callers: every export runs its body
// through it, so that no exception leaves the library.
#pragma once

#include <type_traits>

namespace fence_detail {
template <typename T>
struct NotDeduced {
  using type = T;
};
}  // namespace fence_detail

// BODY's result, or FAILED when an exception ends it.
template <typename Body, typename Result = std::invoke_result_t<Body&>>
Result Guarded(Body body, typename fence_detail::NotDeduced<Result>::type failed = Result()) {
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
