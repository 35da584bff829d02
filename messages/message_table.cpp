// The message table: its 68 keys and built-in defaults, and loading from a file.
#include "messages/message_table.h"

#include "messages/ini_file.h"

namespace {

// Pairs the key searched for in the language file with the text used when that search fails.
struct MessageEntry {
  const char* key;
  // Copied exactly as written, so the leading blank of " No more controller" is kept, whereas a
  // value read from a file loses its outer blanks.
  const char* defaultText;
};

// Index order is part of the interface: calling programs index the table directly.
constexpr MessageEntry kMessages[kMessageCount] = {
    {"Interface", "Interface"},
    {"Type", "Type"},
    {"FWVersion", "Version"},
    {"BaudRate", "BaudRate"},
    {"PanelList", "PanelList"},
    {"ActivePanel", "Active Panel"},
    {"AddPanel", "Add"},
    {"SearchPanel", "Search"},
    {"RemovePanel", "Remove"},
    {"Sound", "Sound"},
    {"NoSound", "No Sound"},
    {"SoundTouchDown", "Touch Down"},
    {"SoundTouchUp", "Touch Up"},
    {"MouseMode", "Mouse Mode"},
    {"Desktop", "Desktop Mode"},
    {"Drawing", "Drawing Mode"},
    {"ModeButton", "Mode Button"},
    {"DoubleClickSpeed", "Double Click Speed"},
    {"DoubleClickArea", "Double Click Area"},
    {"SlowDown", "Slow"},
    {"SpeedUp", "Fast"},
    {"ShrinkArea", "Small"},
    {"ExpandArea", "Large"},
    {"DrawTest", "Draw Test"},
    {"Cal4Pt", "Cal 4 Point"},
    {"About", "About"},
    {"Quit", "Quit"},
    {"Advanced", "Advanced"},
    {"Advance", "Advance"},
    {"Cal25Page", "25 pts calibration"},
    {"Clear", "Clear"},
    {"Cal25Pt", "25 pts Cal"},
    {"OEMProductName", " "},
    {"ProductName", "Quorvel"},
    {"CopyRight", "Copyright (C) Quorvel. All rights reserved."},
    {"Version", "Version 1.0.0.0922"},
    {"CalHint", "Please touch the blinking symbol until beep or stop blinking"},
    {"4PtsCalOk", "4 points calibration finished. Press Ok to continue."},
    {"4PtsCalFail", "4 points calibration fail! Calibrate again?"},
    {"25PtsCalOk", "25 points calibration finished. Press Ok to continue."},
    {"25PtsCalFail", "25 points calibration fail! Calibrate again?"},
    {"EEPROMFail", "Access EEPROM fail! Please Check it again!"},
    {"TrayDesktop", "Desktop"},
    {"TrayDrawing", "Drawing"},
    {"TrayName", "TouchScreen"},
    {"TrayMenuRightButton", "Right Button"},
    {"TrayMenuButton", "Button"},
    {"TrayExit", "Exit"},
    {"AddDeviceFound", " found a controller, add it?"},
    {"AddThisDevice", "Add this device?"},
    {"NoMoreDevice", " No more controller"},
    {"DeviceFoundOn", " A Controller found on "},
    {"ConfirmToRemove", " Are your sure to remove this controller? "},
    {"ConfirmToClear25Pts", " Are you sure to clear 25 pts coefficients?"},
    {"Language", "Language"},
    {"General", "General"},
    {"Setting", "Setting"},
    {"Frequency", "Frequency"},
    {"Duration", "Duration"},
    {"Visibility", "Cursor Visibility"},
    {"MultiMonitors", "Use Multiple Monitors"},
    {"Monitors", "Monitors"},
    {"InstalledController", "Installed Controllers"},
    {"AutoMapping", "Auto Mapping"},
    {"Apply", "Apply"},
    {"NormalMode", "Normal Mode"},
    {"ClickOnTouch", "Click On Touch"},
    {"ClickOnRelease", "Click On Release"},
};

}  // namespace

MessageTable::MessageTable(const char* fileName) { Load(fileName); }

MessageTable::~MessageTable() {
  // Runs from index 67 down to 0; the CString destructors that follow this body then meet only
  // empty strings.
  for (int index = kMessageCount - 1; index >= 0; --index) entries_[index].Empty();
}

void MessageTable::Load(const char* path) noexcept {
  // Read once for the whole loop. A path that cannot be read needs no check here, because the
  // reader then has no text and each GetString falls back to its default.
  IniFile file(path);
  for (int index = 0; index < kMessageCount; ++index) {
    const MessageEntry& entry = kMessages[index];
    // Placed inside the loop so that a failure on one entry does not keep the later ones from
    // being loaded.
    try {
      // GetString gathers the value in a local and assigns the entry last. A file line "Quit="
      // counts as absent, so that entry becomes the default "Quit".
      file.GetString(kMessageSection, entry.key, entries_[index], entry.defaultText);
    } catch (...) {  // out of memory: the default, or else the entry as it was
      // An exception leaving this handler would end the process, since Load is noexcept; a second
      // failure is therefore swallowed and the entry left alone.
      try {
        entries_[index] = entry.defaultText;
      } catch (...) {
      }
    }
  }
}

// There is no range check: index must lie in 0..67. Key(kCalHintIndex), for example, gives
// "CalHint".
const char* MessageTable::Key(int index) { return kMessages[index].key; }
// Gives the built-in text, whatever file has been loaded.
const char* MessageTable::DefaultText(int index) { return kMessages[index].defaultText; }
