/*
 * Checks how a settings file is found, read and turned into numbers. Tables of texts are written
 * to a temporary file and asked for with getInt, which gives a value, the caller's default or an
 * exception: a missing key gives the default, while a key that is there but holds no number
 * throws. resolvePath gets a table of names and module paths, with no file involved. The last
 * tests use files on disk and the fake platform's module path.
 */
#include "config/config_file.h"

#include <gtest/gtest.h>

#include "tests/unit/test_paths.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "platform/fake/fake_platform.h"

namespace veltrane {
namespace {

struct ValueCase {
    const char *name;
    const char *text;
    std::int32_t expected;
};

void PrintTo(const ValueCase &c, std::ostream *out) { *out << c.name; }

class GetIntValues : public testing::TestWithParam<ValueCase> {};

// fake::reset() comes before the construction because the constructor takes the module path from
// the fake platform.
ConfigFile configWith(const std::string &text)
{
    const TempFile file("getint.ini", text);
    fake::reset();
    // The file is read whole at construction and may go afterwards.
    return ConfigFile(file.path);
}

TEST_P(GetIntValues, ReadsLikeStrtol)
{
    const ConfigFile config = configWith(std::string("[S]\nk = ") + GetParam().text + "\n");
    // -7 is the result of no case, so a default handed back by mistake cannot pass for a parsed
    // value.
    EXPECT_EQ(config.getInt("S", "k", -7), GetParam().expected) << GetParam().name;
}

// A text starting with 0x or 0X is read in base 16, the others in base 10: 0x4B is 4 * 16 + 11 =
// 75, and 075 is 75, not octal 61. In -0x10 the sign stands before the prefix, so base 10 reads
// the 0 and stops at the x.
const ValueCase valueCases[] = {
    {"decimal", "75", 75},
    {"hex lower prefix", "0x4B", 75},
    {"hex upper prefix, mixed digits", "0X4b", 75},
    {"letter stops base 10", "4B", 4},
    {"leading zero is not octal", "075", 75},
    {"negative", "-12", -12},
    {"plus sign", "+12", 12},
    {"sign before prefix means base 10", "-0x10", 0},
    {"trailing text ignored", "12abc", 12},
    {"decimal point stops", "3.9", 3},
    {"largest", "2147483647", 2147483647},
    {"largest in hex", "0x7FFFFFFF", 2147483647},
    {"smallest", "-2147483648", std::numeric_limits<std::int32_t>::min()},
    {"bare prefix reads the zero", "0x", 0},
    {"prefix without hex digit reads the zero", "0xg", 0},
    {"hex stops at a non-digit", "0x1g", 1},
    {"many leading zeros", "000000000000000000000042", 42},
    {"minus zero", "-0", 0},
};

INSTANTIATE_TEST_SUITE_P(ConfigFileTest, GetIntValues, testing::ValuesIn(valueCases));

// The whole line is given, not just the value, so that a case can leave out the '='.
struct ErrorCase {
    const char *name;
    const char *line;
    bool outOfRange;
};

void PrintTo(const ErrorCase &c, std::ostream *out) { *out << c.name; }

class GetIntErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(GetIntErrors, RaisesTheSpecifiedError)
{
    const ConfigFile config = configWith(std::string("[S]\n") + GetParam().line + "\n");
    try {
        config.getInt("S", "k", 5);
        // Reached when getInt returned something: a key that is present but unreadable must not
        // fall back to the default 5.
        ADD_FAILURE() << GetParam().name << ": no error";
    } catch (const std::out_of_range &error) {
        EXPECT_TRUE(GetParam().outOfRange) << GetParam().name;
        EXPECT_STREQ(error.what(), "stoi argument out of range");
    } catch (const std::invalid_argument &error) {
        EXPECT_FALSE(GetParam().outOfRange) << GetParam().name;
        EXPECT_STREQ(error.what(), "invalid stoi argument");
    }
}

// 0x80000000 is 2147483648, one past the largest; cut to 32 bits it would come out as the smallest
// value, and 0xFFFFFFFF as -1.
const ErrorCase errorCases[] = {
    {"empty value", "k =", false},
    {"key alone on its line", "k", false},
    {"word", "k = abc", false},
    {"x first", "k = x12", false},
    {"sign alone", "k = -", false},
    {"one past the largest", "k = 2147483648", true},
    {"one below the smallest", "k = -2147483649", true},
    {"hex never wraps", "k = 0x80000000", true},
    {"all ones in hex", "k = 0xFFFFFFFF", true},
    {"very long number", "k = 99999999999999999999999999999999999999", true},
};

INSTANTIATE_TEST_SUITE_P(ConfigFileTest, GetIntErrors, testing::ValuesIn(errorCases));

TEST(ConfigFileTest, MissingSectionOrKeyGivesTheDefaultExactly)
{
    const ConfigFile config = configWith("[S]\nk=1\n");
    for (std::int32_t defaultValue : {0, 1, -1, 75, std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max()}) {
        EXPECT_EQ(config.getInt("S", "missing", defaultValue), defaultValue);
        EXPECT_EQ(config.getInt("Missing", "k", defaultValue), defaultValue);
        EXPECT_EQ(config.getInt("S", "K", defaultValue), defaultValue) << "keys match exactly";
    }
    EXPECT_EQ(config.getInt("s", "k", 9), 1) << "sections match ignoring case";
}

TEST(ConfigFileTest, ParseInt32AgreesWithTheWhitespaceOfTheDialect)
{
    EXPECT_EQ(parseInt32(" \t\v\f\r\n-5", 10), -5);
    // The literal is split because \xA05 would be taken as one hex escape. Byte 0xA0 is not
    // skipped as whitespace, so no number is found.
    EXPECT_THROW(parseInt32("\xA0" "5", 10), std::invalid_argument);
    // With base 16 asked for, a prefix after the sign is accepted, unlike in getInt above. The
    // smallest value has the magnitude 2147483648, which fits only with its minus sign.
    EXPECT_EQ(parseInt32("-0x10", 16), -16);
    EXPECT_EQ(parseInt32("-0x80000000", 16), std::numeric_limits<std::int32_t>::min());
}

struct PathCase {
    const char *name;
    const char *fileName;
    const char *modulePath;
    const char *expected;
};

void PrintTo(const PathCase &c, std::ostream *out) { *out << c.name; }

class ResolvePath : public testing::TestWithParam<PathCase> {};

// A name with a colon is kept. An empty name becomes the module path cut at its last dot, with
// .ini added. Otherwise the name follows the module path up to and including its last backslash,
// so C:\G/sub/m.asi gives C:\Veltrane.ini.
TEST_P(ResolvePath, FollowsTheThreeRules)
{
    EXPECT_EQ(ConfigFile::resolvePath(GetParam().fileName, GetParam().modulePath), GetParam().expected)
        << GetParam().name;
}

const PathCase pathCases[] = {
    {"name beside the module", "Veltrane.ini", "C:\\Games\\Racing\\scripts\\Veltrane.asi",
     "C:\\Games\\Racing\\scripts\\Veltrane.ini"},
    {"module path without backslash", "Veltrane.ini", "Veltrane.asi", "Veltrane.ini"},
    {"subdirectory name", "cfg\\Veltrane.ini", "C:\\G\\m.asi", "C:\\G\\cfg\\Veltrane.ini"},
    {"leading backslash doubles at the seam", "\\Veltrane.ini", "C:\\G\\m.asi", "C:\\G\\\\Veltrane.ini"},
    {"drive letter is kept", "D:\\x.ini", "C:\\G\\m.asi", "D:\\x.ini"},
    {"colon anywhere is kept", "a\\b:c.ini", "C:\\G\\m.asi", "a\\b:c.ini"},
    {"forward slash is no separator", "Veltrane.ini", "C:/G/m.asi", "Veltrane.ini"},
    {"forward slash after a backslash", "Veltrane.ini", "C:\\G/sub/m.asi", "C:\\Veltrane.ini"},
    {"empty name takes the module name", "", "C:\\G\\Veltrane.asi", "C:\\G\\Veltrane.ini"},
    {"empty name cuts at a directory dot", "", "C:\\G.v2\\module", "C:\\G.ini"},
    {"empty name, no dot at all", "", "C:\\G\\module", "C:\\G\\module.ini"},
    {"failed query, empty name", "", "", ".ini"},
    {"failed query, a name", "Veltrane.ini", "", "Veltrane.ini"},
};

INSTANTIATE_TEST_SUITE_P(ConfigFileTest, ResolvePath, testing::ValuesIn(pathCases));

class ConfigFileOnDisk : public testing::Test {
protected:
    void SetUp() override
    {
        fake::reset();
        directory = testTempPath("config");
        // Clears what a run that ended before TearDown may have left behind.
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    std::string write(const std::string &name, const std::string &content)
    {
        const auto path = directory / name;
        // Binary mode keeps line ends as given on Windows too, and the unnamed stream closes at
        // the end of this statement, so the bytes are written out before the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    std::filesystem::path directory;
};

TEST_F(ConfigFileOnDisk, MissingEmptyAndDirectoryGiveDefaults)
{
    const std::string paths[] = {(directory / "absent.ini").string(), write("empty.ini", ""),
                                 directory.string()};
    for (const std::string &path : paths) {
        const ConfigFile config(path);
        EXPECT_TRUE(config.contents().sections.empty()) << path;
        EXPECT_EQ(config.getInt("KeysConfig", "RainModeKey", 114), 114) << path;
    }
}

TEST_F(ConfigFileOnDisk, CrlfAndNoFinalLineFeed)
{
    const ConfigFile crlf(write("crlf.ini", "[KeysConfig]\r\nRainModeKey = 0x52\r\nFogModeKey=70\r\n"));
    EXPECT_EQ(crlf.getInt("KeysConfig", "RainModeKey", 0), 0x52);
    EXPECT_EQ(crlf.getInt("KeysConfig", "FogModeKey", 0), 70);
    const ConfigFile unterminated(write("last.ini", "[Gameplay]\nSkipMovie = 1"));
    EXPECT_EQ(unterminated.getInt("Gameplay", "SkipMovie", 0), 1);
}

TEST_F(ConfigFileOnDisk, FileIsLookedForBesideTheModule)
{
    const ModuleFolder folder("module");
    folder.writeIni("[Gameplay]\nSkipNIS = 1\n");
    // The module path has to be set before the construction, which resolves the name and reads the
    // file at once.
    fake::setModulePath(folder.modulePath);
    const ConfigFile config("Veltrane.ini");
    EXPECT_EQ(config.filePath(), folder.iniPath);
    EXPECT_EQ(config.getInt("Gameplay", "SkipNIS", 0), 1);
}

TEST_F(ConfigFileOnDisk, FileIsReadOnceAtConstruction)
{
    const std::string path = write("once.ini", "[S]\nk=1\n");
    const ConfigFile config(path);
    std::filesystem::remove(path);
    EXPECT_EQ(config.getInt("S", "k", 0), 1);
}

} // namespace
} // namespace veltrane
