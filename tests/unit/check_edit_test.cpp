/*
 * Checks that the settings tool, run in this process through runCheckTool, changes the bytes it
 * was asked to change and leaves the rest of the file alone. A table of edits goes through the
 * command, is read back with the module's own parser, and is then replayed request by request
 * through applyEdit and applyToDocument, which must arrive at the same text and sections. Later
 * tests cover refusals, file steps made to fail, key names, the sample and exit statuses. Files
 * are compared as raw bytes, so line ends and control bytes count.
 */
#include "tools/ini/ini_edit.h"
#include "tools/system/safe_replace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "tests/unit/test_files.h"
#include "tests/unit/test_paths.h"
#include "tools/check/check_command.h"
#include "tools/ini/ini_findings.h"
#include "tools/ini/key_names.h"
#include "tools/model/settings_model.h"
#include "tools/system/console.h"
#include "tools/system/files.h"

namespace veltrane {
namespace {

// A safe replace's new file, left behind beside path.
bool newFileLeftBeside(const std::string &path)
{
    return !interruptedSavesBeside(path).empty();
}

const std::string commented = "; Veltrane settings\r\n"
                              "[KeysConfig]\r\n"
                              "RainModeKey = 114      ; F3 (0x72): rain\r\n"
                              "FogModeKey = 117\r\n"
                              "\r\n"
                              "; switches\r\n"
                              "[Gameplay]\r\n"
                              "SkipNIS = 0            ; cutscenes\r\n";

// Line 'at' of the commented file replaced, or 'added' inserted after it.
std::string commentedWith(std::size_t at, const std::string &line, bool added)
{
    // getline splits at the line feed alone, so a line keeps its carriage return, and a
    // replacement must bring its own \r at the end.
    std::istringstream in(commented);
    std::string result;
    std::size_t number = 0;
    for (std::string each; std::getline(in, each);) {
        ++number;
        result += (number == at && !added ? line : each) + "\n";
        // The numbered line has already gone out unchanged, so the new one follows it: at 4 it
        // lands after FogModeKey and before the blank line, still inside [KeysConfig].
        if (number == at && added)
            result += line + "\n";
    }
    return result;
}

// One run of the tool: the whole file before and after, and the requests in the order they are
// given to --set. The result is exact to the byte, spacing included: in the sample, 8 followed by
// five spaces becomes 120 followed by three, so the comment's semicolon stays in column 24.
struct EditCase {
    const char *name;
    std::string before;
    std::vector<std::string> requests;
    std::string after;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EditCase; without it a failing case would be printed as raw bytes.
void PrintTo(const EditCase &c, std::ostream *out)
{
    *out << c.name;
}

class Edits : public testing::TestWithParam<EditCase> {};

TEST_P(Edits, ChangeOnlyTheSettingAndTheModuleReadsIt)
{
    const EditCase &c = GetParam();
    const TempFile file("edit.ini", c.before);
    std::vector<std::string> arguments;
    for (const std::string &request : c.requests) {
        // The requests of a case share one run, with --set repeated before each, so a case of
        // several edits also shows that a later one does not undo an earlier one.
        arguments.push_back("--set");
        arguments.push_back(request);
    }
    arguments.push_back(file.path);
    std::ostringstream out;
    const int status = runCheckTool(arguments, out);
    EXPECT_NE(status, UsageError) << out.str();
    const std::string written = readFile(file.path);
    EXPECT_EQ(written, c.after);

    // Read back through the module's own code: every edit took.
    const IniDocument document = moduleDocument(written);
    // -1 is the fallback for a key that is not found, and no request asks for -1. An edit written
    // where the module does not read it therefore fails here, such as SkipNIS = 1 put in the
    // shadowed [gameplay] block.
    for (const std::string &request : c.requests) {
        std::string error;
        const auto edit = parseEditRequest(request, error);
        // edit is dereferenced next, so a request that does not parse has to end the test, not
        // just record a failure.
        ASSERT_TRUE(edit) << error;
        EXPECT_EQ(intSetting(document, edit->setting->section, edit->setting->key, -1), edit->value)
            << request;
    }
    EXPECT_FALSE(newFileLeftBeside(file.path));

    // The document the tools follow from each edited line alone is the
    // module's reading of the whole edited file.
    IniDocument followed = moduleDocument(c.before);
    // text and followed start from the same content and move on together: applyEdit takes the
    // document as it stands before the edit and fills changed, from which applyToDocument brings
    // the document up to date for the next request.
    std::string text = c.before;
    for (const std::string &request : c.requests) {
        std::string error;
        const auto edit = parseEditRequest(request, error);
        EditedLine changed;
        const auto next = applyEdit(text, *edit, followed, error, changed);
        ASSERT_TRUE(next) << error;
        ASSERT_TRUE(applyToDocument(followed, *edit, changed)) << request;
        text = *next;
    }
    EXPECT_EQ(text, c.after);
    EXPECT_EQ(followed.sections, document.sections);
}

// The sample's own lines, as a player has them.
const std::string sample = "[KeysConfig]\r\n"
                           "DebugCameraKey = 8     ; Backspace (0x08): debug camera on/off\r\n"
                           "RainModeKey = 114      ; F3 (0x72): rain on/off\r\n"
                           "[Gameplay]\r\n"
                           "SkipNIS = 0            ; 1 = skip the in-game cutscenes\r\n";

// clang-format off
const EditCase editCases[] = {
    {"hotkey by name: the sample's key name and code follow, the rest stays", commented, {"RainModeKey=F9"},
     commentedWith(3, "RainModeKey = 120      ; F9 (0x78): rain\r", false)},
    {"a shorter code gets a comment of its own", commented, {"FogModeKey=page up"},
     commentedWith(4, "FogModeKey = 33 ; Page Up\r", false)},
    {"a switch keeps its comment; key names in any case", commented, {"skipnis=1"},
     commentedWith(8, "SkipNIS = 1            ; cutscenes\r", false)},
    {"a missing hotkey goes at the end of its section", commented, {"DriftModeKey=0x4B"},
     commentedWith(4, "DriftModeKey = 75 ; K\r", true)},
    {"several edits at once", commented, {"MusicToSkip=2", "RainModeKey=114"},
     "; Veltrane settings\r\n[KeysConfig]\r\nRainModeKey = 114      ; F3 (0x72): rain\r\nFogModeKey = 117\r\n\r\n"
         "; switches\r\n[Gameplay]\r\nSkipNIS = 0            ; cutscenes\r\nMusicToSkip = 2\r\n"},
    {"the sample: a wider code keeps the comment's column", sample, {"DebugCameraKey=F9", "RainModeKey=8"},
     "[KeysConfig]\r\nDebugCameraKey = 120   ; F9 (0x78): debug camera on/off\r\n"
         "RainModeKey = 8        ; Backspace (0x08): rain on/off\r\n[Gameplay]\r\n"
         "SkipNIS = 0            ; 1 = skip the in-game cutscenes\r\n"},
    {"the tool's own comment is renamed", "[KeysConfig]\nRainModeKey = 120 ; F9\n", {"RainModeKey=F1"},
     "[KeysConfig]\nRainModeKey = 112 ; F1\n"},
    {"the one-click fix of a key name: the sample's comment names the key the line now holds",
     "[KeysConfig]\r\nRainModeKey = F9     ; F3 (0x72): rain on/off\r\n", {"RainModeKey=120"},
     "[KeysConfig]\r\nRainModeKey = 120    ; F9 (0x78): rain on/off\r\n"},
    {"a code changed by hand: the tool's comment names the new key", "[KeysConfig]\nRainModeKey = 120 ; F3\n",
     {"RainModeKey=F1"}, "[KeysConfig]\nRainModeKey = 112 ; F1\n"},
    {"F10 in a comment is not read as F1", "[KeysConfig]\nRainModeKey = 121 ; F10 (0x79): rain\n",
     {"RainModeKey=F2"}, "[KeysConfig]\nRainModeKey = 113 ; F2 (0x71): rain\n"},
    {"a name with another key's code is a player's note", "[KeysConfig]\nRainModeKey = 114 ; F3 (0x99) mine\n",
     {"RainModeKey=F2"}, "[KeysConfig]\nRainModeKey = 113 ; F3 (0x99) mine\n"},
    {"a player's note stays, even one starting with the key's name",
     "[KeysConfig]\nRainModeKey = 114 ; F3 is on my wheel button 4\nFogModeKey = 117 ; wheel button 5\n",
     {"RainModeKey=F9", "FogModeKey=F1"},
     "[KeysConfig]\nRainModeKey = 120 ; F3 is on my wheel button 4\nFogModeKey = 112 ; wheel button 5\n"},
    {"a note the module reads as part of the value stays a note", "[Gameplay]\nSkipNIS = 0 // off for now // cutscenes\n",
     {"SkipNIS=1"}, "[Gameplay]\nSkipNIS = 1 // off for now // cutscenes\n"},
    {"text the module ignores and nobody reads as a note goes with the old value",
     "[Gameplay]\nSkipNIS = 1 yes ; mine\n", {"SkipNIS=0"}, "[Gameplay]\nSkipNIS = 0 ; mine\n"},
    {"a value that is all note keeps it", "[Gameplay]\nSkipNIS = // off // cutscenes\nSkipMovie = x//y\n",
     {"SkipNIS=1", "SkipMovie=1"}, "[Gameplay]\nSkipNIS = 1 // off // cutscenes\nSkipMovie = 1//y\n"},
    {"a new line never splits a line at its byte 0x1A", "[Gameplay]\r\nSkipNIS = 1\x1A ; cutscenes\r\n",
     {"MusicToSkip=2"}, "[Gameplay]\r\nMusicToSkip = 2\r\nSkipNIS = 1\x1A ; cutscenes\r\n"},
    {"a header cut by a byte 0x1A gets a block before it", "[Gameplay]\x1A ; switches\n", {"SkipNIS=1"},
     "[Gameplay]\nSkipNIS = 1\n[Gameplay]\x1A ; switches\n"},
    {"a new section goes before the first header when the last line is cut",
     "; mine\n[Gameplay]\nSkipNIS = 1\x1A ; cutscenes\n", {"RainModeKey=F9"},
     "; mine\n[KeysConfig]\nRainModeKey = 120 ; F9\n\n[Gameplay]\nSkipNIS = 1\x1A ; cutscenes\n"},
    {"the line cut by 0x1A itself: no comment inside it", "[KeysConfig]\nRainModeKey = 114\x1A ; F3\n",
     {"RainModeKey=F9"}, "[KeysConfig]\nRainModeKey = 120\x1A ; F3\n"},
    {"a CR-only file gets Windows line ends", "[KeysConfig]\rRainModeKey = 114 ; F3\r", {"RainModeKey=F9"},
     "[KeysConfig]\rRainModeKey = 114 ; F3\r\n\r\n[KeysConfig]\r\nRainModeKey = 120 ; F9\r\n"},
    {"a line holding a lone CR keeps the line it hides", "[KeysConfig]\r\nDriftModeKey = 75 ; K\rRainModeKey = 120\r\n",
     {"DriftModeKey=F1"}, "[KeysConfig]\r\nDriftModeKey = 112 ; F1\rRainModeKey = 120\r\n"},
    {"a value running on after a lone CR", "[KeysConfig]\nRainModeKey = 114\rFogModeKey = 5\n", {"RainModeKey=F9"},
     "[KeysConfig]\nRainModeKey = 120\rFogModeKey = 5\n"},
    {"new lines end as most lines do, not as the first", "[Gameplay]\nSkipNIS = 0\r\nSkipMovie = 0\r\n",
     {"MusicToSkip=2"}, "[Gameplay]\nSkipNIS = 0\r\nSkipMovie = 0\r\nMusicToSkip = 2\r\n"},
    {"a missing section is made, with LF endings", "[KeysConfig]\nRainModeKey = 114\n", {"SkipNIS=1"},
     "[KeysConfig]\nRainModeKey = 114\n\n[Gameplay]\nSkipNIS = 1\n"},
    {"the block the module reads, not the shadowed one", "[gameplay]\r\nSkipNIS = 0\r\n[Gameplay]\r\n",
     {"SkipNIS=1"}, "[gameplay]\r\nSkipNIS = 0\r\n[Gameplay]\r\nSkipNIS = 1\r\n"},
    {"a key without '=' gets one", "[Gameplay]\nSkipNIS ; mine\n", {"SkipNIS=1"}, "[Gameplay]\nSkipNIS = 1 ; mine\n"},
    {"a last line without line feed", "[Gameplay]\nSkipNIS = 0", {"MusicToSkip=2"},
     "[Gameplay]\nSkipNIS = 0\nMusicToSkip = 2\n"},
    {"no file yet", "", {"RainModeKey=F9"}, "[KeysConfig]\r\nRainModeKey = 120 ; F9\r\n"},
    {"nothing after a byte 0x1A is touched", "[Gameplay]\nSkipNIS = 0\n\x1A[KeysConfig]\n", {"RainModeKey=F1"},
     "[Gameplay]\nSkipNIS = 0\n\n[KeysConfig]\nRainModeKey = 112 ; F1\n\x1A[KeysConfig]\n"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(CheckEditTest, Edits, testing::ValuesIn(editCases));

// Covers an unknown key name, a code past the virtual keys, an empty value, switch values other
// than 0 or 1, a music choice of 0, an unknown setting and a request without '='.
TEST(CheckEditTest, RefusedValuesWriteNothing)
{
    for (const char *request : {"RainModeKey=F99", "RainModeKey=300", "RainModeKey=", "SkipNIS=2",
                                "SkipNIS=on", "MusicToSkip=0", "SkipMovies=1", "RainModeKey"}) {
        // A fresh file for each request: a write let through by one of them shows against its own
        // name and does not spoil the ones after it.
        const TempFile file("refused.ini", commented);
        std::ostringstream out;
        EXPECT_EQ(runCheckTool({"--set", request, file.path}, out), UsageError) << request;
        EXPECT_EQ(readFile(file.path), commented) << request;
        EXPECT_NE(out.str().find("Nothing was written"), std::string::npos) << out.str();
    }
}

TEST(CheckEditTest, AnEditThatCannotKeepEveryLineIsRefusedWithItsReason)
{
    // No header to put a new section before, and a last line that goes on past its byte 0x1A.
    const std::string cut = "RainModeKey = 5\x1A ; mine\n";
    std::string error;
    // Which setting stands first in settingLookups does not matter: the text has no section at
    // all, so whichever it is would need a new one. nullopt is the refusal, and the reason comes
    // back in error.
    EXPECT_EQ(applyEdit(cut, {&settingLookups[0], 120}, error), std::nullopt);
    EXPECT_NE(error.find("Ctrl+Z"), std::string::npos) << error;
    const TempFile file("cut.ini", cut);
    std::ostringstream out;
    EXPECT_EQ(runCheckTool({"--set", "FogModeKey=F1", file.path}, out), UsageError) << out.str();
    EXPECT_EQ(readFile(file.path), cut);
}

// The text is built with its length because it holds zero bytes: two bytes of byte order mark and
// two for each of five characters make 12. From the literal alone the string would stop at the
// first zero, after three bytes.
TEST(CheckEditTest, AUtf16FileIsNotEdited)
{
    // Byte-wise edits would break its characters in two.
    const std::string text("\xFF\xFE[\0G\0]\0\r\0\n\0", 12);
    const TempFile file("utf16.ini", text);
    std::ostringstream out;
    EXPECT_EQ(runCheckTool({"--set", "SkipNIS=1", file.path}, out), UsageError);
    EXPECT_EQ(readFile(file.path), text);
}

// Two sets of file steps, each the real ones with a single step replaced, stop the save at
// different points: once with the new file half written, once with it complete but not moved over
// the old one. Neither may cost the original or leave a new file beside it.
TEST(CheckEditTest, AWriteThatFailsHalfWayLeavesTheOriginalWhole)
{
    FileSteps halfWrite = realFileSteps();
    // Half of the bytes are written before the error is returned, so there is a partial file on
    // disk for the clean-up to remove; returning the error alone would not test that.
    halfWrite.write = [](tool::NewFile &file, std::string_view bytes) {
        tool::writeAll(file, bytes.substr(0, bytes.size() / 2));
        return std::make_error_code(std::errc::no_space_on_device);
    };
    FileSteps failedMove = realFileSteps();
    failedMove.moveOver = [](const std::filesystem::path &, const std::filesystem::path &) {
        return std::make_error_code(std::errc::device_or_resource_busy);
    };

    for (const FileSteps *steps : {&halfWrite, &failedMove}) {
        const TempFile file("failing.ini", commented);
        std::ostringstream out;
        EXPECT_EQ(runCheckTool({"--set", "RainModeKey=F9", file.path}, out, *steps), UsageError);
        EXPECT_EQ(readFile(file.path), commented);
        EXPECT_FALSE(newFileLeftBeside(file.path));
        EXPECT_NE(out.str().find("left as it was"), std::string::npos) << out.str();
    }
}

TEST(CheckEditTest, KeyNamesBothWays)
{
    struct Name {
        const char *name;
        std::int32_t code;
    };
    for (const Name &n : {Name{"F9", 120}, Name{"f9", 120}, Name{"Page Up", 33}, Name{"pageup", 33},
                          Name{"Escape", 27}, Name{"K", 75}, Name{"Numpad 5", 101}, Name{"Backspace", 8}}) {
        EXPECT_EQ(virtualKeyCode(n.name), n.code) << n.name;
        // The name made from the code need not be the one looked up, as for pageup, so the round
        // trip is compared by code: 33 to a name and back to 33.
        EXPECT_EQ(virtualKeyCode(virtualKeyName(n.code)), n.code) << n.name;
    }
    // An unknown or empty name gives nullopt, not code 0, so a caller cannot mistake it for a key.
    EXPECT_EQ(virtualKeyCode("F99"), std::nullopt);
    EXPECT_EQ(virtualKeyCode("unknown key"), std::nullopt);
    EXPECT_EQ(virtualKeyCode(""), std::nullopt);
}

TEST(CheckEditTest, CommandLineMistakesAreUsageErrors)
{
    // The first list spells out its type so that the range can be deduced; the bare braces after
    // it are converted to the same type.
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"--set"}, {"--frobnicate"}, {"a.ini", "b.ini"}}) {
        std::ostringstream out;
        EXPECT_EQ(runCheckTool(arguments, out), UsageError) << arguments.front();
    }
    std::ostringstream help;
    EXPECT_EQ(runCheckTool({"--help"}, help), 0);
    EXPECT_NE(help.str().find("Exit status"), std::string::npos);
}

// --sample: a file no one wrote by hand names the command; the command
// keeps the file beside it, writes the sample and checks that, and is refused
// with the edits it would undo.
TEST(CheckEditTest, TheSampleReplacesAFileKeptBesideIt)
{
    const std::filesystem::path path = testTempPath("Veltrane.ini");
    // The length is given because of the two zero bytes: 12 bytes of header line, 13 of SkipNIS
    // line, the zeros and a last CR LF make 29. A plain literal would end before the zeros.
    const std::string broken = std::string("[Gameplay]\r\nSkipNIS = 1\r\n\0\0\r\n", 29);
    writeFile(path, broken);
    std::ostringstream report;
    runCheckTool({tool::argumentFromPath(path)}, report);
    EXPECT_NE(report.str().find("veltrane-check --sample writes it"), std::string::npos) << report.str();

    bool changed = false;
    std::ostringstream out;
    // The expected status is that of the sample just written, not of the broken file it replaced.
    EXPECT_EQ(runCheckTool({"--sample", tool::argumentFromPath(path)}, out, realFileSteps(), FixHooks{}, changed),
              LoadsCleanly)
        << out.str();
    EXPECT_TRUE(changed);
    EXPECT_EQ(readFile(path), sampleIniBytes());
    const std::filesystem::path kept = testTempPath("Veltrane.ini.old");
    EXPECT_EQ(readFile(kept), broken);
    // The report breaks a long path anywhere (and a line at a space): read without the breaks.
    std::string said = out.str();
    said.erase(std::remove(said.begin(), said.end(), '\n'), said.end());
    EXPECT_NE(said.find("kept as"), std::string::npos) << out.str();
    EXPECT_NE(said.find(tool::displayPath(kept) + "."), std::string::npos) << out.str();

    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"--sample", "--set", "SkipNIS=1", tool::argumentFromPath(path)},
          {"--sample", "--fix", tool::argumentFromPath(path)}}) {
        std::ostringstream refused;
        EXPECT_EQ(runCheckTool(arguments, refused), UsageError) << arguments[1];
    }
    // Still the sample after both refusals, so neither command wrote before the clash was noticed.
    EXPECT_EQ(readFile(path), sampleIniBytes());
}

// A report that could not be written: 2, whatever the file's status, but 4
// when --set changed the file, so a script never takes it for one left as it was.
TEST(CheckEditTest, AnUnwrittenReportHasAStatusThatSaysWhetherTheFileChanged)
{
    // written says whether the report got out, changed whether the file was altered. With written
    // true the status passes through; with it false the result is UsageError for an unchanged
    // file, even one that loads with findings, and ChangedButNotReported for a changed one.
    struct Case {
        int status;
        bool written, changed;
        int expected;
    };
    for (const Case &c : {Case{LoadsCleanly, true, true, LoadsCleanly}, Case{LoadsWithFindings, true, false, LoadsWithFindings},
                          Case{LoadsCleanly, false, false, UsageError}, Case{LoadsWithFindings, false, false, UsageError},
                          Case{RefusesToLoad, false, false, UsageError}, Case{LoadsCleanly, false, true, ChangedButNotReported},
                          Case{LoadsWithFindings, false, true, ChangedButNotReported}})
        EXPECT_EQ(statusAfterReport(c.status, c.written, c.changed), c.expected)
            << c.status << " written " << c.written << " changed " << c.changed;
    // += joins the suffix to the last name, where / would make .ini a file inside a folder.
    const std::filesystem::path path = testTempPath("status") += ".ini";
    writeFile(path, "[Gameplay]\r\nSkipNIS = 0\r\n");
    bool changed = false;
    std::ostringstream first, second;
    runCheckTool({"--set", "SkipNIS=1", tool::argumentFromPath(path)}, first, realFileSteps(), FixHooks{}, changed);
    EXPECT_TRUE(changed) << first.str();
    // Already so: nothing is written.
    runCheckTool({"--set", "SkipNIS=1", tool::argumentFromPath(path)}, second, realFileSteps(), FixHooks{}, changed);
    // changed still holds true from the first run, so this passes only if the tool itself sets it
    // back to false when SkipNIS is already 1.
    EXPECT_FALSE(changed) << second.str();
    std::filesystem::remove(path);
}

} // namespace
} // namespace veltrane
