#include "tools/settings/settings_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/test_paths.h"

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
    {"hotkey_empty_says_so", "[KeysConfig]\nRainModeKey =\n", "RainModeKey", "unreadable: no value"},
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

TEST(SharedMarker, NamesTheOneThatActsOnEveryRowOfTheKeyInFull)
{
    // Three on F9, two on K, four on F2; the poll order (rain, fog, drift...) decides.
    const SettingsModel model =
        modelOf("[KeysConfig]\nAutoDriveMode = 120\nFogModeKey = 120\nRainModeKey = 120\n"
                "SkipMusicKey = 75\nDebugCameraKey = 113\nHeatIncreaseKey = 113\nHeatDecreaseKey = 113\n"
                "DriftModeKey = 113\n");
    const auto shared = model.sharedHotkeys();
    EXPECT_EQ(sharedMarker(shared, "RainModeKey"), "Shared with Fog and Auto drive: Rain acts");
    EXPECT_EQ(sharedMarker(shared, "FogModeKey"), "Shared with Rain and Auto drive: Rain acts");
    EXPECT_EQ(sharedMarker(shared, "AutoDriveMode"), "Shared with Rain and Fog: Rain acts");
    EXPECT_EQ(sharedMarker(shared, "SkipMusicKey"), "");
    // Beyond two others the row counts them; its tooltip names them all.
    EXPECT_EQ(sharedMarker(shared, "HeatDecreaseKey"), "Shared with 3 others: Drift mode acts");
    EXPECT_EQ(
        sharedDetail(shared, "HeatDecreaseKey"),
        "Heat down shares F2 with Drift mode, Debug camera and Heat up. Veltrane checks Drift mode first, "
        "so only Drift mode acts.");
    EXPECT_EQ(sharedDetail(shared, "SkipMusicKey"), "");
}

struct WordingCase {
    const char *name;
    std::string file; ///< bytes, NULs of UTF-16 included
    const char *says; ///< a part of findingsText
};

class FindingWording : public testing::TestWithParam<WordingCase> {};

// The window's own words: rows by their names, the one control that fixes
// it, and never veltrane-check's console words.
TEST_P(FindingWording, SpeaksOfTheWindowsRowsAndControls)
{
    const WordingCase &c = GetParam();
    const std::string text = findingsText(modelOf(c.file));
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_EQ(text.find("veltrane-check"), std::string::npos) << text;
    EXPECT_EQ(text.find("module"), std::string::npos) << text;
    EXPECT_EQ(text.find("--set"), std::string::npos) << text;
}

const WordingCase wordingCases[] = {
    {"shared_key_by_row_names", "[KeysConfig]\nDriftModeKey = 114\n",
     "Drift mode and Rain are both on F3: only Rain acts.\r\n    Fix: click Change on the Drift mode or the "
     "Rain row and press a key no other hotkey uses."},
    {"key_name_offers_the_one_click_fix", "[KeysConfig]\nRainModeKey = F3\n",
     "Rain is written as F3, the name of a key, not its number: Veltrane cannot read it, so it refuses to "
     "load "
     "the file and none of its hotkeys or switches work.\r\n    Fix: click \"Use F3 (114) for Rain\" above "
     "this list."},
    {"unreadable_hotkey_by_its_change", "[KeysConfig]\nFogModeKey = fog\n",
     "Fix: click Change on the Fog row."},
    {"unreadable_switch_by_its_box", "[Gameplay]\nSkipMovie = yes\n",
     "Veltrane cannot read Skip movies (\"yes\"), so it refuses to load the file"},
    {"empty_value_says_so", "[Gameplay]\nSkipNIS =\n", "Skip cutscenes (it has no value)"},
    {"switch_two", "[Gameplay]\nSkipNIS = 2\n",
     "Skip cutscenes is 2 in the file: only 1 turns it on, so it stays off.\r\n    Fix: tick or untick Skip "
     "cutscenes."},
    {"music_five", "[Gameplay]\nMusicToSkip = 5\n", "Fix: pick a choice under \"The music key skips\"."},
    {"code_no_key_has", "[KeysConfig]\nFogModeKey = 300\n",
     "Fog is on 300, a code no key has: it never acts."},
    {"text_fix_goes_to_notepad", "[Gameplay]\nSkipMovies = 1\n",
     "Veltrane knows no key named SkipMovies and ignores this line.\r\n    Fix in Notepad (click Edit in "
     "Notepad): did you mean SkipMovie?"},
    {"console_command_cut", "[KeysConfig]\nRainModeKey = 120\n[keysconfig]\nFogModeKey = 120\n",
     "give FogModeKey a key of its own."},
    {"utf16_quotes_nothing", std::string("\xFF\xFE[\0G\0]\0\r\0\n\0", 12),
     "Line 1:\r\n    The file is saved as UTF-16"},
};
INSTANTIATE_TEST_SUITE_P(Findings, FindingWording, testing::ValuesIn(wordingCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FindingsText, EachFindingWithItsLineAndFixIndentedForTheEditControl)
{
    EXPECT_EQ(findingsText(modelOf("[Gameplay]\nSkipNIS = 1\n")),
              "No findings: every line does what it seems.");

    const std::string text = findingsText(modelOf("[Gameplay]\nSkipMovies = 1\nSkipNIS = 2\n"));
    EXPECT_NE(text.find("Line 2: \"SkipMovies = 1\"\r\n    "), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n\r\nLine 3: \"SkipNIS = 2\""), std::string::npos) << text;
    // Every line feed is part of a CR LF, and what follows a break is indented.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        EXPECT_EQ(text[at - 1], '\r') << text;
}

// The window names a new file an interrupted save left beside the file, as the check does.
TEST(FindingsText, NamesANewFileAnInterruptedSaveLeft)
{
    const std::filesystem::path folder = testTempPath("leftover");
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "~vt00c0ffee42", std::ios::binary) << "[Gameplay]\r\nSki";
    SettingsModel model;
    model.loadBytes(folder / "Veltrane.ini", "[Gameplay]\r\nSkipNIS = 1\r\n", true);
    const std::string text = findingsText(model);
    std::filesystem::remove_all(folder);
    EXPECT_NE(text.find("~vt00c0ffee42"), std::string::npos) << text;
    EXPECT_NE(text.find("then delete it"), std::string::npos) << text;
}

// Broken by the window's width, each sentence keeps its indent on every
// line, and loses no word.
TEST(FindingsText, LinesBrokenForTheListKeepTheirIndent)
{
    const SettingsModel model =
        modelOf("[Gameplay]\nSkipMovies = 1\nSkipNIS = 2\n[KeysConfig]\nFogModeKey = 114\n");
    const std::string whole = findingsText(model);
    const std::string narrow = findingsText(model, 40);
    std::size_t lines = 0;
    for (std::size_t start = 0; start < narrow.size();) {
        const std::size_t end = std::min(narrow.find("\r\n", start), narrow.size());
        const std::string line = narrow.substr(start, end - start);
        EXPECT_LE(line.size(), 40u) << line;
        EXPECT_TRUE(line.empty() || line.rfind("Line ", 0) == 0 || line.rfind("    ", 0) == 0) << line;
        start = end + 2;
        ++lines;
    }
    EXPECT_GT(lines, 12u) << narrow;
    const auto words = [](const std::string &text) {
        std::vector<std::string> found;
        std::istringstream in(text);
        for (std::string word; in >> word;)
            found.push_back(word);
        return found;
    };
    EXPECT_EQ(words(narrow), words(whole));
}

TEST(OneClickFix, AKeyWrittenByItsNameGetsItsCodeInOneClick)
{
    SettingsModel model = modelOf("[KeysConfig]\nRainModeKey = F3\nFogModeKey = fog\n");
    const auto fix = oneClickFix(model.analysis());
    ASSERT_TRUE(fix);
    EXPECT_EQ(fix->key, "RainModeKey");
    EXPECT_EQ(fix->value, 114);
    EXPECT_EQ(fix->label, "&Use F3 (114) for Rain");
    // Made, it leaves only the value no click can guess.
    std::string error;
    ASSERT_TRUE(model.set(fix->key, fix->value, error)) << error;
    EXPECT_FALSE(oneClickFix(model.analysis()));
    EXPECT_TRUE(model.refusesToLoad());
    EXPECT_FALSE(oneClickFix(modelOf("[KeysConfig]\nRainModeKey = 300\n").analysis()));
    // A key name in a block Veltrane never reads fixes nothing it loads.
    EXPECT_FALSE(
        oneClickFix(modelOf("[KeysConfig]\nFogModeKey = 117\n[keysconfig]\nRainModeKey = F3\n").analysis()));
}

// A refusal's reason after "Not saved." reads as a sentence of its own.
TEST(Sentence, AReasonBecomesOneSentence)
{
    EXPECT_EQ(sentence("it is read-only; to let it change, clear \"Read-only\" in its Properties"),
              "It is read-only; to let it change, clear \"Read-only\" in its Properties.");
    EXPECT_EQ(sentence("Even with administrator rights the system denied access to C:\\a."),
              "Even with administrator rights the system denied access to C:\\a.");
    EXPECT_EQ(sentence(""), "");
}

// Said at the key press, whichever of the two rows was changed.
TEST(KeyTakenNote, NamesTheRowThatHasTheKeyAndTheOneThatActs)
{
    const SettingsModel rainOnFogsKey = modelOf("[KeysConfig]\nRainModeKey = 117\nFogModeKey = 117\n");
    EXPECT_EQ(keyTakenNote(rainOnFogsKey, "RainModeKey"),
              "F6 is Fog's key too, and only Rain acts on it: press Change again for another key, or change "
              "Fog.");
    EXPECT_EQ(keyTakenNote(rainOnFogsKey, "FogModeKey"),
              "F6 is Rain's key too, and only Rain acts on it: press Change again for another key, or change "
              "Rain.");
    EXPECT_EQ(keyTakenNote(modelOf("[KeysConfig]\nRainModeKey = 120\n"), "RainModeKey"), "");
}

// A German keyboard's key left of Enter is labelled "Ä"; a key the layout
// leaves unnamed keeps the window's name.
TEST(LayoutKeyNames, TheWindowNamesKeysAsThePlayersKeyboardDoes)
{
    useLayoutKeyNames([](std::int32_t code) -> std::optional<std::string> {
        if (code == 0xDE)
            return "\xC3\x84";
        return std::nullopt;
    });
    const SettingsModel model = modelOf("[KeysConfig]\nRainModeKey = 222\nFogModeKey = 222\n");
    const std::string rain = hotkeyText(model.setting("RainModeKey"));
    const std::string fog = hotkeyText(model.setting("FogModeKey"));
    const std::string taken = keyTakenNote(model, "FogModeKey");
    const std::string f3 = hotkeyText(modelOf("").setting("RainModeKey"));
    useLayoutKeyNames(nullptr);
    EXPECT_EQ(rain, "\xC3\x84 (222)");
    EXPECT_EQ(fog, "\xC3\x84 (222)");
    EXPECT_EQ(taken.rfind("\xC3\x84 is Rain's key too", 0), 0u) << taken;
    EXPECT_EQ(f3, "F3 (114), default");
    EXPECT_EQ(hotkeyText(model.setting("RainModeKey")), "' (222)");
}

TEST(FindingsText, CountsWhatIsNotListed)
{
    std::string file = "[Gameplay]\n";
    for (int i = 0; i < 25; ++i)
        file += "Unknown" + std::to_string(i) + " = 1\n";
    const std::string text = findingsText(modelOf(file));
    EXPECT_NE(text.find("... and 5 more findings of the same kinds, not listed."), std::string::npos) << text;
}

TEST(Verdict, SaysWhatTheModuleDoesWithTheFile)
{
    EXPECT_EQ(verdict(modelOf("[Gameplay]\nSkipNIS = 1\n")),
              "Veltrane reads this file, and every line does what it seems.");
    EXPECT_EQ(verdict(modelOf("[Gameplay]\nSkipNIS = 2\n")),
              "Veltrane reads this file, but 1 finding says where it will not do what the file seems to ask.");
    EXPECT_EQ(verdict(modelOf("[KeysConfig]\nRainModeKey = F3\n")).rfind("Veltrane refuses this file", 0), 0u);
    const std::string utf16("\xFF\xFE[\0G\0]\0\r\0\n\0", 12);
    EXPECT_EQ(verdict(modelOf(utf16)).rfind("Saved as UTF-16", 0), 0u);
}

// The file's verdict never says otherwise than the installation: where
// Veltrane will not load, where no copy reads the file, where it loads twice.
TEST(Verdict, NeverContradictsTheInstallation)
{
    Installation none;
    none.state = InstallState::WillNotLoad;
    EXPECT_EQ(verdict(modelOf("[Gameplay]\nSkipNIS = 1\n"), none),
              "Veltrane will not load in this game (see the first finding), so this file does nothing yet.");
    EXPECT_EQ(verdict(modelOf("[Gameplay]\nSkipNIS = 2\n"), none),
              "Veltrane will not load in this game (see the first finding), so this file does nothing yet. "
              "Besides, 1 finding says where the file will not do what it seems to ask.");
    EXPECT_NE(verdict(modelOf("[KeysConfig]\nRainModeKey = F3\n"), none)
                  .find("Once it loads, it refuses this file"),
              std::string::npos);
    Installation unread;
    unread.state = InstallState::Loads;
    unread.findings.push_back({InstallSeverity::Misleads, "No copy of Veltrane reads this file", "w", "e", "f", {}});
    EXPECT_EQ(verdict(modelOf("[Gameplay]\nSkipNIS = 1\n"), unread),
              "No copy of Veltrane reads this file, so what it sets does nothing (see the first finding).");
    Installation twice;
    twice.state = InstallState::LoadsMoreThanOnce;
    twice.copies.resize(2);
    twice.copies[0].loaded = twice.copies[1].loaded = true;
    EXPECT_EQ(verdict(modelOf("[Gameplay]\nSkipNIS = 1\n"), twice),
              "Veltrane reads this file, and every line does what it seems. But Veltrane will load twice in this "
              "game (see the first finding).");
    const std::string utf16("\xFF\xFE[\0G\0]\0\r\0\n\0", 12);
    EXPECT_EQ(verdict(modelOf(utf16), none).rfind("Saved as UTF-16", 0), 0u);
    Installation loads;
    loads.state = InstallState::Loads;
    EXPECT_EQ(verdict(modelOf("[Gameplay]\nSkipNIS = 1\n"), loads),
              "Veltrane reads this file, and every line does what it seems.");
}

// The installation comes first in the window's list, each finding in four
// parts; the folder button selects the file the first finding is about.
TEST(InstallationText, ListsEachFindingAndPicksTheFileToShow)
{
    Installation none;
    none.findings.push_back({InstallSeverity::Note, "No game here", "w", "e", "f", {}});
    EXPECT_EQ(installationText(none), "");
    EXPECT_EQ(fileToShow(none, "Veltrane.ini"), "Veltrane.ini");

    Installation twice;
    twice.state = InstallState::LoadsMoreThanOnce;
    twice.copies.push_back({"game/Veltrane.asi", "Veltrane.asi", {}, true, "", "game/Veltrane.ini", false});
    EXPECT_EQ(fileToShow(twice, "game/scripts/Veltrane.ini"), "game/Veltrane.asi");
    twice.findings.push_back({InstallSeverity::Misleads, "Veltrane will load twice", "Each copy acts.",
                              "Copies: a, b.", "keep one.", "game/scripts/Veltrane.asi"});
    twice.findings.push_back({InstallSeverity::Note, "A copy without its Veltrane.ini", "w", "e", "f", {}});
    EXPECT_EQ(installationText(twice),
              "Not as it seems: Veltrane will load twice\r\n    Each copy acts.\r\n"
              "    Found: Copies: a, b.\r\n    Fix: keep one.\r\n"
              "Note: A copy without its Veltrane.ini\r\n    w\r\n    Found: e\r\n"
              "    Fix: f\r\n");
    EXPECT_EQ(fileToShow(twice, "game/scripts/Veltrane.ini"), "game/scripts/Veltrane.asi");

    // No loader: its fix asks for one in the game folder, which is what is shown, not scripts\.
    Installation noLoader;
    noLoader.state = InstallState::WillNotLoad;
    noLoader.gameFolder = "game";
    noLoader.copies.push_back(
        {"game/scripts/Veltrane.asi", "scripts\\Veltrane.asi", {}, true, "", "game/scripts/Veltrane.ini", true});
    noLoader.findings.push_back({InstallSeverity::WillNotLoad, "No ASI loader", "w", "e", "f", {}});
    noLoader.findings.push_back({InstallSeverity::Note, "A note on a file", "w", "e", "f", "game/scripts/x.asi"});
    EXPECT_EQ(fileToShow(noLoader, "game/scripts/Veltrane.ini"), "game");
    // With its first finding about a file, that file.
    std::swap(noLoader.findings.front(), noLoader.findings.back());
    EXPECT_EQ(fileToShow(noLoader, "game/scripts/Veltrane.ini"), "game/scripts/x.asi");
}

} // namespace
} // namespace veltrane
