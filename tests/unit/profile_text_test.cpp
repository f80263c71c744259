// Settings files of other programs read as Windows' profile functions read
// them, as the ASI loader reads its own.
#include "tools/ini/profile_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/unit/pe_maker.h"

namespace veltrane {
namespace {

// Feeds settings text to the profile reader and compares each answer with a fixed one. Raw bytes
// go through profileText, which turns plain text or text behind a UTF-8 or UTF-16 byte order mark
// into UTF-8; profileString looks up one key of one section in that text, and profileInt makes a
// number of what was found. A missing key and an empty value are different answers until
// profileInt gives both the caller's default.
TEST(ProfileText, FindsAKeyAsTheProfileFunctionsDo)
{
    struct Case {
        const char *name;
        std::string text;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"a key in its section", "[GlobalSets]\r\nLoadPlugins=0\r\n", "0"},
        {"section and key in other letter cases", "[GLOBALSETS]\nloadplugins = 0 \n", "0"},
        {"the first of two keys wins", "[GlobalSets]\nLoadPlugins=1\nLoadPlugins=0\n", "1"},
        {"the key in another section", "[GlobalSets]\nLoadPlugins=1\n[Other]\nLoadPlugins=0\n", "1"},
        {"only in another section", "[Other]\nLoadPlugins=0\n", std::nullopt},
        {"above any section", "LoadPlugins=0\n", std::nullopt},
        {"commented out", "[GlobalSets]\n;LoadPlugins=0\n#LoadPlugins=0\n", std::nullopt},
        {"an empty value", "[GlobalSets]\nLoadPlugins=\n", ""},
        {"quotes taken off", "[GlobalSets]\nLoadPlugins=\"0\"\n", "0"},
        {"a section met again", "[GlobalSets]\n[Other]\nx=1\n[GlobalSets]\nLoadPlugins=0\n", "0"},
        {"no line end at the end", "[GlobalSets]\nLoadPlugins=0", "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(profileString(c.text, "GlobalSets", "LoadPlugins"), c.value) << c.name;
}

TEST(ProfileText, DecodesTheTextOfEachEncoding)
{
    const std::string ascii = "[GlobalSets]\r\nLoadPlugins=0\r\n";
    // Each ASCII character takes two bytes, so the cut keeps just the text and nothing the helper
    // may put after it.
    const std::string utf16le = test::utf16(ascii).substr(0, ascii.size() * 2);
    std::string utf16be;
    for (std::size_t at = 0; at < utf16le.size(); at += 2)
        utf16be += std::string{utf16le[at + 1], utf16le[at]};
    for (const std::string &bytes : {ascii, "\xEF\xBB\xBF" + ascii, std::string("\xFF\xFE", 2) + utf16le,
                                     std::string("\xFE\xFF", 2) + utf16be})
        EXPECT_EQ(profileString(profileText(bytes), "GlobalSets", "LoadPlugins"), "0") << bytes.size();
    // The length is given because the bytes hold zeros, where a plain literal would end. The units
    // are 0x00E9, two bytes in UTF-8, and the surrogate pair 0xD83D 0xDE00, which has to be joined
    // into one four-byte character.
    EXPECT_EQ(profileText(std::string("\xFF\xFE", 2) + std::string("\xE9\0\x3D\xD8\x00\xDE", 6)),
              "\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(ProfileText, ReadsNumbersAsGetPrivateProfileInt)
{
    struct Case {
        std::optional<std::string> value;
        long number;
    };
    // The default asked for is 5, given for a missing or empty value; a word such as "one" gives 0
    // instead. Blanks in front are skipped and reading stops where the digits do, so " 12 minutes"
    // is 12.
    const Case cases[] = {
        {"1", 1},     {"0", 0},     {"2", 2},          {" 12 minutes", 12}, {"0x1", 1},
        {"0X1f", 31}, {"0b101", 5}, {"0o17", 15},      {"one", 0},          {"-1", -1},
        {"+7", 7},    {"", 5},      {std::nullopt, 5}, {"4294967297", 1}, // wraps as the unsigned 32-bit
                                                                          // result does
    };
    for (const Case &c : cases)
        EXPECT_EQ(profileInt(c.value, 5), c.number) << c.value.value_or("(none)");
}

TEST(ProfileText, ListsTheNamesOfASection)
{
    // The section is matched whatever its letter case, a name counts with or without '=', and the
    // next section ends the list.
    EXPECT_EQ(
        profileKeys("[excludes]\r\nVeltrane.asi\r\n; note\r\nOld.asi=\r\n[other]\r\nx.asi\r\n", "EXCLUDES"),
        (std::vector<std::string>{"Veltrane.asi", "Old.asi"}));
}

} // namespace
} // namespace veltrane
