// The table of the package's 68 localisable message texts.
//
// The entries lie contiguously in index order, one CString each, and calling
// programs index that array directly (GetMsgStringPointer), so the order, the count
// and the layout are part of the library's interface. Each entry has a fixed key,
// looked up under the section "Msg String" of a language file, and a built-in
// English default that it takes whenever the file does not give it.
#pragma once

#include "framework/cstring.h"

constexpr int kMessageCount = 68;
constexpr int kCalHintIndex = 36;  // the prompt of the calibration and pivot windows
constexpr char kMessageSection[] = "Msg String";

class MessageTable {
 public:
  // Makes every entry empty, then loads FILENAME (a missing file gives the defaults).
  explicit MessageTable(const char* fileName);
  // Releases the entries in reverse index order.
  ~MessageTable();
  MessageTable(const MessageTable&) = delete;
  MessageTable& operator=(const MessageTable&) = delete;

  // Sets all 68 entries from PATH, each to the file's value or to its default;
  // nothing of an earlier language survives. The entry objects keep their addresses.
  // Throws nothing: an entry that runs out of memory takes its default, or
  // keeps its text when even that cannot be made.
  void Load(const char* path) noexcept;

  // Address of entry 0; the same for the table's whole life.
  CString* Entries() { return entries_; }
  const CString& operator[](int index) const { return entries_[index]; }

  static const char* Key(int index);
  static const char* DefaultText(int index);

 private:
  CString entries_[kMessageCount];
};

// The library's message table: one of its static objects, defined with the
// others where they are made.
MessageTable& LibraryMessageTable();
