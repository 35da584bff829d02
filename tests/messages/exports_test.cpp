// The message table through its exports, as a calling program reads it: an array
// of one-pointer string objects at an address that never changes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Vantrix.h"
#include "fixture_path.h"

namespace {

std::string Text(const VantrixString* table, int index) { return table[index].text; }

int HeaderLength(const VantrixString& entry) {
  return (reinterpret_cast<const VantrixStringHeader*>(entry.text) - 1)->length;
}

TEST(MessageExports, UpdateLanguageReloadsTheTableAtTheSameAddress) {
  VantrixString* table = GetMsgStringPointer();
  ASSERT_NE(table, nullptr);

  UpdateLanguage(FixturePath("language_de.ini").c_str());
  EXPECT_EQ(GetMsgStringPointer(), table);
  EXPECT_EQ(Text(table, 0), "Schnittstelle");
  EXPECT_EQ(Text(table, VANTRIX_MESSAGE_CALHINT), "Bitte das blinkende Symbol ber\xfchren");
  for (int i = 0; i < VANTRIX_MESSAGE_COUNT; ++i) {
    EXPECT_EQ(HeaderLength(table[i]), static_cast<int>(std::strlen(table[i].text))) << "entry " << i;
  }

  UpdateLanguage(FixturePath("language_calhint_only.ini").c_str());
  EXPECT_EQ(GetMsgStringPointer(), table);
  EXPECT_EQ(Text(table, 0), "Interface");
  EXPECT_EQ(Text(table, VANTRIX_MESSAGE_CALHINT), "Only the prompt");

  UpdateLanguage(FixturePath("no_such_file.ini").c_str());
  EXPECT_EQ(Text(table, VANTRIX_MESSAGE_CALHINT), "Please touch the blinking symbol until beep or stop blinking");
  EXPECT_EQ(Text(table, 33), "Quorvel");
  UpdateLanguage(FixturePath("language_calhint_only.ini").c_str());
  UpdateLanguage(nullptr);  // no path: back to the defaults, no crash
  EXPECT_EQ(Text(table, VANTRIX_MESSAGE_CALHINT), "Please touch the blinking symbol until beep or stop blinking");
  EXPECT_EQ(GetMsgStringPointer(), table);
}

}  // namespace
