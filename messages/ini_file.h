// IniFile: a reader of INI-style language files, read whole into memory when
// made and searched there.
//
// Texts are 8-bit bytes as they stand. Section names and keys compare without
// regard to the case of ASCII letters; blanks (byte 32) around names, keys and
// values are dropped, tabs are not. Every GetString rescans the text from its start.
#pragma once

#include <string>

#include "framework/cstring.h"
#include "framework/object.h"

class IniFile : public CObject {
  DECLARE_DYNAMIC(IniFile)

 public:
  // Reads PATH whole, in text mode, when it is a regular file. Anything else (a
  // missing file, a null path, a directory, a FIFO, a device) leaves the reader
  // without a text, and every lookup gives its default.
  explicit IniFile(const char* path);
  ~IniFile() override;

  BOOL IsOpen() const { return open_; }

  // DESTINATION becomes the value of KEY in SECTION, or DEFAULTTEXT.
  void GetString(const char* section, const char* key, CString& destination, const char* defaultText);

  // The next line, without its line end (LF or CR); FALSE at the end of the text
  // with nothing read.
  BOOL ReadLine();
  // The line ReadLine read last.
  CString Line() const;
  // Removes blanks (byte 32 only) from both ends of TEXT.
  static void TrimBlanks(CString& text);
  // Finds the first header naming NAME, from the start of the text; reading then
  // goes on at the start of the line after it.
  BOOL FindSection(const char* name);
  // Searches on within the current section for KEY with a non-empty value. A
  // value ends at a NUL byte, as the callers' texts do.
  BOOL FindKey(const char* key, CString& destination);

 private:
  std::string text_;
  bool open_;
  size_t next_ = 0;  // where the next line starts
  size_t lineStart_ = 0;
  size_t lineLength_ = 0;
};
