// The state file: what it keeps comes back whole, and a file that is not whole
// or not right is refused without touching the state.
#include <dirent.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "daemon/state_file.h"
#include "daemon_fixture.h"

namespace {

using vx::daemon_test::TempFolder;

// Saves a known state to a fresh folder, then checks what loading gives back when the file is
// whole, replaced, damaged or missing. The fixture's SetUp writes the good file, so each of its
// tests starts from one; the damage tests read its bytes, change them and write them back before
// loading. ReadFile gives an empty vector when the file cannot be opened.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  // A folder that cannot be opened ends the loop at once and gives an empty list. Names starting
  // with a dot are skipped, which also drops "." and "..".
  while (dirent* entry = dir != nullptr ? readdir(dir) : nullptr)
    if (entry->d_name[0] != '.') names.push_back(entry->d_name);
  if (dir != nullptr) closedir(dir);
  return names;
}

class StateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.path() + "/vantrixd.state";
    // The reset has to come before the values below, since it would put the rotation back to 0.
    PalmlinkCoreReset(&kept_);
    kept_.settings.rotation = 3;
    kept_.settings.filter[6] = 128;
    uint8_t record[PALMLINK_PANEL_RECORD_SIZE];
    // The pattern wraps at 256: byte 37 would be 259 - 256 = 3. Neighbouring bytes differ, so
    // shifted or lost bytes show up in the comparison.
    for (size_t i = 0; i < sizeof record; ++i) record[i] = static_cast<uint8_t>(i * 7);
    // The first four bytes are then overwritten with the device index, the same one the record is
    // stored under.
    std::memcpy(record, &kDevice, 4);
    PalmlinkCoreSetPanelRecord(&kept_, kDevice, record);
    PalmlinkCoreAssignPort(&kept_, kDevice, "COM3", 1);
    ASSERT_TRUE(vx::daemon::SaveState(path_, kept_));
  }

  static constexpr int32_t kDevice = 2;
  TempFolder folder_;
  std::string path_;
  PalmlinkCore kept_;
};

TEST_F(StateFile, WhatWasSavedComesBack) {
  PalmlinkCore loaded;
  PalmlinkCoreReset(&loaded);
  ASSERT_TRUE(vx::daemon::LoadState(path_, &loaded));
  EXPECT_EQ(std::memcmp(&loaded.settings, &kept_.settings, sizeof loaded.settings), 0);
  uint8_t a[PALMLINK_PANEL_RECORD_SIZE], b[PALMLINK_PANEL_RECORD_SIZE];
  PalmlinkCorePanelRecord(&loaded, kDevice, a);
  PalmlinkCorePanelRecord(&kept_, kDevice, b);
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
  const PalmlinkPort* port = PalmlinkCoreFindPort(&loaded, kDevice, 0);
  ASSERT_NE(port, nullptr);
  EXPECT_STREQ(port->name, "COM3");
  EXPECT_EQ(port->hold, 1);
  EXPECT_EQ(port->held, 0u);  // no port is open in a state just loaded
}

TEST_F(StateFile, ASaveReplacesTheFileAndLeavesNothingBeside) {
  // SetUp saved rotation 3, so reading 1 below proves that the second save took the first one's
  // place.
  kept_.settings.rotation = 1;
  ASSERT_TRUE(vx::daemon::SaveState(path_, kept_));
  // The whole listing is compared, so a temporary file left by the save would fail here unless its
  // name began with a dot.
  EXPECT_EQ(FilesIn(folder_.path()), std::vector<std::string>{"vantrixd.state"});
  PalmlinkCore loaded;
  ASSERT_TRUE(vx::daemon::LoadState(path_, &loaded));
  EXPECT_EQ(loaded.settings.rotation, 1u);
}

// A file a crash or a fault left behind: refused, and the state stays as it was.
struct Damage {
  const char* name;
  // A plain function pointer that edits the bytes in place; the lambdas given for it cannot
  // capture anything.
  void (*apply)(std::vector<uint8_t>& bytes);
};

// GoogleTest finds this by argument type and prints the name instead of the struct's raw bytes.
void PrintTo(const Damage& damage, std::ostream* os) { *os << damage.name; }

class DamagedStateFile : public StateFile, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedStateFile, IsRefusedAndChangesNothing) {
  std::vector<uint8_t> bytes = ReadFile(path_);
  GetParam().apply(bytes);
  WriteFile(path_, bytes);
  PalmlinkCore state;
  PalmlinkCoreReset(&state);
  // A marker the load must not overwrite. The rotation is the second check: the file was saved
  // with 3, so a load that copied settings before refusing the file would not leave 0.
  state.settings.languageId = 0x0411;
  EXPECT_FALSE(vx::daemon::LoadState(path_, &state));
  EXPECT_EQ(state.settings.languageId, 0x0411u);
  EXPECT_EQ(state.settings.rotation, 0u);
}

// OneBitFlipped keeps the length, so only a check of the contents can catch it; TrailingBytes
// keeps all the saved bytes, so only the length gives it away.
INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedStateFile,
    ::testing::Values(Damage{"Empty", [](std::vector<uint8_t>& b) { b.clear(); }},
                      Damage{"CutShort", [](std::vector<uint8_t>& b) { b.pop_back(); }},
                      Damage{"HeaderOnly", [](std::vector<uint8_t>& b) { b.resize(20); }},
                      Damage{"OneBitFlipped", [](std::vector<uint8_t>& b) { b[b.size() / 2] ^= 0x10; }},
                      Damage{"AnotherFormat", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
                      Damage{"TrailingBytes", [](std::vector<uint8_t>& b) { b.push_back(0); }}),
    [](const ::testing::TestParamInfo<Damage>& info) { return info.param.name; });

TEST_F(StateFile, AWriteCutOffBeforeItsRenameLeavesTheOldState) {
  // What a crash during a save leaves: the new file half written beside the old one.
  std::vector<uint8_t> half = ReadFile(path_);
  half.resize(half.size() / 2);
  // The half file lies under another name, so the load must take path_ alone and still find the
  // rotation 3 from SetUp.
  WriteFile(path_ + ".new.12345", half);
  PalmlinkCore loaded;
  ASSERT_TRUE(vx::daemon::LoadState(path_, &loaded));
  EXPECT_EQ(loaded.settings.rotation, 3u);
}

TEST(StateFileMissing, IsRefused) {
  PalmlinkCore state;
  PalmlinkCoreReset(&state);
  EXPECT_FALSE(vx::daemon::LoadState("/nonexistent/vantrixd.state", &state));
  // Saving fails as well: a missing folder is reported and not created.
  EXPECT_FALSE(vx::daemon::SaveState("/nonexistent/vantrixd.state", state));
}

}  // namespace
