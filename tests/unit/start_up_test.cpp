/*
 * Runs start-up against a faked host and checks the settings it reads, the stores it makes, in
 * order, and the thread it starts last. Each test gets a fresh fixture: the fake and the global
 * settings are reset, the fake module path is set to a folder of the test's own, and an INI is
 * written there before startUp() is called. The tests then compare the host log, the settings and
 * the started thread. Two parameterised suites run tables of switch values and of unreadable
 * values.
 */
#include "startup/start_up.h"

#include <gtest/gtest.h>

#include "tests/unit/test_paths.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "config/settings.h"
#include "hotkeys/hotkey_loop.h"
#include "platform/fake/fake_platform.h"
#include "startup/entry.h"

namespace veltrane {
namespace {

using Log = std::vector<std::string>;

// Start-up looks for "Veltrane.ini" beside the module.
class StartUpTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The fake and the settings are shared by the whole process, so both are cleared before
        // the module path is set, or an earlier test's log and values would show up here.
        fake::reset();
        settings = Settings{};
        fake::setModulePath(folder.modulePath);
    }

    void writeIni(const std::string &text) const { folder.writeIni(text); }

    // What start-up did to the host and the process, without the lifts and restores.
    static Log effects()
    {
        Log lines;
        // rfind with position 0 matches only at the start of the line, so it is a prefix test:
        // "store ..." and "start thread" stay.
        for (const std::string &line : fake::hostLog())
            if (line.rfind("lift", 0) != 0 && line.rfind("restore", 0) != 0)
                lines.push_back(line);
        return lines;
    }

    ModuleFolder folder{"start_up"};
};

const Log alwaysWritten = {"store 0xa798d4 = 0", "store 0x9eaf60 = 1", "store 0xa798d8 = 0.25"};

Log plus(Log log, const Log &more)
{
    // log is a copy, so alwaysWritten itself never grows.
    log.insert(log.end(), more.begin(), more.end());
    return log;
}

TEST_F(StartUpTest, NoIniGivesDefaultsThreeWritesAndTheThread)
{
    startUp();
    EXPECT_EQ(effects(), plus(alwaysWritten, {"start thread"}));
    EXPECT_EQ(fake::startedThread(), &hotkeyThread);
    EXPECT_EQ(settings.RainModeKey, 114);
    EXPECT_EQ(settings.DriftModeKey, 75);
    EXPECT_EQ(settings.MusicSkipChoice, 1);
    EXPECT_EQ(fake::doubleAt(0xa798d8), 0.25);
}

TEST_F(StartUpTest, EveryWriteLiftsAndRestoresItsOwnBytes)
{
    writeIni("[Gameplay]\nShowAllCarsInFE = 1\n");
    fake::setProtection(0x4ae10f, 1, fake::ExecuteRead);
    startUp();
    // A write logs three lines: lift, store, restore. The three unconditional writes take 0 to 8
    // and this switch's first store, at 0xa9e6c3, takes 9 to 11, so its second begins at 12.
    EXPECT_EQ(fake::hostLog().at(12), "lift 0x4ae10f+1");
    EXPECT_EQ(fake::hostLog().at(13), "store 0x4ae10f = 1");
    EXPECT_EQ(fake::hostLog().at(14), "restore 0x4ae10f+1 to 0x20");
    EXPECT_EQ(fake::protectionAt(0x4ae10f), fake::ExecuteRead);
}

struct SwitchCase {
    const char *name;
    const char *gameplay;
    Log switchWrites;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in place of its
// raw contents.
void PrintTo(const SwitchCase &c, std::ostream *out) { *out << c.name; }

class Switches : public StartUpTest, public testing::WithParamInterface<SwitchCase> {};

TEST_P(Switches, OnlyExactlyOneWrites)
{
    writeIni(std::string("[Gameplay]\n") + GetParam().gameplay);
    startUp();
    // The whole log is compared, so an extra store or a changed order fails too.
    EXPECT_EQ(effects(), plus(plus(alwaysWritten, GetParam().switchWrites), {"start thread"}));
}

const SwitchCase switchCases[] = {
    {"all at 1, in table order, show-all-cars before unlock",
     "UnlockAllThings=1\nShowAllCarsInFE=1\nSkipNIS=1\nSkipMovie=1\n",
     {"store 0xa9e6c3 = 1", "store 0x4ae10f = 1", "store 0xa9e6c0 = 1", "store 0xa9e64e = 1",
      "store 0xa9e6d8 = 1"}},
    {"all at 0", "UnlockAllThings=0\nShowAllCarsInFE=0\nSkipNIS=0\nSkipMovie=0\n", {}},
    {"all at 2", "UnlockAllThings=2\nShowAllCarsInFE=2\nSkipNIS=2\nSkipMovie=2\n", {}},
    {"all at -1", "UnlockAllThings=-1\nShowAllCarsInFE=-1\nSkipNIS=-1\nSkipMovie=-1\n", {}},
    {"0x1 is one", "SkipNIS=0x1\n", {"store 0xa9e64e = 1"}},
    {"unlock alone", "UnlockAllThings=1\n", {"store 0xa9e6c0 = 1"}},
    {"skip movie alone", "SkipMovie=1\n", {"store 0xa9e6d8 = 1"}},
};

INSTANTIATE_TEST_SUITE_P(StartUpTest, Switches, testing::ValuesIn(switchCases));

TEST_F(StartUpTest, MusicSkipChoiceIsDerivedFromMusicToSkip)
{
    const std::pair<const char *, std::int32_t> cases[] = {{"1", 1}, {"2", 2}, {"0", 0}, {"3", 0}, {"-1", 0}};
    for (auto [value, choice] : cases) {
        writeIni(std::string("[Gameplay]\nMusicToSkip=") + value + "\n");
        // Cleared each round, so a choice left by the previous value cannot pass for this one's.
        settings = Settings{};
        startUp();
        EXPECT_EQ(settings.MusicSkipChoice, choice) << "MusicToSkip=" << value;
    }
}

TEST_F(StartUpTest, HexKeyAndAnyCaseSection)
{
    writeIni("[KEYSCONFIG]\nHeatIncreaseKey = 0x74\nRainModeKey=0X52\n");
    startUp();
    EXPECT_EQ(settings.HeatIncreaseKey, 116);
    EXPECT_EQ(settings.RainModeKey, 0x52);
}

struct UnreadableCase {
    const char *name;
    const char *ini;
    std::int32_t skipNis; ///< the twelfth lookup's result when it ran, else 0
    bool outOfRange;
};

void PrintTo(const UnreadableCase &c, std::ostream *out) { *out << c.name; }

class UnreadableValue : public StartUpTest, public testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableValue, StopsBeforeAnyWriteAndStartsNoThread)
{
    writeIni(GetParam().ini);
    if (GetParam().outOfRange)
        EXPECT_THROW(startUp(), std::out_of_range);
    else
        EXPECT_THROW(startUp(), std::invalid_argument);
    EXPECT_EQ(effects(), Log{});
    EXPECT_EQ(fake::startedThread(), nullptr);
    EXPECT_EQ(settings.SkipNIS, GetParam().skipNis);
    // With MusicToSkip absent the choice would be 1, so 0 shows that the throw came before it was
    // derived.
    EXPECT_EQ(settings.MusicSkipChoice, 0);
}

// SkipNIS tells how far the lookups got: 1 when the bad value comes after it, 0 when the first
// lookup already throws. 0x80000000 is 2147483648, one more than a 32-bit signed integer holds.
const UnreadableCase unreadableCases[] = {
    {"word in SkipMovie, after twelve lookups", "[Gameplay]\nSkipNIS=1\nSkipMovie = word\n", 1, false},
    {"empty value in the first lookup", "[KeysConfig]\nDriftModeKey =\n[Gameplay]\nSkipNIS=1\n", 0, false},
    {"key without value is no missing key", "[Gameplay]\nSkipNIS=1\nMusicToSkip\n", 1, false},
    {"out of range", "[Gameplay]\nSkipNIS=1\nMusicToSkip=0x80000000\n", 1, true},
};

INSTANTIATE_TEST_SUITE_P(StartUpTest, UnreadableValue, testing::ValuesIn(unreadableCases));

} // namespace
} // namespace veltrane
