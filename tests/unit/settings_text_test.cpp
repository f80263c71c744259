#include "tools/settings/settings_text.h"

#include <gtest/gtest.h>

#include <string>

namespace veltrane {
namespace {

SettingsModel modelOf(const std::string &bytes)
{
    SettingsModel model;
    model.loadBytes("Veltrane.ini", bytes, true);
    return model;
}

struct ShownCase {
    const char *name;
    const char *file;
    const char *key;
    const char *shown; ///< hotkeyText for a hotkey, valueNote otherwise
};

class SettingShown : public testing::TestWithParam<ShownCase> {};

TEST_P(SettingShown, AsTheWindowShowsIt)
{
    const ShownCase &c = GetParam();
    const SettingState state = modelOf(c.file).setting(c.key);
    EXPECT_EQ(state.kind == SettingKind::Hotkey ? hotkeyText(state) : valueNote(state), c.shown);
}

const ShownCase shownCases[] = {
    {"hotkey_from_file", "[KeysConfig]\nRainModeKey = 0x78\n", "RainModeKey", "F9 (120)"},
    {"hotkey_by_default", "", "DebugCameraKey", "Backspace (8), default"},
    {"hotkey_unreadable_as_written", "[KeysConfig]\nRainModeKey = F3\n", "RainModeKey", "unreadable: F3"},
    {"hotkey_no_key_has", "[KeysConfig]\nFogModeKey = 300\n", "FogModeKey", "unknown key (300)"},
    {"switch_on_needs_no_note", "[Gameplay]\nSkipNIS = 1\n", "SkipNIS", ""},
    {"switch_two_is_off", "[Gameplay]\nSkipNIS = 2\n", "SkipNIS", "2 in the file: off"},
    {"switch_unreadable", "[Gameplay]\nSkipMovie = yes\n", "SkipMovie", "unreadable: yes"},
    {"music_none_needs_no_note", "[Gameplay]\nMusicToSkip = 0\n", "MusicToSkip", ""},
    {"music_five_skips_nothing", "[Gameplay]\nMusicToSkip = 5\n", "MusicToSkip",
     "5 in the file: the key does nothing"},
    {"music_unreadable", "[Gameplay]\nMusicToSkip = canyon\n", "MusicToSkip", "unreadable: canyon"},
};
INSTANTIATE_TEST_SUITE_P(Settings, SettingShown, testing::ValuesIn(shownCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SharedMarker, NamesTheOneThatActsOnEveryRowOfTheKey)
{
    // Three on F9, two on K; the poll order (rain, fog, drift...) decides.
    const SettingsModel model =
        modelOf("[KeysConfig]\nAutoDriveMode = 120\nFogModeKey = 120\nRainModeKey = 120\n"
                "SkipMusicKey = 75\n");
    const auto shared = model.sharedHotkeys();
    EXPECT_EQ(sharedMarker(shared, "RainModeKey"), "Same key as Fog, Auto drive: this one acts");
    EXPECT_EQ(sharedMarker(shared, "FogModeKey"), "Same key as Rain, Auto drive: only Rain acts");
    EXPECT_EQ(sharedMarker(shared, "AutoDriveMode"), "Same key as Rain, Fog: only Rain acts");
    EXPECT_EQ(sharedMarker(shared, "DriftModeKey"), "Same key as Skip music: this one acts");
    EXPECT_EQ(sharedMarker(shared, "SkipMusicKey"), "Same key as Drift mode: only Drift mode acts");
    EXPECT_EQ(sharedMarker(shared, "HeatIncreaseKey"), "");
}

TEST(FindingsText, EachFindingWithItsLineAndFixIndentedForTheEditControl)
{
    EXPECT_EQ(findingsText(modelOf("[Gameplay]\nSkipNIS = 1\n").analysis()),
              "No findings: every line does what it seems.");

    const std::string text = findingsText(modelOf("[Gameplay]\nSkipMovies = 1\nSkipNIS = 2\n").analysis());
    EXPECT_NE(text.find("Line 2: \"SkipMovies = 1\"\r\n    "), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n    Fix: did you mean SkipMovie?"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n\r\nLine 3: \"SkipNIS = 2\""), std::string::npos) << text;
    // Every line feed is part of a CR LF, and what follows a break is indented.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        EXPECT_EQ(text[at - 1], '\r') << text;
}

TEST(FindingsText, AnUnreadableValueSaysHowToFixItInTheWindow)
{
    const std::string hint = "Or here: Change or Default on its row";
    EXPECT_NE(findingsText(modelOf("[KeysConfig]\nRainModeKey = F3\n").analysis()).find(hint),
              std::string::npos);
    EXPECT_EQ(findingsText(modelOf("[Gameplay]\nSkipNIS = 2\n").analysis()).find(hint), std::string::npos);
}

TEST(FindingsText, CountsWhatIsNotListed)
{
    std::string file = "[Gameplay]\n";
    for (int i = 0; i < 25; ++i)
        file += "Unknown" + std::to_string(i) + " = 1\n";
    const std::string text = findingsText(modelOf(file).analysis());
    EXPECT_NE(text.find("... and 5 more findings of the same kinds, not listed."), std::string::npos) << text;
}

TEST(Verdict, SaysWhatTheModuleDoesWithTheFile)
{
    EXPECT_EQ(verdict(modelOf("[Gameplay]\nSkipNIS = 1\n")),
              "Veltrane loads this file, and every line does what it seems.");
    EXPECT_EQ(verdict(modelOf("[Gameplay]\nSkipNIS = 2\n")),
              "Veltrane loads this file; 1 finding says where it will not do what the file seems to ask.");
    EXPECT_EQ(verdict(modelOf("[KeysConfig]\nRainModeKey = F3\n")).rfind("Veltrane will refuse to load", 0),
              0u);
    const std::string utf16("\xFF\xFE[\0G\0]\0\r\0\n\0", 12);
    EXPECT_EQ(verdict(modelOf(utf16)).rfind("Saved as UTF-16", 0), 0u);
}

} // namespace
} // namespace veltrane
