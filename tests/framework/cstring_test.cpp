// CString: one pointer to text with a counted header in front, shared copies,
// copy on write, the static empty string, and zero-filled objects as empty ones.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "framework/cstring.h"

namespace {

// Steps back one CStringData, 12 bytes, from the text pointer to reach the header. The reference
// holds only while that text lives, so call it again after a write that may move the text.
const CStringData& Header(const CString& s) {
  return *(reinterpret_cast<const CStringData*>(static_cast<const char*>(s)) - 1);
}

TEST(CString, IsOnePointerToTextWithItsHeaderInFront) {
  static_assert(sizeof(CString) == sizeof(char*), "one pointer");
  static_assert(sizeof(CStringData) == 12, "three 32-bit ints");
  static_assert(offsetof(CStringData, nRefs) == 0 && offsetof(CStringData, nDataLength) == 4 &&
                    offsetof(CStringData, nAllocLength) == 8,
                "count, length, allocated length in that order");

  CString s("hello");
  // Reads the object's own bytes as a pointer, without the conversion operator, so a match proves
  // that the object is nothing but the text pointer.
  const char* pointed = *reinterpret_cast<const char* const*>(&s);  // the object's only field
  EXPECT_EQ(pointed, static_cast<const char*>(s));
  EXPECT_STREQ(pointed, "hello");
  EXPECT_EQ(Header(s).nRefs, 1);
  EXPECT_EQ(Header(s).nDataLength, 5);
  // Only a lower bound, since the block may be larger than its text.
  EXPECT_GE(Header(s).nAllocLength, 5);

  CString withNul("a\0b", 3);
  EXPECT_EQ(withNul.GetLength(), 3);
  // Four bytes cover the three counted characters and the terminator behind them. A string
  // comparison would stop at the inner zero after 'a' and miss the rest.
  EXPECT_EQ(std::memcmp(static_cast<const char*>(withNul), "a\0b", 4), 0);
}

TEST(CString, CopiesShareTheTextAndWritesCopyItFirst) {
  CString a("abc");
  CString b(a);
  CString c;
  c = b;
  EXPECT_EQ(static_cast<const char*>(a), static_cast<const char*>(b));
  EXPECT_EQ(static_cast<const char*>(a), static_cast<const char*>(c));
  EXPECT_EQ(Header(a).nRefs, 3);

  // Appending moves b to a text of its own: the old count drops from 3 to 2, and the new header
  // starts at 1.
  b += 'd';  // a write to a shared text
  EXPECT_NE(static_cast<const char*>(a), static_cast<const char*>(b));
  EXPECT_STREQ(a, "abc");
  EXPECT_STREQ(b, "abcd");
  EXPECT_EQ(Header(a).nRefs, 2);
  EXPECT_EQ(Header(b).nRefs, 1);

  // c still shares "abc" with a here, so GetBuffer has to split them before handing out memory.
  // The 10 leaves room for the five characters and terminator copied next.
  char* buffer = c.GetBuffer(10);  // a buffer for writing never belongs to a sharer
  EXPECT_NE(buffer, static_cast<const char*>(a));
  std::strcpy(buffer, "xyz12");
  // Without an argument the length is measured up to the terminator, which gives 5. Until this
  // call the header's length need not match what was written.
  c.ReleaseBuffer();
  EXPECT_EQ(c.GetLength(), 5);
  EXPECT_STREQ(a, "abc");
  EXPECT_EQ(Header(a).nRefs, 1);

  // A request for 0 keeps the present text "xyz12". The zero written at index 2 makes the
  // remeasured text "xy".
  c.GetBuffer(0)[2] = '\0';
  c.ReleaseBuffer(-1);
  EXPECT_EQ(c, "xy");
  c.GetBuffer(0);
  // A length that is given is taken as it is: 1 cuts "xy" to "x" although no terminator was
  // written there.
  c.ReleaseBuffer(1);
  EXPECT_EQ(c, "x");

  CString self("ab");
  // Source and target are the same text, so an append that reallocates must not lose the old
  // characters before it has copied them.
  self += self;
  EXPECT_EQ(self, "abab");
  // The source lies inside the text being replaced: "abab" from index 1 is "bab". Releasing the
  // old text before copying would read freed memory.
  self = static_cast<const char*>(self) + 1;  // from its own text
  EXPECT_EQ(self, "bab");
}

TEST(CString, CopiesMadeAndDroppedOnManyThreadsKeepTheCountRight) {
  CString shared("handed between threads");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Each pass adds two references, copy and other, and drops both at its end. With four threads
    // the increments and decrements interleave, and one lost update would leave the count wrong or
    // free the text early.
    threads.emplace_back([&shared] {
      for (int i = 0; i < 2000; ++i) {
        CString copy(shared);
        CString other;
        other = copy;
        if (i % 100 == 0) other += '!';  // a private copy now and then
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Read after the joins, when no thread can still change the count; only the reference held by
  // shared is left.
  EXPECT_EQ(Header(shared).nRefs, 1);
  EXPECT_EQ(shared, "handed between threads");
}

TEST(CString, EmptyIsOneStaticHeaderAndZeroFilledStorageIsEmpty) {
  CString a;
  CString b("text");
  b.Empty();
  CString c("");
  EXPECT_EQ(static_cast<const char*>(a), static_cast<const char*>(b));
  EXPECT_EQ(static_cast<const char*>(a), static_cast<const char*>(c));
  EXPECT_LT(Header(a).nRefs, 0);  // never counted, never freed
  EXPECT_EQ(Header(a).nDataLength, 0);
  EXPECT_STREQ(a, "");

  // No constructor runs on these bytes. As the object is one pointer, filling it with zeros leaves
  // a null pointer, which the conversion must still present as "".
  alignas(CString) unsigned char storage[sizeof(CString)];
  std::memset(storage, 0, sizeof storage);
  CString& zeroed = *reinterpret_cast<CString*>(storage);
  EXPECT_TRUE(zeroed.IsEmpty());
  EXPECT_STREQ(zeroed, "");
  EXPECT_TRUE(zeroed == "");
  CString copy(zeroed);
  EXPECT_TRUE(copy.IsEmpty());
  zeroed += "grown";
  EXPECT_EQ(zeroed, "grown");
  zeroed = CString("assigned");
  EXPECT_EQ(zeroed, "assigned");
  // The storage is a plain array, so nothing destroys the object by itself; this call releases
  // "assigned" before the bytes are cleared again.
  zeroed.~CString();

  std::memset(storage, 0, sizeof storage);
  reinterpret_cast<CString*>(storage)->~CString();  // destroying a zeroed object frees nothing
}

TEST(CString, SubstringsTrimsAndComparisons) {
  const CString s("  Hello, World\t ");
  // Arguments out of range are clamped: Mid(-3, 4) starts at 0 and keeps its count of 4, giving "
  // He", while Mid(99) starts past the 16 characters and gives "".
  struct Case {
    CString got;
    const char* want;
  } cases[] = {
      {s.Left(7), "  Hello"},     {s.Left(-1), ""},          {s.Left(99), "  Hello, World\t "},
      {s.Mid(9), "World\t "},     {s.Mid(2, 5), "Hello"},    {s.Mid(14, 9), "\t "},
      {s.Mid(99), ""},            {s.Mid(-3, 4), "  He"},    {s.Right(3), "d\t "},
      {s.Right(99), s},           {s.Right(0), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(std::string(c.got), c.want);

  CString t = s;
  t.TrimRight(' ');
  EXPECT_EQ(t, "  Hello, World\t");  // the named character only
  t.TrimLeft(' ');
  EXPECT_EQ(t, "Hello, World\t");
  t = s;
  t.TrimLeft();
  t.TrimRight();
  EXPECT_EQ(t, "Hello, World");  // all white space
  CString blanks("    ");
  blanks.TrimLeft(' ');
  EXPECT_TRUE(blanks.IsEmpty());

  EXPECT_EQ(CString("Msg String").CompareNoCase("mSG sTRING"), 0);
  EXPECT_NE(CString("\xC4").CompareNoCase("\xE4"), 0);  // only ASCII letters fold
  EXPECT_LT(CString("abc").CompareNoCase("ABD"), 0);
  EXPECT_GT(CString("abcd").CompareNoCase("ABC"), 0);
  EXPECT_NE(CString("abc").Compare("ABC"), 0);
  EXPECT_TRUE(CString("a") != CString("b"));
  // The texts differ only behind the inner zero, so the comparison has to use the counted length.
  EXPECT_TRUE(CString("a\0b", 3) != CString("a\0c", 3));
  EXPECT_EQ(CString("key=value").Find('='), 3);
  EXPECT_EQ(CString("key").Find('='), -1);
}

}  // namespace
