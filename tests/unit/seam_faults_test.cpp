// Start-up and the hotkey loop when a platform call fails: a protection lift,
// a protection restore, the thread start, the module-path query. None of them
// may stop start-up or reach the game as a fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "config/config_file.h"
#include "config/settings.h"
#include "host/host_game.h"
#include "hotkeys/hotkey_loop.h"
#include "platform/fake/fake_platform.h"
#include "startup/entry.h"
#include "startup/start_up.h"
#include "tests/unit/test_paths.h"

namespace veltrane {
namespace {

using Log = std::vector<std::string>;

// Every location start-up writes when all four switches are on, in order.
const std::uint32_t startUpLocations[] = {
    host::StartupClearByte, host::StartupSetByte, host::StartupDouble, host::ShowAllCarsSwitch,
    host::ShowAllCarsCodeByte, host::UnlockAllSwitch, host::SkipNisSwitch, host::SkipMovieSwitch};

// Same order as startUpLocations, one line for each address. The tests compare whole lists, so a
// store that moves, repeats or goes missing fails them.
const Log allStores = {"store 0xa798d4 = 0", "store 0x9eaf60 = 1", "store 0xa798d8 = 0.25",
                       "store 0xa9e6c3 = 1", "store 0x4ae10f = 1", "store 0xa9e6c0 = 1",
                       "store 0xa9e64e = 1", "store 0xa9e6d8 = 1"};

// The key and the music choice differ from the defaults of 114 and 1 that apply without a file, so
// finding 0x52 and 2 in the settings proves that this text was read.
const char *const allSwitchesOn =
    "[KeysConfig]\nRainModeKey = 0x52\n"
    "[Gameplay]\nUnlockAllThings=1\nShowAllCarsInFE=1\nSkipNIS=1\nSkipMovie=1\nMusicToSkip=2\n";

// Gives each test a fresh fake platform, default settings and a folder of its own. A test chooses
// its protections and failures before calling start-up, then judges the run by the fake's log and
// memory.
class SeamFaultTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The fake platform and the settings both outlive a single test, so values left by the
        // previous one are cleared before anything is set up.
        fake::reset();
        settings = Settings{};
        // The host's code is execute-read, as in the real game.
        fake::setProtection(host::ShowAllCarsCodeByte, 1, fake::ExecuteRead);
        // Any value other than 1 would serve: start-up stores 1 here, so an untouched byte can be
        // told from a written one.
        fake::setByte(host::ShowAllCarsCodeByte, 0x74);
    }
    // Must run before start-up, which finds the file through the module path set here.
    void writeIniBesideTheModule(const std::string &text)
    {
        folder.writeIni(text);
        fake::setModulePath(folder.modulePath);
    }

    // Matches only at the start of a line, so asking for "store" does not pick up the "restore"
    // lines.
    static Log linesStartingWith(const std::string &prefix)
    {
        Log lines;
        for (const std::string &line : fake::hostLog())
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }

    ModuleFolder folder{"seam"};
};

// A failed lift does not by itself cancel the store. Seven of the eight locations are writable
// already and get their values, while the code byte is execute-read and must be skipped.
TEST_F(SeamFaultTest, FailedLiftsStoreOnWritablePagesSkipTheCodeByteAndRestoreNothing)
{
    writeIniBesideTheModule(allSwitchesOn);
    fake::failLifts(true);
    startUp();

    Log expected;
    for (const std::string &store : allStores)
        if (store != "store 0x4ae10f = 1")
            expected.push_back(store);
    EXPECT_EQ(linesStartingWith("store"), expected) << "the read-only code byte is left alone";
    const Log lifts = linesStartingWith("lift");
    // One for each location: a failure at the first does not stop the later ones from being tried.
    EXPECT_EQ(lifts.size(), 8u);
    for (const std::string &lift : lifts)
        EXPECT_NE(lift.find(" failed"), std::string::npos) << lift;
    EXPECT_TRUE(linesStartingWith("restore").empty()) << "no old protection to put back";
    EXPECT_TRUE(linesStartingWith("FAULT").empty()) << "a store into code that is not writable would crash the game";
    EXPECT_EQ(fake::byteAt(host::ShowAllCarsCodeByte), 0x74);
    EXPECT_EQ(fake::protectionAt(host::ShowAllCarsCodeByte), fake::ExecuteRead);
    EXPECT_EQ(fake::doubleAt(host::StartupDouble), 0.25);
    EXPECT_EQ(fake::hostLog().back(), "start thread") << "start-up goes on";
}

// The seven other locations are made read-only here and the code byte is execute-read from the
// set-up, so no store can succeed without its lift. As the restores fail, the pages keep the
// protection the lift gave them.
TEST_F(SeamFaultTest, FailedRestoresLeaveEveryWrittenPageExecuteReadWrite)
{
    writeIniBesideTheModule(allSwitchesOn);
    for (std::uint32_t address : startUpLocations)
        if (address != host::ShowAllCarsCodeByte)
            fake::setProtection(address, 8, fake::ReadOnly);
    fake::failRestores(true);
    startUp();

    EXPECT_EQ(linesStartingWith("store"), allStores);
    EXPECT_EQ(linesStartingWith("restore").size(), 8u) << "each restore is still asked for";
    for (std::uint32_t address : startUpLocations)
        EXPECT_EQ(fake::protectionAt(address), fake::ExecuteReadWrite) << std::hex << address;
    EXPECT_EQ(fake::byteAt(host::ShowAllCarsCodeByte), 1);
    EXPECT_EQ(fake::startedThread(), &hotkeyThread);
}

// Goes through handleLibraryEvent instead of startUp because its return value is part of what is
// checked.
TEST_F(SeamFaultTest, FailedThreadStartStillCompletesStartUpAndAcceptsTheLoad)
{
    writeIniBesideTheModule(allSwitchesOn);
    fake::failThreadStart(true);
    EXPECT_TRUE(handleLibraryEvent(ProcessAttach));

    EXPECT_EQ(linesStartingWith("store"), allStores);
    EXPECT_EQ(fake::hostLog().back(), "start thread failed");
    EXPECT_EQ(fake::startedThread(), nullptr);
    EXPECT_EQ(settings.RainModeKey, 0x52);
    EXPECT_EQ(settings.SkipMovie, 1);
    EXPECT_EQ(settings.MusicSkipChoice, 2) << "derived before the thread start";
    EXPECT_TRUE(linesStartingWith("error box").empty());
}

// With no module path the name stands alone, so the file is looked for in
// the process's current directory.
TEST_F(SeamFaultTest, FailedModulePathQueryLooksInTheCurrentDirectory)
{
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before start-up reads it.
    std::ofstream(folder.directory / "Veltrane.ini", std::ios::binary) << allSwitchesOn;
    fake::setModulePath("");
    // The current directory belongs to the whole process. It is put back before the checks, both
    // for later tests and so that the second start-up below runs away from the file.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.directory);
    EXPECT_EQ(ConfigFile("Veltrane.ini").filePath(), "Veltrane.ini");
    startUp();
    std::filesystem::current_path(previous);

    EXPECT_EQ(settings.RainModeKey, 0x52);
    EXPECT_EQ(settings.MusicSkipChoice, 2);
    EXPECT_EQ(linesStartingWith("store"), allStores);

    // Elsewhere the same query finds nothing and every default applies.
    fake::reset();
    // Without this the values read by the first start-up would still be in place and could hide a
    // default that was not applied.
    settings = Settings{};
    startUp();
    EXPECT_EQ(settings.RainModeKey, 114);
    EXPECT_EQ(settings.MusicSkipChoice, 1);
}

// The log is compared whole, so a store or a fault line would fail the test: with the switch
// read-only and the lift refused, only the lift and the message may appear. The toggle is kept in
// state, which is why the second pass announces "disabled" although the byte never changed.
TEST_F(SeamFaultTest, FailedLiftInTheLoopStillTogglesAndAnnounces)
{
    Settings keys;
    keys.RainModeKey = 114;
    ToggleState state;
    fake::setInt32(host::GameFlowState, HotkeysAcceptedState);
    fake::setProtection(host::RainSwitch, 1, fake::ReadOnly);
    fake::failLifts(true);

    for (const char *message : {"^Rain is enabled", "^Rain is disabled"}) {
        fake::clearLog();
        // The key is down from the present moment for 15 units of the fake's clock, so the pass
        // that follows at once finds it held.
        fake::holdKey(114, fake::now(), fake::now() + 15);
        runHotkeyPass(keys, state);
        EXPECT_EQ(fake::hostLog(), (Log{"lift 0xb74d20+1 failed",
                                        std::string("showHostMessage(\"") + message + "\")"}));
    }
    EXPECT_FALSE(state.rainEnabled);
    EXPECT_EQ(fake::byteAt(host::RainSwitch), 0);
}

} // namespace
} // namespace veltrane
