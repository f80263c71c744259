#include "tools/settings/settings_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/players_words.h"
#include "tests/unit/test_paths.h"
#include "tools/check/check_report.h"
#include "tools/install/install_words.h"
#include "tools/install/module_folder.h"
#include "tools/system/module_view.h"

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
        "Heat level down shares F2 with Drift mode, Debug camera and Heat level up. Veltrane checks Drift "
        "mode first, "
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
     "Drift mode and Rain are both on F3: only Rain acts.\r\n    Fix: Click Change on the Drift mode or the "
     "Rain row and press a key no other hotkey uses."},
    {"key_name_offers_the_one_click_fix", "[KeysConfig]\nRainModeKey = F3\n",
     "Rain is written as F3, the name of a key, not its number: Veltrane cannot read it, so it refuses "
     "the file and none of its hotkeys or switches work.\r\n    Fix: Click \"Use F3 (114) for Rain\" above "
     "this list."},
    {"unreadable_hotkey_by_its_change", "[KeysConfig]\nFogModeKey = fog\n",
     "Fix: Click Change on the Fog row."},
    {"unreadable_switch_by_its_box", "[Gameplay]\nSkipMovie = yes\n",
     "Veltrane cannot read Skip movies (\"yes\"), so it refuses the file"},
    {"empty_value_says_so", "[Gameplay]\nSkipNIS =\n", "Skip cutscenes (it has no value)"},
    {"switch_two", "[Gameplay]\nSkipNIS = 2\n",
     "Skip cutscenes is 2 in the file, and only 1 turns it on, so it stays off.\r\n    Fix: Tick or untick Skip "
     "cutscenes."},
    {"music_five", "[Gameplay]\nMusicToSkip = 5\n", "Fix: Pick a choice under \"The music key skips\"."},
    {"code_no_key_has", "[KeysConfig]\nFogModeKey = 300\n",
     "Fog is on 300, a code no key has, so it never acts."},
    {"text_fix_goes_to_notepad", "[Gameplay]\nSkipMovies = 1\n",
     "Veltrane knows no key named SkipMovies and ignores this line.\r\n    Fix in Notepad (click Edit in "
     "Notepad): Write SkipMovie if that is the setting meant."},
    {"console_command_cut", "[KeysConfig]\nRainModeKey = 120\n[keysconfig]\nFogModeKey = 120\n",
     "Give FogModeKey a key of its own."},
    {"utf16_quotes_nothing", std::string("\xFF\xFE[\0G\0]\0\r\0\n\0", 12),
     "The whole file:\r\n    The file is saved as UTF-16"},
};
INSTANTIATE_TEST_SUITE_P(Findings, FindingWording, testing::ValuesIn(wordingCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FindingsText, EachFindingWithItsLineAndFixIndentedForTheEditControl)
{
    EXPECT_EQ(findingsText(modelOf("[Gameplay]\nSkipNIS = 1\n")),
              "Every line of the file does what it seems.");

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

// A file no one wrote by hand (NUL bytes, a line of thousands of bytes) is
// offered the sample in one click, which its fix names; a key written by
// name still comes first.
TEST(OneClickFix, AFileNoOneWroteByHandIsOfferedTheSample)
{
    using namespace std::string_literals;
    for (const std::string &file : {"[Gameplay]\nSkipNIS = 1\n\0\0\n"s,
                                    "[Gameplay]\n" + std::string(5000, 'x') + "\n"}) {
        const SettingsModel model = modelOf(file);
        const auto fix = oneClickFix(model.analysis());
        ASSERT_TRUE(fix);
        EXPECT_TRUE(fix->sample);
        EXPECT_EQ(fix->label, "&Back to the sample file");
        const std::string text = findingsText(model);
        EXPECT_NE(text.find("or click \"Back to the sample file\" above this list, which keeps the file as it is "
                            "now beside it."),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("start again from"), std::string::npos) << text;
    }
    const auto named = oneClickFix(modelOf("[KeysConfig]\nRainModeKey = F3\n\0\n"s).analysis());
    ASSERT_TRUE(named);
    EXPECT_FALSE(named->sample);
    EXPECT_FALSE(oneClickFix(modelOf("[Gameplay]\nSkipNIS = 1\n").analysis()));
}

// A refusal's reason after "Not saved." reads as a sentence of its own.
TEST(Sentence, AReasonBecomesOneSentence)
{
    EXPECT_EQ(sentence("it is read-only; to let it change, clear \"Read-only\" in its Properties"),
              "The file is read-only; to let it change, clear \"Read-only\" in its Properties.");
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
              "Every line of the file does what it seems.");
    EXPECT_EQ(verdict(modelOf("[Gameplay]\nSkipNIS = 2\n")),
              "1 finding says where the file will not do what it seems to ask.");
    EXPECT_EQ(verdict(modelOf("[KeysConfig]\nRainModeKey = F3\n")).rfind("Veltrane refuses this file", 0), 0u);
    const std::string utf16("\xFF\xFE[\0G\0]\0\r\0\n\0", 12);
    EXPECT_EQ(verdict(modelOf(utf16)).rfind("This window cannot edit the file", 0), 0u);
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
                  .find("Once it loads, it will refuse this file"),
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
              "Veltrane reads this file, and every line of it does what it seems. But Veltrane will load twice in this "
              "game (see the first finding).");
    const std::string utf16("\xFF\xFE[\0G\0]\0\r\0\n\0", 12);
    EXPECT_EQ(verdict(modelOf(utf16), none).rfind("This window cannot edit the file", 0), 0u);
    Installation loads;
    loads.state = InstallState::Loads;
    EXPECT_EQ(verdict(modelOf("[Gameplay]\nSkipNIS = 1\n"), loads),
              "Veltrane reads this file, and every line of it does what it seems.");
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
                              "The loader loads a and b", "keep a.", "game/scripts/Veltrane.asi"});
    twice.findings.push_back({InstallSeverity::Note, "A copy without its Veltrane.ini", "w", "e", "f", {}});
    EXPECT_EQ(installationText(twice),
              "Not as it seems: Veltrane will load twice.\r\n    Each copy acts.\r\n"
              "    Found: The loader loads a and b.\r\n    Fix: Keep a.\r\n"
              "Worth knowing: a copy without its Veltrane.ini.\r\n    w\r\n    Found: E.\r\n"
              "    Fix: F.\r\n");
    EXPECT_EQ(fileToShow(twice, "game/scripts/Veltrane.ini"), "game/scripts/Veltrane.asi");
    // Broken for a narrow list, every line of a part keeps the indent.
    twice.findings.front().fix = "keep the copy in the game folder and delete the other one.";
    EXPECT_EQ(installationText(twice, 30),
              "Not as it seems: Veltrane will load twice.\r\n    Each copy acts.\r\n"
              "    Found: The loader loads a\r\n    and b.\r\n    Fix: Keep the copy in the\r\n"
              "    game folder and delete the\r\n    other one.\r\nWorth knowing: a copy without its "
              "Veltrane.ini.\r\n    w\r\n    Found: E.\r\n    Fix: F.\r\n");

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

// Files that give every kind of finding the window and the check list, and
// the words both show of each: never "module", one colon a line, a sentence
// started in capitals after "Fix:" and "Found:", a full stop at its end.
TEST(PlayersWords, EveryTextOfTheFileInBothProgramsKeepsTheRules)
{
    std::vector<std::string> files = {
        // A new player's file, an ignored block, a byte 0x1A before an unreadable value.
        "[gameplay]\nSkipNIS = 1\n[Gameplay]\nSkipMovie = 1\nSkipMovies = 1\n[KeysConfig]\nRainModeKey = 114\n"
        "FogModeKey = 114\nSkipNIS = 1\nDriftModeKey = 300\n",
        "[keysconfig]\r\nRainModeKey = 116\r\nFogKey = 117\r\n[KeysConfig]\r\nFogModeKey = 117\r\n[Gameplay]\r\n"
        "SkipMovie = 1\r\n[gameplay]\r\nSkipMovie = 1\r\nSkipNIS = 2\r\n",
        "[Gameplay]\r\nSkipNIS = 1\r\n\x1A\r\nSkipMovie = word\r\n",
        "[KeysConfig]\nRainModeKey = F3\nFogModeKey = fog\nDriftModeKey = 300\nDebugCameraKey = 114\n"
        "HeatIncreaseKey = 116 ; up\nHeatIncreaseKey = 117\nSkipMusicKey =\nAutoDriveMode = 99999999999\n"
        "SkipNIS = 1\n[Gameplay]\nSkipNIS = 2\nMusicToSkip = 5\nSkipMovies = 1\nskipmovie = 1\nJust text\n"
        "[Gameplay] ; again\n[Keys]\nRainModeKey = 112\n[Sounds]\nVolume = 3\n[gameplay]\nSkipNIS = 1\n",
        "SkipNIS = 1\n[Gameplay]\nSkipNIS = 1\rSkipMovie = 1\nUnlockAllThings = 1 2\n",
        std::string("[Gameplay]\nSkipNIS = 1\0x\n", 23) + "SkipMovie = " + std::string(5000, '1') + "\n",
        std::string("\xFF\xFE[\0G\0]\0\r\0\n\0", 12),
        "[KeysConfig]\nRainModeKey = 113\nFogModeKey = 113\nHeatIncreaseKey = 113\nSkipMusicKey = 113\n",
    };
    std::string unlisted = "[Gameplay]\n";
    for (int i = 0; i < 25; ++i)
        unlisted += "Unknown" + std::to_string(i) + " = 1\n";
    files.push_back(unlisted);
    std::size_t kinds = 0;
    for (const std::string &bytes : files) {
        const SettingsModel model = modelOf(bytes);
        std::ostringstream report;
        printFindings(report, model.analysis());
        printVerdict(report, model.analysis(), Installation{});
        for (const std::string &fault : test::wordingFaults(findingsText(model)))
            ADD_FAILURE() << fault;
        for (const std::string &fault : test::wordingFaults(verdict(model)))
            ADD_FAILURE() << fault;
        for (const std::string &fault : test::reportWordingFaults(report.str()))
            ADD_FAILURE() << fault << "\n" << report.str();
        for (const Finding &finding : model.analysis().findings)
            kinds |= std::size_t(1) << static_cast<int>(finding.kind);
    }
    // The files hold nearly every kind (a huge file, a folder and a copy elsewhere come below).
    EXPECT_GE(__builtin_popcountll(kinds), 17) << std::hex << kinds;

    // The findings that come from where the file lies, as both programs word them.
    std::vector<Finding> placed = {virtualStoreCopyFinding("C:\\Users\\a\\AppData\\Local\\VirtualStore\\Veltrane.ini")};
    for (const bool lost : {false, true})
        if (auto finding = moduleFolderFinding(tool::NarrowModulePath{std::string(lost ? 30 : 300, 'a'), lost, 1252}))
            placed.push_back(*finding);
    EXPECT_EQ(placed.size(), 3u);
    for (const Finding &finding : placed)
        for (const std::string &fault :
             test::wordingFaults(asVeltrane(finding.what) + "\nFix: " + asSentence(asVeltrane(finding.fix))))
            ADD_FAILURE() << fault;
}

// What the window says of keys, rows and its own status keeps the rules too.
TEST(PlayersWords, TheWindowsOwnLinesKeepTheRules)
{
    const SettingsModel shared = modelOf("[KeysConfig]\nRainModeKey = 113\nFogModeKey = 113\n"
                                         "HeatIncreaseKey = 113\nHeatDecreaseKey = 113\nSkipMusicKey = 113\n");
    std::vector<std::string> texts = {statusVerdict(shared, nullptr, false), statusVerdict(shared, nullptr, true),
                                      sampleDoneNote("C:\\Games\\Veltrane.ini.old")};
    for (const SettingRow &row : hotkeyRows) {
        texts.push_back(keyTakenNote(shared, row.key));
        texts.push_back(sharedDetail(shared.sharedHotkeys(), row.key));
    }
    for (const std::string &text : texts)
        for (const std::string &fault : test::wordingFaults(text))
            ADD_FAILURE() << fault;
}

// A row is named as the window labels it: "Heat level up" beside the row
// "Heat level up", not "Heat up"; a hotkey's "on / off" is left out.
TEST(PlayersWords, RowsAreNamedByTheirOwnLabels)
{
    std::vector<std::string> names;
    for (const auto *rows : {&hotkeyRows[0], &switchRows[0]})
        for (std::size_t i = 0; i < (rows == &hotkeyRows[0] ? hotkeyRows.size() : switchRows.size()); ++i) {
            const SettingRow &row = rows[i];
            std::string label = row.label;
            label.erase(label.find('&'), 1);
            if (const std::size_t onOff = label.find(" on / off"); onOff != std::string::npos)
                label.resize(onOff);
            EXPECT_EQ(row.shortName, label);
            EXPECT_EQ(rowName(row.key), label);
            names.push_back(label);
        }
    // Every other row on a key is named in the tooltip by its own name.
    const SettingsModel model = modelOf("[KeysConfig]\nRainModeKey = 113\nFogModeKey = 113\nDriftModeKey = 113\n"
                                        "DebugCameraKey = 113\nHeatIncreaseKey = 113\nHeatDecreaseKey = 113\n"
                                        "SkipMusicKey = 113\nAutoDriveMode = 113\n");
    for (const SettingRow &row : hotkeyRows) {
        const std::string detail = sharedDetail(model.sharedHotkeys(), row.key);
        for (const SettingRow &other : hotkeyRows)
            EXPECT_NE(detail.find(other.shortName), std::string::npos) << detail;
    }
}

// The list never says the file's lines all do what they seem beneath an
// installation finding, nor the status line that Veltrane reads it before the
// installation is known.
TEST(FindingsList, SaysAllIsWellOnlyWhereNothingAroundSaysOtherwise)
{
    const SettingsModel clean = modelOf("[Gameplay]\nSkipNIS = 1\n");
    EXPECT_EQ(findingsList(clean, nullptr), "Every line of the file does what it seems.");
    Installation loads;
    loads.state = InstallState::Loads;
    EXPECT_EQ(findingsList(clean, &loads), "Every line of the file does what it seems.");
    Installation none;
    none.state = InstallState::WillNotLoad;
    none.findings.push_back({InstallSeverity::WillNotLoad, "No ASI loader", "W.", "E.", "f", {}});
    const std::string list = findingsList(clean, &none);
    EXPECT_EQ(list.rfind("Veltrane will not load: no ASI loader.\r\n", 0), 0u) << list;
    EXPECT_EQ(list.find("every line"), std::string::npos) << list;
    EXPECT_NE(list.find("The file itself has no findings."), std::string::npos) << list;
    EXPECT_EQ(statusVerdict(clean, nullptr, false), "Every line of the file does what it seems.");
    EXPECT_EQ(statusVerdict(clean, &none, true).rfind("Veltrane will not load in this game", 0), 0u);
}

} // namespace
} // namespace veltrane
