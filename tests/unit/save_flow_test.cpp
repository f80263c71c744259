/*
 * Runs saveAsked on a model loaded from a temporary file and checks what the player is asked, what
 * they are told and which bytes end up on disk. Each row of the table both scripts the answers and
 * states the expected result, so one test body serves every row. That body loads and edits the
 * model first, then lets the file change underneath it, and only then saves through file steps
 * that may refuse. The callbacks record what was asked in locals, which the checks read after the
 * save returns. A separate test covers a write that fails and leaves its new file behind.
 */
#include "tools/settings/save_flow.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/unit/test_files.h"
#include "tests/unit/test_paths.h"
#include "tools/system/files.h"
#include "tools/system/system_errors.h"

namespace veltrane {
namespace {

// The two texts differ only after the semicolon. SkipNIS reads 0 in both, so comparing the
// setting's value would not reveal the outside change.
const std::string start = "[Gameplay]\r\nSkipNIS = 0 ; off\r\n";
const std::string theirs = "[Gameplay]\r\nSkipNIS = 0 ; theirs\r\n";

// One Save as a player goes through it: what is on disk meanwhile, the
// answers given, and what the window must end with.
struct SaveCase {
    const char *name;
    bool edit = true;           ///< a change made in the window first
    bool changedOnDisk = false; ///< another program wrote the file meanwhile
    bool denied = false;        ///< the system refuses the write
    bool unloadable = false;    ///< the edit leaves a value the module refuses
    bool replace = false;       ///< the answer to "replace the changed file?"
    bool elevate = false;       ///< the answer to "save as administrator?"
    // Used only when the administrator question is answered yes, since nothing else runs the
    // callback that returns it.
    SaveOutcome elevatedGives = SaveOutcome::Saved;
    SaveOutcome outcome;
    const char *note;
    const char *told = ""; ///< a part of the one message shown, or "" for none
    bool askedReplace = false;
    bool askedElevate = false;
    // Three states matter: empty means the elevated save never ran, false that it ran without
    // leave to overwrite, and true that the player had already agreed to replace a changed file.
    std::optional<bool> elevatedOverwrite{}; ///< what the elevated save was told, if it ran
    bool keptOver = false;
    bool fileIsModels = false; ///< the file holds the window's bytes at the end
};

const SaveCase saveCases[] = {
    {.name = "Plain", .outcome = SaveOutcome::Saved, .note = "Saved.", .fileIsModels = true},
    {.name = "Unchanged", .edit = false, .outcome = SaveOutcome::NothingToSave, .note = "Nothing to save."},
    {.name = "ChangedReplaced",
     .changedOnDisk = true,
     .replace = true,
     .outcome = SaveOutcome::Saved,
     .note = "Saved.",
     .askedReplace = true,
     .fileIsModels = true},
    {.name = "ChangedKept",
     .changedOnDisk = true,
     .outcome = SaveOutcome::ChangedOnDisk,
     .note = "Not saved.",
     .askedReplace = true,
     .keptOver = true},
    {.name = "DeniedElevated",
     .denied = true,
     .elevate = true,
     .outcome = SaveOutcome::Saved,
     .note = "Saved.",
     .askedElevate = true,
     .elevatedOverwrite = false},
    {.name = "DeniedDeclined",
     .denied = true,
     .outcome = SaveOutcome::NeedsAdministrator,
     .note = "Not saved: the folder needs administrator rights.",
     .askedElevate = true},
    {.name = "ChangedReplacedThenElevated",
     .changedOnDisk = true,
     .denied = true,
     .replace = true,
     .elevate = true,
     .outcome = SaveOutcome::Saved,
     .note = "Saved.",
     .askedReplace = true,
     .askedElevate = true,
     .elevatedOverwrite = true},
    {.name = "ElevatedFindsItChanged",
     .denied = true,
     .elevate = true,
     .elevatedGives = SaveOutcome::ChangedOnDisk,
     .outcome = SaveOutcome::ChangedOnDisk,
     .note = "Not saved.",
     .told = "Not saved: ",
     .askedElevate = true,
     .elevatedOverwrite = false},
    {.name = "ElevationRefused",
     .denied = true,
     .elevate = true,
     .elevatedGives = SaveOutcome::ElevationCancelled,
     .outcome = SaveOutcome::ElevationCancelled,
     .note = "Not saved: the administrator's permission was not given.",
     .askedElevate = true,
     .elevatedOverwrite = false},
    {.name = "Unloadable",
     .unloadable = true,
     .outcome = SaveOutcome::WouldNotLoad,
     .note = "Not saved.",
     .told = "would refuse to load"},
};

class SaveFlowTest : public testing::TestWithParam<SaveCase> {};

TEST_P(SaveFlowTest, AsksWhatItMustAndSaysWhatCameOfIt)
{
    const SaveCase &c = GetParam();
    // The unloadable file already carries the bad value when it is opened. The model accepts it on
    // load, and the edit below touches SkipMovie instead, so SkipNIS = word is still there when
    // the save is tried.
    const TempFile file("Veltrane.ini", c.unloadable ? "[Gameplay]\r\nSkipNIS = word\r\n" : start);
    SettingsModel model;
    std::string error;
    ASSERT_TRUE(model.load(file.path, error)) << error;
    if (c.edit) {
        ASSERT_TRUE(model.set(c.unloadable ? "SkipMovie" : "SkipNIS", 1, error)) << error;
    }
    // This has to follow the load, so that the model was built from the older bytes and the save
    // meets a file it has not seen.
    if (c.changedOnDisk)
        writeFile(file.path, theirs);
    // Taken after the outside write, so a row that keeps the changed file expects the other
    // program's text and not the starting one.
    const std::string before = readFile(file.path);

    bool askedReplace = false, askedElevate = false;
    // Over a changed file, the write is refused once the player chose to replace it.
    FileSteps steps = realFileSteps();
    // The original step is copied into the lambda before the assignment replaces it. Calling
    // steps.create from inside would call this same lambda again without end.
    if (c.denied)
        steps.create = [&, real = steps.create](const std::filesystem::path &path, tool::NewFile &made) {
            // In ChangedReplacedThenElevated the first create goes through to the real step, the
            // changed file is noticed and the question sets askedReplace. The next create is then
            // denied, which leads to the administrator question. Without an outside change, the
            // very first create is denied.
            return c.changedOnDisk && !askedReplace ? real(path, made) : tool::accessDeniedError();
        };
    std::optional<bool> elevatedOverwrite;
    std::vector<std::string> told;
    SaveQuestions questions;
    questions.replaceChangedFile = [&] {
        askedReplace = true;
        return c.replace;
    };
    questions.saveAsAdministrator = [&] {
        askedElevate = true;
        return c.elevate;
    };
    // Every result other than Saved fills in the reason, including ElevationCancelled. That row
    // expects no message, so it also checks that the reason is not shown when permission was
    // refused.
    questions.administratorSave = [&](std::string &reason, bool overwrite) {
        elevatedOverwrite = overwrite;
        if (c.elevatedGives == SaveOutcome::Saved)
            model.markSaved();
        else
            reason = "it changed";
        return c.elevatedGives;
    };
    questions.tell = [&](const std::string &text, Gravity) { told.push_back(text); };

    const SaveResult result = saveAsked(model, steps, questions);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.note, c.note);
    // Having nothing to save counts as saved, so a caller that goes by this flag alone does not
    // treat an unchanged file as a failure.
    EXPECT_EQ(result.saved, c.outcome == SaveOutcome::Saved || c.outcome == SaveOutcome::NothingToSave);
    EXPECT_EQ(result.keptOverChange, c.keptOver);
    EXPECT_EQ(askedReplace, c.askedReplace);
    EXPECT_EQ(askedElevate, c.askedElevate);
    EXPECT_EQ(elevatedOverwrite, c.elevatedOverwrite);
    // Tests the first character, so an empty string means that no message may be shown at all. The
    // front() call below is evaluated only when the check fails, and then the list has an element.
    if (*c.told) {
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find(c.told), std::string::npos) << told[0];
    } else {
        EXPECT_TRUE(told.empty()) << told.front();
    }
    EXPECT_EQ(readFile(file.path), c.fileIsModels ? model.bytes() : before);
}

// The row's name becomes the last part of the test's name, so it must be unique in the table and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SaveFlowTest, testing::ValuesIn(saveCases),
                         [](const testing::TestParamInfo<SaveCase> &info) { return info.param.name; });

// A write that fails leaving its new file beside says the folder is not as it was.
TEST(SaveFlowTest, AFailedWriteSaysWhatItLeft)
{
    const TempFile file("Veltrane.ini", start);
    SettingsModel model;
    std::string error;
    ASSERT_TRUE(model.load(file.path, error));
    ASSERT_TRUE(model.set("SkipNIS", 1, error));
    std::vector<std::string> told;
    SaveQuestions questions;
    // The other callbacks stay unset because this failure is expected to end in a message without
    // any question.
    questions.tell = [&](const std::string &text, Gravity gravity) {
        EXPECT_EQ(gravity, Gravity::Error);
        told.push_back(text);
    };
    const SaveResult result = saveAsked(model, stepsLeavingTheNewFile(), questions);
    EXPECT_EQ(result.outcome, SaveOutcome::WriteFailed);
    EXPECT_EQ(result.note, "Not saved.");
    ASSERT_EQ(told.size(), 1u);
    // rfind with position 0 matches only at the very start of the text, so the message must open
    // with these words.
    EXPECT_EQ(told[0].rfind("Not saved. ", 0), 0u) << told[0];
    EXPECT_NE(told[0].find("but not its folder"), std::string::npos) << told[0];
    EXPECT_EQ(readFile(file.path), start);
}

} // namespace
} // namespace veltrane
