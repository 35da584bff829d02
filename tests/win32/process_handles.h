// How many kernel handles this process holds, from the system's handle list
// (NtQuerySystemInformation, SystemHandleInformation), which Windows and Wine
// both keep; GetProcessHandleCount is not implemented by Wine. Not available
// on the Linux platform, which has no ntdll.
#pragma once

#include <optional>
#include <vector>

#include "Win32Api.h"

inline std::optional<long> ProcessHandleCount() {
#ifndef _WIN32
  return std::nullopt;
#else
  // The documented layout of one entry of the list (SYSTEM_HANDLE_TABLE_ENTRY_INFO).
  struct Entry {
    ULONG processId;
    BYTE objectType;
    BYTE flags;
    USHORT value;
    void* object;
    ULONG access;
  };
  constexpr ULONG kSystemHandleInformation = 16;
  constexpr ULONG kInfoLengthMismatch = 0xC0000004UL;
  using Query = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  FARPROC proc = ntdll != nullptr ? GetProcAddress(ntdll, "NtQuerySystemInformation") : nullptr;
  if (proc == nullptr) return std::nullopt;
  auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(proc));
  std::vector<unsigned char> buffer(1 << 16);
  for (;;) {
    ULONG needed = 0;
    const LONG status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status == 0) break;
    if (static_cast<ULONG>(status) != kInfoLengthMismatch || buffer.size() > (64u << 20)) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
  const ULONG count = *reinterpret_cast<const ULONG*>(buffer.data());
  const auto* entries = reinterpret_cast<const Entry*>(buffer.data() + sizeof(void*));
  long mine = 0;
  for (ULONG i = 0; i < count; ++i)
    if (entries[i].processId == GetCurrentProcessId()) ++mine;
  return mine;
#endif
}
