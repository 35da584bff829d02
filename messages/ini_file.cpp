// IniFile: line reading, section and key search.
#include "messages/ini_file.h"

#include <climits>
#include <cstring>
#include <new>

#include "messages/regular_file.h"

IMPLEMENT_DYNAMIC(IniFile, CObject)

namespace {

// LENGTH bytes at TEXT as a CString; more than a CString holds is out of memory.
CString Bytes(const char* text, size_t length) {
  if (length > static_cast<size_t>(INT_MAX)) throw std::bad_alloc();
  return CString(text, static_cast<int>(length));
}

}  // namespace

IniFile::IniFile(const char* path) : open_(ReadRegularFile(path, text_)) {}

IniFile::~IniFile() = default;

BOOL IniFile::ReadLine() {
  lineStart_ = next_;
  lineLength_ = 0;
  const size_t size = text_.size();
  while (next_ < size) {
    const char byte = text_[next_++];
    if (byte == '\n' || byte == '\r') return TRUE;
    ++lineLength_;
  }
  return lineLength_ != 0 ? TRUE : FALSE;
}

CString IniFile::Line() const { return Bytes(text_.data() + lineStart_, lineLength_); }

void IniFile::TrimBlanks(CString& text) {
  text.TrimLeft(' ');
  text.TrimRight(' ');
}

BOOL IniFile::FindSection(const char* name) {
  if (!open_) return FALSE;
  next_ = 0;
  // A header may run over several lines: these carry over until it is complete.
  bool opened = false;
  bool closed = false;
  CString collected;
  while (ReadLine()) {
    const char* bytes = text_.data() + lineStart_;
    size_t nameStart = 0;
    size_t i = 0;
    for (; i < lineLength_; ++i) {
      const char byte = bytes[i];
      if (byte == '[') {
        if (opened) {
          collected += Bytes(bytes + nameStart, i - nameStart);
        }
        opened = true;
        nameStart = i + 1;
      } else if (opened && byte == ']') {
        closed = true;
        break;
      }
    }
    if (opened) collected += Bytes(bytes + nameStart, i - nameStart);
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
    const char* bytes = text_.data() + lineStart_;
    const size_t length = lineLength_;
    size_t i = 0;
    while (i < length && bytes[i] != '[' && bytes[i] != '=') ++i;
    keyText += Bytes(bytes, i);
    if (i == length) continue;
    if (bytes[i] == '[') return FALSE;  // the next section has begun
    TrimBlanks(keyText);
    if (keyText.CompareNoCase(key) != 0) {
      keyText.Empty();
      continue;  // the rest of this line is not looked at
    }
    if (i == length - 1) return FALSE;  // an empty value counts as absent
    const char* value = bytes + i + 1;
    const void* nul = std::memchr(value, '\0', length - i - 1);
    CString text = Bytes(value, nul != nullptr ? static_cast<const char*>(nul) - value : length - i - 1);
    TrimBlanks(text);
    destination = text;
    return TRUE;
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
