/*
 * Checks how SettingsModel turns a settings file into values and findings, edits single values
 * without disturbing the bytes around them, and saves the result or refuses to. A table of cases
 * drives one parameterised test through load, edits, an optional outside write, save and reread.
 * The separate tests after it cover what a table row cannot express, such as refused edits, a
 * missing file, a folder, a failing write, UTF-16 and the sample. Edits change only the model's
 * bytes and the disk changes only through save(), so the tests compare bytes() and the file
 * separately.
 */
#include "tools/model/settings_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/unit/test_files.h"
#include "tests/unit/test_paths.h"

namespace veltrane {
namespace {

using K = FindingKind;

// A finding cut down to its kind and line, so that a case pins where a finding stands but not how
// it is worded. The defaulted comparison is what lets EXPECT_EQ compare whole vectors of these.
struct Placed {
    FindingKind kind;
    std::size_t line;
    bool operator==(const Placed &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Placed. Without it a failed comparison would print raw bytes.
void PrintTo(const Placed &p, std::ostream *out)
{
    *out << "{kind " << static_cast<int>(p.kind) << ", line " << p.line << "}";
}

// Keeps the order of analysis.findings, so an expected list must name its findings in that order
// too.
std::vector<Placed> placed(const Analysis &analysis)
{
    std::vector<Placed> result;
    for (const Finding &finding : analysis.findings)
        result.push_back({finding.kind, finding.line});
    return result;
}

// One step a player takes in the window: a new value, or nullopt to reset.
struct Step {
    const char *key;
    std::optional<std::int32_t> value;
};

struct ModelCase {
    const char *name;
    std::string before;
    std::vector<Step> steps;
    std::string after;            ///< bytes() once the steps are taken
    std::vector<Placed> findings; ///< analysis() of those bytes
    SaveOutcome outcome;          ///< save() without overwriting
    // Since empty stands for "nobody wrote", a case cannot describe a file that was emptied
    // meanwhile.
    std::string meanwhile = "";   ///< written to the file after loading, when not empty
};

void PrintTo(const ModelCase &c, std::ostream *out)
{
    *out << c.name;
}

const std::string keys = "; my keys\r\n"
                         "[KeysConfig]\r\n"
                         "RainModeKey = 120      ; F9\r\n"
                         "FogModeKey = 117\r\n"
                         "\r\n"
                         "[Gameplay]\r\n"
                         "SkipNIS = 0            ; cutscenes\r\n";

class ModelEdits : public testing::TestWithParam<ModelCase> {};

TEST_P(ModelEdits, GiveTheseBytesAndFindingsAndSaveThemOrRefuse)
{
    const ModelCase &c = GetParam();
    const TempFile file("model.ini", c.before);
    SettingsModel model;
    std::string error;
    ASSERT_TRUE(model.load(file.path, error)) << error;
    // ASSERT rather than EXPECT, because a step that was refused would make every later comparison
    // meaningless.
    for (const Step &step : c.steps)
        ASSERT_TRUE(step.value ? model.set(step.key, *step.value, error)
                               : model.resetToDefault(step.key, error))
            << step.key << ": " << error;
    EXPECT_EQ(model.bytes(), c.after);
    EXPECT_EQ(placed(model.analysis()), c.findings);
    // Modified means that the bytes differ from the loaded ones, not that a step was taken:
    // SkipNIS set to 1 and back to 0 counts as unmodified.
    EXPECT_EQ(model.modified(), c.after != c.before);

    // Written after load() and before save(), so that the model holds older bytes than the disk
    // does.
    if (!c.meanwhile.empty())
        writeFile(file.path, c.meanwhile);
    EXPECT_EQ(model.changedOnDisk(), !c.meanwhile.empty());
    // Cleared so that the check on error below speaks of save() alone.
    error.clear();
    EXPECT_EQ(model.save(realFileSteps(), false, error), c.outcome) << error;
    // A message goes with each refusal or failure and with nothing else; having nothing to save is
    // not an error.
    EXPECT_EQ(error.empty(), c.outcome == SaveOutcome::Saved || c.outcome == SaveOutcome::NothingToSave)
        << error;
    const std::string onDisk = readFile(file.path);
    // Whatever the reason for not saving, the file must hold what it last held: the outside write
    // if there was one, otherwise the loaded bytes. The checks further down only make sense after
    // a real save.
    if (c.outcome != SaveOutcome::Saved) {
        EXPECT_EQ(onDisk, c.meanwhile.empty() ? c.before : c.meanwhile);
        return;
    }
    EXPECT_EQ(onDisk, c.after);
    EXPECT_FALSE(model.modified());
    EXPECT_FALSE(model.changedOnDisk());
    // What the model showed is what the module reads from the saved file.
    SettingsModel reread;
    ASSERT_TRUE(reread.load(file.path, error)) << error;
    // Both the value and fromFile are compared, since a setting written at its default and one
    // that is absent have the same value.
    for (const SettingState &state : model.settings()) {
        EXPECT_EQ(reread.setting(state.lookup->key).value, state.value) << state.lookup->key;
        EXPECT_EQ(reread.setting(state.lookup->key).fromFile, state.fromFile) << state.lookup->key;
    }
}

// Replaces the first occurrence in a copy of keys. The text in from must occur there: otherwise
// find() gives npos and replace() throws std::out_of_range, which here would happen while the
// global table is being built.
std::string keysWith(const std::string &from, const std::string &to)
{
    std::string text = keys;
    text.replace(text.find(from), from.size(), to);
    return text;
}

// clang-format off
const ModelCase modelCases[] = {
    {"hotkey changed, its comment names the new key", keys, {{"FogModeKey", 33}},
     keysWith("FogModeKey = 117", "FogModeKey = 33 ; Page Up"), {}, SaveOutcome::Saved},
    {"hotkey reset to its default, in its comment's column", keys, {{"RainModeKey", std::nullopt}},
     keysWith("RainModeKey = 120      ; F9", "RainModeKey = 114      ; F3"), {}, SaveOutcome::Saved},
    {"a setting at its default by absence stays absent on reset", keys, {{"DriftModeKey", std::nullopt}},
     keys, {}, SaveOutcome::NothingToSave},
    {"switch on and off again keeps its comment", keys, {{"SkipNIS", 1}, {"SkipNIS", 0}},
     keys, {}, SaveOutcome::NothingToSave},
    {"switch toggled", keys, {{"SkipNIS", 1}},
     keysWith("SkipNIS = 0 ", "SkipNIS = 1 "), {}, SaveOutcome::Saved},
    {"music choice added under its section", keys, {{"MusicToSkip", 2}},
     keys + "MusicToSkip = 2\r\n", {}, SaveOutcome::Saved},
    {"music choice none: the music key then does nothing", keys, {{"MusicToSkip", 0}},
     keys + "MusicToSkip = 0\r\n", {{K::MusicNotOneOrTwo, 8}}, SaveOutcome::Saved},
    {"a key shared by two hotkeys", keys, {{"DriftModeKey", 120}},
     keysWith("FogModeKey = 117\r\n", "FogModeKey = 117\r\nDriftModeKey = 120 ; F9\r\n"),
     {{K::SharedKeyCode, 5}}, SaveOutcome::Saved},
    {"an unreadable value is not saved while another changes",
     "[Gameplay]\nSkipMovie = word\n", {{"SkipNIS", 1}},
     "[Gameplay]\nSkipMovie = word\nSkipNIS = 1\n", {{K::UnreadableValue, 2}}, SaveOutcome::WouldNotLoad},
    {"an unreadable value reset to its default saves",
     "[Gameplay]\nSkipMovie = word ; movies\n", {{"SkipMovie", std::nullopt}},
     "[Gameplay]\nSkipMovie = 0 ; movies\n", {}, SaveOutcome::Saved},
    {"a file changed on disk meanwhile is left alone", keys, {{"SkipNIS", 1}},
     keysWith("SkipNIS = 0 ", "SkipNIS = 1 "), {}, SaveOutcome::ChangedOnDisk,
     keys + "SkipMovie = 1\r\n"},
    {"the block the module reads is edited, not the ignored one",
     "[gameplay]\r\nSkipNIS = 1\r\n[Gameplay]\r\nSkipMovie = 1\r\n", {{"SkipNIS", 0}},
     "[gameplay]\r\nSkipNIS = 1\r\n[Gameplay]\r\nSkipMovie = 1\r\nSkipNIS = 0\r\n",
     {{K::ShadowedSection, 1}, {K::IgnoredLine, 2}}, SaveOutcome::Saved},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(SettingsModelTest, ModelEdits, testing::ValuesIn(modelCases));

// Reads one value of each kind: a hexadecimal hotkey under a section name in lower case, a switch
// that is no number, and a music choice that is absent.
TEST(SettingsModelTest, SettingsAreWhatTheModuleReads)
{
    SettingsModel model;
    model.loadBytes("Veltrane.ini", "[keysconfig]\nRainModeKey = 0x70 ; F1\n[Gameplay]\nSkipMovie = yes\n",
                    true);
    const std::vector<SettingState> all = model.settings();
    // The sizes must agree before the loop uses one index for both lists. The loop then compares
    // addresses, so each state has to point at the table's own entry, in the table's order.
    ASSERT_EQ(all.size(), settingLookups.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].lookup, &settingLookups[i]);

    const SettingState rain = model.setting("RainModeKey");
    EXPECT_EQ(rain.kind, SettingKind::Hotkey);
    // 0x70 is 7 * 16 = 112.
    EXPECT_EQ(rain.value, 112);
    EXPECT_TRUE(rain.fromFile);
    const SettingState movie = model.setting("SkipMovie");
    EXPECT_EQ(movie.kind, SettingKind::Switch);
    // An unreadable value is neither replaced by the default nor dropped: value is empty and the
    // text is kept as written. This one line is enough for refusesToLoad() below.
    EXPECT_EQ(movie.value, std::nullopt);
    EXPECT_EQ(movie.unreadableText, "yes");
    const SettingState music = model.setting("MusicToSkip");
    EXPECT_EQ(music.kind, SettingKind::MusicChoice);
    EXPECT_EQ(music.value, 1);
    EXPECT_FALSE(music.fromFile);
    EXPECT_TRUE(model.refusesToLoad());
    EXPECT_EQ(model.setting("rainmodekey").lookup, nullptr) << "key names match exactly, as in the module";
}

// The file leaves out RainModeKey, whose default is 114, so that DriftModeKey = 114 collides with
// a key the file never mentions.
TEST(SettingsModelTest, SharedKeysActOnlyForTheFirstInPollOrder)
{
    SettingsModel model;
    model.loadBytes(
        "Veltrane.ini",
        "[KeysConfig]\nDriftModeKey = 114\nAutoDriveMode = 84\nSkipMusicKey = 84\nHeatIncreaseKey = 0\n"
        "HeatDecreaseKey = 0\n",
        true);
    // Within a group the order is that of polling, not of the file: AutoDriveMode is written
    // before SkipMusicKey, yet comes second on code 84.
    const std::vector<SharedHotkey> shared = model.sharedHotkeys();
    ASSERT_EQ(shared.size(), 2u) << "two hotkeys on code 0 share no key: none acts";
    EXPECT_EQ(shared[0].code, 114);
    ASSERT_EQ(shared[0].hotkeys.size(), 2u);
    EXPECT_STREQ(shared[0].hotkeys[0]->key, "RainModeKey") << "rain is polled before drift";
    EXPECT_STREQ(shared[0].hotkeys[1]->key, "DriftModeKey");
    EXPECT_EQ(shared[1].code, 84);
    ASSERT_EQ(shared[1].hotkeys.size(), 2u);
    EXPECT_STREQ(shared[1].hotkeys[0]->key, "SkipMusicKey");
    EXPECT_STREQ(shared[1].hotkeys[1]->key, "AutoDriveMode");
}

TEST(SettingsModelTest, ValuesTheModuleCouldNotUseAreRefusedAndChangeNothing)
{
    struct Refused {
        const char *key;
        std::int32_t value;
    };
    // Each kind is tried just beyond what set() takes: a switch at 2 and -1, a music choice at 3.
    // SkipMovies, with its extra s, is no setting at all and is refused in the same way.
    for (const Refused &r : {Refused{"RainModeKey", 0}, Refused{"RainModeKey", 255}, Refused{"SkipNIS", 2},
                             Refused{"SkipNIS", -1}, Refused{"MusicToSkip", 3}, Refused{"SkipMovies", 1}}) {
        // A fresh model for each value, so that no case starts from what an earlier one left
        // behind.
        SettingsModel model;
        model.loadBytes("Veltrane.ini", keys, true);
        std::string error;
        EXPECT_FALSE(model.set(r.key, r.value, error)) << r.key << " " << r.value;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(model.bytes(), keys);
        EXPECT_FALSE(model.modified());
    }
}

TEST(SettingsModelTest, AMissingFileIsEmptyAndMadeOnSave)
{
    const std::filesystem::path path = testTempPath("absent.ini");
    // A file left by an interrupted earlier run would make the path exist and defeat the test.
    std::filesystem::remove(path);
    SettingsModel model;
    std::string error;
    ASSERT_TRUE(model.load(path, error)) << error;
    EXPECT_FALSE(model.existsOnDisk());
    EXPECT_TRUE(model.bytes().empty());
    // Absent at load and still absent now counts as unchanged.
    EXPECT_FALSE(model.changedOnDisk());
    // With no edits, a missing file stays missing: save() does not create an empty one.
    EXPECT_EQ(model.save(realFileSteps(), false, error), SaveOutcome::NothingToSave);
    EXPECT_FALSE(std::filesystem::exists(path));

    ASSERT_TRUE(model.set("RainModeKey", 120, error)) << error;
    EXPECT_EQ(model.save(realFileSteps(), false, error), SaveOutcome::Saved) << error;
    // The new file gets its section header, CR LF line ends and a comment naming the key.
    EXPECT_EQ(readFile(path), "[KeysConfig]\r\nRainModeKey = 120 ; F9\r\n");
    EXPECT_TRUE(model.existsOnDisk());
    std::filesystem::remove(path);
    EXPECT_TRUE(model.changedOnDisk()) << "a file deleted since the save";
    // Gone from disk, with or without changes here, Save writes it again.
    EXPECT_FALSE(model.modified());
    // A deleted file is no conflict: although changedOnDisk() is true and overwriting was not
    // asked for, save() goes ahead instead of returning ChangedOnDisk. Nor does it answer
    // NothingToSave, although modified() is false.
    EXPECT_EQ(model.save(realFileSteps(), false, error), SaveOutcome::Saved) << error;
    EXPECT_EQ(readFile(path), "[KeysConfig]\r\nRainModeKey = 120 ; F9\r\n");
    std::filesystem::remove(path);
    ASSERT_TRUE(model.set("SkipNIS", 1, error)) << error;
    EXPECT_EQ(model.save(realFileSteps(), false, error), SaveOutcome::Saved) << error;
    EXPECT_EQ(readFile(path), model.bytes());
    std::filesystem::remove(path);
}

// Unlike a missing file, which loads as empty, a folder at the path makes load() fail with a
// reason.
TEST(SettingsModelTest, AFolderIsNoFileToLoad)
{
    const std::filesystem::path folder = testTempPath("folder.ini");
    std::filesystem::create_directories(folder);
    SettingsModel model;
    std::string error;
    EXPECT_FALSE(model.load(folder, error));
    EXPECT_NE(error.find("not a file"), std::string::npos) << error;
    std::filesystem::remove(folder);
}

TEST(SettingsModelTest, ChangedOnDiskIsOverwrittenOnlyWhenAsked)
{
    const TempFile file("changed.ini", keys);
    SettingsModel model;
    std::string error;
    ASSERT_TRUE(model.load(file.path, error));
    ASSERT_TRUE(model.set("SkipNIS", 1, error));
    // Same size, other bytes: the size alone must not decide.
    writeFile(file.path, keysWith("SkipNIS = 0", "SkipNIS = 2"));
    EXPECT_TRUE(model.changedOnDisk());
    // The second argument is the permission to overwrite. The same call with true succeeds next,
    // and the outside SkipNIS = 2 is lost in favour of the model's 1.
    EXPECT_EQ(model.save(realFileSteps(), false, error), SaveOutcome::ChangedOnDisk);
    EXPECT_EQ(model.save(realFileSteps(), true, error), SaveOutcome::Saved) << error;
    EXPECT_EQ(readFile(file.path), model.bytes());
    // After a save the model measures the disk against the bytes it just wrote, no longer against
    // those it loaded.
    EXPECT_FALSE(model.changedOnDisk());
}

TEST(SettingsModelTest, AFailedWriteLeavesTheFileAndTheChanges)
{
    const TempFile file("failing.ini", keys);
    FileSteps failedMove = realFileSteps();
    // Only this step is replaced; the others stay real. The file keeping its old bytes below shows
    // that nothing touches it before the move succeeds.
    failedMove.moveOver = [](const std::filesystem::path &, const std::filesystem::path &) {
        return std::make_error_code(std::errc::device_or_resource_busy);
    };
    SettingsModel model;
    std::string error;
    ASSERT_TRUE(model.load(file.path, error));
    ASSERT_TRUE(model.set("SkipNIS", 1, error));
    EXPECT_EQ(model.save(failedMove, false, error), SaveOutcome::WriteFailed);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readFile(file.path), keys);
    // The edit must survive the failure, so that saving can be tried again, and the failed attempt
    // must not look like an outside change.
    EXPECT_TRUE(model.modified());
    EXPECT_FALSE(model.changedOnDisk());
}

TEST(SettingsModelTest, UnloadableBytesAreWrittenOnlyWhenAsked)
{
    const std::string unreadable = "[Gameplay]\nSkipMovie = word\n";
    const TempFile file("unloadable.ini", unreadable);
    SettingsModel model;
    std::string error;
    ASSERT_TRUE(model.load(file.path, error));
    ASSERT_TRUE(model.set("SkipNIS", 1, error));
    EXPECT_EQ(model.save(realFileSteps(), false, error), SaveOutcome::WouldNotLoad);
    EXPECT_NE(error.find("\"word\" is not a number"), std::string::npos) << error;
    // This overload lifts only the refusal of bytes that would not load; overwriting is still
    // false, so an outside change is not waved through with it.
    EXPECT_EQ(model.save(realFileSteps(), false, UnloadableBytes::Write, error), SaveOutcome::Saved) << error;
    // The added line ends in LF alone, as the lines already in this file do, and the unreadable
    // line is kept as it was.
    EXPECT_EQ(readFile(file.path), unreadable + "SkipNIS = 1\n");
}

TEST(SettingsModelTest, AUtf16FileIsShownButNeitherEditedNorWritten)
{
    // The length is given because the text holds NUL bytes: without it the string would end after
    // 3 bytes, at the first NUL. Two bytes of byte order mark and five characters of two bytes
    // make 12.
    const std::string text("\xFF\xFE[\0G\0]\0\r\0\n\0", 12);
    const std::filesystem::path path = testTempPath("utf16.ini");
    SettingsModel model;
    model.loadBytes(path, text, false);
    EXPECT_EQ(placed(model.analysis()), (std::vector<Placed>{{K::Utf16, 1}}));
    std::string error;
    EXPECT_FALSE(model.set("SkipNIS", 1, error));
    EXPECT_EQ(model.bytes(), text);
    EXPECT_EQ(model.save(realFileSteps(), false, error), SaveOutcome::NotUtf16Editable);
    // Nothing was ever written at this path, so a file here could only come from save().
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(SettingsModelTest, TheSampleIsTheReleasedFileWithCrLfAndEveryDefault)
{
    const std::string sample = sampleIniBytes();
    std::string expected;
    // Puts a CR before each LF and passes the other bytes on unchanged.
    for (const char c : readFile(VELTRANE_SAMPLE_INI))
        expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(sample, expected);

    SettingsModel model;
    // Passing false says that no such file is on disk yet, which is why the untouched sample
    // counts as modified.
    model.loadBytes("Veltrane.ini", sample, false);
    EXPECT_TRUE(model.modified()) << "a new file from the sample has something to save";
    EXPECT_EQ(model.analysis().total(), 0u);
    for (const SettingState &state : model.settings()) {
        // Tells a default written out in the sample from one that merely applies because its line
        // is absent.
        EXPECT_TRUE(state.fromFile) << state.lookup->key;
        EXPECT_EQ(state.value, state.lookup->defaultValue) << state.lookup->key;
    }
}

} // namespace
} // namespace veltrane
