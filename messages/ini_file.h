// IniFile: a reader of INI-style language files on the C library's buffered
// streams, one byte at a time.
//
// Texts are 8-bit bytes as they stand. Section names and keys compare without
// regard to the case of ASCII letters; blanks (byte 32) around names, keys and
// values are dropped, tabs are not. Every GetString rescans the file from its start.
#pragma once

#include <cstdio>

#include "framework/cstring.h"
#include "framework/object.h"

class IniFile : public CObject {
  DECLARE_DYNAMIC(IniFile)

 public:
  // Opens PATH for reading in text mode; a file that cannot be opened (or a null
  // path) leaves the reader without a stream, and every lookup gives its default.
  explicit IniFile(const char* path);
  ~IniFile() override;

  BOOL IsOpen() const { return file_ != nullptr; }

  // DESTINATION becomes the value of KEY in SECTION, or DEFAULTTEXT.
  void GetString(const char* section, const char* key, CString& destination, const char* defaultText);

  // The next line, without its line end (LF or CR), into the line buffer; FALSE at
  // the end of the file with nothing read.
  BOOL ReadLine();
  const CString& Line() const { return line_; }
  // Removes blanks (byte 32 only) from both ends of TEXT.
  static void TrimBlanks(CString& text);
  // Finds the first header naming NAME, from the start of the file; the stream then
  // stands at the start of the line after it.
  BOOL FindSection(const char* name);
  // Searches on within the current section for KEY with a non-empty value.
  BOOL FindKey(const char* key, CString& destination);

 private:
  FILE* file_;
  CString line_;
};
