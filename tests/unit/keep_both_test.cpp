#include "tools/settings/keep_both.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/test_files.h"
#include "tests/unit/test_paths.h"

namespace veltrane {
namespace {

using Keys = std::vector<std::string>;

const std::string start = "; mine\r\n[KeysConfig]\r\nRainModeKey = 114 ; rain\r\nFogModeKey = 117\r\n"
                          "[Gameplay]\r\nSkipNIS = 0\r\n";

// Another program's edit while the window had changes: each side's change
// stays, the window's winning on a setting both changed, and what differs
// is named.
TEST(KeepBoth, MakesTheWindowsChangesAgainOnTheNewFile)
{
    const TempFile file("Veltrane.ini", start);
    SettingsModel here;
    std::string error;
    ASSERT_TRUE(here.load(file.path, error)) << error;
    ASSERT_TRUE(here.set("RainModeKey", 120, error)) << error;
    ASSERT_TRUE(here.set("SkipNIS", 1, error)) << error;
    ASSERT_TRUE(here.set("FogModeKey", 118, error)) << error;
    ASSERT_TRUE(here.set("FogModeKey", 117, error)) << error; // and back: no change after all
    EXPECT_EQ(settingsChangedHere(here), (Keys{"RainModeKey", "SkipNIS"}));

    const std::string theirs = "; mine, and theirs\r\n[KeysConfig]\r\nRainModeKey = 115 ; rain\r\n"
                               "FogModeKey = 33\r\n[Gameplay]\r\nSkipNIS = 0\r\n";
    writeFile(file.path, theirs);
    SettingsModel onDisk;
    ASSERT_TRUE(onDisk.load(file.path, error)) << error;
    EXPECT_EQ(settingsThatDiffer(here, onDisk), (Keys{"RainModeKey", "FogModeKey", "SkipNIS"}));

    ASSERT_TRUE(keepBoth(here, onDisk, error)) << error;
    EXPECT_EQ(onDisk.bytes(), "; mine, and theirs\r\n[KeysConfig]\r\nRainModeKey = 120 ; rain\r\n"
                              "FogModeKey = 33\r\n[Gameplay]\r\nSkipNIS = 1\r\n");
    // Saved without a question: the changes are made on what is on disk.
    EXPECT_TRUE(onDisk.modified());
    EXPECT_FALSE(onDisk.changedOnDisk());
    EXPECT_EQ(onDisk.save(realFileSteps(), false, error), SaveOutcome::Saved) << error;
    EXPECT_EQ(readFile(file.path), onDisk.bytes());
}

// A setting the other program wrote unreadable stays so where the window did not touch it.
TEST(KeepBoth, LeavesWhatTheWindowDidNotChange)
{
    const TempFile file("Veltrane.ini", start);
    SettingsModel here;
    std::string error;
    ASSERT_TRUE(here.load(file.path, error)) << error;
    EXPECT_TRUE(settingsChangedHere(here).empty());
    ASSERT_TRUE(here.set("SkipNIS", 1, error)) << error;
    writeFile(file.path, "[KeysConfig]\r\nRainModeKey = F3\r\n");
    SettingsModel onDisk;
    ASSERT_TRUE(onDisk.load(file.path, error)) << error;
    ASSERT_TRUE(keepBoth(here, onDisk, error)) << error;
    EXPECT_EQ(onDisk.setting("RainModeKey").unreadableText, "F3");
    EXPECT_EQ(onDisk.setting("SkipNIS").value, 1);
}

} // namespace
} // namespace veltrane
