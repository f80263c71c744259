/*
 * Builds small PE files and INI texts in memory, lays them out as game folders under a temporary
 * path, and checks what the installation reader, the exit status, the shown lines, the Wine
 * override parsing and the PE reader make of them. The InstallCase table drives the GameFolder
 * fixture: both of its tests run once for each row, write the row's files, read the installation
 * and compare. The table copies the strings defined above it during start-up, in order of
 * definition, so they must stay above it. The later tests do without the table: the PE reader gets
 * its bytes through a callback, and MadeGame makes one working folder that a test then alters.
 */
#include "tools/install/installation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/supported_host.h"
#include "tests/unit/pe_maker.h"
#include "tests/unit/players_words.h"
#include "tests/unit/test_paths.h"
#include "tools/check/check_command.h"
#include "tools/install/install_words.h"
#include "tools/install/pe_file.h"

namespace veltrane {
namespace {

using test::makePe;
using test::PeShape;

// The 2016 build of the loader as its file carries it: no version resource, its texts.
const std::string RealLoader = makePe({0x14C, true, 0x1000, "", "ASI Loader. This library isn't supported.", 0});
// Differs from RealLoader in which settings files count: the same LoadPlugins=0 in dinput8.ini is
// expected to stop Veltrane under this loader and to change nothing under the 2016 build.
const std::string CurrentLoader = makePe({0x14C, true, 0x1000, "", "", 0}, "Ultimate ASI Loader", "IsUltimateASILoader");
// 0x8664 is the PE machine number for x64, 0x14C the one for 32-bit x86. The 32-bit game cannot
// load this DLL, so the case using it expects a 64-bit finding rather than a missing loader.
const std::string RealLoader64 = makePe({0x8664, true, 0x1000, "", "x64 ASI Loader. This library isn't supported.", 0});

// The files of the game folders below.
const std::string SupportedExe = makePe({0x14C, false, SupportedEntryPoint, "", "", 0});
// Has the same shape as SupportedExe except for the entry point, so a case that swaps the two
// shows that the entry point alone decides whether the game version is supported.
const std::string OtherExe = makePe({0x14C, false, 0x401000, "", "", 0});
// Keeps the supported entry point, so that only the machine number can make this executable
// unsupported.
const std::string Exe64 = makePe({0x8664, false, SupportedEntryPoint, "", "", 0});
// The product name in the version resource marks a copy of Veltrane whatever the file is called:
// the cases expect "Veltrane - Copy.asi" and "Veltrane_old.asi" to be recognised from these bytes.
const std::string Module = makePe({0x14C, true, 0x1000, "Veltrane", "", 0});
// Same product name as Module but another machine, so it is still reported as Veltrane, as a
// 64-bit DLL that cannot load.
const std::string Module64 = makePe({0x8664, true, 0x1000, "Veltrane", "", 0});
// Cut inside its section, version resource and all.
const std::string ModuleCut = makePe({0x14C, true, 0x1000, "Veltrane", "", 0x300});
// No version resource, but the module's own words.
const std::string ModuleByBytes = makePe({0x14C, true, 0x1000, "", "Please use v1.4 English nfsc.exe", 0});
// A valid 32-bit plug-in with a foreign product name. It must never be counted as a copy, and
// under a loader's name it must not be taken for the loader.
const std::string OtherPlugin = makePe({0x14C, true, 0x1000, "Widescreen Fix", "", 0});
// Carries a loader's text without the words of the 2016 build, so the installation line is
// expected to name the loader with no build beside it.
const std::string LoaderLike = makePe({0x14C, true, 0x1000, "", "Ultimate ASI Loader", 0});
const std::string LoaderLike64 = makePe({0x8664, true, 0x1000, "", "ASI Loader", 0});
// Sits under a loader's file name without any loader text. The cases expect "No ASI loader" from
// it, which shows that the name alone is not enough.
const std::string SystemDll = makePe({0x14C, true, 0x1000, "Microsoft DirectInput", "", 0});

// One row of the table. Rows are filled by position, so a new field goes at the end with a default
// value, as iniRead has, or else all rows must be changed.
struct InstallCase {
    const char *name;
    // Folders are made from the keys, so a key such as "dinput8.dll/readme.txt" is how a case gets
    // a folder that is named like the loader.
    std::map<std::string, std::string> files; ///< path in the game folder ("/" between folders): bytes
    const char *checked;                      ///< the INI checked, in the game folder; "": the folder
    InstallState state;
    // In the table, WillNotLoad goes with 1, NoGame with 0 and LoadsMoreThanOnce with 3. Loads
    // goes with 0, or with 3 where the player still has something to do, for example when no copy
    // reads the checked INI.
    int exitStatus;                  ///< veltrane-check's for a clean INI
    // Each entry is looked for as an exact piece of the text from everything(), so paths are
    // written here with backslashes as the player sees them, unlike the keys of files.
    std::vector<std::string> saying; ///< in the findings' titles, texts or the installation line
    // Null leaves the INI read unchecked. When set, it is relative to the game folder and may name
    // a file that does not exist yet, as in the case where the copy that loads has no INI beside
    // it.
    const char *iniRead = nullptr;   ///< the INI the installation names as read, when it matters
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// InstallCase. It keeps the parameter shown for a test down to the case's name instead of a dump
// of whole PE files.
void PrintTo(const InstallCase &c, std::ostream *out)
{
    *out << c.name;
}

// GoogleTest makes a new fixture object for each test and row, so root belongs to one run. A test
// calls read(), which fills root, and TearDown removes that folder afterwards, also when
// expectations failed.
class GameFolder : public testing::TestWithParam<InstallCase> {
  protected:
    void TearDown() override
    {
        // The overload with an error code does not throw, so a file that is still held open leaves
        // a stray folder behind rather than failing a test that has passed.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // Writes the files under root/game and reads the installation.
    Installation read(const InstallCase &c, const WineFacts &wine = WineFacts{})
    {
        root = testTempPath("install");
        // read() can run more than once in a test, so leftovers go first; a file from an earlier
        // run could otherwise count as a further copy or loader. This overload throws, which stops
        // the test instead of letting it read a mixed folder.
        std::filesystem::remove_all(root);
        const std::filesystem::path game = root / "game";
        std::filesystem::create_directories(game);
        for (const auto &[name, bytes] : c.files) {
            const std::filesystem::path path = game / name;
            std::filesystem::create_directories(path.parent_path());
            // The temporary stream is closed at the end of this statement, so the bytes are on
            // disk before the installation is read. Binary mode keeps the line ends and PE bytes
            // exactly as the case gives them.
            std::ofstream(path, std::ios::binary) << bytes;
        }
        // A case without a checked file passes the folder and an empty second path. Otherwise the
        // INI's path is given for both arguments, and the expected texts then speak of it as "this
        // file".
        if (*c.checked == '\0')
            return readInstallation(game, {}, wine);
        return readInstallation(game / c.checked, game / c.checked, wine);
    }

    // Set by read(), removed by TearDown, and used by the tests to build the full path they expect
    // for iniRead.
    std::filesystem::path root;
};

// Joins the installation line and all four parts of each finding into one text, so a case need not
// say where its words appear. The line breaks keep an expected phrase from matching across two
// parts.
std::string everything(const Installation &installation)
{
    std::string text = installationLine(installation) + "\n";
    for (const InstallFinding &f : installation.findings)
        text += f.title + "\n" + f.what + "\n" + f.evidence + "\n" + f.fix + "\n";
    return text;
}

TEST_P(GameFolder, SaysWhetherVeltraneLoadsAndWhy)
{
    const InstallCase &c = GetParam();
    const Installation installation = read(c);
    const std::string text = everything(installation);
    EXPECT_EQ(installation.state, c.state) << text;
    // The INI is passed as loading cleanly, so a status other than 0 can come only from the state
    // of the installation.
    EXPECT_EQ(exitStatusWith(LoadsCleanly, installation), c.exitStatus) << text;
    // These are expectations, not assertions, so one run names all the phrases that are absent and
    // prints the whole text with each.
    for (const std::string &words : c.saying)
        EXPECT_NE(text.find(words), std::string::npos) << "missing: " << words << "\n" << text;
    if (c.iniRead) {
        EXPECT_EQ(installation.iniRead, root / "game" / c.iniRead) << text;
    }
    // Every finding carries all four parts.
    for (const InstallFinding &f : installation.findings)
        EXPECT_FALSE(f.title.empty() || f.what.empty() || f.evidence.empty() || f.fix.empty()) << text;
}

// Written to disk as the INI of most rows, and used again as the clean one of the three texts in
// the next test. The table copies it at start-up, so it must be defined before the table.
const std::string Ini = "[KeysConfig]\r\nRainModeKey = 114\r\n";

// Every line the window and the check show for the file in this game
// folder, clean, with a finding and refused: none contradicts another, and
// each is in players' words.
TEST_P(GameFolder, EveryLineShownAgreesAndIsInPlayersWords)
{
    const InstallCase &c = GetParam();
    // Under Wine with no override in sight, its finding stands among the others.
    WineFacts wineUnsure;
    // Says that the program runs under Wine but gives no override, which is the state in which the
    // reader cannot tell whether Wine would use the loader or its own DLL.
    wineUnsure.underWine = true;
    for (const WineFacts &wine : {WineFacts{}, wineUnsure}) {
        // The folder is written afresh for each set of Wine facts. The INI texts below go only
        // into the model, never to disk, so one reading of the installation serves all three of
        // them.
        const Installation installation = read(c, wine);
        // In order: a clean file, one with a finding (SkipNIS = 2) and one that is refused
        // (RainModeKey = F3). The lines must agree with the installation in each of these, since
        // the status changes with the file while the installation stays the same.
        for (const std::string &bytes : {Ini, std::string("[Gameplay]\r\nSkipNIS = 2\r\nSkipMovies = 1\r\n"),
                                         std::string("[KeysConfig]\r\nRainModeKey = F3\r\n")}) {
            SettingsModel model;
            // When a folder was checked and no INI was found for it, checkedIni is empty, and a
            // plain file name stands in so that the model still has one to show.
            model.loadBytes(installation.checkedIni.empty() ? "Veltrane.ini" : installation.checkedIni, bytes,
                            true);
            const test::ShownLines lines = test::shownLines(model, installation);
            const std::string shown = lines.installationLine + "\n" + lines.status + "\n" + lines.findings +
                                      "\n--- the check:\n" + lines.report;
            // The installation goes in beside the lines, so they are held against what was read as
            // well as against each other. Each contradiction is a failure of its own and does not
            // end the loop, so one run lists them all.
            for (const std::string &fault : test::contradictions(lines, installation))
                ADD_FAILURE() << fault << "\n" << shown;
            // The report is left out of this list because it has its own word check below.
            for (const std::string &text : {lines.installationLine, lines.status, lines.findings})
                for (const std::string &fault : test::wordingFaults(text))
                    ADD_FAILURE() << fault << "\n" << shown;
            for (const std::string &fault : test::reportWordingFaults(lines.report))
                ADD_FAILURE() << fault << "\n" << shown;
        }
    }
}

// clang-format off
const InstallCase installCases[] = {
    {"one copy with the real loader", {{"nfsc.exe", SupportedExe}, {"dinput8.dll", RealLoader},
        {"scripts/Veltrane.asi", Module}, {"scripts/Veltrane.ini", Ini}}, "scripts/Veltrane.ini",
        InstallState::Loads, 0,
        {"Veltrane will load in this game: nfsc.exe 1.4, loader dinput8.dll (the 2016 build), this file read by "
         "scripts\\Veltrane.asi."}},
    {"the new player's folder: wrong game, no loader, three copies",
        {{"nfsc.exe", OtherExe}, {"Veltrane.asi", Module}, {"scripts/Veltrane.asi", Module},
         {"scripts/Veltrane - Copy.asi", Module}, {"scripts/Veltrane.ini", Ini}}, "scripts/Veltrane.ini",
        InstallState::WillNotLoad, 1,
        {"Not the supported game executable", "another version", "7,217,152 bytes", "This .exe is not supported.",
         "No ASI loader", "Veltrane would load 3 times once the loader works",
         "Veltrane.asi, scripts\\Veltrane - Copy.asi and scripts\\Veltrane.asi",
         "keep scripts\\Veltrane.asi and delete the other copies"}},
    // By its bare name the 2016 build finds the game folder's copy first: two of the three load.
    {"three copies with the 2016 loader, two load, one under another name",
        {{"nfsc.exe", SupportedExe}, {"dinput8.dll", RealLoader}, {"Veltrane.asi", Module},
         {"scripts/Veltrane.asi", Module}, {"scripts/hotkeys.asi", ModuleByBytes}, {"scripts/Veltrane.ini", Ini}},
        "scripts/Veltrane.ini", InstallState::LoadsMoreThanOnce, 3,
        {"Veltrane will load twice", "turns on and straight off again", "Veltrane.asi and scripts\\hotkeys.asi",
         "Veltrane will load twice in this game", "scripts\\Veltrane.asi does not load",
         "Veltrane.asi of the same name is loaded already"}},
    // The game folder's copy loads, even where the player's file lies beside the other one.
    {"the game folder given: the copy that loads is the one to keep", {{"nfsc.exe", SupportedExe},
        {"dinput8.dll", RealLoader}, {"Veltrane.asi", Module}, {"scripts/Veltrane.asi", Module},
        {"scripts/Veltrane.ini", Ini}}, "", InstallState::Loads, 3,
        {"scripts\\Veltrane.asi does not load", "scripts\\Veltrane.ini, changes nothing",
         "make your changes in Veltrane.ini"}, "Veltrane.ini"},
    {"a file no copy reads: the changes go to the kept copy's INI", {{"nfsc.exe", SupportedExe},
        {"dinput8.dll", RealLoader}, {"Veltrane.asi", Module}, {"scripts/Veltrane.asi", Module},
        {"scripts/Veltrane.ini", Ini}, {"plugins/Veltrane.ini", Ini}}, "plugins/Veltrane.ini",
        InstallState::Loads, 3,
        {"Veltrane.asi reads Veltrane.ini (not there yet), not plugins\\Veltrane.ini", "make your changes in Veltrane.ini",
         "but no copy reads this file, as Veltrane.ini is read by Veltrane.asi"}},
    {"another plug-in is no copy", {{"nfsc.exe", SupportedExe}, {"dinput8.dll", LoaderLike},
        {"scripts/Veltrane.asi", Module}, {"scripts/widescreen.asi", OtherPlugin}, {"scripts/Veltrane.ini", Ini}},
        "scripts/Veltrane.ini", InstallState::Loads, 0, {"loader dinput8.dll"}},
    {"a 64-bit game executable", {{"nfsc.exe", Exe64}, {"dinput8.dll", RealLoader}, {"scripts/Veltrane.asi", Module},
        {"scripts/Veltrane.ini", Ini}}, "scripts/Veltrane.ini", InstallState::WillNotLoad, 1,
        {"Not the supported game executable", "64-bit program cannot load it"}},
    {"no executable, where the programs looked", {{"dinput8.dll", RealLoader}, {"scripts/Veltrane.asi", Module},
        {"scripts/Veltrane.ini", Ini}}, "scripts/Veltrane.ini", InstallState::WillNotLoad, 1,
        {"No game executable", "No nfsc.exe (nor any other .exe) in"}},
    {"another executable of the supported version", {{"game.exe", SupportedExe}, {"dinput8.dll", RealLoader},
        {"scripts/Veltrane.asi", Module}, {"scripts/Veltrane.ini", Ini}}, "scripts/Veltrane.ini",
        InstallState::Loads, 0, {"game.exe 1.4"}},
    {"the real 64-bit loader", {{"nfsc.exe", SupportedExe}, {"dsound.dll", RealLoader64},
        {"scripts/Veltrane.asi", Module}, {"scripts/Veltrane.ini", Ini}}, "scripts/Veltrane.ini",
        InstallState::WillNotLoad, 1, {"The ASI loader is 64-bit", "dsound.dll is an ASI loader built 64-bit"}},
    {"a test-made 64-bit loader", {{"nfsc.exe", SupportedExe}, {"d3d9.dll", LoaderLike64},
        {"scripts/Veltrane.asi", Module}, {"scripts/Veltrane.ini", Ini}}, "scripts/Veltrane.ini",
        InstallState::WillNotLoad, 1, {"The ASI loader is 64-bit"}},
    {"a DLL under a loader's name that is none", {{"nfsc.exe", SupportedExe}, {"dinput8.dll", SystemDll},
        {"scripts/Veltrane.asi", Module}, {"scripts/Veltrane.ini", Ini}}, "scripts/Veltrane.ini",
        InstallState::WillNotLoad, 1, {"No ASI loader", "dinput8.dll is there, but it is no ASI loader"}},
    {"LoadFromScriptsOnly with Veltrane in the game folder", {{"nfsc.exe", SupportedExe}, {"dinput8.dll", RealLoader},
        {"Veltrane.asi", Module}, {"Veltrane.ini", Ini}, {"scripts/global.ini", "[globalsets]\r\nLoadFromScriptsOnly=1\r\n"}},
        "Veltrane.ini", InstallState::WillNotLoad, 1,
        {"The loader does not look in the game folder", "LoadFromScriptsOnly=1 in scripts\\global.ini",
         "move Veltrane.asi and Veltrane.ini into the scripts folder"}},
    {"the 2016 build reads neither its own INI nor plugins' global.ini", {{"nfsc.exe", SupportedExe}, {"dinput8.dll", RealLoader},
        {"Veltrane.asi", Module}, {"Veltrane.ini", Ini}, {"dinput8.ini", "LoadFromScriptsOnly=1\n"},
        {"plugins/global.ini", "LoadFromScriptsOnly = 0\n"}}, "Veltrane.ini", InstallState::Loads, 0,
        {"this file read by Veltrane.asi"}},
    {"LoadPlugins=0 in dinput8.ini, which the 2016 build never reads", {{"nfsc.exe", SupportedExe},
        {"dinput8.dll", RealLoader}, {"dinput8.ini", "[globalsets]\nloadplugins=0\n"},
        {"scripts/Veltrane.asi", Module}, {"scripts/Veltrane.ini", Ini}}, "scripts/Veltrane.ini",
        InstallState::Loads, 0, {"this file read by scripts\\Veltrane.asi"}},
    {"LoadPlugins=0 in scripts' global.ini", {{"nfsc.exe", SupportedExe}, {"dinput8.dll", RealLoader},
        {"scripts/global.ini", "[globalsets]\nloadplugins=0\n"}, {"scripts/Veltrane.asi", Module},
        {"scripts/Veltrane.ini", Ini}}, "scripts/Veltrane.ini", InstallState::WillNotLoad, 1,
        {"The loader is set to load no plug-ins", "set LoadPlugins=1 in scripts\\global.ini"}},
    {"LoadPlugins=0 in dinput8.ini of a current loader", {{"nfsc.exe", SupportedExe}, {"dinput8.dll", CurrentLoader},
        {"dinput8.ini", "[GlobalSets]\nLoadPlugins=0\n"}, {"scripts/Veltrane.asi", Module},
        {"scripts/Veltrane.ini", Ini}}, "scripts/Veltrane.ini", InstallState::WillNotLoad, 1,
        {"The loader is set to load no plug-ins", "set LoadPlugins=1 in dinput8.ini"}},
    {"a direct subfolder of scripts is searched", {{"nfsc.exe", SupportedExe}, {"dinput8.dll", RealLoader},
        {"scripts/nfsc/Veltrane.asi", Module}, {"scripts/nfsc/Veltrane.ini", Ini}}, "scripts/nfsc/Veltrane.ini",
        InstallState::Loads, 0, {"read by scripts\\nfsc\\Veltrane.asi"}},
    {"a subfolder too deep", {{"nfsc.exe", SupportedExe}, {"dinput8.dll", RealLoader},
        {"scripts/mods/hotkeys/Veltrane.asi", Module}, {"scripts/mods/hotkeys/Veltrane.ini", Ini}},
        "scripts/mods/hotkeys/Veltrane.ini", InstallState::WillNotLoad, 1,
        {"Veltrane lies too deep", "move Veltrane.asi and Veltrane.ini into the scripts folder"}},
    {"LoadRecursively reaches no deeper", {{"nfsc.exe", SupportedExe}, {"dinput8.dll", CurrentLoader},
        {"global.ini", "[GlobalSets]\nLoadRecursively=1\n"}, {"plugins/mods/hotkeys/Veltrane.asi", Module},
        {"plugins/mods/hotkeys/Veltrane.ini", Ini}}, "plugins/mods/hotkeys/Veltrane.ini", InstallState::WillNotLoad, 1,
        {"Veltrane lies too deep"}},
    // A stale copy the loader leaves out beside one that loads is a note, not "will not load".
    {"a blocked copy beside one that loads", {{"nfsc.exe", SupportedExe}, {"dinput8.dll", RealLoader},
        {"Veltrane_old.asi", Module}, {"scripts/Veltrane.asi", Module}, {"scripts/Veltrane.ini", Ini},
        {"scripts/global.ini", "[GlobalSets]\r\nLoadFromScriptsOnly=1\r\n"}}, "scripts/Veltrane.ini",
        InstallState::Loads, 0, {"Veltrane_old.asi does not load", "LoadFromScriptsOnly=1 in scripts\\global.ini",
        "this file read by scripts\\Veltrane.asi"}},
    // Numbers as GetPrivateProfileInt reads them: 2 is on, and so is 0x1.
    {"LoadFromScriptsOnly=2", {{"nfsc.exe", SupportedExe}, {"dinput8.dll", RealLoader}, {"Veltrane.asi", Module},
        {"Veltrane.ini", Ini}, {"scripts/global.ini", "[GlobalSets]\r\nLoadFromScriptsOnly=2\r\n"}}, "Veltrane.ini",
        InstallState::WillNotLoad, 1, {"The loader does not look in the game folder", "LoadFromScriptsOnly=2"}},
    {"LoadFromScriptsOnly=0x1", {{"nfsc.exe", SupportedExe}, {"dinput8.dll", RealLoader}, {"Veltrane.asi", Module},
        {"Veltrane.ini", Ini}, {"scripts/global.ini", "[GlobalSets]\r\nLoadFromScriptsOnly=0x1\r\n"}}, "Veltrane.ini",
        InstallState::WillNotLoad, 1, {"The loader does not look in the game folder"}},
    // A mod's configurator in scripts\ makes no game folder of it.
    {"programs and a loader-named DLL in scripts", {{"nfsc.exe", SupportedExe}, {"dinput8.dll", RealLoader},
        {"scripts/Veltrane.asi", Module}, {"scripts/Veltrane.ini", Ini}, {"scripts/config.exe", OtherExe},
        {"scripts/d3d9.dll", SystemDll}}, "scripts/Veltrane.ini", InstallState::Loads, 0,
        {"this file read by scripts\\Veltrane.asi"}},
    // The copy in scripts\old\ is not searched: not the one to keep, and a
    // check of the game folder means the file of the copy that loads.
    {"a backup in scripts\\old with its own INI", {{"nfsc.exe", SupportedExe}, {"dinput8.dll", RealLoader},
        {"scripts/Veltrane.asi", Module}, {"scripts/Veltrane.ini", Ini}, {"scripts/old/Veltrane.asi", Module},
        {"scripts/old/Veltrane.ini", Ini}}, "", InstallState::Loads, 3,
        {"scripts\\old\\Veltrane.asi does not load", "the loader does not look in scripts\\old\\"},
        "scripts/Veltrane.ini"},
    {"a loader cut short", {{"nfsc.exe", SupportedExe}, {"dinput8.dll", RealLoader.substr(0, 0x300)},
        {"scripts/Veltrane.asi", Module}, {"scripts/Veltrane.ini", Ini}}, "scripts/Veltrane.ini",
        InstallState::WillNotLoad, 1, {"The ASI loader is damaged", "cut short"}},
    {"a 2016 loader under a name it refuses", {{"nfsc.exe", SupportedExe}, {"version.dll", RealLoader},
        {"scripts/Veltrane.asi", Module}, {"scripts/Veltrane.ini", Ini}}, "scripts/Veltrane.ini",
        InstallState::WillNotLoad, 1, {"The loader does not work as version.dll", "rename version.dll to dinput8.dll",
        "the 2016 build of the ASI loader, which works only as d3d8.dll"}},
    {"a 2016 loader as winmmbase.dll", {{"nfsc.exe", SupportedExe}, {"winmmbase.dll", RealLoader},
        {"scripts/Veltrane.asi", Module}, {"scripts/Veltrane.ini", Ini}}, "scripts/Veltrane.ini",
        InstallState::Loads, 0, {"loader winmmbase.dll (the 2016 build)"}},
    {"no Veltrane.asi at all", {{"nfsc.exe", SupportedExe}, {"dinput8.dll", RealLoader}, {"scripts/Veltrane.ini", Ini}},
        "scripts/Veltrane.ini", InstallState::WillNotLoad, 1, {"No Veltrane.asi", "antivirus"}},
    {"a copy cut short", {{"nfsc.exe", SupportedExe}, {"dinput8.dll", RealLoader}, {"scripts/Veltrane.asi", ModuleCut},
        {"scripts/Veltrane.ini", Ini}}, "scripts/Veltrane.ini", InstallState::WillNotLoad, 1,
        {"A damaged Veltrane.asi", "cut short", "download Veltrane again"}},
    {"a 0-byte Veltrane.asi", {{"nfsc.exe", SupportedExe}, {"dinput8.dll", RealLoader}, {"scripts/Veltrane.asi", ""},
        {"scripts/Veltrane.ini", Ini}}, "scripts/Veltrane.ini", InstallState::WillNotLoad, 1,
        {"An empty Veltrane.asi", "the file is empty"}},
    {"a 64-bit copy", {{"nfsc.exe", SupportedExe}, {"dinput8.dll", RealLoader}, {"scripts/Veltrane.asi", Module64},
        {"scripts/Veltrane.ini", Ini}}, "scripts/Veltrane.ini", InstallState::WillNotLoad, 1,
        {"Not the 32-bit Veltrane.asi", "a 64-bit DLL"}},
    {"this file read by no copy", {{"nfsc.exe", SupportedExe}, {"dinput8.dll", RealLoader},
        {"scripts/Veltrane.asi", Module}, {"Veltrane.ini", Ini}}, "Veltrane.ini", InstallState::Loads, 3,
        {"No copy of Veltrane reads this file", "scripts\\Veltrane.asi reads scripts\\Veltrane.ini (not there yet), not Veltrane.ini"}},
    {"a 0-byte loader", {{"nfsc.exe", SupportedExe}, {"dinput8.dll", ""}, {"scripts/Veltrane.asi", Module},
        {"scripts/Veltrane.ini", Ini}}, "scripts/Veltrane.ini", InstallState::WillNotLoad, 1,
        {"The ASI loader is damaged", "dinput8.dll is 0 bytes, and the file is empty."}},
    {"a folder named like the loader", {{"nfsc.exe", SupportedExe}, {"dinput8.dll/readme.txt", "x"},
        {"scripts/Veltrane.asi", Module}, {"scripts/Veltrane.ini", Ini}}, "scripts/Veltrane.ini",
        InstallState::WillNotLoad, 1, {"Skipped dinput8.dll", "It is a folder, not a file.", "No ASI loader"}},
    {"a header pointing past the end", {{"nfsc.exe", std::string("MZ") + std::string(0x3A, '\0') + "\xff\xff\xff\x7f" + std::string(64, 'x')},
        {"dinput8.dll", RealLoader}, {"scripts/Veltrane.asi", Module}, {"scripts/Veltrane.ini", Ini}},
        "scripts/Veltrane.ini", InstallState::WillNotLoad, 1, {"PE header is missing or lies past the end"}},
    {"no game: the file alone", {{"Veltrane.ini", Ini}}, "Veltrane.ini", InstallState::NoGame, 0, {"No game here"}},
    {"the programs beside the file make no game", {{"veltrane-check.exe", OtherExe}, {"Veltrane.asi", Module},
        {"Veltrane.ini", Ini}}, "Veltrane.ini", InstallState::NoGame, 0, {"No game is in this folder"}},
    {"another program's folder", {{"setup.exe", OtherExe}, {"Veltrane.ini", Ini}}, "Veltrane.ini",
     InstallState::NoGame, 0, {"No game here"}},
    {"another executable with plug-ins beside it", {{"game.exe", OtherExe}, {"Veltrane.asi", Module},
     {"Veltrane.ini", Ini}}, "Veltrane.ini", InstallState::WillNotLoad, 1, {"Not the supported game executable",
     "game.exe is 512 bytes"}},
    {"a prefix without the override", {{"pfx/drive_c/Games/NFSC/nfsc.exe", SupportedExe},
        {"pfx/drive_c/Games/NFSC/dinput8.dll", RealLoader}, {"pfx/drive_c/Games/NFSC/scripts/Veltrane.asi", Module},
        {"pfx/drive_c/Games/NFSC/scripts/Veltrane.ini", Ini},
        {"pfx/user.reg", "WINE REGISTRY Version 2\n\n[Software\\\\Wine\\\\DllOverrides] 1700000000\n\"d3d9\"=\"native,builtin\"\n"}},
        "pfx/drive_c/Games/NFSC/scripts/Veltrane.ini", InstallState::Loads, 3,
        {"Check that Wine uses the loader", "check the game's launch options for WINEDLLOVERRIDES=\"dinput8=n,b\" %command%",
         "Veltrane will load in this game if Wine uses the loader"}},
    {"a prefix with the override", {{"pfx/drive_c/Games/NFSC/nfsc.exe", SupportedExe},
        {"pfx/drive_c/Games/NFSC/dinput8.dll", RealLoader}, {"pfx/drive_c/Games/NFSC/scripts/Veltrane.asi", Module},
        {"pfx/drive_c/Games/NFSC/scripts/Veltrane.ini", Ini},
        {"pfx/user.reg", "[Software\\\\Wine\\\\DllOverrides] 1700000000\r\n#time=1d\r\n\"dinput8\"=\"native,builtin\"\r\n"}},
        "pfx/drive_c/Games/NFSC/scripts/Veltrane.ini", InstallState::Loads, 0, {"loader dinput8.dll"}},
    {"the executable's own setting comes first", {{"pfx/drive_c/Games/NFSC/nfsc.exe", SupportedExe},
        {"pfx/drive_c/Games/NFSC/dinput8.dll", RealLoader}, {"pfx/drive_c/Games/NFSC/scripts/Veltrane.asi", Module},
        {"pfx/drive_c/Games/NFSC/scripts/Veltrane.ini", Ini},
        {"pfx/user.reg", "[Software\\\\Wine\\\\DllOverrides]\n\"dinput8\"=\"native,builtin\"\n"
                         "[Software\\\\Wine\\\\AppDefaults\\\\nfsc.exe\\\\DllOverrides]\n\"dinput8\"=\"builtin\"\n"}},
        "pfx/drive_c/Games/NFSC/scripts/Veltrane.ini", InstallState::WillNotLoad, 1,
        {"sets dinput8 to \"builtin\""}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Installations, GameFolder, testing::ValuesIn(installCases),
                         [](const testing::TestParamInfo<InstallCase> &info) {
                             // GoogleTest accepts only letters, digits and underscores in a test's
                             // name, and the names must be unique. "a 0-byte loader" becomes
                             // "a_0_byte_loader", so two cases whose names differ only in
                             // punctuation would collide and stop the test program.
                             std::string name;
                             // The cast in the loop is needed because std::isalnum has undefined
                             // behaviour for a negative char, which any byte above 0x7F is where
                             // char is signed.
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Under Wine the program asks its own registry and environment.
TEST(WineOverrides, AreReadAsWineReadsThem)
{
    // Only the first entry of the list decides, written out or as its first letter, in either case
    // and with blanks around it.
    for (const char *value : {"native,builtin", "n,b", "native", "N", " n , b"})
        EXPECT_TRUE(loadsNativeFirst(value)) << value;
    // "builtin,native" does name native, but Wine tries its own DLL first and so the loader in the
    // game folder would not be used. An empty value and "disabled" load nothing.
    for (const char *value : {"builtin,native", "b,n", "builtin", "", "disabled"})
        EXPECT_FALSE(loadsNativeFirst(value)) << value;
    // The optional keeps two answers apart: nullopt when the variable has no entry for dinput8,
    // and an empty string when an entry is there but disables the DLL.
    struct Case {
        const char *variable;
        std::optional<std::string> value;
    };
    // A comma means two things here. In "d3d9,dinput8=n,b;dsound=b" the semicolon ends the entry,
    // the commas before the equals sign separate DLL names, and those after it separate load
    // orders, so dinput8 gets "n,b". A leading asterisk, the case and one final .dll are ignored
    // in a name, but "dinput8.dll.bak" is another file.
    const Case cases[] = {
        {"d3d9,dinput8=n,b;dsound=b", "n,b"},
        {"dsound=b;*DINPUT8=native", "native"},
        {"dinput8.dll=n,b", "n,b"},        // the name with .dll, measured to work
        {"dinput8=n,b;dinput8=b", "b"},    // the last entry for a name wins
        {"dinput8=b;d3d9,DInput8.DLL=n", "n"},
        {"dinput8=", ""},                  // disabled
        {"dinput8.dll.bak=n", std::nullopt},
        {"", std::nullopt},
    };
    // Both sides are compared as optionals, so an answer of nullopt where an empty string is
    // expected, or the reverse, fails.
    for (const Case &c : cases)
        EXPECT_EQ(environmentOverride(c.variable, "dinput8"), c.value) << c.variable;
}

// A PE reader that never trusts a header: each hostile file is read in a
// few bounded reads, and what it says is named.
TEST(PeReader, IsBoundedWhateverTheHeadersSay)
{
    // Here problem is a part of the message that must appear in PeFile::problem. The rows on
    // exports and looping resources name none, so what they test is the number and size of the
    // reads.
    struct Hostile {
        const char *name;
        std::string bytes;
        const char *problem;
    };
    std::string manySections = makePe({});
    // The made files have their PE header at 0x80. The signature takes 4 bytes and the machine 2,
    // so the number of sections is at 0x86.
    test::put16(manySections, 0x86, 0xFFFF);
    std::string hugeExports = makePe({});
    // The optional header starts at 0x80 + 4 + 20 = 0x98, and in the 32-bit format its data
    // directories begin 96 bytes in, with the export directory first. Ordinary section bytes are
    // thus read as an export table, with whatever counts they happen to give.
    test::put32(hugeExports, 0x98 + 96, 0x1000); // the export directory at the section's start
    std::string loopingResources = makePe({0x14C, true, 0x1000, "Veltrane", "", 0});
    // The section's data starts at 0x200. The root directory takes 16 bytes and its one entry 8,
    // so the next directory is at 0x18, and its first entry holds its target 20 bytes in. The high
    // bit marks the target as a directory and the rest is its offset, 0, which is the root again.
    test::put32(loopingResources, 0x200 + 0x18 + 20, 0x80000000); // the type's directory points to the root
    // In the row on the PE offset, 2 + 0x3A bytes lead up to 0x3C, where the header's position is
    // stored; the four bytes there are 0x40000000 in little-endian order. Their length is given
    // because the string begins with zero bytes. The cut at 0x190 falls inside the only section
    // entry, and the one at 0x280 falls after the section's data has begun at 0x200.
    const Hostile cases[] = {
        {"empty", "", "the file is empty"},
        {"no MZ", std::string(4096, 'A'), "no MZ header"},
        {"PE offset past the end",
         std::string("MZ") + std::string(0x3A, '\0') + std::string("\x00\x00\x00\x40", 4), "past the end"},
        {"cut in the section table", makePe({0x14C, true, 0x1000, "", "", 0x190}), "section table"},
        {"65535 sections", manySections, "section table"},
        {"cut in its data", makePe({0x14C, true, 0x1000, "Veltrane", "", 0x280}), "cut short"},
        {"exports said to be everywhere", hugeExports, ""},
        {"resources that loop", loopingResources, ""},
    };
    for (const Hostile &c : cases) {
        std::size_t reads = 0, bytesRead = 0;
        // Counts the bytes asked for, not those delivered, so a huge request fails the limit even
        // on a tiny file. A read past the end succeeds with fewer bytes or none, so the reader has
        // to look at the length it got. The offset is tested first because substr throws when it
        // lies beyond the string.
        const ReadAt read = [&](std::uint64_t offset, std::size_t count, std::string &bytes) {
            ++reads;
            bytesRead += count;
            bytes = offset < c.bytes.size() ? c.bytes.substr(offset, count) : std::string();
            return true;
        };
        const PeFile file = readPeFile(c.bytes.size(), read);
        EXPECT_NE(file.problem.find(c.problem), std::string::npos) << c.name << ": " << file.problem;
        // Both limits are needed. A table of 65535 sections at 40 bytes each would be 2,621,400
        // bytes, above the 1,048,576 allowed if read in one go, and far above 1200 reads if taken
        // section by section.
        EXPECT_LT(reads, 1200u) << c.name;
        EXPECT_LT(bytesRead, 1u << 20) << c.name;
    }
}

TEST(PeReader, ReadsWhatAFileSaysOfItself)
{
    // Serves a string as if it were a file. The inner callback refers to the caller's string,
    // which is fine because the reading is over when readPeFile returns.
    const auto readOf = [](const std::string &bytes) {
        return readPeFile(bytes.size(), [&bytes](std::uint64_t offset, std::size_t count, std::string &out) {
            out = offset < bytes.size() ? bytes.substr(offset, count) : std::string();
            return true;
        });
    };
    const PeFile module = readOf(Module);
    // The whole flag is checked beside pe because a file cut in its data can still have readable
    // headers; only both together say that the copy is complete.
    EXPECT_TRUE(module.pe && module.whole && module.dll && module.is32Bit());
    EXPECT_EQ(module.productName, "Veltrane");
    const PeFile exe = readOf(Exe64);
    EXPECT_TRUE(exe.is64Bit() && !exe.dll);
    // The entry point is read from a 64-bit file here, so the reader must find it in that format
    // too, even though the game itself is 32-bit.
    EXPECT_EQ(exe.entryPoint, SupportedEntryPoint);
    // The 2016 loader: no version resource, recognised by the text it carries.
    const std::string loader = RealLoader;
    const PeFile real = readOf(loader);
    EXPECT_TRUE(real.pe && real.whole && real.dll && real.is32Bit());
    EXPECT_EQ(real.productName, "");
    // fileContains takes the same kind of callback as readPeFile, so one way of reading serves
    // both for headers and for the search.
    const ReadAt read = [&loader](std::uint64_t offset, std::size_t count, std::string &out) {
        out = offset < loader.size() ? loader.substr(offset, count) : std::string();
        return true;
    };
    // The last argument limits the search to the first 16 << 20 = 16,777,216 bytes, which keeps
    // the cost of a very large file low.
    EXPECT_TRUE(fileContains(loader.size(), read, {"This library isn't supported"}, 16u << 20));
    // These are the words that mark a Veltrane module without a version resource. Finding them in
    // the loader would turn it into a further copy.
    EXPECT_FALSE(fileContains(loader.size(), read, {"Please use v1.4 English nfsc.exe"}, 16u << 20));
}

// A game folder whose plug-ins the tests put in place, removed at the end.
struct MadeGame {
    // Makes a folder in which Veltrane loads once: the supported game, a loader and one copy in
    // scripts. No Veltrane.ini is written, so a test that needs one makes it. Old contents are
    // removed first, since the path may have been used before.
    MadeGame() : game(testTempPath("install"))
    {
        std::filesystem::remove_all(game);
        std::filesystem::create_directories(game / "scripts");
        std::ofstream(game / "nfsc.exe", std::ios::binary) << SupportedExe;
        std::ofstream(game / "dinput8.dll", std::ios::binary) << LoaderLike;
        std::ofstream(game / "scripts" / "Veltrane.asi", std::ios::binary) << Module;
    }
    // Runs on each way out of a test, including a skip or a failed assertion. It takes the error
    // code because an exception leaving a destructor would end the whole test program.
    ~MadeGame()
    {
        std::error_code ignored;
        std::filesystem::remove_all(game, ignored);
    }
    // Reads the folder as it is now, so a test can change files and call it again. The default
    // Wine facts keep the result independent of the machine that runs the tests. The INI named
    // here need not exist.
    Installation read() const { return readInstallation(game / "scripts" / "Veltrane.ini", {}, WineFacts{}); }
    // Constant, so that the destructor removes the same folder the constructor made.
    const std::filesystem::path game;
};

// A DLL of 4 GB (sparse where the disk allows) under a loader's name costs a
// few bounded reads: its headers, and its first 16 MB searched for the texts.
TEST(GameFolderFiles, AHugeFileIsReadBounded)
{
    const MadeGame made;
    // Valid headers and a foreign product name come first, so the reader gets past the headers and
    // has to search the file for a loader's texts.
    std::ofstream(made.game / "d3d9.dll", std::ios::binary) << OtherPlugin;
    std::error_code failed;
    // The size is 4,294,967,297 bytes, which cut down to 32 bits would be 1, so a size kept in too
    // small a type shows up. The conversion comes before the shift because 4 << 30 does not fit in
    // an int.
    std::filesystem::resize_file(made.game / "d3d9.dll", (std::uint64_t(4) << 30) + 1, failed);
    if (failed)
        GTEST_SKIP() << "this system makes no file of 4 GB here: " << failed.message();
    const Installation installation = made.read();
    EXPECT_EQ(installation.state, InstallState::Loads) << everything(installation);
    // The large DLL lies under another name that loaders use, yet it has no loader's text, so the
    // one in dinput8.dll must still be the one chosen.
    EXPECT_EQ(installation.loader.filename(), "dinput8.dll");
}

// Links that loop where a copy would be are skipped, not followed for ever.
TEST(GameFolderFiles, LinksThatLoopAreSkipped)
{
    const MadeGame made;
    std::error_code failed;
    // The target is relative to the link's own folder and does not exist yet, which a symbolic
    // link allows. Once b.asi points back to a.asi, opening either one ends in an error instead of
    // a file.
    std::filesystem::create_symlink("b.asi", made.game / "scripts" / "a.asi", failed);
    if (!failed)
        std::filesystem::create_symlink("a.asi", made.game / "scripts" / "b.asi", failed);
    // Some systems and accounts may not make symbolic links. The test is then skipped, since the
    // folder would hold no loop to check.
    if (failed)
        GTEST_SKIP() << "this system makes no symbolic links here: " << failed.message();
    const Installation installation = made.read();
    EXPECT_EQ(installation.state, InstallState::Loads) << everything(installation);
    // Only the real scripts\Veltrane.asi counts; neither link adds a copy or keeps the real one
    // from being found.
    EXPECT_EQ(installation.loadedCopies(), 1u);
}

// One file is one copy however many names reach it: a hard link, a
// symbolic link, a folder that links back up (which is no deeper folder).
TEST(GameFolderFiles, OneFileUnderManyNamesIsOneCopy)
{
    const MadeGame made;
    const std::filesystem::path copy = made.game / "scripts" / "Veltrane.asi";
    std::error_code failed;
    // A hard link is a second directory entry for the same file, with nothing to tell which name
    // came first, so comparing paths or looking for links cannot show that the two are one.
    std::filesystem::create_hard_link(copy, made.game / "scripts" / "Veltrane - Copy.asi", failed);
    if (!failed)
        std::filesystem::create_symlink(copy, made.game / "plugins.asi", failed);
    // The target is relative to scripts, so loop leads back to the game folder and
    // scripts\loop\scripts\Veltrane.asi reaches the same copy once more, this time by a longer
    // path.
    if (!failed)
        std::filesystem::create_directory_symlink("..", made.game / "scripts" / "loop", failed);
    if (failed)
        GTEST_SKIP() << "this system makes no links here: " << failed.message();
    const Installation installation = made.read();
    EXPECT_EQ(installation.state, InstallState::Loads) << everything(installation);
    // Looks at all the copies listed, not just those that load, so another name kept as a copy
    // that does not load would fail here.
    EXPECT_EQ(installation.copies.size(), 1u) << everything(installation);
    // Following the loop by name alone would put the copy below the folders the loader searches
    // and report it as too deep.
    EXPECT_EQ(everything(installation).find("too deep"), std::string::npos) << everything(installation);
}

// The stamp tells when reading the installation again would find it
// otherwise: a copy put in a folder new to it, or taken away, a loader or its
// settings replaced, a Veltrane.ini made; not a log beside the plug-ins, nor
// an edit of the Veltrane.ini.
TEST(GameFolderFiles, TheStampChangesWithWhatTheInstallationIsReadFrom)
{
    const MadeGame made;
    const std::filesystem::path scripts = made.game / "scripts";
    std::ofstream(scripts / "Veltrane.ini", std::ios::binary) << "[Gameplay]\n";
    // Read once and never again in this test. The stamp is taken from this same object each time,
    // so a difference can come only from what is on disk at that moment.
    const Installation installation = made.read();
    const std::string first = installationStamp(installation);
    // Two stamps with nothing changed between them must be equal, or the window would read the
    // installation again without end.
    EXPECT_EQ(installationStamp(installation), first);
    std::ofstream(scripts / "widescreen.log", std::ios::binary) << "frame 1\n";
    // The edit changes the file's length as well, so the stamp may depend on whether a
    // Veltrane.ini is there but not on its size or contents.
    std::ofstream(scripts / "Veltrane.ini", std::ios::binary) << "[Gameplay]\nSkipMovie = 1\n";
    EXPECT_EQ(installationStamp(installation), first);

    // Each change brings its own undo, so the folder is back at the state of the first stamp
    // before the next change is made.
    struct Change {
        const char *what;
        std::function<void()> make, undo;
    };
    // Returns the work instead of doing it, so the list below touches nothing until the loop runs.
    // The inner lambda captures by value because the path and bytes passed in may be gone by then.
    // The folder is created too, as plugins does not exist at first.
    const auto write = [](const std::filesystem::path &path, const std::string &bytes) {
        return [=] {
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << bytes;
        };
    };
    // remove_all takes a file as well as a folder with its contents, so the same helper undoes
    // both kinds of change.
    const auto remove = [](const std::filesystem::path &path) {
        return [=] { std::filesystem::remove_all(path); };
    };
    const std::vector<Change> changes = {
        {"a copy in a new plugins folder", write(made.game / "plugins" / "Veltrane.asi", Module),
         remove(made.game / "plugins")},
        {"a copy taken away", remove(scripts / "Veltrane.asi"), write(scripts / "Veltrane.asi", Module)},
        {"the loader replaced", write(made.game / "dinput8.dll", LoaderLike + "longer"),
         write(made.game / "dinput8.dll", LoaderLike)},
        {"the loader's settings changed", write(scripts / "global.ini", "[globalsets]\nLoadPlugins=0\n"),
         remove(scripts / "global.ini")},
        {"a Veltrane.ini in the game folder", write(made.game / "Veltrane.ini", "[Gameplay]\n"),
         remove(made.game / "Veltrane.ini")},
    };
    for (const Change &change : changes) {
        change.make();
        EXPECT_NE(installationStamp(installation), first) << change.what;
        change.undo();
        // The undo writes the same bytes anew, so the stamp must come back to the first one even
        // where the write time has moved on. It also makes sure that the next row is compared with
        // the right starting state.
        EXPECT_EQ(installationStamp(installation), first) << change.what << ", undone";
    }
}

// A player who fixes the loader's settings file changes one digit: the same
// size, and on a file system that keeps whole seconds, the same time. The
// installation must still be read again, or the window keeps saying the
// plug-in will not load.
TEST(GameFolderFiles, TheStampChangesWithOneDigitOfTheLoadersSettings)
{
    const MadeGame made;
    const std::filesystem::path settings = made.game / "scripts" / "global.ini";
    std::ofstream(settings, std::ios::binary) << "[globalsets]\nLoadPlugins=0\n";
    // Kept so that it can be put back after the edit, which imitates a file system too coarse to
    // show a quick change.
    const auto written = std::filesystem::last_write_time(settings);
    const Installation installation = made.read();
    // An assertion, because the rest means nothing unless the setting really did stop the plug-in
    // at the start.
    ASSERT_EQ(installation.state, InstallState::WillNotLoad) << everything(installation);
    const std::string first = installationStamp(installation);
    std::ofstream(settings, std::ios::binary) << "[globalsets]\nLoadPlugins=1\n";
    // The new text has the same length as the old one and now the same time, so the stamp can
    // differ only if it depends on the contents of the settings file.
    std::filesystem::last_write_time(settings, written);
    EXPECT_NE(installationStamp(installation), first);
    // The new stamp only says that a fresh reading is due; this one confirms that it gives another
    // answer, as the plug-in now loads.
    EXPECT_EQ(made.read().state, InstallState::Loads);
}

} // namespace
} // namespace veltrane
