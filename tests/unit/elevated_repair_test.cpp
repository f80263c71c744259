// The repair and its Undo as the elevated copy makes them: the record's
// text read strictly, each step held to Veltrane's own files in the game
// folder, and the elevated half run on real folders (links and hard links
// where the system makes them): a repair then Undo byte for byte, and every
// hostile hand-over refused with nothing moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "config/supported_host.h"
#include "tests/unit/pe_maker.h"
#include "tests/unit/test_files.h"
#include "tests/unit/test_paths.h"
#include "tools/elevated/elevated_repair.h"
#ifdef _WIN32
#include "tools/elevated/elevated_repair_start.h"
#endif
#include "tools/system/console.h"
#include "tools/system/files.h"

namespace veltrane {
namespace {

namespace fs = std::filesystem;
using Kind = RepairStep::Kind;
using test::makePe;

void write(const fs::path &path, const std::string &bytes)
{
    fs::create_directories(path.parent_path());
    writeFile(path, bytes);
}

// Every entry below folder: a file's bytes, or "folder".
std::map<std::string, std::string> snapshot(const fs::path &folder)
{
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        entries[it->path().lexically_relative(folder).generic_string()] = it->is_symlink() ? "link"
                                                                          : it->is_directory()
                                                                              ? "folder"
                                                                              : readFile(it->path());
    return entries;
}

MadeStep made(Kind kind, fs::path path, fs::path target = {}, fs::path placed = {})
{
    MadeStep step;
    step.step.kind = kind;
    step.step.path = std::move(path);
    step.step.target = std::move(target);
    step.placed = std::move(placed);
    return step;
}

// An absolute path on this system from a generic one.
fs::path at(const std::string &generic)
{
    return (testTempPath("elevated_repair_paths") / generic).lexically_normal();
}

TEST(ElevatedRepairRecord, ReadsBackWhatItWrites)
{
    RepairRecord record;
    record.made = {made(Kind::MakeFolder, at("game/scripts")),
                   made(Kind::Move, at("game/update/Veltrane.asi"), at("game/scripts/Veltrane.asi")),
                   made(Kind::Recycle, at("game/Veltrane.ini"), {}, at("trash/files/Veltrane.ini")),
                   made(Kind::Recycle, at("game/Veltrane ü.ini"))};
    const std::optional<RepairRecord> back = parseRecord(recordText(record));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->made.size(), record.made.size());
    for (std::size_t i = 0; i < record.made.size(); ++i) {
        EXPECT_EQ(back->made[i].step.kind, record.made[i].step.kind);
        EXPECT_EQ(back->made[i].step.path, record.made[i].step.path);
        EXPECT_EQ(back->made[i].step.target, record.made[i].step.target);
        EXPECT_EQ(back->made[i].placed, record.made[i].placed);
    }
    EXPECT_TRUE(parseRecord("veltrane-repair-record 1\nend\n")) << "an empty record is a record";
}

TEST(ElevatedRepairRecord, RefusesAMalformedTextWhole)
{
    const std::string a = tool::argumentFromPath(at("game/Veltrane.asi"));
    const std::string b = tool::argumentFromPath(at("game/scripts/Veltrane.asi"));
    const std::string head = "veltrane-repair-record 1\n";
    const std::string good = "move\t" + a + "\t" + b + "\n";
    const struct {
        const char *name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"no end", head + good},
        {"cut in the last line", head + good + "end"},
        {"text after the end", head + good + "end\nmove\t" + a + "\t" + b + "\n"},
        {"another version", "veltrane-repair-record 2\n" + good + "end\n"},
        {"header with CR", "veltrane-repair-record 1\r\n" + good + "end\n"},
        {"unknown kind", head + "delete\t" + a + "\nend\n"},
        {"wine's override", head + "wine\t" + a + "\nend\n"},
        {"move without target", head + "move\t" + a + "\nend\n"},
        {"move with a field too many", head + "move\t" + a + "\t" + b + "\t" + b + "\nend\n"},
        {"folder with a target", head + "folder\t" + a + "\t" + b + "\nend\n"},
        {"recycle without place field", head + "recycle\t" + a + "\nend\n"},
        {"relative path", head + "move\tgame/Veltrane.asi\t" + b + "\nend\n"},
        {"dot dot in a path", head + "move\t" + a + "/../Veltrane.asi\t" + b + "\nend\n"},
        {"empty path", head + "folder\t\nend\n"},
        {"control character", head + "move\t" + a + "\x01\t" + b + "\nend\n"},
        {"a line with CR", head + "move\t" + a + "\t" + b + "\r\nend\n"},
        {"blank line", head + "\n" + good + "end\n"},
        {"too many steps", head +
                               [&] {
                                   std::string lines;
                                   for (int i = 0; i < 65; ++i)
                                       lines += good;
                                   return lines;
                               }() +
                               "end\n"},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(parseRecord(c.text)) << c.name;
}

TEST(ElevatedRepairHandOver, ArgumentsRoundTripAndMalformedOnesAreNotWellFormed)
{
    RepairHandOver repair;
    repair.from = at("game/Veltrane.ini");
    repair.digest = "12--ab-cd";
    repair.result = at("temp/veltrane-repair-1.txt");
    const std::optional<RepairHandOver> back = parseRepairHandOver(repairHandOverArguments(repair));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->wellFormed);
    EXPECT_FALSE(back->undo);
    EXPECT_EQ(back->from, repair.from);
    EXPECT_EQ(back->digest, repair.digest);
    EXPECT_EQ(back->result, repair.result);

    RepairHandOver undo = repair;
    undo.undo = true;
    undo.from = at("game");
    undo.record = at("temp/veltrane-record-1.txt");
    const std::optional<RepairHandOver> undoBack = parseRepairHandOver(repairHandOverArguments(undo));
    ASSERT_TRUE(undoBack);
    EXPECT_TRUE(undoBack->wellFormed && undoBack->undo);
    EXPECT_EQ(undoBack->record, undo.record);

    EXPECT_FALSE(parseRepairHandOver({}));
    EXPECT_FALSE(parseRepairHandOver({"C:\\Games\\Veltrane.ini"}));
    const std::string ini = tool::argumentFromPath(repair.from);
    const std::string result = tool::argumentFromPath(repair.result);
    const std::vector<std::vector<std::string>> malformed = {
        {"--elevated-repair"},
        {"--elevated-repair", ini, "12--ab-cd"},
        {"--elevated-repair", ini, "12--ab-cd", result, "more"},
        {"--elevated-repair", "Veltrane.ini", "12--ab-cd", result},
        {"--elevated-repair", ini, "", result},
        {"--elevated-repair", ini, "two words", result},
        {"--elevated-repair", ini, "12--ab-cd", "result.txt"},
        {"--elevated-undo", tool::argumentFromPath(at("game")), "record.txt", result},
    };
    for (const std::vector<std::string> &arguments : malformed) {
        const std::optional<RepairHandOver> parsed = parseRepairHandOver(arguments);
        ASSERT_TRUE(parsed) << arguments.size();
        EXPECT_FALSE(parsed->wellFormed) << arguments.back();
    }
}

// The digest names the steps' kinds and paths from the game folder: the
// same plan read through another form of the folder's path is the same,
// a step moved elsewhere is not, and Wine's override, which the copy never
// makes, counts for nothing (and is said to be left out).
TEST(ElevatedRepairDigest, NamesTheStepsTheCopyMakes)
{
    const auto planIn = [](const fs::path &game, const std::string &target) {
        RepairPlan plan;
        plan.gameFolder = game;
        plan.steps = {made(Kind::MakeFolder, game / "scripts").step,
                      made(Kind::Move, game / "update/Veltrane.asi", game / target).step};
        return plan;
    };
    const RepairPlan plan = planIn(at("game"), "scripts/Veltrane.asi");
    const std::string digest = planDigest(plan);
    EXPECT_EQ(planDigest(planIn(at("GAME"), "Scripts/Veltrane.asi")), digest);
    EXPECT_EQ(planDigest(planIn(at("elsewhere/game"), "scripts/Veltrane.asi")), digest);
    EXPECT_NE(planDigest(planIn(at("game"), "plugins/Veltrane.asi")), digest);
    RepairPlan reworded = plan;
    reworded.steps[0].words = "other words";
    EXPECT_EQ(planDigest(reworded), digest);
    RepairPlan reordered = plan;
    std::swap(reordered.steps[0], reordered.steps[1]);
    EXPECT_NE(planDigest(reordered), digest);
    EXPECT_TRUE(leftOutAsAdministrator(plan).empty());

    RepairPlan withWine = plan;
    RepairStep wine = made(Kind::WineOverride, at("prefix/user.reg")).step;
    wine.dll = "dinput8";
    withWine.steps.push_back(wine);
    EXPECT_EQ(planDigest(withWine), digest);
    EXPECT_EQ(elevatedPart(withWine).steps.size(), plan.steps.size());
    EXPECT_NE(leftOutAsAdministrator(withWine).find("dinput8"), std::string::npos);
    // The registry's override, too, is the player's own, never the administrator's.
    RepairPlan withRegistry = plan;
    RepairStep registry = made(Kind::WineRegistry, {}).step;
    registry.dll = "dinput8";
    withRegistry.steps.push_back(registry);
    EXPECT_EQ(planDigest(withRegistry), digest);
    EXPECT_EQ(elevatedPart(withRegistry).steps.size(), plan.steps.size());
    EXPECT_NE(leftOutAsAdministrator(withRegistry).find("Wine's registry"), std::string::npos);
}

TEST(ElevatedRepairSteps, OnlyVeltranesFilesInTheGameFolderAndTheRecycleBin)
{
    const fs::path game = at("game");
    const fs::path bin = tool::recycleBinFolder(game / "Veltrane.asi");
    const struct {
        const char *name;
        MadeStep step;
        bool undo;
        int status;
    } cases[] = {
        {"a copy into scripts", made(Kind::Move, game / "update/Veltrane.asi", game / "scripts/Veltrane.asi"),
         false, ElevatedRepairDone},
        {"its file beside it, other letter case",
         made(Kind::Move, game / "VELTRANE.INI", game / "scripts/Veltrane.ini"), true, ElevatedRepairDone},
        {"scripts made", made(Kind::MakeFolder, game / "scripts"), false, ElevatedRepairDone},
        {"plugins removed", made(Kind::MakeFolder, game / "plugins"), true, ElevatedRepairDone},
        {"recycled", made(Kind::Recycle, game / "scripts/old/Veltrane.asi"), false, ElevatedRepairDone},
        {"restored from the bin", made(Kind::Recycle, game / "Veltrane.ini", {}, bin / "Veltrane.ini"), true,
         ElevatedRepairDone},
        {"left in the bin", made(Kind::Recycle, game / "Veltrane.ini"), true, ElevatedRepairDone},
        {"another plug-in moved", made(Kind::Move, game / "scripts/OtherMod.asi", game / "OtherMod.asi"),
         false, ElevatedNotVeltranesFiles},
        {"the loader recycled", made(Kind::Recycle, game / "dinput8.dll"), false, ElevatedNotVeltranesFiles},
        {"renamed to the other kind", made(Kind::Move, game / "Veltrane.ini", game / "scripts/Veltrane.asi"),
         true, ElevatedNotVeltranesFiles},
        {"a target outside the game", made(Kind::Move, game / "Veltrane.asi", at("elsewhere/Veltrane.asi")),
         false, ElevatedNotVeltranesFiles},
        {"a source outside the game", made(Kind::Move, at("elsewhere/Veltrane.asi"), game / "Veltrane.asi"),
         true, ElevatedNotVeltranesFiles},
        {"out through dot dot", made(Kind::Move, game / "Veltrane.asi", game / "../x/Veltrane.asi"), false,
         ElevatedNotVeltranesFiles},
        {"a folder of a game's name beside it",
         made(Kind::Move, game / "Veltrane.asi", at("game2/Veltrane.asi")), false, ElevatedNotVeltranesFiles},
        {"the game folder itself", made(Kind::Move, game, game / "scripts/Veltrane.asi"), false,
         ElevatedNotVeltranesFiles},
        {"another folder made", made(Kind::MakeFolder, game / "system32"), false, ElevatedNotVeltranesFiles},
        {"scripts deeper down", made(Kind::MakeFolder, game / "update/scripts"), true,
         ElevatedNotVeltranesFiles},
        {"a restore from outside the bin",
         made(Kind::Recycle, game / "Veltrane.asi", {}, at("temp/Veltrane.asi")), true,
         ElevatedNotFromRecycleBin},
        {"wine's override", made(Kind::WineOverride, game / "user.reg"), false, ElevatedNotVeltranesFiles},
        {"wine's registry", made(Kind::WineRegistry, {}), false, ElevatedNotVeltranesFiles},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stepRefusal(c.step, game, c.undo), c.status) << c.name;
}

TEST(ElevatedRepairOutcome, TheExitStatusInTheWindowsTerms)
{
    RepairRecord handed;
    handed.made = {made(Kind::Move, at("game/Veltrane.asi"), at("game/scripts/Veltrane.asi"))};
    // A repair done hands its record back for Undo; an Undo refused leaves every step made.
    const RepairOutcome repaired = outcomeOfElevatedRepair(ElevatedRepairDone, false, handed, {});
    EXPECT_TRUE(repaired.done);
    EXPECT_EQ(repaired.record.made.size(), 1u);
    const RepairOutcome refused =
        outcomeOfElevatedRepair(ElevatedNotFromRecycleBin, true, std::nullopt, handed);
    EXPECT_FALSE(refused.done);
    EXPECT_NE(refused.failed.find("Recycle Bin"), std::string::npos) << refused.failed;
    EXPECT_EQ(refused.record.made.size(), 1u);
    EXPECT_EQ(refused.notUndone.size(), 1u);
    // A refused repair moved nothing: nothing to undo.
    const RepairOutcome differs = outcomeOfElevatedRepair(ElevatedPlanDiffers, false, std::nullopt, {});
    EXPECT_FALSE(differs.done);
    EXPECT_TRUE(differs.record.made.empty());
    EXPECT_NE(differs.failed.find("moved nothing"), std::string::npos);
    // A crash: its number said.
    EXPECT_NE(outcomeOfElevatedRepair(-1073741819, false, std::nullopt, {}).failed.find("-1073741819"),
              std::string::npos);
}

// A game whose copy and its file lie in update\, where the loader's 2016
// build does not look, with no scripts\. The player may edit a Veltrane.ini
// in the game folder instead, which no copy reads: then the plan makes
// scripts\, moves the copy and that file there, and recycles update\'s file.
class ElevatedRepairFolder : public testing::Test {
  protected:
    void SetUp() override
    {
        root = testTempPath("elevated_repair");
        fs::remove_all(root);
        game = root / "game";
        temp = root / "temp";
        fs::create_directories(temp);
#ifndef _WIN32
        setenv("XDG_DATA_HOME", (root / "trash").c_str(), 1);
#endif
        write(game / "nfsc.exe", makePe({0x14C, false, SupportedEntryPoint, "", "", 0}));
        write(game / "dinput8.dll",
              makePe({0x14C, true, 0x1000, "", "x86 ASI Loader\0This library isn't supported.", 0}));
        write(game / "OtherMod.asi", makePe({0x14C, true, 0x1000, "Another plug-in", "", 0}));
        write(game / "update" / "Veltrane.asi", makePe({0x14C, true, 0x1000, "Veltrane", "", 0}));
        ini = game / "update" / "Veltrane.ini";
        write(ini, "[KeysConfig]\r\nRainModeKey=0x78 ; the player's own\r\n");
        actions = elevatedRepairActions();
#ifdef _WIN32
        // Wine's Recycle Bin aborts moves once wineserver is up: a folder of the test's stands in.
        actions.recycle = [this](const fs::path &file, fs::path &placed) {
            fs::create_directories(tool::recycleBinFolder(file));
            placed =
                tool::recycleBinFolder(file) /
                (testing::UnitTest::GetInstance()->current_test_info()->name() + std::to_string(++recycled));
            recycledTo.push_back(placed);
            return tool::moveFileNoReplace(file, placed);
        };
#endif
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
        for (const fs::path &placed : recycledTo)
            fs::remove(placed, ignored);
    }

    // The player's file in the game folder, where no copy reads it.
    void editInGameFolder()
    {
        ini = game / "Veltrane.ini";
        write(ini, "[KeysConfig]\r\nRainModeKey=0x79 ; edited in the game folder\r\n");
    }

    RepairPlan windowsPlan() const
    {
        return planRepair(readInstallation(ini, ini, WineFacts{}), WineFacts{});
    }

    RepairHandOver repairOf(const RepairPlan &plan) const
    {
        RepairHandOver handOver;
        handOver.from = ini;
        handOver.digest = planDigest(plan);
        handOver.result = temp / "veltrane-repair-result.txt";
        handOver.wellFormed = true;
        return handOver;
    }

    RepairHandOver undoOf(const RepairRecord &record) const
    {
        RepairHandOver handOver;
        handOver.undo = true;
        handOver.from = game;
        handOver.record = temp / "veltrane-repair-record.txt";
        writeFile(handOver.record, recordText(record));
        handOver.result = temp / "veltrane-repair-left.txt";
        handOver.wellFormed = true;
        return handOver;
    }

    fs::path root, game, temp, ini;
    RepairActions actions;
    int recycled = 0;
    std::vector<fs::path> recycledTo;
};

TEST_F(ElevatedRepairFolder, RepairsThenUndoesByteForByteThroughItsArguments)
{
    editInGameFolder();
    const auto before = snapshot(game);
    const RepairPlan plan = windowsPlan();
    // Every kind of step the elevated copy makes.
    for (const Kind kind : {Kind::MakeFolder, Kind::Move, Kind::Recycle})
        EXPECT_TRUE(std::any_of(plan.steps.begin(), plan.steps.end(),
                                [&](const RepairStep &step) { return step.kind == kind; }));

    const RepairHandOver repair = repairOf(plan);
    const std::optional<int> status = elevatedRepairExitStatus(repairHandOverArguments(repair), actions);
    ASSERT_EQ(status, std::optional<int>(ElevatedRepairDone));
    const std::optional<RepairRecord> result = parseRecord(readFile(repair.result));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->made.size(), plan.steps.size());
    const Installation repaired = readInstallation(game, {}, WineFacts{});
    EXPECT_EQ(repaired.loadedCopies(), 1u);
    EXPECT_EQ(repaired.copies.size(), 1u);
    EXPECT_EQ(readFile(repaired.iniRead), before.at("Veltrane.ini"));
    EXPECT_EQ(readFile(game / "OtherMod.asi"), before.at("OtherMod.asi"));

    // The same record, read from the window's file, taken back by the elevated Undo.
    const RepairHandOver undo = undoOf(*result);
    EXPECT_EQ(elevatedRepairExitStatus(repairHandOverArguments(undo), actions),
              std::optional<int>(ElevatedRepairDone));
    EXPECT_EQ(snapshot(game), before);
    const std::optional<RepairRecord> left = parseRecord(readFile(undo.result));
    ASSERT_TRUE(left);
    EXPECT_TRUE(left->made.empty());
}

TEST_F(ElevatedRepairFolder, RefusesWhatThePlayerWasNotShownAndMovesNothing)
{
    const RepairPlan plan = windowsPlan();
    ASSERT_FALSE(plan.steps.empty());
    const auto before = snapshot(game);
    RepairOutcome outcome;

    RepairHandOver other = repairOf(plan);
    other.digest = "0--1234-5";
    EXPECT_EQ(runElevatedRepair(other, actions, outcome), ElevatedPlanDiffers);
    // A plan made before the folder changed is not the plan now.
    RepairPlan older = plan;
    older.steps.pop_back();
    EXPECT_EQ(runElevatedRepair(repairOf(older), actions, outcome), ElevatedPlanDiffers);
    RepairHandOver noGame = repairOf(plan);
    noGame.from = temp / "Veltrane.ini";
    EXPECT_EQ(runElevatedRepair(noGame, actions, outcome), ElevatedNoGame);
    EXPECT_EQ(snapshot(game), before);
    // Nor is a result written for a refusal.
    EXPECT_EQ(elevatedRepairExitStatus(repairHandOverArguments(other), actions),
              std::optional<int>(ElevatedPlanDiffers));
    EXPECT_FALSE(fs::exists(other.result));
}

TEST_F(ElevatedRepairFolder, RefusesAWayThroughALinkAndASettingsFileOfTwoNames)
{
    const auto before = snapshot(game);
    std::error_code failed;
    // Veltrane.ini with a second name outside the game: moved, the other name would follow it nowhere, but
    // such a file is refused as the save refuses it.
    fs::create_hard_link(ini, temp / "second-name.ini", failed);
    if (!failed) {
        RepairOutcome outcome;
        EXPECT_EQ(runElevatedRepair(repairOf(windowsPlan()), actions, outcome), ElevatedRepairSeveralNames);
        EXPECT_EQ(snapshot(game), before);
        fs::remove(temp / "second-name.ini");
    }
    // update\ a link to a folder elsewhere, where the copy really lies.
    fs::rename(game / "update", root / "real-update");
    fs::create_directory_symlink(root / "real-update", game / "update", failed);
    if (failed)
        GTEST_SKIP() << "no link made here: " << failed.message();
    const RepairPlan plan = windowsPlan();
    if (plan.steps.empty())
        GTEST_SKIP() << "the installation does not see the copy through the link";
    RepairOutcome outcome;
    EXPECT_EQ(runElevatedRepair(repairOf(plan), actions, outcome), ElevatedRepairLinked);
    EXPECT_TRUE(fs::exists(root / "real-update" / "Veltrane.asi"));
    EXPECT_FALSE(fs::exists(game / "scripts"));
}

TEST_F(ElevatedRepairFolder, AnUndoNeverMovesOverAFileNorWritesBytesItWasHanded)
{
    editInGameFolder();
    RepairOutcome repaired;
    ASSERT_EQ(runElevatedRepair(repairOf(windowsPlan()), actions, repaired), ElevatedRepairDone);
    // A file put where a move would go back: that step is left, and the file kept.
    write(game / "Veltrane.ini", "theirs");
    // The recycled file's place not known, its bytes "handed over": it stays in the Recycle Bin.
    RepairRecord record = repaired.record;
    for (MadeStep &step : record.made)
        if (step.step.kind == Kind::Recycle) {
            step.placed.clear();
            step.bytes = "MZ planted";
        }
    RepairOutcome undone;
    EXPECT_EQ(runElevatedUndo(undoOf(record), actions, undone), ElevatedStepsLeft);
    EXPECT_EQ(readFile(game / "Veltrane.ini"), "theirs");
    EXPECT_TRUE(fs::exists(game / "scripts" / "Veltrane.ini"));
    EXPECT_FALSE(fs::exists(game / "update" / "Veltrane.ini"));
    EXPECT_TRUE(fs::exists(game / "update" / "Veltrane.asi")) << "the steps that could be taken back were";
    // Left: the file's move back, the folder it still holds, the recycled file.
    EXPECT_EQ(undone.record.made.size(), 3u);
    EXPECT_EQ(undone.notUndone.size(), 3u);
}

TEST_F(ElevatedRepairFolder, AnUndoOfAnotherFileOrFromElsewhereIsRefusedBeforeAnyMove)
{
    editInGameFolder();
    RepairOutcome repaired;
    ASSERT_EQ(runElevatedRepair(repairOf(windowsPlan()), actions, repaired), ElevatedRepairDone);
    const auto before = snapshot(game);
    RepairOutcome undone;
    RepairRecord outside = repaired.record;
    outside.made.push_back(made(Kind::Move, game / "Veltrane.asi", temp / "Veltrane.asi"));
    EXPECT_EQ(runElevatedUndo(undoOf(outside), actions, undone), ElevatedNotVeltranesFiles);
    writeFile(temp / "Veltrane.asi", "MZ from the temp folder");
    RepairRecord planted = repaired.record;
    planted.made.push_back(made(Kind::Recycle, game / "Veltrane.asi", {}, temp / "Veltrane.asi"));
    EXPECT_EQ(runElevatedUndo(undoOf(planted), actions, undone), ElevatedNotFromRecycleBin);
    RepairHandOver cut = undoOf(repaired.record);
    writeFile(cut.record, recordText(repaired.record).substr(0, 40));
    EXPECT_EQ(runElevatedUndo(cut, actions, undone), ElevatedRepairNoHandOver);
    RepairHandOver noGame = undoOf(repaired.record);
    noGame.from = temp;
    EXPECT_EQ(runElevatedUndo(noGame, actions, undone), ElevatedNoGame);
    EXPECT_EQ(snapshot(game), before);
    EXPECT_EQ(readFile(temp / "Veltrane.asi"), "MZ from the temp folder");
    // The record itself, handed over as it was made, is taken back.
    EXPECT_EQ(runElevatedUndo(undoOf(repaired.record), actions, undone), ElevatedRepairDone);
}

#ifdef _WIN32
// The real veltrane-settings.exe as the elevated copy, started with the
// "runas" verb (under Wine at once, with no prompt), on a plan with no
// Recycle Bin step, whose moves Wine's Recycle Bin aborts: scripts\ made
// and the copy and its file moved there; then Undo, byte for byte.
TEST_F(ElevatedRepairFolder, TheRealProgramRepairsAndUndoesAsAdministrator)
{
    const auto before = snapshot(game);
    const RepairPlan plan = windowsPlan();
    ASSERT_EQ(plan.steps.size(), 3u);
    for (const RepairStep &step : plan.steps)
        ASSERT_NE(step.kind, Kind::Recycle) << step.words;
    const fs::path program = VELTRANE_SETTINGS_EXE;

    // A plan other than the copy's own: refused, nothing moved, nothing to undo.
    RepairPlan older = plan;
    older.steps.pop_back();
    const gui::ElevatedRepairRun refused = gui::repairAsAdministrator(nullptr, older, ini, program);
    EXPECT_FALSE(refused.outcome.done);
    EXPECT_FALSE(refused.declined);
    EXPECT_TRUE(refused.outcome.record.made.empty());
    EXPECT_NE(refused.outcome.failed.find("other than the plan shown"), std::string::npos)
        << refused.outcome.failed;
    EXPECT_EQ(snapshot(game), before);

    const gui::ElevatedRepairRun repaired = gui::repairAsAdministrator(nullptr, plan, ini, program);
    ASSERT_TRUE(repaired.outcome.done) << repaired.outcome.failed;
    ASSERT_EQ(repaired.outcome.record.made.size(), 3u);
    const Installation after = readInstallation(game, {}, WineFacts{});
    EXPECT_EQ(after.loadedCopies(), 1u);
    EXPECT_EQ(readFile(game / "scripts" / "Veltrane.ini"), before.at("update/Veltrane.ini"));

    const gui::ElevatedRepairRun undone =
        gui::undoAsAdministrator(nullptr, repaired.outcome.record, game, program);
    EXPECT_TRUE(undone.outcome.done) << undone.outcome.failed;
    EXPECT_TRUE(undone.outcome.record.made.empty());
    EXPECT_EQ(snapshot(game), before);
    // Nothing handed over stays in the player's temp folder.
    for (const fs::directory_entry &entry : fs::directory_iterator(fs::temp_directory_path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_NE(name.rfind("veltrane-repair", 0), 0u) << name;
        EXPECT_NE(name.rfind("veltrane-record", 0), 0u) << name;
    }
}
#endif

} // namespace
} // namespace veltrane
