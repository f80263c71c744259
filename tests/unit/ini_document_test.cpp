/*
 * Pins down the ini dialect that IniDocument reads, by parsing short texts and comparing the
 * stored sections and keys with expected lines. Most tests go through parsed, which fills a
 * document from a string, and entries, which flattens its nested maps into printable lines.
 * Separate tables cover parsing rules, stream states and trimming, and further tests cover lookup,
 * repeated parsing and size. The stream table is also run against a plain std::getline loop, so
 * parse and the standard library are held to the same expectations.
 */
#include "config/ini_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrane {
namespace {

// Every entry as "[section] key=value", in map order.
std::vector<std::string> entries(const IniDocument &document)
{
    std::vector<std::string> lines;
    for (const auto &[section, keys] : document.sections) {
        // A section without keys would otherwise leave no trace in the result, and tests could not
        // tell a stored header from an ignored one.
        if (keys.empty())
            lines.push_back("[" + section + "]");
        for (const auto &[key, value] : keys)
            lines.push_back("[" + section + "] " + key + "=" + value);
    }
    return lines;
}

// The result of parse is dropped, so an empty text simply gives an empty document.
IniDocument parsed(const std::string &text)
{
    IniDocument document;
    std::stringstream stream(text);
    document.parse(stream);
    return document;
}

// The first value of a key wins, so RainModeKey stays 0x52. Only the last space-slash-slash starts
// a comment, so FogModeKey keeps "70 // F". The final line does not end in a bracket after
// trimming, so it becomes a key with an empty value in the section still open, [gameplay].
TEST(IniDocumentTest, WorkedExample)
{
    const IniDocument document = parsed("; hotkeys for the race\n"
                                        "Version = 2\n"
                                        "[KeysConfig]   // virtual-key codes\n"
                                        "RainModeKey = 0x52 ; R key\n"
                                        "FogModeKey=70 // F // fog\n"
                                        "RainModeKey = 0x54\n"
                                        "   [ gameplay ]\n"
                                        "SkipMovie =1\n"
                                        "SkipNIS\n"
                                        "[Gameplay] extra\n");
    EXPECT_EQ(entries(document), (std::vector<std::string>{
                                     "[] Version=2",
                                     "[KeysConfig] FogModeKey=70 // F",
                                     "[KeysConfig] RainModeKey=0x52",
                                     "[gameplay] SkipMovie=1",
                                     "[gameplay] SkipNIS=",
                                     "[gameplay] [Gameplay] extra=",
                                 }));
    EXPECT_EQ(document.get("Gameplay", "SkipMovie", "0"), "1");
    // Section names match in any letter case but key names must match exactly, so skipmovie falls
    // back to the default.
    EXPECT_EQ(document.get("GAMEPLAY", "skipmovie", "0"), "0");
    // A key stored with an empty value counts as found, so the default is not used.
    EXPECT_EQ(document.get("Gameplay", "SkipNIS", "0"), "");
    EXPECT_EQ(document.get("KeysConfig", "FogModeKey", "0"), "70 // F");
    EXPECT_EQ(document.get("", "Version", "0"), "2");
    EXPECT_EQ(document.get("Other", "SkipNIS", "7"), "7");
}

struct ParseCase {
    const char *name;
    std::string text;
    std::vector<std::string> expected;
};

void PrintTo(const ParseCase &c, std::ostream *out) { *out << c.name; }

// Each row is a text and the lines that entries must give for it, with sections and keys in byte
// order rather than in the order of the text.
class ParseRules : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseRules, StoresWhatTheDialectSays)
{
    EXPECT_EQ(entries(parsed(GetParam().text)), GetParam().expected) << GetParam().name;
}

// Comments are cut before a line is tested for a header, so "[Key;s]" shrinks to "[Key" and is
// stored as a key. The header test then comes before the split at the first equals sign, so
// "[a=b]" opens a section. Texts with NUL bytes pass their length, since a plain literal would end
// at the first NUL. The doubled mark is written as two literals because the "a" after it would
// otherwise be read as another hex digit of the escape.
const ParseCase parseCases[] = {
    {"semicolon cuts at the first", "key = a ; b ; c", {"[] key=a"}},
    {"last space-slash-slash starts the comment", "key = a // b // c", {"[] key=a // b"}},
    {"slashes without a space are text", "key = a//b", {"[] key=a//b"}},
    {"slashes at line start are text", "//key=1", {"[] //key=1"}},
    {"indented slash comment is a blank line", "  // note", {}},
    {"tab before slashes is no comment", "key = 1\t// word", {"[] key=1\t// word"}},
    {"header with semicolon comment", "[KeysConfig] ; hotkeys", {"[KeysConfig]"}},
    {"header with slash comment", "[KeysConfig] // hotkeys", {"[KeysConfig]"}},
    {"semicolon inside brackets breaks the header", "[Key;s]", {"[] [Key="}},
    {"text after the bracket is a key line", "[KeysConfig] x", {"[] [KeysConfig] x="}},
    {"header name is trimmed", "[ Gameplay ]", {"[Gameplay]"}},
    {"empty header names the empty section", "[]\na=1\n[  ]\nb=2", {"[] a=1", "[] b=2"}},
    {"header test comes before the equals test", "[a=b]", {"[a=b]"}},
    {"doubled brackets keep the inner pair", "[[Gameplay]]", {"[[Gameplay]]"}},
    {"keys before any header go to the empty section", "a=1\n[]\nb=2", {"[] a=1", "[] b=2"}},
    {"repeated header reopens, first value wins", "[S]\na=1\n[T]\n[S]\na=2\nb=3",
     {"[S] a=1", "[S] b=3", "[T]"}},
    {"section names are stored case-sensitively", "[Gameplay]\n[GAMEPLAY]", {"[GAMEPLAY]", "[Gameplay]"}},
    {"line without equals is a key with empty value", "SkipNIS", {"[] SkipNIS="}},
    {"value keeps later equals signs", "a = b = c", {"[] a=b = c"}},
    {"empty key", "=5", {"[] =5"}},
    {"inner spaces in keys stay", "my key = 1", {"[] my key=1"}},
    {"quotes are kept", "a = \"x y\"", {"[] a=\"x y\""}},
    {"CRLF lines equal LF lines", "[S]\r\na = 1\r\nb=2\r\n", {"[S] a=1", "[S] b=2"}},
    {"no final line feed", "[S]\na=1", {"[S] a=1"}},
    {"byte order mark before a header", "\xEF\xBB\xBF[KeysConfig]\nk=1", {"[KeysConfig] k=1"}},
    {"repeated byte order marks go", "\xEF\xBB\xBF\xEF\xBB\xBF" "a=1", {"[] a=1"}},
    {"high bytes are not whitespace", "a = x\xA0", {"[] a=x\xA0"}},
    {"all six whitespace bytes are trimmed", " \t\v\f a \t\v\f= \t\v\f b \t\v\f\r", {"[] a=b"}},
    {"lone carriage returns do not split lines", "a=1\rb=2", {"[] a=1\rb=2"}},
    {"NUL bytes are ordinary bytes", std::string("a=1\0x\nb\0=2", 10),
     {std::string("[] a=1\0x", 8), std::string("[] b\0=2", 7)}},
    {"a line of only a bracket is a key", "[", {"[] [="}},
};

INSTANTIATE_TEST_SUITE_P(IniDocumentTest, ParseRules, testing::ValuesIn(parseCases));

// False is reserved for a stream that is readable but holds nothing; what the document held before
// stays.
TEST(IniDocumentTest, EmptyTextReturnsFalseAndLeavesDocumentAlone)
{
    IniDocument document = parsed("[S]\na=1");
    std::stringstream empty("");
    EXPECT_FALSE(document.parse(empty));
    EXPECT_EQ(entries(document), std::vector<std::string>{"[S] a=1"});
    EXPECT_EQ(IniDocument().get("S", "a", "def"), "def");
}

TEST(IniDocumentTest, ParseReadsFromTheStreamPositionAndAddsToTheDocument)
{
    // First value wins across parse calls as well: a keeps 1 from the first text, while b is new
    // and is added.
    IniDocument document = parsed("[S]\na=1");
    std::stringstream stream("skipped\n[S]\na=2\nb=2");
    std::string firstLine;
    // Moves the stream past its first line; had parse rewound the stream, "skipped" would show up
    // as a key.
    std::getline(stream, firstLine);
    EXPECT_TRUE(document.parse(stream));
    EXPECT_EQ(entries(document), (std::vector<std::string>{"[S] a=1", "[S] b=2"}));
    EXPECT_TRUE(stream.eof());
}

// What a plain std::getline loop makes of a stream, the reference for parse
// on the corners of stream state: the lines it stored and whether it threw.
struct LineByLine {
    std::vector<std::string> entries;
    bool threw = false;
};

struct StreamCase {
    const char *name;
    std::string text;
    std::ios::openmode mode;
    // Exception mask set on the stream before parsing; a state bit named in it makes the stream
    // throw when that bit is set.
    std::ios::iostate exceptions;
    // Compared only when nothing was thrown, since a throwing parse returns no result.
    bool expectedResult;
    LineByLine expected;
};

void PrintTo(const StreamCase &c, std::ostream *out) { *out << c.name; }

class StreamCorners : public testing::TestWithParam<StreamCase> {};

TEST_P(StreamCorners, AgreeWithAGetlineLoop)
{
    const StreamCase &c = GetParam();
    std::stringstream stream(c.text, c.mode);
    // Set after construction and before parse, so a throw can come from the reads under test only.
    stream.exceptions(c.exceptions);
    IniDocument document;
    LineByLine got;
    bool result = false;
    try {
        result = document.parse(stream);
    } catch (const std::ios::failure &) {
        got.threw = true;
    }
    got.entries = entries(document);
    EXPECT_EQ(got.entries, c.expected.entries);
    EXPECT_EQ(got.threw, c.expected.threw);
    if (!got.threw) {
        EXPECT_EQ(result, c.expectedResult);
    }
}

const auto InOut = std::ios::in | std::ios::out;
// For the text without a final line feed, reading b=2 sets eofbit. With eofbit in the mask that
// read throws before the line is stored. With failbit in the mask the line is stored, and the next
// read, which finds nothing, throws. A final line feed moves the end of input to an extra read, so
// both lines are kept.
const StreamCase streamCases[] = {
    {"plain stream reads every line", "[S]\na=1\nb=2", InOut, std::ios::goodbit, true,
     {{"[S] a=1", "[S] b=2"}, false}},
    {"no input mode: nothing read, but not 'empty'", "[S]\na=1\n", std::ios::out, std::ios::goodbit, true,
     {{}, false}},
    {"eofbit exceptions drop a last line without line feed", "[S]\na=1\nb=2", InOut, std::ios::eofbit, true,
     {{"[S] a=1"}, true}},
    {"eofbit exceptions keep a last line with its line feed", "[S]\na=1\nb=2\n", InOut, std::ios::eofbit, true,
     {{"[S] a=1", "[S] b=2"}, true}},
    {"failbit exceptions store every line, then throw", "[S]\na=1\nb=2", InOut, std::ios::failbit, true,
     {{"[S] a=1", "[S] b=2"}, true}},
};

INSTANTIATE_TEST_SUITE_P(IniDocumentTest, StreamCorners, testing::ValuesIn(streamCases));

TEST(IniDocumentTest, TheReferenceLoopBehavesAsTheStreamCornersSay)
{
    // The table above states what std::getline does; check it against the
    // real loop so the table cannot drift from the standard library.
    for (const StreamCase &c : streamCases) {
        std::stringstream stream(c.text, c.mode);
        stream.exceptions(c.exceptions);
        std::vector<std::string> lines;
        bool threw = false;
        try {
            std::string line;
            while (std::getline(stream, line))
                lines.push_back(line);
        } catch (const std::ios::failure &) {
            threw = true;
        }
        EXPECT_EQ(threw, c.expected.threw) << c.name;
        std::size_t keyLines = 0;
        // Counting lines with an equals sign is enough here because no text in the table repeats a
        // key, so each such line makes one entry.
        for (const std::string &line : lines)
            keyLines += line.find('=') != std::string::npos;
        EXPECT_EQ(keyLines, c.expected.entries.size()) << c.name;
    }
}

// Capitals sort before small letters, so [GAMEPLAY] comes first and answers for every spelling. A
// key missing there is not looked for in [Gameplay], so onlyMixed gives the default. The whole
// name has to match, so x in [gameplayx] is not found either.
TEST(IniDocumentTest, GetTakesTheFirstCaseInsensitiveSectionInByteOrder)
{
    const IniDocument document = parsed("[Gameplay]\nonlyMixed=1\n[GAMEPLAY]\nonlyUpper=2\n[gameplayx]\nx=3");
    EXPECT_EQ(document.get("gameplay", "onlyUpper", "d"), "2");
    EXPECT_EQ(document.get("gameplay", "onlyMixed", "d"), "d");
    EXPECT_EQ(document.get("GamePlay", "x", "d"), "d");
    EXPECT_EQ(document.get("Gameplay", "OnlyUpper", "d"), "d");
}

struct TrimCase {
    const char *name;
    std::string text;
    bool left;
    bool right;
    std::string expected;
};

void PrintTo(const TrimCase &c, std::ostream *out) { *out << c.name; }

class TrimRules : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimRules, TrimsInPlace)
{
    std::string text = GetParam().text;
    std::string &result = IniDocument::trim(text, GetParam().left, GetParam().right);
    // trim must change the caller's string and return that same object, not a copy.
    EXPECT_EQ(&result, &text);
    EXPECT_EQ(text, GetParam().expected) << GetParam().name;
    // trimView has to follow the same rules as trim, so each row checks both.
    EXPECT_EQ(std::string(trimView(GetParam().text, GetParam().left, GetParam().right)), GetParam().expected);
}

// Leading byte order marks go first, whichever sides are asked for, and whitespace after them. A
// mark behind a space therefore stays, as does one cut to two bytes.
const TrimCase trimCases[] = {
    {"empty", "", true, true, ""},
    {"both sides", " \ta b\r\n", true, true, "a b"},
    {"left only", "  a  ", true, false, "a  "},
    {"right only", "  a  ", false, true, "  a"},
    {"neither still drops the mark", "\xEF\xBB\xBF a ", false, false, " a "},
    {"repeated marks", "\xEF\xBB\xBF\xEF\xBB\xBFx", false, false, "x"},
    {"mark behind whitespace stays", " \xEF\xBB\xBFx", true, true, "\xEF\xBB\xBFx"},
    {"a cut mark is no mark", "\xEF\xBB", true, true, "\xEF\xBB"},
    {"only whitespace", " \f\v ", true, true, ""},
    {"0xA0 is not whitespace", "\xA0x\xA0", true, true, "\xA0x\xA0"},
};

INSTANTIATE_TEST_SUITE_P(IniDocumentTest, TrimRules, testing::ValuesIn(trimCases));

TEST(IniDocumentTest, LongLinesAndManyKeysHaveNoLimit)
{
    // One value of 1,048,576 bytes; any fixed line buffer smaller than that would cut or split it.
    const std::string longValue(1 << 20, 'v');
    std::string text = "[S]\nlong=" + longValue + "\n";
    for (int i = 0; i < 10000; ++i)
        text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    const IniDocument document = parsed(text);
    EXPECT_EQ(document.get("s", "long", ""), longValue);
    EXPECT_EQ(document.get("S", "k9999", ""), "9999");
    // The 10,000 numbered keys and the long one. Unlike get, at on the map needs the exact section
    // name.
    EXPECT_EQ(document.sections.at("S").size(), 10001u);
}

} // namespace
} // namespace veltrane
