// The INI reader's rules, as a table of lookups over small language files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_path.h"
#include "messages/ini_file.h"

namespace {

constexpr char kDefault[] = "<default>";

struct Lookup {
  const char* file;
  const char* section;
  const char* key;
  const char* expected;  // kDefault when the key is not found
};

const Lookup kLookups[] = {
    // Line ends: LF, CR, and CR LF (with an extra CR); a last line without a line end.
    {"line_ends_lf.ini", "Msg String", "CalHint", "Touch it"},
    {"line_ends_lf.ini", "Msg String", "Quit", "Leave"},
    {"line_ends_lf.ini", "Msg String", "About", "Info"},
    {"line_ends_cr.ini", "Msg String", "CalHint", "Touch it"},
    {"line_ends_cr.ini", "Msg String", "Quit", "Leave"},
    {"line_ends_cr.ini", "Msg String", "About", "Info"},
    {"line_ends_crlf.ini", "Msg String", "CalHint", "Touch it"},
    {"line_ends_crlf.ini", "Msg String", "Quit", "Leave"},
    {"line_ends_crlf.ini", "Msg String", "About", "Info"},
    // Header and key compare trimmed and without regard to ASCII case.
    {"rules.ini", "Msg String", "CalHint", "Hello  World"},
    {"rules.ini", "MSG STRING", "CALHINT", "Hello  World"},
    {"rules.ini", "Other", "calhint", "from the other section"},
    {"rules.ini", "Msg String", "Tabbed", kDefault},  // a tab is not a blank
    {"rules.ini", "Msg String", "Value", "a=b [c] d"},  // everything after the first "="
    {"rules.ini", "Msg String", "EmptyValue", kDefault},
    {"rules.ini", "Msg String", "Blank", ""},  // blanks only: an empty value
    {"rules.ini", "Msg String", "Twice", "first"},
    {"rules.ini", "Msg String", "HighBytes", "Gr\xfc\xdf" "e \xe4"},
    {"rules.ini", "Msg String", "AfterStray", kDefault},  // joined to the line without "="
    {"rules.ini", "Msg String", "AfterEmpty", "kept"},
    {"rules.ini", "Msg String", "AfterBracket", kDefault},  // "[" before "=" ends the section
    {"rules.ini", "Msg String", "OnlyInSecond", kDefault},  // the first matching header wins
    {"rules.ini", "Msg String", "Missing", kDefault},
    {"rules.ini", "No Such Section", "CalHint", kDefault},
    // Headers joined across lines without a separator.
    {"split_headers.ini", "Msg String", "CalHint", kDefault},
    {"split_headers.ini", "MsgString", "CalHint", "under the joined header MsgString"},
    {"split_headers.ini", "Msg String", "Quit", "under the joined header Msg String"},
    // Brackets anywhere in a line make a header.
    {"header_in_value.ini", "Msg String", "CalHint", "after the header in a value"},
    // Nothing to read.
    {"empty.ini", "Msg String", "CalHint", kDefault},
    {"no_such_file.ini", "Msg String", "CalHint", kDefault},
};

TEST(IniFile, GetStringFollowsTheReadingRules) {
  for (const Lookup& lookup : kLookups) {
    SCOPED_TRACE(std::string(lookup.file) + " [" + lookup.section + "] " + lookup.key);
    IniFile file(FixturePath(lookup.file).c_str());
    CString value("previous");
    file.GetString(lookup.section, lookup.key, value, kDefault);
    EXPECT_EQ(std::string(value), lookup.expected);
  }
}

TEST(IniFile, EveryLookupRescansFromTheStart) {
  IniFile file(FixturePath("rules.ini").c_str());
  ASSERT_TRUE(file.IsOpen());
  const char* keys[] = {"AfterEmpty", "CalHint", "AfterEmpty", "Twice", "Missing", "CalHint"};
  const char* expected[] = {"kept", "Hello  World", "kept", "first", kDefault, "Hello  World"};
  for (int i = 0; i < 6; ++i) {
    CString value;
    file.GetString("Msg String", keys[i], value, kDefault);
    EXPECT_EQ(std::string(value), expected[i]) << keys[i];
  }
}

TEST(IniFile, ReadLineEndsLinesAtCrOrLfAndReadsTheLastLineWhole) {
  const std::vector<std::string> lines = {"[Msg String]", "CalHint=Touch it", " Quit = Leave ", "About=Info"};
  for (const char* name : {"line_ends_lf.ini", "line_ends_cr.ini", "line_ends_crlf.ini"}) {
    SCOPED_TRACE(name);
    IniFile file(FixturePath(name).c_str());
    std::vector<std::string> read;
    while (file.ReadLine()) {
      if (!file.Line().IsEmpty()) read.emplace_back(file.Line());
    }
    EXPECT_EQ(read, lines);
    EXPECT_TRUE(file.Line().IsEmpty());
    EXPECT_FALSE(file.ReadLine());
  }
}

TEST(IniFile, TrimBlanksRemovesSpacesOnly) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"  a b  ", "a b"}, {"\ta\t", "\ta\t"}, {"   ", ""}, {"", ""}, {" \t x", "\t x"}};
  for (const Case& c : cases) {
    CString text(c.in);
    IniFile::TrimBlanks(text);
    EXPECT_EQ(std::string(text), c.out) << '"' << c.in << '"';
  }
}

TEST(IniFile, CarriesItsRuntimeClass) {
  IniFile file(nullptr);  // no path: no stream, every lookup gives its default
  EXPECT_FALSE(file.IsOpen());
  EXPECT_STREQ(file.GetRuntimeClass()->m_lpszClassName, "IniFile");
  EXPECT_TRUE(file.IsKindOf(RUNTIME_CLASS(CObject)));
  CString value;
  file.GetString("Msg String", "CalHint", value, kDefault);
  EXPECT_EQ(std::string(value), kDefault);
}

}  // namespace
