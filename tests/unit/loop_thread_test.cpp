// The hotkey loop on a real thread of its own, as the module runs it, while
// this thread changes GameFlowState, the host's switch bytes and the keys
// underneath it. Native only (std::thread); ThreadSanitizer runs it in
// tests/sanitize.sh.
#include "hotkeys/hotkey_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "host/host_game.h"
#include "platform/fake/fake_platform.h"

namespace veltrane {
namespace {

using Log = std::vector<std::string>;

enum Hotkey { Rain, Fog, Drift, Camera, HeatUp, HeatDown, Music, AutoDrive, HotkeyCount };

constexpr std::int32_t KeyCodes[HotkeyCount] = {114, 117, 75, 8, 116, 115, 84, 118};

Settings keysFor()
{
    Settings keys;
    keys.RainModeKey = KeyCodes[Rain];
    keys.FogModeKey = KeyCodes[Fog];
    keys.DriftModeKey = KeyCodes[Drift];
    keys.DebugCameraKey = KeyCodes[Camera];
    keys.HeatIncreaseKey = KeyCodes[HeatUp];
    keys.HeatDecreaseKey = KeyCodes[HeatDown];
    keys.SkipMusicKey = KeyCodes[Music];
    keys.AutoDriveMode = KeyCodes[AutoDrive];
    keys.MusicToSkip = keys.MusicSkipChoice = 1;
    return keys;
}

// Runs passes on a std::thread (hotkeyThread itself never returns). A pass
// starts only while the virtual clock is below the allowance, so the test
// decides how far the loop may run and the log stays small.
class LoopThread {
public:
    LoopThread(const Settings &keys, ToggleState &state)
        : thread([this, &keys, &state] {
              while (!stopping.load(std::memory_order_acquire)) {
                  if (fake::now() < allowance.load(std::memory_order_acquire))
                      runHotkeyPass(keys, state);
                  else
                      std::this_thread::yield();
              }
          })
    {
    }
    ~LoopThread() { stop(); }

    void allowUntil(std::uint64_t time) { allowance.store(time, std::memory_order_release); }
    void stop()
    {
        stopping.store(true, std::memory_order_release);
        if (thread.joinable())
            thread.join();
    }

private:
    std::atomic<bool> stopping{false};
    std::atomic<std::uint64_t> allowance{0};
    std::thread thread;
};

void waitForClock(std::uint64_t time)
{
    while (fake::now() < time)
        std::this_thread::yield();
}

// One action's first host effect; every action has exactly one.
bool marksAnAction(const fake::Event &e)
{
    if (e.kind == fake::EventKind::StoreByte)
        return e.address == host::RainSwitch || e.address == host::FogSwitch;
    if (e.kind != fake::EventKind::HostCall)
        return false;
    switch (e.address) {
    case host::DriftModeOnAAddress:
    case host::DriftModeOffAddress:
    case host::SetCameraActionAddress:
    case host::SetHeatLevelAddress:
    case host::MusicSkipBeginAddress:
    case host::EnableAutoDriveAddress:
    case host::DisableAutoDriveAddress:
        return true;
    default:
        return false;
    }
}

// What an accepted press shows in the host log, given the toggles so far.
Log effectOf(Hotkey hotkey, ToggleState &model)
{
    auto message = [](const std::string &text) { return "showHostMessage(\"" + text + "\")"; };
    auto heat = [](float level) { return "setHeatLevel(" + std::to_string(static_cast<int>(level)) + ".0)"; };
    switch (hotkey) {
    case Rain:
        model.rainEnabled = !model.rainEnabled;
        return {"lift 0xb74d20+1", model.rainEnabled ? "store 0xb74d20 = 1" : "store 0xb74d20 = 0",
                "restore 0xb74d20+1 to 0x4", message(model.rainEnabled ? "^Rain is enabled" : "^Rain is disabled")};
    case Fog:
        model.fogEnabled = !model.fogEnabled;
        return {"lift 0xb74d64+1", model.fogEnabled ? "store 0xb74d64 = 1" : "store 0xb74d64 = 0",
                "restore 0xb74d64+1 to 0x4", message(model.fogEnabled ? "^Fog is enabled" : "^Fog is disabled")};
    case Drift:
        model.driftModeActive = !model.driftModeActive;
        if (model.driftModeActive)
            return {"driftModeOnA()", "driftModeOnB()", message("DRIFT MODE ON")};
        return {"driftModeOff()", message("DRIFT MODE OFF")};
    case Camera:
        model.debugCameraActive = !model.debugCameraActive;
        return {model.debugCameraActive ? "setCameraAction(1, \"CDActionDebug\")"
                                        : "setCameraAction(1, \"CDActionDrive\")"};
    case HeatUp:
        model.heatLevel = std::min(model.heatLevel + 1.0f, 10.0f);
        return {heat(model.heatLevel)};
    case HeatDown:
        model.heatLevel = std::max(model.heatLevel - 1.0f, 1.0f);
        return {heat(model.heatLevel)};
    case Music:
        return {"musicSkipBegin()", "musicSkipLicensed()", message("^Licensed Music Skipped")};
    case AutoDrive:
        model.autoDriveEnabled = !model.autoDriveEnabled;
        if (model.autoDriveEnabled)
            return {"enableAutoDrive(1)", message("^Auto Drive is enabled")};
        return {"disableAutoDrive(1)", message("^Auto Drive is disabled")};
    default:
        return {};
    }
}

struct Round {
    Hotkey hotkey;
    bool accepted;  ///< GameFlowState was 6 when the key went down
    bool flipped;   ///< the state changed while the key was held
    std::uint64_t heldFrom, heldUntil, end;
};

TEST(LoopThreadTest, PressesActOnceInStateSixWhileTheStateFlipsUnderneath)
{
    fake::reset();
    const Settings keys = keysFor();
    ToggleState state;
    std::mt19937 random(5);
    std::vector<Round> rounds;

    {
        LoopThread loop(keys, state);
        for (int i = 0; i < 300; ++i) {
            Round round{};
            round.hotkey = static_cast<Hotkey>(random() % HotkeyCount);
            round.accepted = random() % 3 != 0;
            round.flipped = random() % 4 == 0;
            fake::setInt32(host::GameFlowState, round.accepted ? 6 : static_cast<std::int32_t>(random() % 6));
            const std::uint64_t start = fake::now();
            round.heldFrom = start + 10 + random() % 20;
            round.heldUntil = round.heldFrom + 20 + random() % 40;
            // The release wait polls every 100 ms, so the loop is idle again by here.
            round.end = round.heldUntil + 150;
            fake::holdKey(KeyCodes[round.hotkey], round.heldFrom, round.heldUntil);
            loop.allowUntil(round.end);

            // The host changes its own switch bytes; the toggles must not care.
            fake::setByte(random() % 2 ? host::RainSwitch : host::FogSwitch, static_cast<std::uint8_t>(random() % 2));
            if (round.flipped) {
                waitForClock(round.heldFrom + random() % (round.heldUntil - round.heldFrom));
                fake::setInt32(host::GameFlowState, round.accepted ? 3 : 6);
            }
            waitForClock(round.end);
            rounds.push_back(round);
        }
        loop.stop();
    }

    // Walk the log: every action must come from a pass that read 6, at a time
    // its key was held, and at most once per press.
    const std::vector<fake::Event> events = fake::events();
    std::vector<int> actionsInRound(rounds.size(), 0);
    std::size_t round = 0;
    std::int64_t lastReading = -1;
    for (const fake::Event &e : events) {
        while (round + 1 < rounds.size() && e.time >= rounds[round].end)
            ++round;
        if (e.kind == fake::EventKind::ReadInt32 && e.address == host::GameFlowState)
            lastReading = e.integer;
        if (!marksAnAction(e))
            continue;
        ++actionsInRound[round];
        EXPECT_EQ(lastReading, 6) << "round " << round << ": action in a pass that read " << lastReading;
        EXPECT_GE(e.time, rounds[round].heldFrom) << "round " << round;
        EXPECT_LT(e.time, rounds[round].heldUntil) << "round " << round;
    }

    ToggleState model;
    Log expected;
    int accepted = 0;
    for (std::size_t i = 0; i < rounds.size(); ++i) {
        const Round &r = rounds[i];
        if (!r.flipped)
            EXPECT_EQ(actionsInRound[i], r.accepted ? 1 : 0) << "round " << i << ", hotkey " << r.hotkey;
        else
            EXPECT_LE(actionsInRound[i], 1) << "round " << i;
        if (actionsInRound[i] == 1) {
            ++accepted;
            for (std::string &line : effectOf(r.hotkey, model))
                expected.push_back(std::move(line));
        }
    }
    // Toggles alternate from off, the heat level steps within 1..10, and nothing
    // else reached the host.
    EXPECT_EQ(fake::hostLog(), expected);
    EXPECT_GT(accepted, 100);

    EXPECT_EQ(state.rainEnabled, model.rainEnabled);
    EXPECT_EQ(state.fogEnabled, model.fogEnabled);
    EXPECT_EQ(state.driftModeActive, model.driftModeActive);
    EXPECT_EQ(state.debugCameraActive, model.debugCameraActive);
    EXPECT_EQ(state.autoDriveEnabled, model.autoDriveEnabled);
    EXPECT_EQ(state.heatLevel, model.heatLevel);
}

} // namespace
} // namespace veltrane
