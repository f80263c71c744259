// The window's repair button apart from Win32: when it shows, the question
// it asks, the file the window follows as the repair and its Undo move it,
// and what it says when the system refuses a step.
#include "tools/settings/repair_flow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/system/console.h"
#include "tools/system/system_errors.h"

namespace veltrane {
namespace {

// Checks the decisions and the wording around a repair with plans, records and outcomes made up in
// memory, so no file is moved. A plan gives the question put to the player; carrying it out gives
// an outcome with the record of the steps made; and that record decides whether Undo is offered,
// which path the window follows and what the note says. The one test that runs a repair swaps the
// system's calls for ones that log their names and return a chosen error.
const std::filesystem::path game = "/games/Carbon";

RepairStep step(RepairStep::Kind kind, const std::filesystem::path &path, const std::filesystem::path &target,
                const std::string &words)
{
    RepairStep made;
    made.kind = kind;
    made.path = path;
    made.target = target;
    made.words = words;
    return made;
}

// The repair of a copy left in update\ while the loader reads scripts\.
RepairPlan intoScripts()
{
    RepairPlan plan;
    plan.gameFolder = game;
    // The order matters: the folder has to be there before a file can be moved into it. Tests
    // below pick steps by place, 1 being the module's move and 2 the settings file's.
    plan.steps = {
        step(RepairStep::Kind::MakeFolder, game / "scripts", {}, "Make the folder scripts"),
        step(RepairStep::Kind::Move, game / "update" / "Veltrane.asi", game / "scripts" / "Veltrane.asi",
             "Move update\\Veltrane.asi into scripts"),
        step(RepairStep::Kind::Move, game / "update" / "Veltrane.ini", game / "scripts" / "Veltrane.ini",
             "Move update\\Veltrane.ini beside it"),
    };
    return plan;
}

// Stands for a repair that got through: each step of the plan is entered as made, in the plan's
// order, with the entry's other two fields left empty.
RepairRecord recordOf(const RepairPlan &plan)
{
    RepairRecord record;
    for (const RepairStep &made : plan.steps)
        record.made.push_back({made, {}, {}});
    return record;
}

TEST(RepairFlow, ButtonOffersUndoFirstThenARepairWithSteps)
{
    const RepairPlan broken = intoScripts();
    const RepairPlan fine;
    // A record with no step in it has nothing to take back, so it has to count the same as no
    // record at all.
    const RepairRecord made = recordOf(broken), nothingLeft;
    struct Case {
        bool read;
        const RepairPlan *plan;
        const RepairRecord *undoable;
        RepairOffer offer;
    };
    // Undo depends on the record alone and wins over a new repair, even while the installation is
    // not read. A repair needs both an installation that has been read and a plan with steps.
    const Case cases[] = {
        {true, &broken, nullptr, RepairOffer::PutItRight},
        {false, &broken, nullptr, RepairOffer::None}, // a plan of another file's installation
        {true, &fine, nullptr, RepairOffer::None},
        {true, &fine, &made, RepairOffer::Undo},
        {true, &broken, &made, RepairOffer::Undo}, // still broken after it: Undo until another repair
        {false, &fine, &made, RepairOffer::Undo},  // read again meanwhile
        {true, &broken, &nothingLeft, RepairOffer::PutItRight},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(repairOffer(c.read, *c.plan, c.undoable), c.offer);
        // A caption is empty exactly when nothing is offered, so the button never shows without
        // words or has words with no offer behind it.
        EXPECT_EQ(repairCaption(c.offer).empty(), c.offer == RepairOffer::None);
    }
    EXPECT_NE(repairCaption(RepairOffer::PutItRight), repairCaption(RepairOffer::Undo));
}

TEST(RepairFlow, QuestionListsEveryStepInOrderAndWhatIsOnlyTold)
{
    RepairPlan plan = intoScripts();
    plan.told = {"The loader reads only scripts: set it in dinput8.ini yourself"};
    const std::string question = repairQuestion(plan);
    std::size_t at = 0;
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
        const std::string line = std::to_string(i + 1) + ". " + plan.steps[i].words;
        const std::size_t found = question.find(line);
        ASSERT_NE(found, std::string::npos) << line << "\n" << question;
        // Each numbered line has to start after the one before it. As at begins at 0, the first
        // step may not open the question either: some text has to come before it.
        EXPECT_GT(found, at) << "steps out of order";
        at = found;
    }
    EXPECT_NE(question.find(tool::displayPath(game)), std::string::npos);
    EXPECT_NE(question.find("- " + plan.told[0]), std::string::npos);
    EXPECT_NE(question.find("only Veltrane's own files; nothing else"), std::string::npos);
    EXPECT_EQ(question.find("Recycle Bin"), std::string::npos) << "no step goes there";

    // These two steps change what the question may promise. With a step outside Veltrane's files
    // the words "nothing else" have to go, and with a recycled file the player has to be told how
    // it comes back.
    plan.steps.push_back(step(RepairStep::Kind::WineOverride, "/prefix/user.reg", {}, "Set Wine's override"));
    plan.steps.push_back(
        step(RepairStep::Kind::Recycle, game / "Veltrane.asi", {}, "Recycle the other copy"));
    const std::string wine = repairQuestion(plan);
    EXPECT_NE(wine.find("the one change outside Veltrane's files"), std::string::npos);
    EXPECT_EQ(wine.find("nothing else"), std::string::npos);
    EXPECT_NE(wine.find("Recycle Bin comes back with its Restore"), std::string::npos);
}

TEST(RepairFlow, WindowFollowsItsFileAndBack)
{
    const RepairRecord record = recordOf(intoScripts());
    const auto ini = game / "update" / "Veltrane.ini", moved = game / "scripts" / "Veltrane.ini";
    struct Case {
        std::filesystem::path open, afterRepair;
    };
    // The record is searched for the open file without regard to letter case, and the answer is
    // the step's own target. A file that no step moved keeps its path.
    const Case cases[] = {
        {ini, moved},
        {game / "UPDATE" / "veltrane.ini", moved}, // opened in another letter case
        {game / "other" / "Veltrane.ini", game / "other" / "Veltrane.ini"},
    };
    for (const Case &c : cases) {
        const std::filesystem::path after = followedAfterRepair(record, c.open);
        EXPECT_EQ(after, c.afterRepair) << c.open;
        // The way back is tried just for a file that was moved. It gives the path as the record
        // spells it, so a file opened as UPDATE/veltrane.ini comes back as update/Veltrane.ini.
        if (after != c.open) {
            EXPECT_EQ(followedAfterUndo(record, {}, after), ini);
        }
    }
    // Undo could not move the file back: it stays where the repair put it.
    RepairRecord stuck;
    // Entry 2 is the settings file's own move, the step that decides where the window looks.
    stuck.made.push_back(record.made[2]);
    EXPECT_EQ(followedAfterUndo(record, stuck, moved), moved);
    RepairRecord otherStuck;
    // Entry 1 is the module's move. That it could not be undone says nothing about the settings
    // file, which did go back.
    otherStuck.made.push_back(record.made[1]);
    EXPECT_EQ(followedAfterUndo(record, otherStuck, moved), ini);
}

// A folder under Program Files: the move is refused, the folder made before
// it is taken away again, and the note says what the player can do instead.
TEST(RepairFlow, RefusedForRightsSaysWhatToDoAndLeavesEverything)
{
    std::vector<std::string> calls;
    RepairActions actions;
    actions.makeFolder = [&](const std::filesystem::path &) {
        calls.push_back("make");
        return std::error_code();
    };
    actions.removeFolder = [&](const std::filesystem::path &) {
        calls.push_back("remove");
        return std::error_code();
    };
    struct Case {
        std::error_code moveGives;
        bool lacked;
    };
    for (const Case c : {Case{tool::accessDeniedError(), true},
                         Case{std::make_error_code(std::errc::no_such_file_or_directory), false}}) {
        calls.clear();
        // The case is captured by value while the log is shared by reference, so each pass returns
        // its own error and writes to the same list.
        actions.move = [&, c](const std::filesystem::path &, const std::filesystem::path &) {
            calls.push_back("move");
            return c.moveGives;
        };
        // The flag is shared with the wrapped actions and read after the run. The wrapping is done
        // anew in each pass, after move has been replaced, so that it watches the move of this
        // pass.
        const auto lacked = std::make_shared<bool>(false);
        const RepairOutcome outcome = carryOutRepair(intoScripts(), noticingRights(actions, lacked));
        EXPECT_EQ(*lacked, c.lacked);
        EXPECT_FALSE(outcome.done);
        // The first move fails, so the second is not tried, and the folder made before it is taken
        // away again. The sequence is the same whatever the error was.
        EXPECT_EQ(calls, (std::vector<std::string>{"make", "move", "remove"}));
        const std::string note = repairNote(outcome, false, *lacked);
        EXPECT_NE(note.find(outcome.failed), std::string::npos) << note;
        EXPECT_NE(note.find("every file is where it was"), std::string::npos) << note;
        // Both directions are checked: the advice to run the other program appears when rights
        // were lacking and stays out for any other error, where it would not help.
        EXPECT_EQ(note.find("veltrane-check --fix") != std::string::npos, c.lacked) << note;
    }
}

TEST(RepairFlow, NoteSaysWhatIsLeftWhereUndoFails)
{
    RepairOutcome done;
    done.done = true;
    done.record = recordOf(intoScripts());
    // The count comes from the record, which holds the folder and the two moves.
    EXPECT_NE(repairNote(done, false, false).find("3 steps"), std::string::npos);
    EXPECT_NE(repairNote(done, true, false).find("back where it was"), std::string::npos);

    RepairOutcome partly;
    // One file that stayed is enough to forbid the claim that everything is back; the note has to
    // carry the reason instead.
    partly.notUndone = {"update\\Veltrane.ini stays at scripts\\Veltrane.ini: in use."};
    const std::string note = repairNote(partly, true, false);
    EXPECT_NE(note.find(partly.notUndone[0]), std::string::npos) << note;
    EXPECT_EQ(note.find("back where it was"), std::string::npos) << note;
}

// Refused for want of rights, the window goes on through the copy with
// administrator rights only where that copy finds the folder as planned.
TEST(RepairFlow, GoesOnAsAdministratorOnlyForWantOfRightsWithTheFolderAsPlanned)
{
    const RepairRecord all = recordOf(intoScripts());
    RepairOutcome takenBack; // the repair stopped, every step taken back
    takenBack.failed = "Could not move update\\Veltrane.asi: access denied.";
    RepairOutcome halfLeft = takenBack;
    halfLeft.notUndone = {"the folder scripts stays, made by the repair: access denied."};
    // The one step still made is the new folder, so the folder no longer matches the plan that a
    // second run would start from.
    halfLeft.record.made = {all.made.front()};
    RepairOutcome undoLeft; // an Undo refused: every step still made
    undoLeft.notUndone = {"stays"};
    undoLeft.record = all;
    RepairOutcome done;
    done.done = true;
    done.record = all;
    const struct {
        const char *name;
        const RepairOutcome &outcome;
        bool undo, lacked, next;
    } cases[] = {
        {"denied, all taken back", takenBack, false, true, true},
        {"failed otherwise", takenBack, false, false, false},
        {"denied, a step left made", halfLeft, false, true, false},
        {"undo denied", undoLeft, true, true, true},
        {"undo failed otherwise", undoLeft, true, false, false},
        {"done", done, false, true, false},
    };
    // Three things decide: the outcome is not done, rights were what was lacking, and the folder
    // is as the next run expects it. For a repair that means no step left made; for an Undo the
    // steps still made are the very ones to take back, so a full record does not stop it.
    for (const auto &c : cases)
        EXPECT_EQ(repairAsAdministratorNext(c.outcome, c.undo, c.lacked), c.next) << c.name;
}

TEST(RepairFlow, NoteSaysTheAdministratorsCopyMadeItOrWasDeclined)
{
    RepairOutcome done;
    done.done = true;
    done.record = recordOf(intoScripts());
    const std::string made = repairNoteAsAdministrator(done, false, false);
    EXPECT_NE(made.find("3 steps"), std::string::npos) << made;
    EXPECT_NE(made.find("administrator rights"), std::string::npos) << made;
    // The step has already been made with the rights it needed, so advice on how to get them would
    // be wrong here.
    EXPECT_EQ(made.find("veltrane-check"), std::string::npos) << made;

    RepairOutcome declined;
    declined.failed = "The administrator's permission was not given.";
    const std::string no = repairNoteAsAdministrator(declined, false, true);
    EXPECT_NE(no.find("every file is where it was"), std::string::npos) << no;
    EXPECT_NE(no.find("veltrane-check --fix"), std::string::npos) << no;
    // A declined Undo changes nothing, so the player is told that the same button can be tried
    // again.
    const std::string undoNo = repairNoteAsAdministrator(declined, true, true);
    EXPECT_NE(undoNo.find("Undo asks again"), std::string::npos) << undoNo;

    // Done, but its record lost: no Undo is promised.
    RepairOutcome unrecorded;
    unrecorded.done = true;
    unrecorded.notUndone = {"the record of its steps could not be handed back, so Undo is not offered."};
    const std::string lost = repairNoteAsAdministrator(unrecorded, false, false);
    EXPECT_NE(lost.find(unrecorded.notUndone[0]), std::string::npos) << lost;
    EXPECT_EQ(lost.find("Undo puts"), std::string::npos) << lost;
}

} // namespace
} // namespace veltrane
