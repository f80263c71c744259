// The repair on the measured layouts it can put right: for each, the plan,
// the folder after it read again by the measured rules (exactly one copy
// loads, and it reads the file the player edited, its bytes unchanged), and
// Undo giving the folder back byte for byte. A failure at every step of the
// system's (move, Recycle Bin, folder, registry file) leaves the folder as
// it was. No file but Veltrane's is ever touched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/supported_host.h"
#include "tests/unit/pe_maker.h"
#include "tests/unit/test_paths.h"
#include "tools/install/install_files.h"
#include "tools/install/installation.h"
#include "tools/repair/repair_run.h"
#include "tools/system/console.h"
#include "tools/system/files.h"
#include "tools/system/system_errors.h"

#ifdef _WIN32
#include "platform/windows/windows_header.h"
#endif

namespace veltrane {
namespace {

using test::makePe;

// Builds game folders on disk from made-up PE files and INI texts, repairs them and compares the
// result byte for byte. Each folder goes through readInstallation, planRepair and carryOutRepair,
// and the record in the outcome is what undoRepair works from. The steps run through
// RepairActions, a set of replaceable calls: tests use the real ones, swap one for an error, or
// put a map in place of the registry. The Repair fixture runs a table of layouts; the later tests
// cover plans with no steps and the changes to Wine's DLL override.
void write(const std::filesystem::path &path, const std::string &bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Binary mode keeps CR LF as it is on disk. A file that cannot be opened gives an empty string, so
// a missing file and an empty one look alike here; snapshot tells them apart by whether the name
// is present.
std::string bytesOf(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry below folder, by its path: a file's bytes, or what a folder or link is.
std::map<std::string, std::string> snapshot(const std::filesystem::path &folder)
{
    std::map<std::string, std::string> entries;
    for (auto it = std::filesystem::recursive_directory_iterator(folder);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        // Names are relative and use forward slashes on each system, which othersIn relies on when
        // it cuts a name at its last '/'.
        const std::string name = it->path().lexically_relative(folder).generic_string();
        // The link test has to come first, because is_directory follows a link and would enter a
        // linked folder as a plain one.
        if (it->is_symlink())
            entries[name] = "link to " + std::filesystem::read_symlink(it->path()).string();
        else if (it->is_directory())
            entries[name] = "folder";
        else
            entries[name] = bytesOf(it->path());
    }
    return entries;
}

// A layout the loader was measured on (or one like it), with a Veltrane.ini
// beside every copy, each of its own bytes; edited is the one the player
// edits (relative to the game folder).
struct Row {
    // Paths in a row are relative to the game folder. The edited file may lie beside a copy or be
    // one of strayInis; layOut writes it in either case. Members with a default can be left out of
    // a row, but a row that sets a later one has to spell out those before it.
    const char *id;
    LoaderBuild build;
    std::vector<std::string> copies;
    const char *edited;
    std::map<std::string, std::string> loaderInis = {};
    const char *exe = "nfsc.exe";
    std::vector<std::string> strayInis = {}; ///< Veltrane.ini files beside no copy
};

const std::string ScriptsOnly = "[GlobalSets]\r\nLoadFromScriptsOnly=1\r\n";

// clang-format off
const Row rows[] = {
    {"L06", LoaderBuild::Build2016, {"scripts/other/Veltrane.asi"}, "scripts/other/Veltrane.ini"},
    {"L07", LoaderBuild::Build2016, {"scripts/a/b/Veltrane.asi"}, "scripts/a/b/Veltrane.ini"},
    {"L07", LoaderBuild::Current, {"scripts/a/b/Veltrane.asi"}, "scripts/a/b/Veltrane.ini"},
    {"L08", LoaderBuild::Build2016, {"update/Veltrane.asi"}, "update/Veltrane.ini"},
    {"L12", LoaderBuild::Build2016, {"Veltrane.asi", "scripts/Veltrane.asi"}, "scripts/Veltrane.ini"},
    {"L12", LoaderBuild::Current, {"Veltrane.asi", "scripts/Veltrane.asi"}, "Veltrane.ini"},
    {"L13", LoaderBuild::Current, {"scripts/Veltrane.asi", "plugins/Veltrane.asi"}, "plugins/Veltrane.ini"},
    {"L14", LoaderBuild::Build2016, {"scripts/Veltrane.asi", "scripts/old/Veltrane.asi"}, "scripts/old/Veltrane.ini"},
    {"L14", LoaderBuild::Current, {"scripts/Veltrane.asi", "scripts/old/Veltrane.asi"}, "scripts/Veltrane.ini"},
    {"L15", LoaderBuild::Current, {"scripts/Veltrane.asi", "update/Veltrane.asi"}, "update/Veltrane.ini"},
    {"L16", LoaderBuild::Build2016, {"Veltrane - Copy.asi", "scripts/Veltrane.asi"}, "scripts/Veltrane.ini"},
    {"L17", LoaderBuild::Current, {"scripts/Veltrane.asi", "scripts/Veltrane - Copy.asi"}, "scripts/Veltrane.ini"},
    {"L26", LoaderBuild::Current, {"Veltrane.asi"}, "Veltrane.ini", {{"global.ini", ScriptsOnly}}},
    {"L42", LoaderBuild::Build2016, {"scripts/nfsc/Veltrane.asi"}, "scripts/nfsc/Veltrane.ini", {}, "speed.exe"},
    // The file edited lies where no copy reads it.
    {"unread", LoaderBuild::Current, {"scripts/Veltrane.asi"}, "Veltrane.ini", {}, "nfsc.exe", {"Veltrane.ini"}},
    {"unread_no_scripts", LoaderBuild::Build2016, {"update/Veltrane.asi"}, "Veltrane.ini", {}, "nfsc.exe",
        {"Veltrane.ini"}},
};
// clang-format on

std::string nameOf(const Row &row)
{
    // The build is part of the name because L07, L12 and L14 each stand in the table once for each
    // loader build, and GoogleTest needs names that differ within a suite.
    return std::string(row.id) + (row.build == LoaderBuild::Build2016 ? "_Build2016" : "_Current");
}

// Gives each row a fresh root with the game and the trash side by side, so that a recycled file
// leaves the snapshot of the game. SetUp prepares just the paths and the actions; a test has to
// call layOut before it reads, plans or takes a snapshot.
class Repair : public testing::TestWithParam<Row> {
  protected:
    void SetUp() override
    {
        root = testTempPath("repair");
        // Clears what an earlier run may have left if it ended before its TearDown; a leftover
        // copy would change what is read.
        std::filesystem::remove_all(root);
        game = root / "game";
        trash = root / "trash";
#ifndef _WIN32
        // The desktop's trash lies below XDG_DATA_HOME, so this keeps recycled files inside the
        // test's root and out of the user's own trash.
        setenv("XDG_DATA_HOME", trash.c_str(), 1);
#endif
        actions = realRepairActions();
#ifdef _WIN32
        // Under Wine the Recycle Bin is the desktop's own trash, outside the
        // test's folder: a folder of the test's stands in for it.
        actions.recycle = [this](const std::filesystem::path &file, std::filesystem::path &placed) {
            std::filesystem::create_directories(trash);
            // The counter gives each recycled file a name of its own, 1, 2 and so on, so two files
            // both called Veltrane.asi do not collide in a move that refuses to replace. The new
            // path goes back through placed, for Undo to fetch the file from there.
            placed = trash / std::to_string(++recycled);
            return tool::moveFileNoReplace(file, placed);
        };
#endif
    }

    void TearDown() override
    {
        std::error_code ignored;
        // The overload with an error code does not throw, so a file still in use at clean-up does
        // not fail a test that has passed.
        std::filesystem::remove_all(root, ignored);
    }

    // Writes the host program, a loader of the row's build, another plug-in with its settings, and
    // then Veltrane's files. The other plug-in is there to show up in othersIn if a repair touches
    // it.
    void layOut(const Row &row)
    {
        write(game / row.exe, makePe({0x14C, false, SupportedEntryPoint, "", "", 0}));
        const std::string loader =
            row.build == LoaderBuild::Build2016
                ? makePe({0x14C, true, 0x1000, "", "x86 ASI Loader\0This library isn't supported.", 0})
                : makePe({0x14C, true, 0x1000, "", "", 0}, "Ultimate ASI Loader", "IsUltimateASILoader");
        write(game / "dinput8.dll", loader);
        write(game / "scripts" / "OtherMod.asi", makePe({0x14C, true, 0x1000, "Another plug-in", "", 0}));
        write(game / "scripts" / "OtherMod.ini", "[Other]\r\nValue=1\r\n");
        for (const std::string &copy : row.copies) {
            write(game / copy, makePe({0x14C, true, 0x1000, "Veltrane", "", 0}));
            // The text names the copy it lies beside, so the files of two folders differ in their
            // bytes. Where two copies share a folder, as in L17, they share one Veltrane.ini and
            // the later text replaces the earlier.
            write((game / copy).parent_path() / "Veltrane.ini", "[KeysConfig]\r\n; beside " + copy + "\r\n");
        }
        for (const std::string &ini : row.strayInis)
            write(game / ini, "[KeysConfig]\r\n; stray " + ini + "\r\n");
        for (const auto &[file, bytes] : row.loaderInis)
            write(game / file, bytes);
        edited = game / row.edited;
        editedBytes = "[KeysConfig]\r\nRainModeKey=0x78 ; the player's own\r\n";
        // Has to come last: it replaces the text written above for that path. After this, one file
        // alone holds editedBytes, and the test can recognise the player's file by its content
        // wherever a repair has moved it.
        write(edited, editedBytes);
    }

    // An empty path means that no particular settings file is asked about. The default WineFacts
    // tell nothing about Wine, so the folder alone decides.
    Installation read(const std::filesystem::path &checked) const
    {
        return readInstallation(game, checked, WineFacts{});
    }

    // Everything in the game but Veltrane's own files.
    std::map<std::string, std::string> othersIn() const
    {
        std::map<std::string, std::string> others;
        for (const auto &[name, bytes] : snapshot(game)) {
            // For a name without '/', rfind gives npos and adding 1 wraps to 0, so the whole name
            // is taken: "dinput8.dll" stays as it is and "scripts/OtherMod.asi" becomes
            // "othermod.asi".
            const std::string file = lowerCase(name.substr(name.rfind('/') + 1));
            // The prefix also covers names such as "Veltrane - Copy.asi". Folders are left out
            // because a repair may make one, which is no change to another program's file.
            if (file.rfind("veltrane", 0) != 0 && bytes != "folder")
                others[name] = bytes;
        }
        return others;
    }

    std::filesystem::path root, game, trash, edited;
    std::string editedBytes;
    RepairActions actions;
    int recycled = 0;
};

std::string wordsOf(const RepairPlan &plan)
{
    std::string text;
    for (const RepairStep &step : plan.steps)
        text += step.words + "\n";
    for (const std::string &told : plan.told)
        text += "told: " + told + "\n";
    return text;
}

TEST_P(Repair, LoadsOnceWithThePlayersFileAndUndoGivesTheFolderBack)
{
    const Row &row = GetParam();
    layOut(row);
    const auto before = snapshot(game);
    const auto others = othersIn();
    const Installation broken = read(edited);
    // Guards the table: a row has to need a repair in at least one of three ways, or the checks
    // below would prove nothing. A second copy counts even where just one of them loads.
    ASSERT_TRUE(broken.loadedCopies() != 1 || broken.checkedFileUnread() || broken.copies.size() > 1)
        << "the row is not broken";
    const RepairPlan plan = planRepair(broken, WineFacts{});
    const std::string words = wordsOf(plan);
    ASSERT_FALSE(plan.steps.empty()) << words;
    EXPECT_FALSE(plan.changesOutsideVeltrane());
    EXPECT_TRUE(plan.told.empty()) << words;
    // Two truth values have to differ, so exactly one holds for each step: it makes a folder, or
    // it works on a file whose name starts with "veltrane". A move of another program's file fails
    // here before anything is carried out.
    for (const RepairStep &step : plan.steps)
        EXPECT_NE(lowerCase(tool::displayPath(step.path.filename())).rfind("veltrane", 0) == 0,
                  step.kind == RepairStep::Kind::MakeFolder)
            << step.words;

    const RepairOutcome outcome = carryOutRepair(plan, actions);
    ASSERT_TRUE(outcome.done) << outcome.failed << "\n" << words;
    // Read again from disk with no file named, so the verdict rests on what the repair left there
    // and not on the plan.
    const Installation repaired = read({});
    EXPECT_EQ(repaired.state, InstallState::Loads) << words;
    EXPECT_EQ(repaired.loadedCopies(), 1u) << words;
    EXPECT_EQ(repaired.copies.size(), 1u) << words;
    EXPECT_TRUE(repaired.loaderWorks);
    ASSERT_FALSE(repaired.iniRead.empty());
    // Compared by content, since the player's file may now lie at another path and the one at its
    // old path may be gone.
    EXPECT_EQ(bytesOf(repaired.iniRead), editedBytes) << words;
    // The title after the check is read just when the check fails, and then the list has an entry,
    // so front is valid.
    EXPECT_TRUE(repaired.findings.empty() || repaired.findings.front().severity == InstallSeverity::Note)
        << repaired.findings.front().title;
    EXPECT_TRUE(planRepair(repaired, WineFacts{}).steps.empty()) << "a second repair would do more";
    EXPECT_EQ(othersIn(), others);

    // Undo gets the record and the same actions, so it takes recycled files from the place these
    // actions reported.
    const RepairOutcome undone = undoRepair(outcome.record, actions);
    EXPECT_TRUE(undone.done) << (undone.notUndone.empty() ? "" : undone.notUndone.front());
    EXPECT_EQ(snapshot(game), before);
}

TEST_P(Repair, AFailureAtAnyStepLeavesTheFolderAsItWas)
{
    const Row &row = GetParam();
    layOut(row);
    const auto before = snapshot(game);
    // One plan serves every pass, because a failed pass has to bring back the folder the plan was
    // made for.
    const RepairPlan plan = planRepair(read(edited), WineFacts{});
    // The n-th call of the system's fails, for each n until the repair gets through.
    for (int failAt = 0;; ++failAt) {
        int calls = 0;
        // One counter runs over move, recycle and makeFolder together. It passes failAt just once,
        // so the calls that take back the earlier steps after the failure go through to the real
        // ones.
        const auto failing = [&]() { return calls++ == failAt; };
        RepairActions faulty = actions;
        // The real call is copied into the lambda, so the replacement passes on to the original
        // and not to itself.
        faulty.move = [&, real = actions.move](const std::filesystem::path &a,
                                               const std::filesystem::path &b) {
            return failing() ? tool::accessDeniedError() : real(a, b);
        };
        faulty.recycle = [&, real = actions.recycle](const std::filesystem::path &a,
                                                     std::filesystem::path &b) {
            return failing() ? tool::inUseError() : real(a, b);
        };
        faulty.makeFolder = [&, real = actions.makeFolder](const std::filesystem::path &a) {
            return failing() ? tool::accessDeniedError() : real(a);
        };
        const RepairOutcome outcome = carryOutRepair(plan, faulty);
        if (outcome.done) {
            // Each step makes one counted call. With three steps the calls are 0, 1 and 2, so
            // failAt 3 is the first that is not reached and the first pass that succeeds; a
            // different number would mean that a step went untested.
            EXPECT_EQ(failAt, static_cast<int>(plan.steps.size()));
            break;
        }
        EXPECT_FALSE(outcome.failed.empty());
        EXPECT_TRUE(outcome.notUndone.empty()) << outcome.notUndone.front();
        // With each step taken back the record has to be empty, or an Undo would be offered for
        // steps that no longer stand.
        EXPECT_TRUE(outcome.record.made.empty());
        EXPECT_EQ(snapshot(game), before) << "failing at call " << failAt << ": " << outcome.failed;
        // Ends the loop if the repair never gets through, which would otherwise run without end.
        ASSERT_LT(failAt, 20);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, Repair, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<Row> &info) { return nameOf(info.param); });

// The counterpart of the table above: one working copy with the file the player edits beside it.
// The plan has to be empty in both lists, so that a sound folder is neither changed nor complained
// about.
TEST(RepairPlan, NothingToDoWhereOneCopyLoadsAndReadsTheFile)
{
    const std::filesystem::path game = testTempPath("repair_fine") / "game";
    write(game / "nfsc.exe", makePe({0x14C, false, SupportedEntryPoint, "", "", 0}));
    write(game / "dinput8.dll",
          makePe({0x14C, true, 0x1000, "", "", 0}, "Ultimate ASI Loader", "IsUltimateASILoader"));
    write(game / "scripts" / "Veltrane.asi", makePe({0x14C, true, 0x1000, "Veltrane", "", 0}));
    write(game / "scripts" / "Veltrane.ini", "[KeysConfig]\r\n");
    const RepairPlan plan =
        planRepair(readInstallation(game, game / "scripts" / "Veltrane.ini", WineFacts{}), WineFacts{});
    EXPECT_TRUE(plan.steps.empty()) << wordsOf(plan);
    EXPECT_TRUE(plan.told.empty()) << wordsOf(plan);
}

// What no move of Veltrane's files can put right is told, and nothing is done.
TEST(RepairPlan, TellsWhatOnlyThePlayerCanDo)
{
    struct Case {
        const char *name;
        const char *loader; // empty: none
        std::string scriptsGlobal;
        const char *told;
    };
    const Case cases[] = {
        {"no_loader", "", "", "No ASI loader"},
        {"load_plugins_0", "dinput8.dll", "[GlobalSets]\r\nLoadPlugins=0\r\n",
         "The loader is set to load no plug-ins"},
        {"wrong_name", "winmmbase.dll", "", "The loader does not work as winmmbase.dll"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path game = testTempPath(std::string("repair_told_") + c.name) / "game";
        write(game / "nfsc.exe", makePe({0x14C, false, SupportedEntryPoint, "", "", 0}));
        if (*c.loader)
            write(game / c.loader,
                  makePe({0x14C, true, 0x1000, "", "", 0}, "Ultimate ASI Loader", "IsUltimateASILoader"));
        if (!c.scriptsGlobal.empty())
            write(game / "scripts" / "global.ini", c.scriptsGlobal);
        write(game / "scripts" / "Veltrane.asi", makePe({0x14C, true, 0x1000, "Veltrane", "", 0}));
        // The module lies in scripts in each of these cases, so moving it would not help; what
        // stops it is the loader's absence, its settings or its name.
        const RepairPlan plan = planRepair(readInstallation(game, {}, WineFacts{}), WineFacts{});
        EXPECT_TRUE(plan.steps.empty()) << wordsOf(plan);
        ASSERT_FALSE(plan.told.empty());
        // Just the beginning of the text is compared, which leaves the advice after it free to
        // change.
        EXPECT_EQ(plan.told.front().rfind(c.told, 0), 0u) << wordsOf(plan);
    }
}

TEST(RepairPlan, WineOverrideEditKeepsEveryOtherByte)
{
    struct Case {
        const char *name;
        std::string before;
        std::string after;
    };
    // The registry file doubles the backslashes in its key names and C++ doubles them again, so
    // four here stand for two in the file.
    const std::string head = "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21\n\n";
    // The edit has to keep time stamps, other values and the file's own line ends. A new value
    // goes after the last one of its section, before the blank line. An existing one is replaced
    // where it stands, and "*DINPUT8" becomes "dinput8". Where the section of the game's own
    // program holds the override, that section is edited and no general one is added.
    const Case cases[] = {
        {"added_to_the_section",
         head +
             "[Software\\\\Wine\\\\DllOverrides] 1700000000\n#time=1d9\n\"d3d9\"=\"builtin\"\n\n[Other] 1\n",
         head + "[Software\\\\Wine\\\\DllOverrides] "
                "1700000000\n#time=1d9\n\"d3d9\"=\"builtin\"\n\"dinput8\"=\"native,builtin\"\n\n[Other] 1\n"},
        {"builtin_changed", head + "[Software\\\\Wine\\\\DllOverrides] 1\r\n\"*DINPUT8\"=\"builtin\"\r\n",
         head + "[Software\\\\Wine\\\\DllOverrides] 1\r\n\"dinput8\"=\"native,builtin\"\r\n"},
        {"the_games_own_key_wins",
         head + "[Software\\\\Wine\\\\AppDefaults\\\\nfsc.exe\\\\DllOverrides] 1\n\"dinput8\"=\"builtin\"\n",
         head + "[Software\\\\Wine\\\\AppDefaults\\\\nfsc.exe\\\\DllOverrides] "
                "1\n\"dinput8\"=\"native,builtin\"\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string after = withNativeOverride(c.before, "nfsc.exe", "dinput8");
        EXPECT_EQ(after, c.after);
        // Read back through the reader of the same format, so that the edit is known to be found
        // and not just written.
        EXPECT_EQ(userRegOverride(after, "nfsc.exe", "dinput8"), "native,builtin");
    }
    // With no section, one is made, which Wine then reads.
    const std::string made = withNativeOverride(head + "[Other] 1\n\"a\"=\"b\"", "nfsc.exe", "dinput8");
    EXPECT_EQ(made.rfind(head + "[Other] 1\n\"a\"=\"b\"\n\n[Software\\\\Wine\\\\DllOverrides] ", 0), 0u)
        << made;
    EXPECT_EQ(userRegOverride(made, "nfsc.exe", "dinput8"), "native,builtin");
}

// A game in a Wine prefix looked at from outside it: the override is the
// one step outside Veltrane's files, said so, and Undo puts user.reg back.
TEST(RepairPlan, SetsWinesOverrideInThePrefixAndUndoesIt)
{
    // A user.reg beside drive_c is the shape of a Wine prefix. The default WineFacts say nothing
    // of Wine, so the override can come just from that file.
    const std::filesystem::path prefix = testTempPath("repair_wine") / "prefix";
    const std::filesystem::path game = prefix / "drive_c" / "Games" / "NFSC";
    const std::string userReg =
        "WINE REGISTRY Version 2\n\n[Software\\\\Wine\\\\DllOverrides] 1\n\"dinput8\"=\"builtin\"\n";
    write(prefix / "user.reg", userReg);
    write(game / "nfsc.exe", makePe({0x14C, false, SupportedEntryPoint, "", "", 0}));
    write(game / "dinput8.dll",
          makePe({0x14C, true, 0x1000, "", "", 0}, "Ultimate ASI Loader", "IsUltimateASILoader"));
    write(game / "scripts" / "Veltrane.asi", makePe({0x14C, true, 0x1000, "Veltrane", "", 0}));
    const Installation broken = readInstallation(game, {}, WineFacts{});
    // With "builtin" Wine takes its own dinput8 and passes over the loader's file in the game
    // folder, so the module is not loaded though every file is in place.
    ASSERT_EQ(broken.state, InstallState::WillNotLoad);
    const RepairPlan plan = planRepair(broken, WineFacts{});
    ASSERT_EQ(plan.steps.size(), 1u) << wordsOf(plan);
    EXPECT_TRUE(plan.changesOutsideVeltrane());
    EXPECT_NE(plan.steps.front().words.find("the one change outside Veltrane's files"), std::string::npos);
    EXPECT_TRUE(plan.told.empty()) << wordsOf(plan);

    // The registry file's replace failing leaves it as it was.
    RepairActions faulty = realRepairActions();
    // Fails just the step that puts the new text over user.reg. The old file has to be whole
    // afterwards, which the comparison of its bytes shows.
    faulty.files.moveOver = [](const std::filesystem::path &, const std::filesystem::path &) {
        return tool::accessDeniedError();
    };
    const RepairOutcome failed = carryOutRepair(plan, faulty);
    EXPECT_FALSE(failed.done);
    EXPECT_NE(failed.failed.find("Wine's settings"), std::string::npos) << failed.failed;
    EXPECT_EQ(bytesOf(prefix / "user.reg"), userReg);

    const RepairOutcome outcome = carryOutRepair(plan);
    ASSERT_TRUE(outcome.done) << outcome.failed;
    const Installation repaired = readInstallation(game, {}, WineFacts{});
    EXPECT_EQ(repaired.state, InstallState::Loads);
    EXPECT_EQ(repaired.loadedCopies(), 1u);
    EXPECT_TRUE(undoRepair(outcome.record).done);
    EXPECT_EQ(bytesOf(prefix / "user.reg"), userReg);
    std::error_code ignored;
    std::filesystem::remove_all(prefix.parent_path(), ignored);
}

// The system's registry steps: a value set, read back and removed again;
// off Windows there is no registry to write, and saying so is an error.
TEST(RepairActions, SetReadAndRemoveARegistryValue)
{
    const RepairActions actions = realRepairActions();
    // A key of the test's own, so a real DLL override of the user is not touched.
    const std::string key = "Software\\Veltrane test\\DllOverrides";
#ifdef _WIN32
    // The call returns an error code, which is false on success. Passing nullopt in place of a
    // text removes the value.
    ASSERT_FALSE(actions.writeRegistry(key, "dinput8", std::string("native,builtin")));
    EXPECT_EQ(actions.readRegistry(key, "dinput8"), "native,builtin");
    ASSERT_FALSE(actions.writeRegistry(key, "dinput8", std::nullopt));
    EXPECT_EQ(actions.readRegistry(key, "dinput8"), std::nullopt);
    EXPECT_FALSE(actions.writeRegistry(key, "dinput8", std::nullopt)) << "removing what is not there is done";
    // Takes away the key and what is below it, since removing the value leaves the empty keys
    // behind.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Veltrane test");
#else
    // An error is wanted here: a silent success would let a repair be reported as done with
    // nothing written.
    EXPECT_TRUE(actions.writeRegistry(key, "dinput8", std::string("native,builtin")));
    EXPECT_EQ(actions.readRegistry(key, "dinput8"), std::nullopt);
#endif
}

// Run under Wine in the game's prefix: the override goes into the registry
// where Wine's reader finds it (the game's own key first, "*dll" as it is
// named), and Undo gives the old value back or none; where the environment
// decides, or the game may lie in another prefix, it is told, not done.
TEST(RepairPlan, SetsWinesOverrideInTheRunningRegistryAndUndoesIt)
{
    using Registry = std::map<std::pair<std::string, std::string>, std::string>;
    const std::string own = "Software\\Wine\\AppDefaults\\nfsc.exe\\DllOverrides";
    const std::string every = "Software\\Wine\\DllOverrides";
    struct Case {
        const char *name;
        Registry before;
        const char *environment; ///< WINEDLLOVERRIDES of this program, or null
        const char *folder;      ///< where the game lies under the test's folder
        // The member value is the name under which the override is stored, "dinput8" or
        // "*dinput8", and not the text written there, which is "native,builtin" in each case. An
        // empty key marks a case where the plan may have no step.
        std::string key, value;  ///< where the step sets the override; "" for no step
    } cases[] = {
        {"none anywhere", {}, nullptr, "Games/NFSC", every, "dinput8"},
        {"the game's own says builtin", {{{own, "dinput8"}, "builtin"}}, nullptr, "Games/NFSC", own, "dinput8"},
        {"every program's, by its star name", {{{every, "*dinput8"}, "b"}}, nullptr, "Games/NFSC", every, "*dinput8"},
        {"the environment decides", {}, "dinput8=b", "Games/NFSC", "", ""},
        {"through the Linux drive, maybe another prefix", {}, nullptr, "prefix/drive_c/Games/NFSC", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path root = testTempPath("repair_wine_registry");
        const std::filesystem::path game = root / c.folder;
        write(game / "nfsc.exe", makePe({0x14C, false, SupportedEntryPoint, "", "", 0}));
        write(game / "dinput8.dll",
              makePe({0x14C, true, 0x1000, "", "", 0}, "Ultimate ASI Loader", "IsUltimateASILoader"));
        write(game / "scripts" / "Veltrane.asi", makePe({0x14C, true, 0x1000, "Veltrane", "", 0}));
        write(game / "scripts" / "Veltrane.ini", "[KeysConfig]\r\n");
        Registry registry = c.before;
        // The lambda reads the map by reference, so the facts and the actions share one registry
        // and a later reading sees what the repair has written.
        const auto value = [&](const std::string &key, const std::string &name) -> std::optional<std::string> {
            const auto found = registry.find({key, name});
            return found == registry.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        WineFacts wine;
        wine.underWine = true;
        if (c.environment)
            wine.environment = c.environment;
        wine.registryValue = value;
        wine.registry = [&](const std::string &exe, const std::string &dll) -> std::optional<std::string> {
            const auto found = registryOverride(value, exe, dll);
            return found ? std::optional<std::string>(found->value) : std::nullopt;
        };
        RepairActions actions = realRepairActions();
        actions.readRegistry = value;
        actions.writeRegistry = [&](const std::string &key, const std::string &name,
                                    const std::optional<std::string> &text) {
            if (text)
                registry[{key, name}] = *text;
            else
                registry.erase({key, name});
            return std::error_code();
        };

        const RepairPlan plan = planRepair(readInstallation(game, {}, wine), wine);
        if (c.key.empty()) {
            EXPECT_TRUE(plan.steps.empty()) << wordsOf(plan);
            // A plan without steps is not enough here, as it would look the same as a game with
            // nothing wrong.
            EXPECT_FALSE(plan.told.empty()) << "what only the player can do is told";
        } else {
            ASSERT_EQ(plan.steps.size(), 1u) << wordsOf(plan);
            const RepairStep &step = plan.steps.front();
            EXPECT_EQ(step.kind, RepairStep::Kind::WineRegistry);
            EXPECT_EQ(step.registryKey, c.key);
            EXPECT_EQ(step.registryName, c.value);
            EXPECT_TRUE(plan.changesOutsideVeltrane());
            EXPECT_NE(step.words.find("the one change outside Veltrane's files"), std::string::npos);

            // A write Windows refuses changes nothing.
            RepairActions refused = actions;
            refused.writeRegistry = [](const std::string &, const std::string &, const std::optional<std::string> &) {
                return tool::accessDeniedError();
            };
            const RepairOutcome failed = carryOutRepair(plan, refused);
            EXPECT_FALSE(failed.done);
            EXPECT_NE(failed.failed.find("Wine's DLL override"), std::string::npos) << failed.failed;
            // The refused write has to leave the map as the case began, which also lets the same
            // plan be carried out again just below.
            EXPECT_EQ(registry, c.before);

            const RepairOutcome outcome = carryOutRepair(plan, actions);
            ASSERT_TRUE(outcome.done) << outcome.failed;
            // Looking up a missing entry this way adds an empty one, so an override written under
            // another key or name shows as a mismatch.
            EXPECT_EQ(registry[std::make_pair(c.key, c.value)], "native,builtin");
            const Installation repaired = readInstallation(game, {}, wine);
            EXPECT_EQ(repaired.state, InstallState::Loads);
            EXPECT_TRUE(repaired.findings.empty()) << repaired.findings.front().title;
            EXPECT_TRUE(planRepair(repaired, wine).steps.empty());
            EXPECT_TRUE(undoRepair(outcome.record, actions).done);
            // Whole maps are compared, so a value left behind under another key would show as well
            // as an old value not given back.
            EXPECT_EQ(registry, c.before);
        }
        std::error_code ignored;
        // The cases share one root, so the folder has to go before the next case writes its own.
        std::filesystem::remove_all(root, ignored);
    }
}

} // namespace
} // namespace veltrane
