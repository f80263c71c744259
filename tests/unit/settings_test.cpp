/*
 * Checks how readSettings fills a Settings record from a file and how musicSkipChoiceFor derives
 * the music choice. Most tests write a text or name a path, read it through the helpers below and
 * compare the whole record as a list of strings. The lookup test calls readSettings itself,
 * because it needs the half-filled record that remains after an exception.
 */
#include "config/settings.h"

#include <gtest/gtest.h>

#include "tests/unit/test_paths.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "config/config_file.h"
#include "platform/fake/fake_platform.h"

namespace veltrane {
namespace {


// Starts from a reset fake platform, so that one read cannot affect the next. MusicSkipChoice is
// computed in a second step, after MusicToSkip has been read. An unreadable value throws out of
// here, and the caller gets no record.
Settings read(const std::string &path)
{
    fake::reset();
    Settings result;
    readSettings(ConfigFile(path), result);
    result.MusicSkipChoice = musicSkipChoiceFor(result.MusicToSkip);
    return result;
}

// The temporary file is a local, so it lives until read() has returned its result.
Settings readText(const std::string &content)
{
    const TempFile file("settings.ini", content);
    return read(file.path);
}

// The record as "Key=value" lines, in declaration order, for readable diffs.
std::vector<std::string> fields(const Settings &s)
{
    // Thirteen values looked up in the file, then the derived MusicSkipChoice. The order must
    // match the expected lists, which are compared position by position.
    return {"DriftModeKey=" + std::to_string(s.DriftModeKey),
            "DebugCameraKey=" + std::to_string(s.DebugCameraKey),
            "HeatDecreaseKey=" + std::to_string(s.HeatDecreaseKey),
            "HeatIncreaseKey=" + std::to_string(s.HeatIncreaseKey),
            "RainModeKey=" + std::to_string(s.RainModeKey),
            "SkipMusicKey=" + std::to_string(s.SkipMusicKey),
            "FogModeKey=" + std::to_string(s.FogModeKey),
            "AutoDriveMode=" + std::to_string(s.AutoDriveMode),
            "UnlockAllThings=" + std::to_string(s.UnlockAllThings),
            "ShowAllCarsInFE=" + std::to_string(s.ShowAllCarsInFE),
            "SkipNIS=" + std::to_string(s.SkipNIS),
            "SkipMovie=" + std::to_string(s.SkipMovie),
            "MusicToSkip=" + std::to_string(s.MusicToSkip),
            "MusicSkipChoice=" + std::to_string(s.MusicSkipChoice)};
}

const std::vector<std::string> defaults = {
    "DriftModeKey=75",   "DebugCameraKey=8", "HeatDecreaseKey=115", "HeatIncreaseKey=116",
    "RainModeKey=114",   "SkipMusicKey=84",  "FogModeKey=117",      "AutoDriveMode=118",
    "UnlockAllThings=0", "ShowAllCarsInFE=0", "SkipNIS=0",          "SkipMovie=0",
    "MusicToSkip=1",     "MusicSkipChoice=1"};

// An absent file is not an error: each lookup falls back to its default.
TEST(SettingsTest, NoFileGivesTheDefaults)
{
    EXPECT_EQ(fields(read(testTempPath("absent.ini").string())), defaults);
}

TEST(SettingsTest, SampleFileGivesExactlyTheDefaults)
{
    EXPECT_EQ(fields(read(VELTRANE_SAMPLE_INI)), defaults);
}

// Each value differs from its field's default, so a lookup that missed the file would show. The
// section names are in other cases than usual and still match, 0x74 is read as 7 * 16 + 4 = 116,
// and a switch keeps 9 as it is instead of being cut to 0 or 1.
TEST(SettingsTest, FullFileFillsEveryField)
{
    const Settings s = readText("[keysconfig]\n"
                                     "DriftModeKey=1\nDebugCameraKey=2\nHeatDecreaseKey=3\nHeatIncreaseKey=4\n"
                                     "RainModeKey=5\nSkipMusicKey=6\nFogModeKey=7\nAutoDriveMode=0x74\n"
                                     "[GAMEPLAY]\n"
                                     "UnlockAllThings=9\nShowAllCarsInFE=10\nSkipNIS=11\nSkipMovie=12\nMusicToSkip=2\n");
    EXPECT_EQ(fields(s), (std::vector<std::string>{
                             "DriftModeKey=1", "DebugCameraKey=2", "HeatDecreaseKey=3", "HeatIncreaseKey=4",
                             "RainModeKey=5", "SkipMusicKey=6", "FogModeKey=7", "AutoDriveMode=116",
                             "UnlockAllThings=9", "ShowAllCarsInFE=10", "SkipNIS=11", "SkipMovie=12",
                             "MusicToSkip=2", "MusicSkipChoice=2"}));
}

// An unreadable value in the n-th lookup leaves exactly the fields of the
// earlier lookups filled: this pins the order of the thirteen lookups.
TEST(SettingsTest, LookupsRunInOrderAndStopAtAnUnreadableValue)
{
    for (std::size_t bad = 0; bad < settingLookups.size(); ++bad) {
        std::string text;
        // Lookup i gets the value 1000 + i, so each field shows which lookup filled it. The
        // section header is repeated before each key, which lets the keys follow lookup order.
        for (std::size_t i = 0; i < settingLookups.size(); ++i)
            text += "[" + std::string(settingLookups[i].section) + "]\n" + settingLookups[i].key + " = " +
                    (i == bad ? "word" : std::to_string(1000 + i)) + "\n";
        fake::reset();
        const TempFile file("settings.ini", text);
        const ConfigFile config(file.path);
        Settings s;
        // A value that musicSkipChoiceFor gives in none of the cases below, so any write to the
        // field would be noticed.
        s.MusicSkipChoice = -5;
        EXPECT_THROW(readSettings(config, s), std::invalid_argument);
        // With bad = 2, fields 0 and 1 hold 1000 and 1001, and the rest are still 0: not even the
        // defaults are filled in after the throw.
        for (std::size_t i = 0; i < settingLookups.size(); ++i)
            EXPECT_EQ(s.*settingLookups[i].field, i < bad ? static_cast<std::int32_t>(1000 + i) : 0)
                << "bad lookup " << settingLookups[bad].key << ", field " << settingLookups[i].key;
        EXPECT_EQ(s.MusicSkipChoice, -5);
    }
}

// Anything but 1 or 2 becomes 0, including a negative number and the largest 32-bit value, so no
// range check is needed after it.
TEST(SettingsTest, MusicSkipChoiceKeepsOnlyOneAndTwo)
{
    const std::pair<std::int32_t, std::int32_t> cases[] = {{1, 1}, {2, 2}, {0, 0}, {3, 0}, {-1, 0},
                                                           {0x7FFFFFFF, 0}};
    for (auto [musicToSkip, choice] : cases)
        EXPECT_EQ(musicSkipChoiceFor(musicToSkip), choice) << musicToSkip;
}

} // namespace
} // namespace veltrane
