// The game-folder layouts the ASI loader was run on, each with what it
// loaded: the 2016 build (64-bit, run under 64-bit Wine) and a build of the
// current source. Every row is laid out here with test-made files of the
// loader's traits and read as a player's folder is read; the installation
// must load what the loader loaded, each copy reading the Veltrane.ini
// beside the file that loaded, and its verdict follows from that.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config/supported_host.h"
#include "tests/unit/pe_maker.h"
#include "tests/unit/players_words.h"
#include "tests/unit/test_paths.h"
#include "tools/install/install_files.h"
#include "tools/install/install_words.h"
#include "tools/install/installation.h"

namespace veltrane {
namespace {

using test::makePe;

// What a row's folder holds besides the game and the loader, and what loaded.
struct Row {
    const char *id;
    // Written in list order, with contents chosen from the name by contentOf, so a row needs no
    // bytes of its own.
    std::vector<std::string> files;          ///< "/" between folders; Veltrane* a copy, *.exe a program
    // Bytes are kept exact because encoding is part of what is tested: L34 starts with a UTF-8
    // byte order mark and L35 is UTF-16.
    std::map<std::string, std::string> inis; ///< the loader's settings files: exact bytes
    const char *loaded2016;                  ///< "a | b" in order, "nothing", "game ends" or "Wine's own"
    // Also the expectation for LoaderBuild::Versioned, in both widths.
    const char *loadedCurrent;
    const char *exe = "nfsc.exe";
    // The name the loader's file is given matters as much as its build: the 64-bit 2016 build
    // loads the plug-in as dsound.dll in L01 but ends the game as dinput8.dll in L47.
    const char *loader = "dsound.dll";
    const char *overrides = "dsound=n,b"; ///< WINEDLLOVERRIDES of the game; null: not set
    /// Where the 32-bit 2016 build, the one a 32-bit game needs, was not run
    /// and its file says otherwise (its names, its mod loader first).
    const char *loaded2016In32Bit = nullptr;
    // A second part ending in "/" makes a folder link, anything else a file link. L46 links
    // scripts/mods to an outside folder "mods/" that holds the copy, and L45 links
    // scripts/Veltrane.asi straight to an outside file.
    std::vector<std::pair<std::string, std::string>> links; ///< path: a file or folder outside the game
};

// These three stand in a row's place for a list of loads. They are compared by text through
// std::string, and split turns each of them into an empty list.
const char *const Ends = "game ends";
const char *const WineOwn = "Wine's own";
const char *const Nothing = "nothing";
// Must stay above the table: the rows copy these strings while they are initialised, and such
// objects in one source file are initialised from top to bottom.
const std::string GlobalOff = "[GlobalSets]\r\nLoadPlugins=0\r\n";
// LoadRecursively=0 matters for the current build, which otherwise also loads from subfolders such
// as scripts/other (L06).
const std::string ScriptsOnly = "[GlobalSets]\r\nLoadFromScriptsOnly=1\r\nLoadRecursively=0\r\n";
// One plug-in in the root, one in scripts and one in a subfolder, so the list of loads shows which
// switches took effect. In L26 the 2016 build still loads RootMod.asi, while the current one loads
// only the copy in scripts.
const std::vector<std::string> ThreeMods = {"RootMod.asi", "scripts/Veltrane.asi",
                                            "scripts/other/SubMod.asi"};

// Most rows leave the exe, the loader and the rest as the measurement had them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// clang-format off
const Row rows[] = {
    {"L01", {"scripts/Veltrane.asi"}, {}, "scripts\\Veltrane.asi", "scripts\\Veltrane.asi"},
    {"L02", {"Veltrane.asi"}, {}, "Veltrane.asi", "Veltrane.asi"},
    {"L03", {"plugins/Veltrane.asi"}, {}, "plugins\\Veltrane.asi", "plugins\\Veltrane.asi"},
    {"L04", {"scripts/nfsc/Veltrane.asi"}, {}, "scripts\\nfsc\\Veltrane.asi", "scripts\\nfsc\\Veltrane.asi"},
    {"L05", {"plugins/nfsc/Veltrane.asi"}, {}, "plugins\\nfsc\\Veltrane.asi", "plugins\\nfsc\\Veltrane.asi"},
    {"L06", {"scripts/other/Veltrane.asi"}, {}, Nothing, "scripts\\other\\Veltrane.asi"},
    {"L07", {"scripts/a/b/Veltrane.asi"}, {}, Nothing, Nothing},
    {"L08", {"update/Veltrane.asi"}, {}, Nothing, "update\\Veltrane.asi"},
    {"L09", {"Root.asi", "scripts/Scripts.asi", "scripts/nfsc/ScriptsExe.asi", "scripts/other/ScriptsOther.asi",
             "scripts/a/b/ScriptsDeep.asi", "plugins/Plugins.asi", "plugins/nfsc/PluginsExe.asi",
             "plugins/other/PluginsOther.asi", "update/Update.asi", "update/other/UpdateOther.asi", "mods/Mods.asi",
             "modloader/modloader.asi"}, {},
        "Root.asi | scripts\\Scripts.asi | scripts\\nfsc\\ScriptsExe.asi | plugins\\Plugins.asi | "
        "plugins\\nfsc\\PluginsExe.asi",
        "modloader\\modloader.asi | Root.asi | scripts\\nfsc\\ScriptsExe.asi | scripts\\other\\ScriptsOther.asi | "
        "scripts\\Scripts.asi | plugins\\nfsc\\PluginsExe.asi | plugins\\other\\PluginsOther.asi | plugins\\Plugins.asi | "
        "update\\other\\UpdateOther.asi | update\\Update.asi",
        "nfsc.exe", "dsound.dll", "dsound=n,b",
        "modloader\\modloader.asi | Root.asi | scripts\\Scripts.asi | scripts\\nfsc\\ScriptsExe.asi | "
        "plugins\\Plugins.asi | plugins\\nfsc\\PluginsExe.asi"},
    {"L10", {"scripts/Zeta.asi", "scripts/Veltrane.asi", "scripts/alpha.asi", "scripts/Mid.asi", "scripts/_first.asi",
             "scripts/beta.asi"}, {},
        "scripts\\alpha.asi | scripts\\beta.asi | scripts\\Mid.asi | scripts\\Veltrane.asi | scripts\\Zeta.asi | scripts\\_first.asi",
        "scripts\\alpha.asi | scripts\\beta.asi | scripts\\Mid.asi | scripts\\Veltrane.asi | scripts\\Zeta.asi | scripts\\_first.asi"},
    {"L11", {"SCRIPTS/VELTRANE.ASI", "Plugins/Other.Asi"}, {}, "scripts\\VELTRANE.ASI | plugins\\Other.Asi",
        "scripts\\VELTRANE.ASI | plugins\\Other.Asi"},
    {"L12", {"Veltrane.asi", "scripts/Veltrane.asi"}, {}, "Veltrane.asi", "Veltrane.asi | scripts\\Veltrane.asi"},
    {"L13", {"scripts/Veltrane.asi", "plugins/Veltrane.asi"}, {}, "scripts\\Veltrane.asi",
        "scripts\\Veltrane.asi | plugins\\Veltrane.asi"},
    {"L14", {"scripts/Veltrane.asi", "scripts/old/Veltrane.asi"}, {}, "scripts\\Veltrane.asi",
        "scripts\\old\\Veltrane.asi | scripts\\Veltrane.asi"},
    {"L15", {"scripts/Veltrane.asi", "update/Veltrane.asi"}, {}, "scripts\\Veltrane.asi",
        "scripts\\Veltrane.asi | update\\Veltrane.asi"},
    {"L16", {"Veltrane - Copy.asi", "scripts/Veltrane.asi"}, {}, "Veltrane - Copy.asi | scripts\\Veltrane.asi",
        "Veltrane - Copy.asi | scripts\\Veltrane.asi"},
    {"L17", {"scripts/Veltrane.asi", "scripts/Veltrane - Copy.asi"}, {},
        "scripts\\Veltrane - Copy.asi | scripts\\Veltrane.asi", "scripts\\Veltrane - Copy.asi | scripts\\Veltrane.asi"},
    {"L18", {"scripts/Veltrane.asi.bak", "scripts/Veltrane.asi.disabled", "scripts/Veltrane.dll",
             "scripts/Veltrane.asi.old", "scripts/Veltrane.asi.txt"}, {}, Nothing, Nothing},
    {"L19", {"scripts/Veltrane.ASI", "plugins/Veltrane.asi.asi"}, {}, "scripts\\Veltrane.ASI | plugins\\Veltrane.asi.asi",
        "scripts\\Veltrane.ASI | plugins\\Veltrane.asi.asi"},
    {"L20", {"scripts/Veltrane.asi"}, {{"dsound.ini", GlobalOff}}, "scripts\\Veltrane.asi", Nothing},
    {"L21", {"scripts/Veltrane.asi"}, {{"global.ini", GlobalOff}}, "scripts\\Veltrane.asi", Nothing},
    {"L22", {"scripts/Veltrane.asi"}, {{"scripts/global.ini", GlobalOff}}, Nothing, Nothing},
    {"L23", {"scripts/Veltrane.asi"}, {{"plugins/global.ini", GlobalOff}}, "scripts\\Veltrane.asi", Nothing},
    {"L24", {"scripts/Veltrane.asi"}, {{"update/global.ini", GlobalOff}}, "scripts\\Veltrane.asi", Nothing},
    {"L25", {"scripts/Veltrane.asi"}, {{"scripts/nfsc/settings.ini", GlobalOff}}, "scripts\\Veltrane.asi",
        "scripts\\Veltrane.asi"},
    {"L26", ThreeMods, {{"dsound.ini", ScriptsOnly}}, "RootMod.asi | scripts\\Veltrane.asi", "scripts\\Veltrane.asi"},
    {"L27", ThreeMods, {{"global.ini", ScriptsOnly}}, "RootMod.asi | scripts\\Veltrane.asi", "scripts\\Veltrane.asi"},
    {"L28", ThreeMods, {{"scripts/global.ini", ScriptsOnly}}, "scripts\\Veltrane.asi", "scripts\\Veltrane.asi"},
    {"L29", ThreeMods, {{"plugins/global.ini", ScriptsOnly}}, "RootMod.asi | scripts\\Veltrane.asi",
        "scripts\\Veltrane.asi"},
    {"L30", {"scripts/Veltrane.asi"}, {{"scripts/global.ini", "LoadPlugins=0\r\n"}}, "scripts\\Veltrane.asi",
        "scripts\\Veltrane.asi"},
    {"L31", {"scripts/Veltrane.asi"}, {{"scripts/global.ini", "[GlobalSets]\r\nLoadPlugins=1\r\n[Other]\r\nLoadPlugins=0\r\n"}},
        "scripts\\Veltrane.asi", "scripts\\Veltrane.asi"},
    {"L32", {"scripts/Veltrane.asi"}, {{"scripts/global.ini", "[GLOBALSETS]\r\nloadplugins=0\r\n"}}, Nothing, Nothing},
    {"L33", {"scripts/Veltrane.asi"}, {{"scripts/global.ini", "[GlobalSets]\r\nLoadPlugins=\r\n"}},
        "scripts\\Veltrane.asi", "scripts\\Veltrane.asi"},
    {"L34", {"scripts/Veltrane.asi"}, {{"scripts/global.ini", "\xEF\xBB\xBF" + GlobalOff}}, Nothing, Nothing},
    {"L35", {"scripts/Veltrane.asi"}, {{"scripts/global.ini", std::string("\xFF\xFE", 2) +
        test::utf16(GlobalOff).substr(0, GlobalOff.size() * 2)}}, Nothing, Nothing},
    {"L36", {"scripts/Veltrane.asi"}, {{"scripts/global.ini", "[GlobalSets]\r\n;LoadPlugins=0\r\n#LoadPlugins=0\r\n"}},
        "scripts\\Veltrane.asi", "scripts\\Veltrane.asi"},
    {"L37", {"RootMod.asi", "scripts/Veltrane.asi"}, {{"scripts/global.ini", "[GlobalSets]\r\nLoadFromScriptsOnly=1\r\n"},
        {"plugins/global.ini", "[GlobalSets]\r\nLoadFromScriptsOnly=0\r\n"}}, "scripts\\Veltrane.asi",
        "RootMod.asi | scripts\\Veltrane.asi"},
    {"L38", {"scripts/Veltrane.asi"}, {{"dsound.ini", GlobalOff}, {"scripts/global.ini", "[GlobalSets]\r\nLoadPlugins=1\r\n"}},
        "scripts\\Veltrane.asi", "scripts\\Veltrane.asi"},
    {"L39", {"scripts/Veltrane.asi", "scripts/nfsc/hotkeys.asi"}, {{"scripts/nfsc/settings.ini",
        "[exclusivesets]\r\nloadplugins=0\r\n"}}, "scripts\\nfsc\\hotkeys.asi", "scripts\\nfsc\\hotkeys.asi | scripts\\Veltrane.asi"},
    {"L40", {"scripts/Veltrane.asi"}, {{"scripts/global.ini", GlobalOff}, {"scripts/nfsc/settings.ini",
        "[exclusivesets]\r\nloadplugins=1\r\n"}}, "scripts\\Veltrane.asi", Nothing},
    {"L41", {"scripts/Veltrane.asi"}, {{"scripts/nfsc/settings.ini", "[excludes]\r\nVeltrane.asi\r\n"}}, Nothing,
        "scripts\\Veltrane.asi"},
    {"L42", {"scripts/nfsc/Veltrane.asi"}, {}, Nothing, "scripts\\nfsc\\Veltrane.asi", "speed.exe"},
    {"L43", {"scripts/speed/Veltrane.asi"}, {}, "scripts\\speed\\Veltrane.asi", "scripts\\speed\\Veltrane.asi", "speed.exe"},
    {"L44", {"scripts/Veltrane.asi", "scripts/nfsc.exe", "scripts/veltrane-settings.exe"}, {}, "scripts\\Veltrane.asi",
        "scripts\\Veltrane.asi"},
    {"L45", {}, {}, "scripts\\Veltrane.asi", "scripts\\Veltrane.asi", "nfsc.exe", "dsound.dll", "dsound=n,b", nullptr,
        {{"scripts/Veltrane.asi", "Veltrane.asi"}}},
    {"L46", {}, {}, Nothing, "scripts\\mods\\Veltrane.asi", "nfsc.exe", "dsound.dll", "dsound=n,b", nullptr,
        {{"scripts/mods", "mods/"}}},
    {"L47", {"scripts/Veltrane.asi"}, {}, Ends, "scripts\\Veltrane.asi", "nfsc.exe", "dinput8.dll", "dinput8=n,b",
        "scripts\\Veltrane.asi"},
    {"L48", {"scripts/Veltrane.asi"}, {}, Ends, "scripts\\Veltrane.asi", "nfsc.exe", "d3d9.dll", "d3d9=n,b",
        "scripts\\Veltrane.asi"},
    {"L49", {"scripts/Veltrane.asi"}, {}, Ends, Ends, "nfsc.exe", "winmmbase.dll", "winmmbase=n,b", "scripts\\Veltrane.asi"},
    {"L50", {"scripts/Veltrane.asi"}, {}, Ends, "scripts\\Veltrane.asi", "nfsc.exe", "version.dll", "version=n,b"},
    {"L51", {"scripts/Veltrane.asi"}, {}, Ends, "scripts\\Veltrane.asi", "nfsc.exe", "winmm.dll", "winmm=n,b"},
    {"L52", {"scripts/Veltrane.asi"}, {}, Ends, Ends, "nfsc.exe", "xlive.dll", "xlive=n,b"},
    {"L53", {"scripts/Veltrane.asi"}, {}, Ends, "scripts\\Veltrane.asi", "nfsc.exe", "dxgi.dll", "dxgi=n,b"},
    {"L54", {"scripts/Veltrane.asi"}, {}, "scripts\\Veltrane.asi", "scripts\\Veltrane.asi", "nfsc.exe", "DSOUND.DLL"},
    {"L55", {"scripts/Veltrane.asi"}, {}, WineOwn, WineOwn, "nfsc.exe", "dsound.dll", nullptr},
    {"L56", {"scripts/Veltrane.asi"}, {}, Ends, "scripts\\Veltrane.asi", "nfsc.exe", "dinput8.dll", "dinput8.dll=n,b",
        "scripts\\Veltrane.asi"},
    {"L57", {"scripts/Veltrane.asi"}, {}, WineOwn, WineOwn, "nfsc.exe", "dinput8.dll", nullptr},
};
// clang-format on
#pragma GCC diagnostic pop

enum class Width { Bits64, Bits32 };

// The loader's file as each build carries it.
std::string loaderOf(LoaderBuild build, Width width)
{
    // The PE machine numbers of x64 and 32-bit x86; the width of a made file is decided by this
    // field alone.
    const std::uint16_t machine = width == Width::Bits64 ? 0x8664 : 0x14C;
    switch (build) {
    case LoaderBuild::Build2016:
        return makePe({machine, true, 0x1000, "", "x64 ASI Loader\0This library isn't supported.", 0});
    case LoaderBuild::Versioned: return makePe({machine, true, 0x1000, "", "", 0}, "Ultimate ASI Loader");
    case LoaderBuild::Current:
        return makePe({machine, true, 0x1000, "", "", 0}, "Ultimate ASI Loader", "IsUltimateASILoader");
    }
    // Each build returns inside the switch, so this is reached only by a value outside the
    // enumeration.
    return {};
}

// Picks a file's contents from its name: a program, a Veltrane copy or some other plug-in. The
// extension is not checked for a copy, so Veltrane.asi.bak in L18 holds a real copy's contents,
// and that row shows that the name alone keeps it from loading.
std::string contentOf(const std::string &path, Width width)
{
    const std::uint16_t machine = width == Width::Bits64 ? 0x8664 : 0x14C;
    const std::string name = lowerCase(std::filesystem::path(path).filename().string());
    // Has to come before the name test below, or veltrane-settings.exe in L44 would be made as a
    // plug-in.
    if (endsWith(name, ".exe"))
        return makePe({machine, false, 0x401000, "", "", 0});
    // rfind with position 0 matches only at the start of the name. It is lower-cased first, so
    // VELTRANE.ASI in L11 and "Veltrane - Copy.asi" in L16 both count as copies.
    if (name.rfind("veltrane", 0) == 0)
        return makePe({machine, true, 0x1000, "Veltrane", "", 0});
    return makePe({machine, true, 0x1000, "Another plug-in", "", 0});
}

void write(const std::filesystem::path &path, const std::string &bytes)
{
    // Rows name files in folders that do not exist yet, and a stream does not create them. A
    // folder that is already there is no error.
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps the bytes as given; in text mode Windows would turn each "\r\n" into
    // "\r\r\n".
    std::ofstream(path, std::ios::binary) << bytes;
}

// One run of one row. The row is pointed to, not copied, which holds because the table lives as
// long as the program.
struct Case {
    const Row *row;
    LoaderBuild build;
    Width width;
};

// Gives names such as L12_Current_32bit. GoogleTest needs each name in a suite to be unique and
// made of letters, digits and underscores, so build and width must both be part of it.
std::string nameOf(const Case &c)
{
    const char *build = c.build == LoaderBuild::Build2016 ? "Build2016"
                        : c.build == LoaderBuild::Current ? "Current"
                                                          : "Versioned";
    return std::string(c.row->id) + "_" + build + (c.width == Width::Bits64 ? "_64bit" : "_32bit");
}

// GoogleTest finds this by its name and argument type when it prints a parameter; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const Case &c, std::ostream *out)
{
    *out << nameOf(c);
}

// Natively every row runs for each build in both widths. The rules are the
// same code on Windows, where the table is there for the Windows side of the
// seam (listings, file identities): there each row runs once per measured
// build, in the player's width, which keeps the emulated PC's run short.
std::vector<Case> allCases()
{
#ifdef _WIN32
    // The 57 rows give 114 cases here, against 342 in the other branch (three builds, two widths).
    const std::vector<LoaderBuild> builds = {LoaderBuild::Build2016, LoaderBuild::Current};
    const std::vector<Width> widths = {Width::Bits32};
#else
    const std::vector<LoaderBuild> builds = {LoaderBuild::Build2016, LoaderBuild::Current, LoaderBuild::Versioned};
    const std::vector<Width> widths = {Width::Bits64, Width::Bits32};
#endif
    std::vector<Case> cases;
    for (const Row &row : rows)
        for (const LoaderBuild build : builds)
            for (const Width width : widths)
                cases.push_back({&row, build, width});
    return cases;
}

// What the row says this build loads: the newer builds' rules stand for
// builds of 2017 to 2023, whose own were not measured.
std::string expectedOf(const Case &c)
{
    if (c.build != LoaderBuild::Build2016)
        return c.row->loadedCurrent;
    // A 32-bit result is used only where the row gives one. L47 expects "game ends" from the
    // 64-bit 2016 build but a loaded copy from the 32-bit one, while L50 gives none and expects
    // "game ends" from both.
    if (c.width == Width::Bits32 && c.row->loaded2016In32Bit)
        return c.row->loaded2016In32Bit;
    return c.row->loaded2016;
}

// Turns a row's text into the ordered list that the installation's loads are compared with. Names
// are lower-cased here and in shown, so case never decides a comparison.
std::vector<std::string> split(const std::string &loads)
{
    std::vector<std::string> parts;
    // Without this, "game ends" would come back as a plug-in of that name.
    if (loads == Nothing || loads == Ends || loads == WineOwn)
        return parts;
    std::size_t at = 0;
    // For "Root.asi | scripts\Scripts.asi", 30 characters long, the first separator is at 8, so
    // the next part starts at 11. No separator follows, so end becomes 30 and at becomes 33, which
    // ends the loop.
    while (at <= loads.size()) {
        std::size_t end = loads.find(" | ", at);
        if (end == std::string::npos)
            end = loads.size();
        parts.push_back(lowerCase(loads.substr(at, end - at)));
        at = end + 3;
    }
    return parts;
}

// Builds a row's folder on disk, has it read as an installation and removes it again. read must
// run before shown, because it sets the game folder that paths are shown against.
class MeasuredLayout : public testing::TestWithParam<Case> {
  protected:
    void TearDown() override
    {
        // The overload with an error code does not throw, so a file that cannot be removed does
        // not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // Lays out the game, loader, plug-ins, settings files and links first and reads the folder
    // last, since the result describes what is on disk at that moment.
    Installation read(const Case &c)
    {
        const Row &row = *c.row;
        root = testTempPath("loader_rows");
        // Anything left by an interrupted run would be read as part of this row, for example as
        // one more plug-in.
        std::filesystem::remove_all(root);
        // The game sits one level down so that link targets can lie beside it, outside the game
        // but still inside the folder that is removed.
        game = root / "game";
        const std::uint16_t machine = c.width == Width::Bits64 ? 0x8664 : 0x14C;
        // The game's exe gets the supported entry point in both widths, so in the 64-bit cases the
        // machine field is what sets it apart from a supported game.
        write(game / row.exe, makePe({machine, false, SupportedEntryPoint, "", "", 0}));
        write(game / row.loader, loaderOf(c.build, c.width));
        for (const std::string &file : row.files)
            write(game / file, contentOf(file, c.width));
        for (const auto &[file, bytes] : row.inis)
            write(game / file, bytes);
        // A link to a file outside the game, or (ending in "/") to a folder outside holding the copy.
        for (const auto &[link, outside] : row.links) {
            const bool folder = outside.back() == '/';
            const std::filesystem::path target = root / "outside" / outside;
            // The target is made before the link. For "mods/" the copy goes to
            // outside/mods/Veltrane.asi, for "Veltrane.asi" to outside/Veltrane.asi.
            write(folder ? target / "Veltrane.asi" : target, contentOf("Veltrane.asi", c.width));
            // L45 and L46 list no other files, so nothing has created the scripts folder yet.
            std::filesystem::create_directories((game / link).parent_path());
            std::error_code failed;
            if (folder)
                std::filesystem::create_directory_symlink(target, game / link, failed);
            else
                std::filesystem::create_symlink(target, game / link, failed);
            // Windows, for one, may refuse links to an ordinary user. The reason is only noted
            // here: GTEST_SKIP returns without a value, so it cannot be used in a function that
            // returns an Installation.
            if (failed)
                skipWhy = "this system makes no symbolic links here: " + failed.message();
        }
        WineFacts wine;
        // Set on every platform, Windows included, because the rows were measured under Wine and
        // their results depend on its DLL overrides.
        wine.underWine = true;
        wine.environmentIsTheGames = true;
        // A null leaves the environment unset, which is not the same as an empty override. In L55
        // and L57 that is why Wine's own DLL is expected to load in place of the loader.
        if (row.overrides)
            wine.environment = row.overrides;
        return readInstallation(game, {}, wine);
    }

    // Gives a path in the form split produces, relative to the game and in lower case, such as
    // scripts\veltrane.asi.
    std::string shown(const std::filesystem::path &path) const { return lowerCase(shownIn(game, path)); }

    std::filesystem::path root, game;
    std::string skipWhy;
};

// Joins the summary line and all parts of each finding into one text. The test searches it for
// expected phrases and prints it when a comparison fails.
std::string everything(const Installation &installation)
{
    std::string text = installationLine(installation) + "\n";
    for (const InstallFinding &f : installation.findings)
        text += severityWords(f.severity) + f.title + "\n  " + f.what + "\n  " + f.evidence + "\n  " + f.fix +
                "\n";
    return text;
}

TEST_P(MeasuredLayout, LoadsWhatTheLoaderLoaded)
{
    const Case &c = GetParam();
    const Installation installation = read(c);
    // Checked before any expectation: with a link missing, the folder is not the one the row
    // describes.
    if (!skipWhy.empty())
        GTEST_SKIP() << skipWhy;
    const std::string expected = expectedOf(c);
    const std::string text = everything(installation);

    std::vector<std::string> loads;
    for (const PluginLoad &load : installation.loads)
        loads.push_back(shown(load.loaded));
    // Order counts as well as content. L14 expects scripts\old\Veltrane.asi before
    // scripts\Veltrane.asi from the current build, and L10 expects _first.asi after Zeta.asi.
    EXPECT_EQ(loads, split(expected)) << text;

    // The copies that load are Veltrane's among those loads, each reading the INI beside it.
    std::vector<std::string> copies;
    // Both conditions are needed: where the loader does not work the expected list is empty,
    // whatever a copy's own flag says.
    for (const VeltraneCopy &copy : installation.copies)
        if (copy.loaded && installation.loaderWorks) {
            copies.push_back(shown(copy.file));
            EXPECT_EQ(copy.ini, copy.file.parent_path() / "Veltrane.ini") << copy.shown;
        }
    std::vector<std::string> expectedCopies;
    // For a file in the root, rfind finds no backslash and returns npos; adding 1 wraps to 0, so
    // the whole text is taken as the name.
    for (const std::string &load : split(expected))
        if (load.substr(load.rfind('\\') + 1).rfind("veltrane", 0) == 0)
            expectedCopies.push_back(load);
    EXPECT_EQ(copies, expectedCopies) << text;

    // The finding must name the DLL this row used, for example "does not work as winmmbase.dll" in
    // L49.
    if (expected == Ends) {
        EXPECT_NE(text.find("does not work as " + std::string(c.row->loader)), std::string::npos) << text;
    }
    if (expected == WineOwn) {
        EXPECT_NE(text.find("Wine loads its own"), std::string::npos) << text;
    }
    // The verdict follows: a 64-bit game is never the supported one.
    const InstallState state = c.width == Width::Bits64 || expectedCopies.empty() ? InstallState::WillNotLoad
                               : expectedCopies.size() > 1 ? InstallState::LoadsMoreThanOnce
                                                           : InstallState::Loads;
    // L12 shows all three outcomes: in 32 bits the 2016 build loads one copy (Loads) and the
    // current build two (LoadsMoreThanOnce), and in 64 bits both give WillNotLoad.
    EXPECT_EQ(installation.state, state) << text;
    // Only with exactly one loaded copy is there a single settings file to expect, and front()
    // below relies on that.
    if (state == InstallState::Loads) {
        const std::string &copy = expectedCopies.front();
        // For scripts\veltrane.asi the backslash is at 7, so the first 8 characters are kept and
        // scripts\veltrane.ini is expected. A copy in the root has none, and veltrane.ini is
        // expected alone.
        const std::size_t folderEnd = copy.rfind('\\');
        EXPECT_EQ(lowerCase(shownIn(game, installation.iniRead)),
                  (folderEnd == std::string::npos ? "" : copy.substr(0, folderEnd + 1)) + "veltrane.ini");
    }
    // What both programs show of it agrees, in players' words.
    SettingsModel model;
    // The rows put no Veltrane.ini on disk, so the settings come from these bytes. When no INI is
    // read, the path falls back to the one in the game folder.
    model.loadBytes(installation.iniRead.empty() ? game / "Veltrane.ini" : installation.iniRead,
                    "[Gameplay]\r\nSkipNIS = 1\r\n", true);
    const test::ShownLines lines = test::shownLines(model, installation);
    // Each fault becomes a failure of its own, and the run goes on, so one case reports all its
    // contradictions together with the lines they came from.
    for (const std::string &fault : test::contradictions(lines, installation))
        ADD_FAILURE() << fault << "\n" << lines.status << "\n" << lines.findings << "\n" << lines.report;
    // This text hides the outer one inside the loop. The report is left out because it has a
    // wording check of its own below.
    for (const std::string &text : {lines.installationLine, lines.status, lines.findings})
        for (const std::string &fault : test::wordingFaults(text))
            ADD_FAILURE() << fault;
    for (const std::string &fault : test::reportWordingFaults(lines.report))
        ADD_FAILURE() << fault;
    // The build is named, and a build whose rules were not measured says so.
    EXPECT_NE(installationLine(installation).find("will"), std::string::npos);
    const bool unmeasured = text.find("A loader build whose rules were not measured") != std::string::npos;
    // The notice must appear exactly when it applies, so both sides are compared as booleans. A
    // versioned loader in L01 needs it; in L49, where the loader does not work, or L55, where
    // Wine's own DLL loads, it must be absent.
    EXPECT_EQ(unmeasured, c.build == LoaderBuild::Versioned && expected != Ends && expected != WineOwn)
        << text;
    // In the player's game, nothing but what stops the loader is said to stop Veltrane.
    if (c.width == Width::Bits32 && (expected == Ends || expected == WineOwn)) {
        // Looks at the first finding only, so the loader's problem must lead the list. The title
        // has to begin with the phrase, which is why rfind is compared with 0.
        EXPECT_EQ(installation.findings.front().title.rfind(
                      expected == Ends ? "The loader does not work" : "Wine", 0),
                  0u)
            << text;
    }
}

// Naming cases through nameOf lets one row be run alone with a filter such as *L12_*.
INSTANTIATE_TEST_SUITE_P(Rows, MeasuredLayout, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<Case> &info) { return nameOf(info.param); });

} // namespace
} // namespace veltrane
