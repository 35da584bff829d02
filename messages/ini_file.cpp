// IniFile: line reading, section and key search.
#include "messages/ini_file.h"

IMPLEMENT_DYNAMIC(IniFile, CObject)

IniFile::IniFile(const char* path) : file_(path != nullptr ? std::fopen(path, "r") : nullptr) {}

IniFile::~IniFile() {
  if (file_ != nullptr) std::fclose(file_);
}

BOOL IniFile::ReadLine() {
  line_.Empty();
  if (file_ == nullptr) return FALSE;
  while (!std::feof(file_)) {
    char byte;
    if (std::fread(&byte, 1, 1, file_) != 1) break;  // end of file or a read error
    if (byte == '\n' || byte == '\r') return TRUE;
    line_ += byte;
  }
  return line_.IsEmpty() ? FALSE : TRUE;
}

void IniFile::TrimBlanks(CString& text) {
  text.TrimLeft(' ');
  text.TrimRight(' ');
}

BOOL IniFile::FindSection(const char* name) {
  if (file_ == nullptr) return FALSE;
  std::fseek(file_, 0, SEEK_SET);
  // A header may run over several lines: these carry over until it is complete.
  bool opened = false;
  bool closed = false;
  CString collected;
  while (ReadLine()) {
    const char* bytes = line_;
    for (int i = 0; i < line_.GetLength(); ++i) {
      char byte = bytes[i];
      if (byte == '[') {
        opened = true;
      } else if (!opened) {
        continue;
      } else if (byte == ']') {
        closed = true;
        break;
      } else {
        collected += byte;
      }
    }
    if (opened && closed) {
      TrimBlanks(collected);
      if (collected.CompareNoCase(name) == 0) return TRUE;
      opened = closed = false;
      collected.Empty();
    }
  }
  return FALSE;
}

BOOL IniFile::FindKey(const char* key, CString& destination) {
  // A line without "=" leaves its bytes at the front of the next line's key.
  CString keyText;
  while (ReadLine()) {
    const char* bytes = line_;
    const int length = line_.GetLength();
    for (int i = 0; i < length; ++i) {
      char byte = bytes[i];
      if (byte == '[') return FALSE;  // the next section has begun
      if (byte != '=') {
        keyText += byte;
        continue;
      }
      TrimBlanks(keyText);
      if (keyText.CompareNoCase(key) != 0) {
        keyText.Empty();
        break;  // the rest of this line is not looked at
      }
      if (i == length - 1) return FALSE;  // an empty value counts as absent
      CString value = line_.Mid(i + 1);
      TrimBlanks(value);
      destination = value;
      return TRUE;
    }
  }
  return FALSE;
}

void IniFile::GetString(const char* section, const char* key, CString& destination, const char* defaultText) {
  CString value;
  if (FindSection(section) && FindKey(key, value)) {
    destination = value;
  } else {
    destination = defaultText;
  }
}
