// The exported message table: 68 string objects in index order, "TOUCH.INI" read
// from the current directory at load, UpdateLanguage reloading every entry.
#include <cstdio>
#include <string>

#include "vantrix_dll.h"

namespace {

using GetTable = char** (VX_CDECL*)();
using Update = void(VX_CDECL*)(const char*);

// Must return void, because ASSERT_NE leaves only this helper, with a plain return; the calling
// test carries on after a failure.
void WriteFile(const char* path, const std::string& text) {
  // Binary mode keeps the line ends as given; in text mode Windows would turn "\r\n" into
  // "\r\r\n".
  FILE* f = std::fopen(path, "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// The text of entry INDEX: each entry is one pointer to NUL-terminated text.
std::string Entry(char** table, int index) { return table[index]; }

TEST(MessageTable, DefaultsWithoutALanguageFile) {
  // Declared before the library, so the load looks for TOUCH.INI here and the unload comes before
  // the directory object is destroyed.
  ScopedWorkDir dir;
  VantrixDll dll;
  ASSERT_TRUE(dll.loaded());
  char** table = dll.Get<GetTable>("GetMsgStringPointer")();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Entry(table, 0), "Interface");
  EXPECT_EQ(Entry(table, 2), "Version");
  EXPECT_EQ(Entry(table, 32), " ");
  EXPECT_EQ(Entry(table, 35), "Version 1.0.0.0922");
  EXPECT_EQ(Entry(table, 36), "Please touch the blinking symbol until beep or stop blinking");
  // The comparison is exact, so the blanks at both ends count.
  EXPECT_EQ(Entry(table, 52), " Are your sure to remove this controller? ");
  EXPECT_EQ(Entry(table, 67), "Click On Release");
}

TEST(MessageTable, TouchIniInTheCurrentDirectoryAtLoad) {
  ScopedWorkDir dir;
  // The lower-case "quit" sets entry 26, as "Quit" does in the next test: the case of a key does
  // not matter.
  WriteFile("TOUCH.INI", "[Msg String]\r\nCalHint=Touch the target\r\nquit=Leave\r\n");
  VantrixDll dll;
  ASSERT_TRUE(dll.loaded());
  char** table = dll.Get<GetTable>("GetMsgStringPointer")();
  EXPECT_EQ(Entry(table, 36), "Touch the target");
  EXPECT_EQ(Entry(table, 26), "Leave");
  // The file has no About key, so entry 25 keeps its default.
  EXPECT_EQ(Entry(table, 25), "About");
}

TEST(MessageTable, UpdateLanguageReloadsEveryEntryAtTheSameAddress) {
  ScopedWorkDir dir;
  VantrixDll dll;
  ASSERT_TRUE(dll.loaded());
  auto getTable = dll.Get<GetTable>("GetMsgStringPointer");
  auto update = dll.Get<Update>("UpdateLanguage");
  char** before = getTable();

  WriteFile("lang-a.ini", "[Msg String]\nAbout=Info\nQuit=Ende\n");
  // About is left out on purpose, to show that "Info" from the first file does not survive the
  // second load.
  WriteFile("lang-b.ini", "[Msg String]\nQuit=Fin\n");
  update("lang-a.ini");
  EXPECT_EQ(getTable(), before);
  EXPECT_EQ(Entry(before, 25), "Info");
  EXPECT_EQ(Entry(before, 26), "Ende");
  update("lang-b.ini");
  EXPECT_EQ(Entry(before, 25), "About");  // back to its default
  EXPECT_EQ(Entry(before, 26), "Fin");
  // A file that cannot be found still resets the table: entry 26 goes from "Fin" to "Quit".
  update("no-such-language.ini");
  EXPECT_EQ(Entry(before, 26), "Quit");
  EXPECT_EQ(getTable(), before);
}

}  // namespace
