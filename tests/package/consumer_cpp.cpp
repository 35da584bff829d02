// A C++ calling program built against the installed package. It links the
// library the ordinary way, as the C consumer does, and also loads it at run
// time through the names and function-pointer types of Vantrix.h; each export
// it calls both ways must give the same answer. On Windows it also runs the
// draw test and reads the DLL's version resource.
// Usage: consumer_cpp [PORT]    consumer_cpp --names (prints every GetProcAddress name)
#include <Vantrix.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// Each function-pointer type is exactly the type of its export.
#define CONSUMER_SAME_TYPE(name) \
  static_assert(std::is_same<decltype(&name), Vantrix##name##Fn>::value, "Vantrix" #name "Fn is not the type of " #name);
VANTRIX_FOR_EACH_EXPORT(CONSUMER_SAME_TYPE)

int failures = 0;

void Expect(bool holds, const std::string& what) {
  if (!holds) {
    std::fprintf(stderr, "consumer_cpp: %s\n", what.c_str());
    ++failures;
  }
}

// The library this program has linked, found again by name.
class LoadedLibrary {
 public:
#ifdef _WIN32
  LoadedLibrary() : module_(LoadLibraryA("Vantrix.dll")) {}
  ~LoadedLibrary() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  void* Find(const char* name) const {
    return module_ != nullptr ? reinterpret_cast<void*>(GetProcAddress(module_, name)) : nullptr;
  }
#else
  LoadedLibrary() : module_(dlopen("libVantrix.so.1", RTLD_NOW | RTLD_NOLOAD)) {}
  ~LoadedLibrary() {
    if (module_ != nullptr) dlclose(module_);
  }
  void* Find(const char* name) const { return module_ != nullptr ? dlsym(module_, name) : nullptr; }
#endif
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;
  bool loaded() const { return module_ != nullptr; }

  template <typename F>
  F Get(const char* name) const {
    void* found = Find(name);
    Expect(found != nullptr, std::string("no export ") + name);
    return reinterpret_cast<F>(found);
  }

 private:
#ifdef _WIN32
  HMODULE module_;
#else
  void* module_;
#endif
};

#define CONSUMER_GET(library, name) (library).Get<Vantrix##name##Fn>(VANTRIX_PROC_##name)

void EveryNameResolves(const LoadedLibrary& library) {
#define CONSUMER_RESOLVES(name) Expect(library.Find(VANTRIX_PROC_##name) != nullptr, "no export " VANTRIX_PROC_##name);
  VANTRIX_FOR_EACH_EXPORT(CONSUMER_RESOLVES)
}

void DriverFamily(const LoadedLibrary& library) {
  Expect(IsDriverOpen() == 0 && CONSUMER_GET(library, IsDriverOpen)() == 0, "a driver is open where none exists");
  uint32_t linked = 5, loaded = 5;
  Expect(GetTouchRotation(&linked) == 0 && CONSUMER_GET(library, GetTouchRotation)(&loaded) == 0,
         "GetTouchRotation answered with the channel closed");
  Expect(linked == 5 && loaded == 5, "GetTouchRotation wrote the rotation with the channel closed");
}

void MessageFamily(const LoadedLibrary& library) {
  VantrixString* table = GetMsgStringPointer();
  Expect(table != nullptr && table == CONSUMER_GET(library, GetMsgStringPointer)(),
         "the two ways to the message table do not meet");
  CONSUMER_GET(library, UpdateLanguage)("no-such-language.ini");
  Expect(table != nullptr && table[VANTRIX_MESSAGE_CALHINT].text != nullptr, "the prompt is gone after a reload");
}

void LinkFamily(const LoadedLibrary& library, const char* port) {
  if (port == nullptr) return;
  Expect(IsControllerOnCommPort(port) == 1 && CONSUMER_GET(library, IsControllerOnCommPort)(port) == 1,
         "no controller answers on the port");
  uint8_t linkedThreshold[4] = {}, loadedThreshold[4] = {};
  Expect(GetThreshold(port, 1, linkedThreshold) == 1 && CONSUMER_GET(library, GetThreshold)(port, 1, loadedThreshold) == 1,
         "GetThreshold failed");
  Expect(std::memcmp(linkedThreshold, loadedThreshold, 4) == 0, "the two GetThreshold answers differ");
  uint16_t linkedWords[64] = {}, loadedWords[64] = {};
  Expect(GetAuthenicationInfoSecondBlock(port, linkedWords, 1) == 1 &&
             CONSUMER_GET(library, GetAuthenicationInfoSecondBlock)(port, loadedWords, 1) == 1,
         "the second EEPROM block was not read");
  Expect(std::memcmp(linkedWords, loadedWords, sizeof linkedWords) == 0, "the two EEPROM answers differ");
  std::printf("consumer_cpp: threshold %u %u %u %u\n", linkedThreshold[0], linkedThreshold[1], linkedThreshold[2],
              linkedThreshold[3]);
}

#ifdef _WIN32
// Screen tools (all __stdcall): the draw test opens its window on this thread
// and returns at once; closed, it posts the caller's message with wParam 0.
void ScreenFamily(const char* port) {
  constexpr UINT kToolEnded = WM_APP + 1;
  HWND notify = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  Expect(notify != nullptr, "no window for the notification");
  Expect(DoDrawTest(GetModuleHandleA(nullptr), port != nullptr ? port : "COM9", 0, 0, notify, kToolEnded) == 1,
         "DoDrawTest did not start");
  HWND tool = FindWindowA("ScreenDrawTestClass", nullptr);
  Expect(tool != nullptr, "the draw test window is not there");
  if (tool != nullptr) PostMessageA(tool, WM_CLOSE, 0, 0);
  bool ended = false;
  WPARAM result = 1;
  for (const DWORD start = GetTickCount(); !ended && GetTickCount() - start < 5000; Sleep(10)) {
    MSG message;
    while (!ended && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.hwnd == notify && message.message == kToolEnded) {
        ended = true;
        result = message.wParam;
      } else {
        DispatchMessageA(&message);
      }
    }
  }
  Expect(ended && result == 0, "the draw test did not end with wParam 0");
  if (notify != nullptr) DestroyWindow(notify);
}

// The DLL's version resource says the version of the header.
void VersionResource() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(GetModuleHandleA("Vantrix.dll"), path, MAX_PATH);
  DWORD ignored = 0;
  const DWORD size = length > 0 ? GetFileVersionInfoSizeA(path, &ignored) : 0;
  std::string data(size, '\0');
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  if (size == 0 || !GetFileVersionInfoA(path, 0, size, &data[0]) ||
      !VerQueryValueA(&data[0], "\\", reinterpret_cast<void**>(&fixed), &fixedSize) || fixedSize < sizeof *fixed) {
    Expect(false, "Vantrix.dll has no version resource");
    return;
  }
  std::printf("consumer_cpp: Vantrix.dll file version %u.%u.%u.%u\n", unsigned{HIWORD(fixed->dwFileVersionMS)},
              unsigned{LOWORD(fixed->dwFileVersionMS)}, unsigned{HIWORD(fixed->dwFileVersionLS)},
              unsigned{LOWORD(fixed->dwFileVersionLS)});
  Expect(HIWORD(fixed->dwFileVersionMS) == VANTRIX_VERSION_MAJOR && LOWORD(fixed->dwFileVersionMS) == VANTRIX_VERSION_MINOR &&
             HIWORD(fixed->dwFileVersionLS) == VANTRIX_VERSION_PATCH,
         "the version resource is not the version of Vantrix.h (" VANTRIX_VERSION_STRING ")");
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--names") == 0) {
#define CONSUMER_PRINT_NAME(name) std::puts(VANTRIX_PROC_##name);
    VANTRIX_FOR_EACH_EXPORT(CONSUMER_PRINT_NAME)
    return 0;
  }
  // Every export linked through the import library: the program starts only
  // when each of them resolves.
#define CONSUMER_LINK(name) reinterpret_cast<void (*)()>(&name),
  void (*volatile linked[])() = {VANTRIX_FOR_EACH_EXPORT(CONSUMER_LINK)};
  (void)linked;

  const char* port = argc > 1 ? argv[1] : nullptr;
  LoadedLibrary library;
  Expect(library.loaded(), "the library is not found by name");
  if (library.loaded()) {
    EveryNameResolves(library);
    DriverFamily(library);
    MessageFamily(library);
    LinkFamily(library, port);
  }
#ifdef _WIN32
  ScreenFamily(port);
  VersionResource();
#endif
  if (failures == 0) std::printf("consumer_cpp: passed\n");
  return failures == 0 ? 0 : 1;
}
