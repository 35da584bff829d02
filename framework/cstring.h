// CString: the library's text type, laid out so that an array of them can be
// handed to calling programs that index it directly.
//
// The object is exactly one pointer to NUL-terminated 8-bit text. In front of the
// text lies a CStringData header: reference count, length, allocated length, three
// 32-bit ints in that order. Copies share the text and count it; a write to a shared
// text copies it first. The empty string is one static header with a negative count
// that is never freed. A null pointer (zero-filled storage) is a valid empty string
// too, because calling programs hand in CString objects of their own.
#pragma once

#include <cstdint>

#include "Win32Api.h"

struct CStringData {
  int32_t nRefs;         // sharers of the text; negative: static, never freed
  int32_t nDataLength;   // characters in use, without the terminating NUL
  int32_t nAllocLength;  // characters the buffer holds, without the NUL

  char* data() { return reinterpret_cast<char*>(this + 1); }
};

class CString {
 public:
  CString() noexcept;
  CString(const CString& other);
  CString(const char* text);               // null gives the empty string
  CString(const char* text, int length);   // exactly LENGTH bytes, NULs included
  ~CString();

  CString& operator=(const CString& other);
  CString& operator=(const char* text);
  CString& operator+=(const CString& text);
  CString& operator+=(const char* text);
  CString& operator+=(char ch);

  int GetLength() const { return GetData()->nDataLength; }
  BOOL IsEmpty() const { return GetLength() == 0; }
  void Empty();
  operator const char*() const { return m_pchData != nullptr ? m_pchData : EmptyText(); }
  char GetAt(int index) const { return static_cast<const char*>(*this)[index]; }
  char operator[](int index) const { return GetAt(index); }

  // A private, writable buffer of at least MINBUFLENGTH characters (plus the NUL)
  // holding the current text; ReleaseBuffer sets the new length (-1: up to the NUL).
  char* GetBuffer(int minBufLength);
  void ReleaseBuffer(int newLength = -1);

  // Byte-wise comparisons; CompareNoCase folds the ASCII letters only.
  int Compare(const char* text) const;
  int CompareNoCase(const char* text) const;

  CString Left(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Right(int count) const;

  // Without an argument: removes white space (space, \t, \n, \v, \f, \r).
  // With one: removes that character only.
  void TrimLeft();
  void TrimRight();
  void TrimLeft(char target);
  void TrimRight(char target);

  int Find(char ch) const;  // index of the first CH, or -1

 private:
  CStringData* GetData() const;
  static char* EmptyText();
  static CStringData* NewData(int length, int capacity);
  static void Release(CStringData* data);
  void Adopt(CStringData* data);             // release the current text, take DATA
  void AssignCopy(const char* text, int length);
  void Append(const char* text, int length);
  void MakeUnique(int capacity);             // private buffer of at least CAPACITY
  template <typename Drop>
  void TrimWith(bool left, Drop drop);

  char* m_pchData;
};

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, const char* b);
bool operator==(const char* a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, const char* b);
bool operator!=(const char* a, const CString& b);
