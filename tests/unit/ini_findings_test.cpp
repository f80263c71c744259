/*
 * Checks the ini checker on small texts: which pitfalls analyseIni reports, on which lines and in
 * which words, and what runCheckTool prints and returns for the same text in a real file. The
 * analysis takes the raw text together with a document parsed from it, so it can compare what a
 * player sees in an editor with what the module reads. Other tests cover the limit on listed
 * findings, agreement between the full document and the part kept for the settings, and output fit
 * for a terminal. Line numbers in the expectations are those an editor shows, which differ from
 * the module's wherever a CR stands alone.
 */
#include "tools/ini/ini_findings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/test_paths.h"
#include "tools/check/check_command.h"
#include "tools/check/check_report.h"

namespace veltrane {
namespace {

using K = FindingKind;

// The part of a finding that the tables compare; the wording is checked separately, so messages
// can change without touching each row.
struct Expected {
    FindingKind kind;
    std::size_t line;
};

// EXPECT_EQ on two vectors of Expected needs this comparison, and PrintTo below makes a mismatch
// readable.
bool operator==(const Expected &a, const Expected &b)
{
    return a.kind == b.kind && a.line == b.line;
}

void PrintTo(const Expected &e, std::ostream *out)
{
    *out << "{kind " << static_cast<int>(e.kind) << ", line " << e.line << "}";
}

struct FindingCase {
    const char *name;
    std::string text;
    // Compared as a whole, so the order counts as well as the content. Findings for a shadowed
    // block come after the others, whatever their lines.
    std::vector<Expected> findings;
    // 0 when nothing is found, 1 when the module would refuse the file, and 3 when it loads but
    // has findings.
    int exit;
    const char *saying; ///< a few words the first finding must hold, or ""
};

void PrintTo(const FindingCase &c, std::ostream *out)
{
    *out << c.name;
}

// Widens ASCII text to UTF-16 by pairing each byte with a NUL, on the side the byte order asks
// for, with or without the leading mark.
std::string utf16(const std::string &ascii, bool littleEndian, bool mark)
{
    std::string text = mark ? (littleEndian ? "\xFF\xFE" : "\xFE\xFF") : "";
    // The braces matter: they build a string of these two characters, while parentheses would pick
    // the constructor taking a count and a fill character.
    for (char c : ascii)
        text += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    return text;
}

std::string readFile(const std::string &path)
{
    // Binary mode keeps CR and 0x1A bytes as they are on Windows. A file that cannot be opened
    // gives an empty string, so a caller has to check for that.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The check as a player runs it, on a file holding the text.
int exitStatusFor(const std::string &text, std::string &output)
{
    // A named object, so the file exists for as long as the tool runs on it.
    const TempFile file("check.ini", text);
    std::ostringstream out;
    const int status = runCheckTool({file.path}, out);
    output = out.str();
    return status;
}

class Findings : public testing::TestWithParam<FindingCase> {};

TEST_P(Findings, NameEveryPitfallWithItsLineAndTheRightExitStatus)
{
    const FindingCase &c = GetParam();
    const Analysis analysis = analyseIni(c.text, moduleDocument(c.text));
    std::vector<Expected> found;
    for (const Finding &finding : analysis.findings)
        found.push_back({finding.kind, finding.line});
    EXPECT_EQ(found, c.findings);
    // An empty saying means there is no wording to check. The test for findings keeps front from
    // being called on an empty list when the comparison above has failed, since EXPECT_EQ does not
    // stop the test.
    if (*c.saying && !analysis.findings.empty()) {
        const Finding &first = analysis.findings.front();
        // The two texts are joined so that a row need not say which of them holds the phrase.
        EXPECT_NE((first.what + " " + first.fix).find(c.saying), std::string::npos) << first.what << "\n"
                                                                                    << first.fix;
    }

    std::string output;
    EXPECT_EQ(exitStatusFor(c.text, output), c.exit) << output;
    std::istringstream lines(output);
    // Every printed line has to fit an 80-column console, counted in characters so that UTF-8 text
    // is not charged for its bytes.
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(characterCount(line), 80u) << line;
}

const std::string newPlayersFile = "[gameplay]\nSkipNIS = 1\n[Gameplay]\nSkipMovie = 1\nSkipMovies = 1\n"
                                   "[KeysConfig]\nRainModeKey = 114\nFogModeKey = 114\nSkipNIS = 1\n"
                                   "DriftModeKey = 300\n";

// A block the module never reads, [KeysConfig] read at line 9.
const std::string hiddenBlock =
    "[keysconfig]\nRainModeKey = 116\nFogKey = 117\nSkipNIS = 1\nDriftModeKey = 300\n"
    "AutoDriveMode = F7\nturn fog on\nSkipMusicKey = 84 T\n[KeysConfig]\n"
    "RainModeKey = 112\n";

// The sample as a player saves it with an editor that ends lines with CR alone.
std::string sampleWithLoneCrs()
{
    // Read while the table is being initialised, before any test runs. The row that uses it
    // expects a fixed line number, so moving lines in the sample can change that expectation.
    std::string text = readFile(VELTRANE_SAMPLE_INI);
    // With no line feed left the module sees a single line, while an editor still shows them all.
    std::replace(text.begin(), text.end(), '\n', '\r');
    return text;
}

// clang-format off
const FindingCase findingCases[] = {
    {"clean CRLF file", "[Gameplay]\r\nSkipNIS = 1 ; on\r\n[KeysConfig]\r\nRainModeKey = 0x70\r\n", {}, 0, ""},
    {"key name where a code belongs", "[KeysConfig]\nRainModeKey = F3\n", {{K::UnreadableValue, 2}}, 1,
     "RainModeKey = 114"},
    {"setting name without '=' is refused", "[Gameplay]\nSkipNIS\n", {{K::UnreadableValue, 2}}, 1, "no \"=\""},
    {"value beyond 32 bits", "[Gameplay]\nMusicToSkip = 99999999999\n", {{K::UnreadableValue, 2}}, 1, "too large"},
    {"unknown key with the nearest name", "[Gameplay]\nSkipMovies = 1\n", {{K::UnknownKey, 2}}, 3, "write SkipMovie if"},
    {"unknown key, a shortened name", "[KeysConfig]\nFogKey = 117\n", {{K::UnknownKey, 2}}, 3,
     "write FogModeKey if that is the setting meant."},
    {"key differing in letter case", "[Gameplay]\nskipnis = 1\n", {{K::UnknownKey, 2}}, 3, "write SkipNIS"},
    {"known key in the other section", "[KeysConfig]\nSkipNIS = 1\n", {{K::WrongSection, 2}}, 3, "[Gameplay]"},
    {"unknown section", "[Keys]\nRainModeKey = 112\n", {{K::UnknownSection, 1}}, 3, "write [KeysConfig] in its place"},
    {"section shadowed by letter case", "[gameplay]\nSkipNIS = 1\n[Gameplay]\nSkipMovie = 1\n",
     {{K::ShadowedSection, 1}, {K::IgnoredLine, 2}}, 3, "line 2 is never read"},
    {"unreadable value in a shadowed block loads", "[gameplay]\nSkipNIS = x\n[Gameplay]\n",
     {{K::ShadowedSection, 1}, {K::IgnoredLine, 2}, {K::UnreadableValue, 2}}, 3, "[Gameplay]"},
    {"every line of a shadowed block gets its own findings", hiddenBlock,
     {{K::ShadowedSection, 1}, {K::IgnoredLine, 2}, {K::SharedKeyCode, 2}, {K::UnknownKey, 3}, {K::WrongSection, 4},
      {K::IgnoredLine, 5}, {K::KeyCodeOutOfRange, 5}, {K::IgnoredLine, 6}, {K::UnreadableValue, 6},
      {K::NoEquals, 7}, {K::IgnoredLine, 8}, {K::TrailingText, 8}},
     3, "lines 2, 3, 4, 5, 6, 7, 8 are never read"},
    {"a shadowed block read after the one the module reads", "[Gameplay]\nSkipNIS = 1\n[gameplay]\nSkipNIS = 2\n",
     {{K::ShadowedSection, 3}, {K::IgnoredLine, 4}, {K::SwitchNotZeroOrOne, 4}}, 3, "(line 1)"},
    {"key given twice", "[Gameplay]\nSkipNIS = 1\n[Gameplay]\nSkipNIS = 0\n", {{K::DuplicateKey, 4}}, 3, "(line 2)"},
    {"two actions on one key", "[KeysConfig]\nFogModeKey = 114\n", {{K::SharedKeyCode, 2}}, 3, "fog key never acts"},
    {"key code no key has", "[KeysConfig]\nDriftModeKey = 0\n", {{K::KeyCodeOutOfRange, 2}}, 3, "never acts"},
    {"switch neither 0 nor 1", "[Gameplay]\nSkipNIS = 2\n", {{K::SwitchNotZeroOrOne, 2}}, 3, "leaves it off"},
    {"music choice neither 1 nor 2", "[Gameplay]\nMusicToSkip = 3\n", {{K::MusicNotOneOrTwo, 2}}, 3, "does nothing"},
    {"trailing text", "[Gameplay]\nSkipNIS = 1 yes\n", {{K::TrailingText, 2}}, 3, "\" yes\""},
    {"UTF-16 little-endian with its mark", utf16("[Gameplay]\r\nSkipNIS = 1\r\n", true, true), {{K::Utf16, 1}}, 3,
     "UTF-16"},
    {"UTF-16 big-endian without mark", utf16("[Gameplay]\r\nSkipNIS = 1\r\n", false, false), {{K::Utf16, 1}}, 3,
     "UTF-16"},
    {"byte 0x1A hides the lines after it", "[Gameplay]\nSkipNIS = 1\n\x1A\nSkipMovie = x\n",
     {{K::EndOfFileByte, 3}}, 3, "line 4 on"},
    {"byte 0x1A inside a line names the line after it", "[Gameplay]\nSkipNIS = 1\x1A ; x\nSkipMovie = x\n",
     {{K::EndOfFileByte, 2}}, 3, "the rest of this line and anything from line 3 on"},
    {"a lone CR hides the setting after it", "[KeysConfig]\nDriftModeKey = 75 ; K\rRainModeKey = 120\n",
     {{K::EditorLineBreak, 3}}, 3, "lines 2 to 3 are one line to it (its line 2), so it never reads RainModeKey"},
    {"lone CRs: the editor's line numbers", "[Gameplay]\r\n; a\rb\r\nSkipNIS = 2\r\n",
     {{K::EditorLineBreak, 3}, {K::SwitchNotZeroOrOne, 4}}, 3, "never reads this line"},
    {"a lone CR between comments hides nothing but moves the lines", "[Gameplay]\n; a\r; b\nSkipNIS = 2\n",
     {{K::SwitchNotZeroOrOne, 4}}, 3, ""},
    {"a lone CR that makes a header a key", "[Gameplay] // a\r // b\nSkipNIS = 1\n",
     {{K::EditorLineBreak, 1}, {K::BeforeAnyHeader, 1}, {K::BeforeAnyHeader, 3}}, 3,
     "reads otherwise than line 1 looks"},
    {"the sample saved with lone CRs", sampleWithLoneCrs(), {{K::EditorLineBreak, 12}}, 3,
     "never reads [KeysConfig], DriftModeKey, DebugCameraKey"},
    {"a final 0x1A hides nothing", "[Gameplay]\nSkipNIS = 1\n\x1A", {}, 0, ""},
    {"NUL byte in a key", std::string("[Gameplay]\nSkip\0NIS = 1\n", 24),
     {{K::NulBytes, 2}, {K::UnknownKey, 2}}, 3, "NUL"},
    {"huge file", "[Gameplay]\n" + std::string(2 << 20, '\n'), {{K::HugeFile, 0}}, 3, "MB"},
    {"long line", "[Gameplay]\n;" + std::string(5000, 'x') + "\n", {{K::LongLine, 2}}, 3, "5001 bytes"},
    {"line before any header", "SkipNIS = 1\n[Gameplay]\n", {{K::BeforeAnyHeader, 1}}, 3, "[Gameplay]"},
    {"line without '='", "[Gameplay]\nturn on skipping\n", {{K::NoEquals, 2}}, 3, "comment"},
    {"the file a new player wrote", newPlayersFile,
     {{K::ShadowedSection, 1}, {K::IgnoredLine, 2}, {K::UnknownKey, 5}, {K::SharedKeyCode, 8}, {K::WrongSection, 9},
      {K::KeyCodeOutOfRange, 10}},
     3, "line 2 is never read"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(IniFindingsTest, Findings, testing::ValuesIn(findingCases));

TEST(IniFindingsTest, TheSampleFileHasNoFindings)
{
    const std::string sample = readFile(VELTRANE_SAMPLE_INI);
    // Without this a wrong path would pass unnoticed, since an unreadable file gives an empty
    // text.
    ASSERT_FALSE(sample.empty());
    const Analysis analysis = analyseIni(sample, moduleDocument(sample));
    // The message after the macro is evaluated only when the check fails, so front is never called
    // on an empty list.
    EXPECT_TRUE(analysis.findings.empty()) << analysis.findings.front().what;
    std::ostringstream out;
    EXPECT_EQ(runCheckTool({VELTRANE_SAMPLE_INI}, out), 0) << out.str();
}

TEST(IniFindingsTest, LinesOfAShadowedBlockSayWhatTheModuleUsesInsteadAndNeverRefuse)
{
    const Analysis analysis = analyseIni(hiddenBlock, moduleDocument(hiddenBlock));
    // AutoDriveMode = F7 is unreadable, but it stands in a block that is never read, so it must
    // not count as a refusal.
    EXPECT_FALSE(analysis.refusesToLoad);
    std::map<std::size_t, std::string> said;
    for (const Finding &finding : analysis.findings) {
        // The header's own finding is the one exception: it describes the block, while the rest
        // are about lines within it.
        EXPECT_EQ(finding.ignoredBlock, finding.kind != K::ShadowedSection) << finding.what;
        // One line can have several findings, so their texts are gathered by line. A line with
        // none gives an empty string here, and the search in it simply fails.
        said[finding.line] += finding.what + " Fix: " + finding.fix + "\n";
    }
    EXPECT_NE(said[2].find("RainModeKey = 116 is never read: the module uses 112, F1, from line 10."),
              std::string::npos)
        << said[2];
    EXPECT_NE(said[2].find("keep the one RainModeKey line you mean, under [KeysConfig] (line 9)."),
              std::string::npos)
        << said[2];
    EXPECT_NE(said[3].find("write FogModeKey if that is the setting meant."), std::string::npos) << said[3];
    EXPECT_NE(said[5].find("DriftModeKey = 300 is never read: the module uses 75, K, the default."),
              std::string::npos)
        << said[5];
    EXPECT_NE(said[5].find("move this line under [KeysConfig] (line 9)."), std::string::npos) << said[5];
    EXPECT_NE(said[6].find("would refuse the file, were this block read"), std::string::npos) << said[6];
    EXPECT_NE(said[6].find("AutoDriveMode = 118"), std::string::npos) << said[6];

    // The reverse case: the unreadable value is in the block that is read, so the file is refused,
    // and the ignored line must say that the line used in its place cannot be read.
    const std::string unreadable = "[Gameplay]\nSkipNIS = x\n[gameplay]\nSkipNIS = 1\n";
    const Analysis refused = analyseIni(unreadable, moduleDocument(unreadable));
    EXPECT_TRUE(refused.refusesToLoad);
    // Has to stop the test on a mismatch, because the third finding is indexed next.
    ASSERT_EQ(refused.findings.size(), 3u);
    EXPECT_NE(refused.findings[2].what.find("the module reads line 2 instead, and cannot read its value"),
              std::string::npos)
        << refused.findings[2].what;
}

// The text holds a thousand unknown keys. The list stops at ListedPerKind, the remainder goes into
// the counter for that kind, and total adds both up again to 1000.
TEST(IniFindingsTest, AMillionMistakesListAFewAndCountTheRest)
{
    std::string text = "[Gameplay]\n";
    for (int i = 0; i < 1000; ++i)
        text += "Unknown" + std::to_string(i) + " = 1\n";
    const Analysis analysis = analyseIni(text, moduleDocument(text));
    EXPECT_EQ(analysis.findings.size(), ListedPerKind);
    EXPECT_EQ(analysis.unlisted[static_cast<std::size_t>(FindingKind::UnknownKey)], 1000 - ListedPerKind);
    EXPECT_EQ(analysis.total(), 1000u);
}

// Each kind has its own limit, so a flood of unknown sections does not crowd out the unknown keys
// after them. The "Key = 1" lines add no findings of their own, because the finding for their
// section covers them.
TEST(IniFindingsTest, ManyDifferentSectionsAndKeysListTheFirstOfEachAndCountTheRest)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "[Section" + std::to_string(i) + "]\nKey = 1\n"; // line 2i+1
    text += "[Gameplay]\n";                                      // line 201
    for (int i = 0; i < 100; ++i)
        text += "Key" + std::to_string(i) + " = 1\n"; // line 202+i
    // The reduced document is enough for the analysis; unknown sections are found from the text
    // itself.
    const Analysis analysis = analyseIni(text, settingsDocument(text));
    std::vector<Expected> found, expected;
    for (const Finding &finding : analysis.findings)
        found.push_back({finding.kind, finding.line});
    for (std::size_t i = 0; i < ListedPerKind; ++i)
        expected.push_back({K::UnknownSection, 2 * i + 1});
    for (std::size_t i = 0; i < ListedPerKind; ++i)
        expected.push_back({K::UnknownKey, 202 + i});
    EXPECT_EQ(found, expected);
    // With 20 listed, the last section is number 19, counting from 0, and 80 of the 100 are left
    // over.
    EXPECT_NE(analysis.findings[ListedPerKind - 1].shown.find("[Section19]"), std::string::npos);
    EXPECT_NE(analysis.findings.back().shown.find("Key19 = 1"), std::string::npos);
    EXPECT_EQ(analysis.unlisted[static_cast<std::size_t>(K::UnknownSection)], 80u);
    EXPECT_EQ(analysis.unlisted[static_cast<std::size_t>(K::UnknownKey)], 80u);
    EXPECT_EQ(analysis.total(), 200u);

    std::string output;
    EXPECT_EQ(exitStatusFor(text, output), 3);
    EXPECT_NE(output.find("... and 80 more unknown sections, not listed."), std::string::npos) << output;
    EXPECT_NE(output.find("... and 80 more unknown keys, not listed."), std::string::npos) << output;
}

// An ignored block's findings come after every other; a kind first given
// late in the block is listed, whatever came before it.
TEST(IniFindingsTest, AShadowedBlockListsEachKindsFirstLinesEvenLateAndCountsTheRest)
{
    std::string text = "[Gameplay]\nSkipNIS = 1\n[gameplay]\n";
    for (int i = 0; i < 30; ++i)
        text += "SkipNIS = 1\n"; // lines 4-33: never read
    for (int i = 0; i < 25; ++i)
        text += "SkipNIS = " + std::to_string(7 + i) + "\n"; // lines 34-58: and no switch value
    text += "SkipNIS = x\nSkipNIS = 2 yes\n"; // 59: unreadable; 60: text after, no switch value
    const Analysis analysis = analyseIni(text, settingsDocument(text));
    std::vector<Expected> found, expected{{K::ShadowedSection, 3}};
    for (const Finding &finding : analysis.findings)
        found.push_back({finding.kind, finding.line});
    for (std::size_t line = 4; line < 4 + ListedPerKind; ++line)
        expected.push_back({K::IgnoredLine, line});
    for (std::size_t line = 34; line < 34 + ListedPerKind; ++line)
        expected.push_back({K::SwitchNotZeroOrOne, line});
    expected.push_back({K::UnreadableValue, 59});
    expected.push_back({K::TrailingText, 60});
    EXPECT_EQ(found, expected);
    EXPECT_EQ(analysis.findings[ListedPerKind + 1].what.find("SkipNIS is 7:"), 0u)
        << analysis.findings[ListedPerKind + 1].what;
    EXPECT_EQ(analysis.unlisted[static_cast<std::size_t>(K::IgnoredLine)], 57 - ListedPerKind);
    EXPECT_EQ(analysis.unlisted[static_cast<std::size_t>(K::SwitchNotZeroOrOne)], 26 - ListedPerKind);
    // One header, 57 ignored lines, 26 switch values, one unreadable value and one trailing text:
    // 86 in all, listed or not.
    EXPECT_EQ(analysis.total(), 1u + 57 + 26 + 1 + 1);
    EXPECT_FALSE(analysis.refusesToLoad);
}

// The tools keep of the module's document only what the settings come
// from; what it answers must be what the whole document answers.
TEST(IniFindingsTest, TheSettingsPartOfTheDocumentAnswersAsTheWholeOne)
{
    // The texts mix what could make the two documents differ: sections in several letter cases and
    // reopened, repeated keys, lone CRs, byte 0x1A, keys before any header and byte order marks.
    const std::string texts[] = {
        "[gameplay]\n[Gameplay]\nSkipNIS = 1\n[GAMEPLAY]\nSkipMovie = 1\n[gameplay]\nMusicToSkip = 2\n",
        "[Gameplay]\r\nSkipNIS = 1\r\nSkipNIS = 0\r\nKey = 2\r\n[Other]\r\nSkipMovie = 1\r\n"
        "[Gameplay]\r\nSkipMovie = 1 ; x\r\n",
        "SkipNIS = 1\n[ KeysConfig ]\nRainModeKey = 0x70 // F1\rFogModeKey = 3\n",
        "[KeysConfig]\nRainModeKey = 112\x1A\nFogModeKey = 3\n",
        "[KeysConfig]\nRainModeKey\n[Gameplay]\nMusicToSkip =\r",
        "\xEF\xBB\xBF[Gameplay]\nSkipNIS=1\n[KeysConfig]\r\n\xEF\xBB\xBF" "FogModeKey = 7\n",
    };
    for (const std::string &text : texts) {
        const IniDocument whole = moduleDocument(text);
        // The reduced document can be built from the raw bytes or from text already passed through
        // windowsTextContent; both ways must agree with the whole.
        for (const IniDocument &part :
             {settingsDocument(text), settingsDocumentOfText(windowsTextContent(text))}) {
            for (const SettingLookup &lookup : settingLookups)
                EXPECT_EQ(part.get(lookup.section, lookup.key, "\n"),
                          whole.get(lookup.section, lookup.key, "\n"))
                    << lookup.key << " in " << testing::PrintToString(text);
            std::vector<std::string> wholeNames, partNames;
            for (const auto &[name, keys] : whole.sections)
                if (foldedIniName(name) == "gameplay" || foldedIniName(name) == "keysconfig")
                    wholeNames.push_back(name);
            for (const auto &[name, keys] : part.sections)
                partNames.push_back(name);
            // The names of the reduced document are not filtered, so this also proves that it
            // holds no other section.
            EXPECT_EQ(partNames, wholeNames) << testing::PrintToString(text);
        }
    }
}

TEST(IniFindingsTest, FindingsCarryTheModulesLineWhereTheEditorsDiffers)
{
    const std::string text = "[Gameplay]\r; a\r\nSkipNIS = 2\n";
    const Analysis analysis = analyseIni(text, moduleDocument(text));
    ASSERT_EQ(analysis.findings.size(), 1u);
    EXPECT_EQ(analysis.findings[0].line, 3u);
    EXPECT_EQ(analysis.findings[0].moduleLine, 2u);
    std::string output;
    exitStatusFor(text, output);
    EXPECT_NE(output.find("Line 3 (line 2 for Veltrane): \"SkipNIS = 2\""), std::string::npos) << output;
}

TEST(IniFindingsTest, NamesFromTheFileReachTheTerminalEscapedAndCut)
{
    // The section name holds escape sequences that clear the screen and move the cursor. The key
    // is 100,000 characters long and ends in 0x9B, a one-byte form of the same kind of introducer.
    const std::string text =
        "[\x1B[2J\x1B[HGame]\nkey = 1\n[Gameplay]\n" + std::string(100000, 'k') + "\r\x9B = 1\n";
    std::string output;
    EXPECT_EQ(exitStatusFor(text, output), 3);
    // Far below the length of the key, so the name must have been cut wherever it is printed.
    EXPECT_LT(output.size(), 4000u);
    for (const char byte : output)
        EXPECT_TRUE(byte == '\n' || (static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7F &&
                                     static_cast<unsigned char>(byte) != 0x9B))
            << static_cast<int>(static_cast<unsigned char>(byte));
    EXPECT_NE(output.find("[\\x1B[2J\\x1B[HGame]"), std::string::npos) << output;
}

TEST(IniFindingsTest, APathWithControlBytesReachesTheTerminalEscaped)
{
    // POSIX names may hold them: the file is made and checked. Windows takes
    // no such name, yet a player may type one: the tool names the file it
    // cannot find, escaped all the same.
    const std::filesystem::path path = testTempPath("path\x1B[2J");
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the tool opens it.
    std::ofstream(path, std::ios::binary) << "[KeysConfig]\nRainModeKey = 120\n";
    std::error_code failed;
    // The overload with an error code does not throw for a name the system rejects.
    const bool made = std::filesystem::exists(path, failed);
#ifdef _WIN32
    EXPECT_FALSE(made) << "Windows took a control byte in a file name";
#else
    ASSERT_TRUE(made) << "this system took no control byte in a file name";
#endif
    std::ostringstream out;
    const int status = runCheckTool({path.string()}, out);
    if (made) {
        EXPECT_EQ(status, 0) << out.str();
        EXPECT_NE(out.str().find("RainModeKey      = 120"), std::string::npos) << out.str();
        std::filesystem::remove(path);
    }
    EXPECT_EQ(out.str().find('\x1B'), std::string::npos) << out.str();
    // A long path is broken across lines to fit the console.
    std::string joined = out.str();
    // The break can fall inside the escaped name, so line feeds are taken out before the search.
    std::erase(joined, '\n');
    EXPECT_NE(joined.find("path\\x1B[2J"), std::string::npos) << out.str();
}

TEST(IniFindingsTest, UTF8IsCutBetweenCharacters)
{
    std::string japanese;
    for (int i = 0; i < 100; ++i)
        japanese += "\xE6\x97\xA5"; // 日
    // The cut counts characters, not bytes: 60 characters of three bytes each are kept, and the
    // dots come on top.
    EXPECT_EQ(escapedLine(japanese), japanese.substr(0, 60 * 3) + "...");
    // A cut character, a C1 control and a direction mark are bytes to escape.
    EXPECT_EQ(escapedLine("a\xE6\x97"), "a\\xE6\\x97");
    EXPECT_EQ(escapedLine("\xC2\x9B\xE2\x80\xAE"), "\\xC2\\x9B\\xE2\\x80\\xAE");
    const std::string lines = wrapped("word " + japanese, 2, 40);
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        EXPECT_LE(characterCount(line), 40u) << line;
        // Escaping is used as a probe. Whole characters pass through unchanged, while half a
        // character would turn into \x sequences and make the line differ.
        EXPECT_EQ(escapedText(line, 100), line) << "a character cut in two: " << line;
    }
}

TEST(IniFindingsTest, EscapedLinesFitATerminal)
{
    // Tab, quote and backslash are escaped although they are ordinary text, and the CR at the end
    // is dropped rather than shown.
    EXPECT_EQ(escapedLine("a\tb\"c\\\r"), "a\\x09b\\x22c\\x5C");
    const std::string shown = escapedLine(std::string(100, '\x01'));
    // Each 0x01 byte becomes four characters, so the limit of 60 applies to the escaped text: 15
    // bytes are shown, then the dots.
    EXPECT_EQ(shown.size(), 60u + 3u);
    EXPECT_EQ(shown.substr(60), "...");
}

} // namespace
} // namespace veltrane
