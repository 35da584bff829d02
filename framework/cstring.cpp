// CString storage: shared, reference-counted buffers behind a header.
#include "framework/cstring.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

// The shared empty string: a header with a negative count and its NUL.
struct EmptyString {
  // The NUL must follow the header directly, since data() takes the text to start right behind it.
  CStringData header;
  char nul;
};
EmptyString g_emptyString = {{-1, 0, 0}, '\0'};

CStringData* EmptyData() { return &g_emptyString.header; }

int AddRef(CStringData* data) { return __atomic_add_fetch(&data->nRefs, 1, __ATOMIC_ACQ_REL); }
// The acquire-release order lets the thread that reaches 0 see the other sharers' earlier accesses
// finished before it frees the buffer.
int DropRef(CStringData* data) { return __atomic_sub_fetch(&data->nRefs, 1, __ATOMIC_ACQ_REL); }
int RefCount(const CStringData* data) { return __atomic_load_n(&data->nRefs, __ATOMIC_ACQUIRE); }

// Null counts as length 0; a text too long for the header's int throws instead of wrapping.
int TextLength(const char* text) {
  if (text == nullptr) return 0;
  size_t length = std::strlen(text);
  if (length > static_cast<size_t>(INT_MAX)) throw std::bad_alloc();
  return static_cast<int>(length);
}

char FoldAscii(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }

// The range from \t to \r is codes 9 to 13, which also takes in \n, \v and \f.
bool IsWhiteSpace(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

}  // namespace

// ---- storage -------------------------------------------------------------------

CStringData* CString::GetData() const {
  // Steps back one header from the text; a null pointer maps to the shared empty header.
  return m_pchData != nullptr ? reinterpret_cast<CStringData*>(m_pchData) - 1 : EmptyData();
}

char* CString::EmptyText() { return EmptyData()->data(); }

// Returns a buffer with one reference, owned by the caller, whose text is unset apart from the NUL
// at LENGTH. LENGTH must not exceed CAPACITY. A capacity of 0 yields the static header, which
// callers must not write to. Capacity 16 allocates 12 + 16 + 1 = 29 bytes.
CStringData* CString::NewData(int length, int capacity) {
  if (capacity <= 0) return EmptyData();
  if (capacity > INT_MAX - static_cast<int>(sizeof(CStringData)) - 1) throw std::bad_alloc();
  auto* data = static_cast<CStringData*>(::operator new(sizeof(CStringData) + capacity + 1));
  data->nRefs = 1;
  data->nDataLength = length;
  data->nAllocLength = capacity;
  data->data()[length] = '\0';
  return data;
}

void CString::Release(CStringData* data) {
  // Static headers (the empty string, or a foreign one) have a negative count.
  if (RefCount(data) > 0 && DropRef(data) == 0) ::operator delete(data);
}

// Takes over a reference the caller already holds and adds none, so a shared buffer needs AddRef
// first.
void CString::Adopt(CStringData* data) {
  CStringData* old = GetData();
  m_pchData = data->data();
  Release(old);
}

void CString::AssignCopy(const char* text, int length) {
  // Copy first: TEXT may point into the buffer being replaced.
  CStringData* data = NewData(length, length);
  if (length > 0) std::memcpy(data->data(), text, length);
  Adopt(data);
}

void CString::MakeUnique(int capacity) {
  CStringData* data = GetData();
  // The static header's count of -1 fails this test as well, so it is copied rather than handed
  // out for writing.
  if (RefCount(data) == 1 && data->nAllocLength >= capacity) return;
  int length = data->nDataLength;
  if (capacity < length) capacity = length;
  // Zero would make NewData return the static header, and the caller would then write into the
  // shared empty string.
  if (capacity < 1) capacity = 1;
  CStringData* copy = NewData(length, capacity);
  std::memcpy(copy->data(), data->data(), length);
  Adopt(copy);
}

void CString::Append(const char* text, int length) {
  // Appending nothing returns early, so a shared text stays shared.
  if (length <= 0) return;
  CStringData* data = GetData();
  int oldLength = data->nDataLength;
  if (length > INT_MAX - oldLength) throw std::bad_alloc();
  int needed = oldLength + length;
  // Only a sole owner with room may write in place. Otherwise an empty string gets capacity 16, a
  // full 16 plus one byte gets 32, and a full 16 plus 40 bytes gets 56.
  if (RefCount(data) != 1 || data->nAllocLength < needed) {
    // Grow geometrically so that appending byte by byte stays linear.
    int capacity = data->nAllocLength > INT_MAX / 2 ? INT_MAX - 64 : data->nAllocLength * 2;
    if (capacity < needed) capacity = needed;
    if (capacity < 16) capacity = 16;
    CStringData* grown = NewData(oldLength, capacity);
    std::memcpy(grown->data(), data->data(), oldLength);
    std::memcpy(grown->data() + oldLength, text, length);
    grown->nDataLength = needed;
    grown->data()[needed] = '\0';
    Adopt(grown);  // TEXT stayed valid: the old buffer is released only now
    return;
  }
  // TEXT may lie inside this same buffer, so memmove rather than memcpy.
  std::memmove(data->data() + oldLength, text, length);
  data->nDataLength = needed;
  data->data()[needed] = '\0';
}

// ---- construction and assignment -----------------------------------------------

CString::CString() noexcept : m_pchData(EmptyText()) {}

// Starting from the empty text gives AssignCopy a valid old buffer to release; an uninitialised
// pointer would be followed.
CString::CString(const CString& other) : m_pchData(EmptyText()) {
  CStringData* data = other.GetData();
  if (RefCount(data) > 0) {
    AddRef(data);
    m_pchData = data->data();
  } else {
    // A static header is never shared by count: a foreign one holding text is copied.
    AssignCopy(data->data(), data->nDataLength);
  }
}

CString::CString(const char* text) : m_pchData(EmptyText()) { AssignCopy(text, TextLength(text)); }

CString::CString(const char* text, int length) : m_pchData(EmptyText()) {
  // A null text or a negative length becomes length 0, and AssignCopy then never reads TEXT.
  AssignCopy(text, text != nullptr && length > 0 ? length : 0);
}

CString::~CString() { Release(GetData()); }

CString& CString::operator=(const CString& other) {
  CStringData* source = other.GetData();
  // Covers self-assignment and two strings that already share a buffer; the count stays unchanged.
  if (source == GetData()) return *this;
  if (RefCount(source) > 0) {
    AddRef(source);
    Adopt(source);
  } else {
    AssignCopy(source->data(), source->nDataLength);
  }
  return *this;
}

CString& CString::operator=(const char* text) {
  AssignCopy(text, TextLength(text));
  return *this;
}

CString& CString::operator+=(const CString& text) {
  // When both operands are one string, the extra reference lifts its count above 1, so Append
  // builds a new buffer while the old text lives on in keep.
  CString keep(text);  // appending a string to itself must see its old text
  Append(keep, keep.GetLength());
  return *this;
}

CString& CString::operator+=(const char* text) {
  Append(text, TextLength(text));
  return *this;
}

CString& CString::operator+=(char ch) {
  Append(&ch, 1);
  return *this;
}

void CString::Empty() { Adopt(EmptyData()); }

// ---- buffer access -------------------------------------------------------------

char* CString::GetBuffer(int minBufLength) {
  // After this the buffer has one owner, so writes through the pointer reach no other CString. The
  // pointer holds until the string is next reallocated or reassigned.
  MakeUnique(minBufLength);
  return m_pchData;
}

void CString::ReleaseBuffer(int newLength) {
  CStringData* data = GetData();
  if (RefCount(data) != 1) return;  // no GetBuffer before: nothing to take over
  if (newLength < 0) {
    // The search stops at the allocated length; with no NUL found, the whole buffer counts as
    // text.
    const void* nul = std::memchr(data->data(), '\0', data->nAllocLength);
    newLength = nul != nullptr ? static_cast<int>(static_cast<const char*>(nul) - data->data())
                               : data->nAllocLength;
  }
  // Clamping keeps the closing NUL inside the buffer, which has one byte beyond nAllocLength.
  if (newLength > data->nAllocLength) newLength = data->nAllocLength;
  data->nDataLength = newLength;
  data->data()[newLength] = '\0';
}

// ---- comparison ----------------------------------------------------------------

int CString::Compare(const char* text) const {
  // Stops at the first NUL, so text after an embedded NUL plays no part here, unlike in the
  // comparison of two CStrings.
  return std::strcmp(*this, text != nullptr ? text : "");
}

int CString::CompareNoCase(const char* text) const {
  const unsigned char* a = reinterpret_cast<const unsigned char*>(static_cast<const char*>(*this));
  const unsigned char* b = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
  for (;; ++a, ++b) {
    // Bytes compare as unsigned, so those from 0x80 up sort after ASCII. Folding goes to lower
    // case, which puts 'A' (as 97) after '_' (95), whereas Compare puts it before (65).
    unsigned char ca = static_cast<unsigned char>(FoldAscii(static_cast<char>(*a)));
    unsigned char cb = static_cast<unsigned char>(FoldAscii(static_cast<char>(*b)));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

bool operator==(const CString& a, const CString& b) {
  // The length test comes first, so memcmp reads within both texts and embedded NULs are compared
  // too.
  return a.GetLength() == b.GetLength() && std::memcmp(a, b, a.GetLength()) == 0;
}
bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return !(a == b); }
bool operator!=(const CString& a, const char* b) { return !(a == b); }
bool operator!=(const char* a, const CString& b) { return !(a == b); }

// ---- substrings ----------------------------------------------------------------

CString CString::Mid(int first, int count) const {
  // Out-of-range arguments are clamped, never refused: on "abcdef", Mid(4, 10) gives "ef" and
  // Mid(9, 1) gives the empty string. Clamping first beforehand keeps length - first from going
  // negative.
  int length = GetLength();
  if (first < 0) first = 0;
  if (first > length) first = length;
  if (count < 0) count = 0;
  if (count > length - first) count = length - first;
  // The whole text is returned as a copy that shares the buffer when it is counted.
  if (first == 0 && count == length) return *this;
  return CString(static_cast<const char*>(*this) + first, count);
}

// The full length is more than enough; the two-argument form cuts it to what remains after first.
CString CString::Mid(int first) const { return Mid(first, GetLength()); }
CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const {
  int length = GetLength();
  if (count < 0) count = 0;
  // Without this clamp, length - count would go negative; on "abcdef", Right(2) becomes Mid(4, 2).
  if (count > length) count = length;
  return Mid(length - count, count);
}

int CString::Find(char ch) const {
  const char* text = *this;
  // Searches the stored length, so it looks past embedded NULs but does not find the terminating
  // one.
  const void* hit = std::memchr(text, ch, GetLength());
  return hit != nullptr ? static_cast<int>(static_cast<const char*>(hit) - text) : -1;
}

// Narrows [begin, end) from one side while DROP accepts the character there. Trimming "  ab" on
// the left ends with begin 2 and end 4, hence Mid(2, 2); if everything is dropped, begin meets end
// and the result is empty.
template <typename Drop>
void CString::TrimWith(bool left, Drop drop) {
  const char* text = *this;
  int begin = 0;
  int end = GetLength();
  if (left) {
    while (begin < end && drop(text[begin])) ++begin;
  } else {
    while (end > begin && drop(text[end - 1])) --end;
  }
  // With nothing to drop, the buffer is left alone and stays shared.
  if (begin == 0 && end == GetLength()) return;
  *this = Mid(begin, end - begin);
}

void CString::TrimLeft() { TrimWith(true, IsWhiteSpace); }
void CString::TrimRight() { TrimWith(false, IsWhiteSpace); }
void CString::TrimLeft(char target) { TrimWith(true, [target](char ch) { return ch == target; }); }
void CString::TrimRight(char target) { TrimWith(false, [target](char ch) { return ch == target; }); }
