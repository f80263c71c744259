/*
 * Runs hotkey passes against a fake platform that has its own clock, key schedule, host memory and
 * log, and compares what each pass did with expected log lines. A test schedules key presses
 * relative to the fake clock, calls runHotkeyPass one or more times, then checks the log, the
 * clock and the ToggleState. Settings decide which key triggers which action, while ToggleState
 * carries the toggles, the heat and the last flow state from one pass to the next. The times can
 * be compared exactly because they add up from the sleeps of the pass alone.
 */
#include "hotkeys/hotkey_loop.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "config/settings.h"
#include "host/host_game.h"
#include "platform/fake/fake_platform.h"
#include "tests/unit/default_keys.h"

namespace veltrane {
namespace {

using Log = std::vector<std::string>;

class HotkeyLoopTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The fake platform is shared by the tests of this program, so it is reset before the flow
        // state is set. GoogleTest builds a new fixture for each test, which is why keys and state
        // need no reset here.
        fake::reset();
        fake::setInt32(host::GameFlowState, HotkeysAcceptedState);
    }

    // Holds a key from now for the given time; a pass polls 10 ms after it starts.
    void hold(std::int32_t key, std::uint64_t milliseconds = 15)
    {
        // With the default 15 ms the key is still down at the poll 10 ms later and up at the
        // release poll 100 ms after that, so one pass handles exactly one press.
        fake::holdKey(key, fake::now(), fake::now() + milliseconds);
    }

    // Clears the log but keeps state, so two calls in a row show the first and the second press of
    // a toggle.
    Log pressAndPass(std::int32_t key)
    {
        fake::clearLog();
        hold(key);
        runHotkeyPass(keys, state);
        // Without an argument hostLog leaves out sleeps, reads and polls; only writes to the host
        // and calls into it remain.
        return fake::hostLog();
    }

    Settings keys = defaultKeys();
    ToggleState state;
};

// The flow state is read once, after the sleep and before the first poll. The polls follow the
// order of the action table: rain, fog, drift mode, debug camera, heat up, heat down, music, auto
// drive.
TEST_F(HotkeyLoopTest, IdlePassSleepsReadsOnceAndPollsEveryKeyInOrder)
{
    runHotkeyPass(keys, state);
    EXPECT_EQ(fake::hostLog(true), (Log{"sleep 10", "read 0xa99bbc -> 6", "poll 114", "poll 117", "poll 75",
                                       "poll 8", "poll 116", "poll 115", "poll 84", "poll 118"}));
    EXPECT_EQ(fake::now(), 10u);
    EXPECT_EQ(state.lastFlowState, 6);
}

TEST_F(HotkeyLoopTest, KeysArePolledWhateverTheState)
{
    fake::setInt32(host::GameFlowState, 3);
    hold(F3, 1000);
    runHotkeyPass(keys, state);
    // F3 is down for the whole pass, yet 114 is polled once: outside the accepted state a pressed
    // key starts neither an action nor a release wait.
    EXPECT_EQ(fake::hostLog(true), (Log{"sleep 10", "read 0xa99bbc -> 3", "poll 114", "poll 117", "poll 75",
                                       "poll 8", "poll 116", "poll 115", "poll 84", "poll 118"}));
    EXPECT_EQ(state.lastFlowState, 3);
}

struct PressCase {
    const char *name;
    // A pointer to member lets the table name a setting; the test reads the actual key code from
    // the fixture's keys.
    std::int32_t Settings::*key;
    Log firstPress;
    // Expected log of a second press on the same state, so toggles must show the opposite action
    // and heat must go on from its new level.
    Log secondPress;
};

void PrintTo(const PressCase &c, std::ostream *out) { *out << c.name; }

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class EachHotkey : public HotkeyLoopTest, public testing::WithParamInterface<PressCase> {};

TEST_P(EachHotkey, FirstAndSecondPress)
{
    const std::int32_t key = keys.*GetParam().key;
    EXPECT_EQ(pressAndPass(key), GetParam().firstPress) << GetParam().name;
    EXPECT_EQ(pressAndPass(key), GetParam().secondPress) << GetParam().name;
}

// Heat starts at 1.0, so two presses up send 2.0 and 3.0, while a press down sends 1.0 both times:
// the call is made even when the level cannot change. Music has no toggle, so both presses log the
// same lines.
const PressCase pressCases[] = {
    {"rain", &Settings::RainModeKey,
     {"lift 0xb74d20+1", "store 0xb74d20 = 1", "restore 0xb74d20+1 to 0x4", "showHostMessage(\"^Rain is enabled\")"},
     {"lift 0xb74d20+1", "store 0xb74d20 = 0", "restore 0xb74d20+1 to 0x4",
      "showHostMessage(\"^Rain is disabled\")"}},
    {"fog", &Settings::FogModeKey,
     {"lift 0xb74d64+1", "store 0xb74d64 = 1", "restore 0xb74d64+1 to 0x4", "showHostMessage(\"^Fog is enabled\")"},
     {"lift 0xb74d64+1", "store 0xb74d64 = 0", "restore 0xb74d64+1 to 0x4", "showHostMessage(\"^Fog is disabled\")"}},
    {"drift mode", &Settings::DriftModeKey,
     {"driftModeOnA()", "driftModeOnB()", "showHostMessage(\"DRIFT MODE ON\")"},
     {"driftModeOff()", "showHostMessage(\"DRIFT MODE OFF\")"}},
    {"debug camera", &Settings::DebugCameraKey,
     {"setCameraAction(1, \"CDActionDebug\")"},
     {"setCameraAction(1, \"CDActionDrive\")"}},
    {"heat up", &Settings::HeatIncreaseKey, {"setHeatLevel(2.0)"}, {"setHeatLevel(3.0)"}},
    {"heat down", &Settings::HeatDecreaseKey, {"setHeatLevel(1.0)"}, {"setHeatLevel(1.0)"}},
    {"music skip", &Settings::SkipMusicKey,
     {"musicSkipBegin()", "musicSkipLicensed()", "showHostMessage(\"^Licensed Music Skipped\")"},
     {"musicSkipBegin()", "musicSkipLicensed()", "showHostMessage(\"^Licensed Music Skipped\")"}},
    {"auto drive", &Settings::AutoDriveMode,
     {"enableAutoDrive(1)", "showHostMessage(\"^Auto Drive is enabled\")"},
     {"disableAutoDrive(1)", "showHostMessage(\"^Auto Drive is disabled\")"}},
};

INSTANTIATE_TEST_SUITE_P(HotkeyLoopTest, EachHotkey, testing::ValuesIn(pressCases));

// The toggle follows state.rainEnabled and never the host's byte. The host holds 1 before the
// first press and still gets 1; it holds 0 before the second and still gets 0.
TEST_F(HotkeyLoopTest, FirstToggleWritesOneWhateverTheHostHolds)
{
    fake::setByte(host::RainSwitch, 1);
    pressAndPass(F3);
    EXPECT_EQ(fake::byteAt(host::RainSwitch), 1);
    EXPECT_TRUE(state.rainEnabled);
    fake::setByte(host::RainSwitch, 0);
    pressAndPass(F3);
    EXPECT_EQ(fake::byteAt(host::RainSwitch), 0);
}

TEST_F(HotkeyLoopTest, HeldKeyActsOnceAndTheReleaseWaitPollsEvery100ms)
{
    hold(F3, 350);
    runHotkeyPass(keys, state);
    const Log log = fake::hostLog(true);
    const auto shown = std::find(log.begin(), log.end(), "showHostMessage(\"^Rain is enabled\")");
    // If the message is missing, shown equals end and the distance is 0, which stops the test
    // before the range below reads past the log.
    ASSERT_GE(std::distance(shown, log.end()), 11);
    // F3 is down until 350 ms and the release wait polls at 10, 110, 210, 310 and 410 ms. Only
    // then does the pass go on to the next key, 117.
    EXPECT_EQ(Log(shown + 1, shown + 11), (Log{"poll 114", "sleep 100", "poll 114", "sleep 100", "poll 114",
                                              "sleep 100", "poll 114", "sleep 100", "poll 114", "poll 117"}));
    EXPECT_EQ(fake::now(), 410u) << "10 ms pass, then release seen at the fifth poll";
    EXPECT_EQ(fake::hostLog().size(), 4u) << "one action";

    fake::clearLog();
    runHotkeyPass(keys, state);
    EXPECT_TRUE(fake::hostLog().empty());
}

// The first pass leaves F5 alone and ends at 10 ms. The second finds it still down and acts, since
// a press is judged by the key being down at the poll, not by the moment it went down.
TEST_F(HotkeyLoopTest, KeyHeldOutsideStateSixIsNeitherActedOnNorWaitedOn)
{
    fake::setInt32(host::GameFlowState, 0);
    hold(F5, 1000);
    runHotkeyPass(keys, state);
    EXPECT_TRUE(fake::hostLog().empty());
    EXPECT_EQ(fake::now(), 10u);

    fake::setInt32(host::GameFlowState, HotkeysAcceptedState);
    runHotkeyPass(keys, state);
    EXPECT_EQ(fake::hostLog(), Log{"setHeatLevel(2.0)"});
    EXPECT_EQ(fake::now(), 1020u) << "acted at 20 ms, released at 1000 ms, seen at 1020 ms";
}

// Rain acts at 10 ms and waits until 310 ms, when F6 is still down, so fog acts. Fog's own wait
// ends at 510 ms, long after F7 went up at 200 ms.
TEST_F(HotkeyLoopTest, TwoKeysTogetherActInTableOrderAfterTheFirstIsReleased)
{
    hold(F6, 500);
    hold(F3, 300);
    hold(F7, 200); // released before rain is: never acted on
    runHotkeyPass(keys, state);
    EXPECT_EQ(fake::hostLog(), (Log{"lift 0xb74d20+1", "store 0xb74d20 = 1", "restore 0xb74d20+1 to 0x4",
                                    "showHostMessage(\"^Rain is enabled\")", "lift 0xb74d64+1", "store 0xb74d64 = 1",
                                    "restore 0xb74d64+1 to 0x4", "showHostMessage(\"^Fog is enabled\")"}));
    const auto events = fake::events();
    const auto fog = std::find_if(events.begin(), events.end(),
                                  [](const fake::Event &e) { return e.address == host::FogSwitch; });
    ASSERT_NE(fog, events.end());
    EXPECT_EQ(fog->time, 310u) << "fog acts when rain's release is seen";
}

// Rain's release wait ends only when F3 is up, so the later fog poll of the same key finds nothing
// to act on.
TEST_F(HotkeyLoopTest, TwoHotkeysOnOneKeyOnlyTheEarlierActs)
{
    keys.FogModeKey = F3;
    EXPECT_EQ(pressAndPass(F3), (Log{"lift 0xb74d20+1", "store 0xb74d20 = 1", "restore 0xb74d20+1 to 0x4",
                                     "showHostMessage(\"^Rain is enabled\")"}));
}

TEST_F(HotkeyLoopTest, PassActsOnTheReadingTakenAtItsStart)
{
    // Each host call drops the flow state to 0 in the middle of the pass. Auto drive still acts at
    // 110 ms because the pass keeps its first reading; the next pass reads 0 and ignores F3.
    fake::onHostCall([](const fake::Event &) { fake::setInt32(host::GameFlowState, 0); });
    hold(F3, 15);
    hold(F7, 200);
    runHotkeyPass(keys, state);
    EXPECT_EQ(fake::hostLog().back(), "showHostMessage(\"^Auto Drive is enabled\")");
    fake::clearLog();
    hold(F3, 200);
    runHotkeyPass(keys, state);
    EXPECT_TRUE(fake::hostLog().empty());
    EXPECT_EQ(state.lastFlowState, 0);
}

// From 1.0, the ninth press up reaches 10.0 and the next two send 10.0 again. Nine presses down
// return to 1.0, and the tenth and eleventh stay there.
TEST_F(HotkeyLoopTest, HeatStaysBetweenOneAndTen)
{
    Log sent;
    for (int i = 0; i < 11; ++i)
        sent.push_back(pressAndPass(F5).at(0));
    EXPECT_EQ(sent.front(), "setHeatLevel(2.0)");
    EXPECT_EQ(sent.at(8), "setHeatLevel(10.0)");
    EXPECT_EQ(sent.at(9), "setHeatLevel(10.0)");
    EXPECT_EQ(sent.at(10), "setHeatLevel(10.0)");
    EXPECT_EQ(state.heatLevel, 10.0f);
    for (int i = 0; i < 10; ++i)
        pressAndPass(F4);
    EXPECT_EQ(pressAndPass(F4), Log{"setHeatLevel(1.0)"});
    EXPECT_EQ(state.heatLevel, 1.0f);
}

struct MusicCase {
    std::int32_t choice;
    // An empty list means that the choice makes no host call at all, not even musicSkipBegin.
    Log calls;
};

void PrintTo(const MusicCase &c, std::ostream *out) { *out << "choice " << c.choice; }

class MusicChoice : public HotkeyLoopTest, public testing::WithParamInterface<MusicCase> {};

TEST_P(MusicChoice, SkipsByTheChoiceAndAlwaysWaitsForRelease)
{
    keys.MusicSkipChoice = GetParam().choice;
    hold(T, 150);
    runHotkeyPass(keys, state);
    EXPECT_EQ(fake::hostLog(), GetParam().calls);
    // T is down until 150 ms. Without the pause the release polls fall at 10, 110 and 210 ms; with
    // it they fall at 20, 120 and 220 ms.
    const std::uint64_t pause = GetParam().calls.empty() ? 0 : 10;
    EXPECT_EQ(fake::now(), 210u + pause) << "pass, optional 10 ms pause, two release polls";
}

const MusicCase musicCases[] = {
    {1, {"musicSkipBegin()", "musicSkipLicensed()", "showHostMessage(\"^Licensed Music Skipped\")"}},
    {2, {"musicSkipBegin()", "musicSkipCanyon()", "showHostMessage(\"^Canyon Music Skipped\")"}},
    {0, {}},
    {3, {}},
};

INSTANTIATE_TEST_SUITE_P(HotkeyLoopTest, MusicChoice, testing::ValuesIn(musicCases));

// The pause shows only in the full log, so this test asks for sleeps too and checks the two
// entries right after musicSkipBegin.
TEST_F(HotkeyLoopTest, MusicSkipPausesTenMillisecondsBetweenItsCalls)
{
    hold(T, 15);
    runHotkeyPass(keys, state);
    const Log log = fake::hostLog(true);
    const auto begin = std::find(log.begin(), log.end(), "musicSkipBegin()");
    ASSERT_NE(begin, log.end());
    EXPECT_EQ(*(begin + 1), "sleep 10");
    EXPECT_EQ(*(begin + 2), "musicSkipLicensed()");
}

} // namespace
} // namespace veltrane
