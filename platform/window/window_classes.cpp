// Window classes (per name and instance), and the stock icons and cursors.
#include "window/window_classes.h"

#include "win32/api.h"

namespace vx::platform::window {
namespace {

// The atom test comes first because an atom is no valid address: EqualNoCase would read memory at
// that small number.
bool NameMatches(const WindowClass& windowClass, LPCSTR name) {
  if (IsAtomName(name)) return windowClass.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
  return EqualNoCase(windowClass.name, name);
}

}  // namespace

std::shared_ptr<WindowClass> FindClassLocked(LPCSTR name, HINSTANCE instance, bool anyInstance) {
  if (name == nullptr) return nullptr;
  std::shared_ptr<WindowClass> byName;
  for (const auto& windowClass : GetState().classes) {
    if (!NameMatches(*windowClass, name)) continue;
    // An exact instance match wins even when a class of another module was registered earlier.
    // With the same name registered for instances 1 and 2, asking for 2 gives the second; asking
    // for 3 gives the first with ANYINSTANCE and null without.
    if (windowClass->instance == instance) return windowClass;
    if (!byName) byName = windowClass;
  }
  return anyInstance ? byName : nullptr;
}

}  // namespace vx::platform::window

using namespace vx::platform::window;

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* lpwcx) {
  // The order matters: the size is checked before the other fields are read, and an atom is ruled
  // out before the first character of the name is looked at.
  if (lpwcx == nullptr || lpwcx->cbSize != sizeof(WNDCLASSEXA) || lpwcx->lpfnWndProc == nullptr ||
      lpwcx->lpszClassName == nullptr || IsAtomName(lpwcx->lpszClassName) || lpwcx->lpszClassName[0] == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.lock);
  // Only the same instance counts as a duplicate, so two modules can each register a class of one
  // name.
  if (FindClassLocked(lpwcx->lpszClassName, lpwcx->hInstance, false)) {
    // The existing class stays as it is.
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  // 0 is the failure result and can never serve as an atom. Atoms of unregistered classes are not
  // given back, so registration stays closed once the counter stands at 0.
  if (state.nextAtom == 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  auto windowClass = std::make_shared<WindowClass>();
  windowClass->name = lpwcx->lpszClassName;
  windowClass->instance = lpwcx->hInstance;
  windowClass->atom = state.nextAtom++;
  windowClass->style = lpwcx->style;
  windowClass->procedure = lpwcx->lpfnWndProc;
  windowClass->background = lpwcx->hbrBackground;
  state.classes.push_back(windowClass);
  return windowClass->atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance) {
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.lock);
  // Other modules' classes are left out, so a module can only unregister a class under the
  // instance it was registered for.
  std::shared_ptr<WindowClass> windowClass = FindClassLocked(lpClassName, hInstance, false);
  if (!windowClass) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // MakeWindowLocked counts each window it creates; the class stays registered while that count is
  // above zero.
  if (windowClass->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  for (auto it = state.classes.begin(); it != state.classes.end(); ++it) {
    // Compared by object, not by name, since several instances may share the name. The loop ends
    // at once because erasing invalidates the iterator.
    if (*it == windowClass) {
      state.classes.erase(it);
      break;
    }
  }
  return TRUE;
}

namespace {

// The stock resources (IDI_ and IDC_ values 32512 and up) exist without a
// module; a module's own resources are not provided. The handle stands for the
// resource only: nothing draws icons or cursors.
bool IsStockResource(HINSTANCE instance, LPCSTR name) {
  if (instance != nullptr || !IsAtomName(name)) return false;
  auto id = reinterpret_cast<uintptr_t>(name);
  // One range, both ends included, serves icons and cursors alike.
  return id >= 32512 && id <= 32651;
}

}  // namespace

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
  if (!IsStockResource(hInstance, lpIconName)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // The handle is computed, so the same icon gives the same handle each time and nothing is
  // allocated: 32512 (0x7F00) becomes 0x00027F00.
  return reinterpret_cast<HICON>(0x00020000 + reinterpret_cast<uintptr_t>(lpIconName));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
  if (!IsStockResource(hInstance, lpCursorName)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // A different base keeps cursors apart from icons of the same number: 32512 becomes 0x00037F00.
  return reinterpret_cast<HCURSOR>(0x00030000 + reinterpret_cast<uintptr_t>(lpCursorName));
}
