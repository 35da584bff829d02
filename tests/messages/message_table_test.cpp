// The message table: 68 keys and defaults in index order, loading from a language
// file, reloading, and entry objects that keep their addresses.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fixture_path.h"
#include "messages/message_table.h"

namespace {

// Checks MessageTable in three ways: its keys and default texts, what a load or reload leaves in
// it, and how its entries lie in memory. The list below fixes the key and text of each index
// independently of the table. The first test compares DefaultText with that list, so the later
// checks can use DefaultText as their reference. Each test builds its own table, but the loads
// within the reload test share one and must stay in order, since each starts from what the
// previous one left.
struct Expected {
  const char* key;
  const char* text;
};

// Every entry as the calling programs expect it, in index order.
const Expected kExpected[kMessageCount] = {
    {"Interface", "Interface"}, {"Type", "Type"}, {"FWVersion", "Version"}, {"BaudRate", "BaudRate"},
    {"PanelList", "PanelList"}, {"ActivePanel", "Active Panel"}, {"AddPanel", "Add"},
    {"SearchPanel", "Search"}, {"RemovePanel", "Remove"}, {"Sound", "Sound"}, {"NoSound", "No Sound"},
    {"SoundTouchDown", "Touch Down"}, {"SoundTouchUp", "Touch Up"}, {"MouseMode", "Mouse Mode"},
    {"Desktop", "Desktop Mode"}, {"Drawing", "Drawing Mode"}, {"ModeButton", "Mode Button"},
    {"DoubleClickSpeed", "Double Click Speed"}, {"DoubleClickArea", "Double Click Area"},
    {"SlowDown", "Slow"}, {"SpeedUp", "Fast"}, {"ShrinkArea", "Small"}, {"ExpandArea", "Large"},
    {"DrawTest", "Draw Test"}, {"Cal4Pt", "Cal 4 Point"}, {"About", "About"}, {"Quit", "Quit"},
    {"Advanced", "Advanced"}, {"Advance", "Advance"}, {"Cal25Page", "25 pts calibration"},
    {"Clear", "Clear"}, {"Cal25Pt", "25 pts Cal"}, {"OEMProductName", " "}, {"ProductName", "Quorvel"},
    {"CopyRight", nullptr},  // its wording is free
    {"Version", "Version 1.0.0.0922"},
    {"CalHint", "Please touch the blinking symbol until beep or stop blinking"},
    {"4PtsCalOk", "4 points calibration finished. Press Ok to continue."},
    {"4PtsCalFail", "4 points calibration fail! Calibrate again?"},
    {"25PtsCalOk", "25 points calibration finished. Press Ok to continue."},
    {"25PtsCalFail", "25 points calibration fail! Calibrate again?"},
    {"EEPROMFail", "Access EEPROM fail! Please Check it again!"}, {"TrayDesktop", "Desktop"},
    {"TrayDrawing", "Drawing"}, {"TrayName", "TouchScreen"}, {"TrayMenuRightButton", "Right Button"},
    {"TrayMenuButton", "Button"}, {"TrayExit", "Exit"}, {"AddDeviceFound", " found a controller, add it?"},
    {"AddThisDevice", "Add this device?"}, {"NoMoreDevice", " No more controller"},
    {"DeviceFoundOn", " A Controller found on "},
    {"ConfirmToRemove", " Are your sure to remove this controller? "},
    {"ConfirmToClear25Pts", " Are you sure to clear 25 pts coefficients?"}, {"Language", "Language"},
    {"General", "General"}, {"Setting", "Setting"}, {"Frequency", "Frequency"}, {"Duration", "Duration"},
    {"Visibility", "Cursor Visibility"}, {"MultiMonitors", "Use Multiple Monitors"},
    {"Monitors", "Monitors"}, {"InstalledController", "Installed Controllers"},
    {"AutoMapping", "Auto Mapping"}, {"Apply", "Apply"}, {"NormalMode", "Normal Mode"},
    {"ClickOnTouch", "Click On Touch"}, {"ClickOnRelease", "Click On Release"},
};

// Entries that the file gives differ from their defaults; all others are defaults.
void ExpectDefaultsExcept(const MessageTable& table, const std::set<int>& changed) {
  // Indices in the set are skipped, not required to differ, so the caller compares their texts
  // itself. An empty set demands the default in every entry.
  for (int i = 0; i < kMessageCount; ++i) {
    if (changed.count(i) == 0) {
      EXPECT_EQ(std::string(table[i]), MessageTable::DefaultText(i)) << "entry " << i;
    }
  }
}

TEST(MessageTable, KeysAndDefaultsInIndexOrderWithoutAFile) {
  MessageTable table(FixturePath("no_such_file.ini").c_str());
  for (int i = 0; i < kMessageCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(MessageTable::Key(i), kExpected[i].key);
    // A null text cannot be made into a std::string. Such an entry is still held to DefaultText
    // below.
    if (kExpected[i].text != nullptr) {
      EXPECT_EQ(std::string(table[i]), kExpected[i].text);
    }
    EXPECT_EQ(std::string(table[i]), MessageTable::DefaultText(i));
  }
  EXPECT_FALSE(table[34].IsEmpty());  // a copyright notice of some wording
  // Ties the constant to the key order: CalHint stands at index 36 of the list, the index the
  // reload test uses as a plain number.
  EXPECT_STREQ(MessageTable::Key(kCalHintIndex), "CalHint");
}

TEST(MessageTable, AFileOverridesItsKeysAndReloadingResetsTheRest) {
  MessageTable table(FixturePath("language_de.ini").c_str());
  // Taken before any reload, to be compared after the last one.
  const CString* entries = table.Entries();
  EXPECT_EQ(std::string(table[0]), "Schnittstelle");
  // The escape is the single byte 0xFC, so the file's bytes must arrive unconverted; as UTF-8 the
  // letter would take two bytes.
  EXPECT_EQ(std::string(table[36]), "Bitte das blinkende Symbol ber\xfchren");  // key in other case
  EXPECT_EQ(std::string(table[33]), "Quorvel Deutsch");
  EXPECT_EQ(std::string(table[26]), "Beenden");
  EXPECT_EQ(std::string(table[67]), "Klick beim Loslassen");
  EXPECT_EQ(std::string(table[28]), "Weiter");
  // Advance (28) is a prefix of Advanced (27), so a lookup that matched only the start of a key
  // could mix the two up.
  EXPECT_EQ(std::string(table[27]), "Advanced");  // a key of its own
  EXPECT_EQ(std::string(table[47]), "Exit");  // given only under a later section
  ExpectDefaultsExcept(table, {0, 26, 28, 33, 36, 67});

  // This file gives only entry 36, so 0, 26, 28, 33 and 67, which the first file had set, must
  // fall back to their defaults.
  table.Load(FixturePath("language_calhint_only.ini").c_str());
  EXPECT_EQ(std::string(table[36]), "Only the prompt");
  ExpectDefaultsExcept(table, {36});

  // Entry 36 still holds the previous file's text here, so a missing file has to reset the table,
  // not leave it as it was.
  table.Load(FixturePath("no_such_file.ini").c_str());
  ExpectDefaultsExcept(table, {});
  table.Load(nullptr);  // no path at all: the defaults too
  ExpectDefaultsExcept(table, {});
  EXPECT_EQ(table.Entries(), entries);  // the entry objects never move
}

TEST(MessageTable, EntriesAreContiguousStringObjects) {
  static_assert(sizeof(MessageTable) == kMessageCount * sizeof(CString), "68 string objects and nothing else");
  MessageTable table(FixturePath("language_de.ini").c_str());
  // Reads each string object as the one character pointer it holds, the way a caller that sees the
  // table as an array of pointers does. This works only while a CString is exactly as large as a
  // pointer.
  const char* const* pointers = reinterpret_cast<const char* const*>(table.Entries());
  for (int i = 0; i < kMessageCount; ++i) {
    // The header lies directly before the characters, so stepping back by one CStringData from the
    // text reaches it.
    const auto* header = reinterpret_cast<const CStringData*>(pointers[i]) - 1;
    EXPECT_EQ(pointers[i], static_cast<const char*>(table[i]));
    // The stored length must equal the count up to the first NUL byte: "Beenden" in entry 26 needs
    // 7.
    EXPECT_EQ(header->nDataLength, static_cast<int>(std::string(pointers[i]).size())) << "entry " << i;
  }
}

}  // namespace
