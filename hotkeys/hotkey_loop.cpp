/*
 * Polls the keyboard in passes and turns a held key into host memory writes or host calls. Each
 * pass sleeps, reads the host's flow state once and walks the Hotkeys table; a held key leads
 * through perform to one action, and the pass then blocks until the key is released. The toggles
 * and heat steps change ToggleState first and send the new value, so they go by that record and do
 * not ask the host what is on.
 */
#include "hotkeys/hotkey_loop.h"

#include "config/settings.h"
#include "host/host_game.h"
#include "host/host_memory.h"

namespace veltrane {

ToggleState toggleState;

namespace {

constexpr std::uint32_t PassInterval = 10;
constexpr std::uint32_t ReleasePollInterval = 100;
constexpr std::uint32_t MusicSkipPause = 10;
constexpr float LowestHeat = 1.0f;
constexpr float HighestHeat = 10.0f;

bool isHeld(std::int32_t virtualKey)
{
    // Only the top bit of the 16-bit state counts: 0x8001 is held, 0x0001 is not.
    return (static_cast<std::uint16_t>(platform::keyState(virtualKey)) & 0x8000u) != 0;
}

void waitForRelease(std::int32_t virtualKey)
{
    // Holding the thread here makes one press act once. No other hotkey is served until the key
    // comes up, which is noticed up to about 100 ms late.
    while (isHeld(virtualKey))
        platform::sleepMilliseconds(ReleasePollInterval);
}

void toggleRain(ToggleState &state)
{
    state.rainEnabled = !state.rainEnabled;
    writeHostMemory(host::RainSwitch, static_cast<std::uint8_t>(state.rainEnabled ? 1 : 0));
    host::showHostMessage(state.rainEnabled ? "^Rain is enabled" : "^Rain is disabled");
}

void toggleFog(ToggleState &state)
{
    state.fogEnabled = !state.fogEnabled;
    writeHostMemory(host::FogSwitch, static_cast<std::uint8_t>(state.fogEnabled ? 1 : 0));
    host::showHostMessage(state.fogEnabled ? "^Fog is enabled" : "^Fog is disabled");
}

void toggleDriftMode(ToggleState &state)
{
    state.driftModeActive = !state.driftModeActive;
    if (state.driftModeActive) {
        host::driftModeOnA();
        host::driftModeOnB();
        host::showHostMessage("DRIFT MODE ON");
    } else {
        host::driftModeOff();
        host::showHostMessage("DRIFT MODE OFF");
    }
}

void toggleDebugCamera(ToggleState &state)
{
    state.debugCameraActive = !state.debugCameraActive;
    host::setCameraAction(1, state.debugCameraActive ? "CDActionDebug" : "CDActionDrive");
}

void raiseHeat(ToggleState &state)
{
    state.heatLevel += 1.0f;
    // Caps before sending: at 10 a further press computes 11, falls back to 10 and still sends
    // 10.0 to the host.
    if (state.heatLevel >= HighestHeat)
        state.heatLevel = HighestHeat;
    host::setHeatLevel(state.heatLevel);
}

void lowerHeat(ToggleState &state)
{
    state.heatLevel -= 1.0f;
    if (state.heatLevel <= LowestHeat)
        state.heatLevel = LowestHeat;
    host::setHeatLevel(state.heatLevel);
}

void skipMusic(std::int32_t choice)
{
    // A choice of 0 matches neither branch, so the key press passes without calls or message.
    if (choice == 1) {
        host::musicSkipBegin();
        platform::sleepMilliseconds(MusicSkipPause);
        host::musicSkipLicensed();
        host::showHostMessage("^Licensed Music Skipped");
    } else if (choice == 2) {
        host::musicSkipBegin();
        platform::sleepMilliseconds(MusicSkipPause);
        host::musicSkipCanyon();
        host::showHostMessage("^Canyon Music Skipped");
    }
}

void toggleAutoDrive(ToggleState &state)
{
    state.autoDriveEnabled = !state.autoDriveEnabled;
    if (state.autoDriveEnabled) {
        host::enableAutoDrive(1);
        host::showHostMessage("^Auto Drive is enabled");
    } else {
        host::disableAutoDrive(1);
        host::showHostMessage("^Auto Drive is disabled");
    }
}

enum class Action { Rain, Fog, DriftMode, DebugCamera, HeatUp, HeatDown, SkipMusic, AutoDrive };

void perform(Action action, const Settings &keys, ToggleState &state)
{
    switch (action) {
    case Action::Rain: toggleRain(state); break;
    case Action::Fog: toggleFog(state); break;
    case Action::DriftMode: toggleDriftMode(state); break;
    case Action::DebugCamera: toggleDebugCamera(state); break;
    case Action::HeatUp: raiseHeat(state); break;
    case Action::HeatDown: lowerHeat(state); break;
    case Action::SkipMusic: skipMusic(keys.MusicSkipChoice); break;
    case Action::AutoDrive: toggleAutoDrive(state); break;
    }
}

struct Hotkey {
    std::int32_t Settings::*key;
    Action action;
};

// The order every pass polls the keys in: the one config/ names.
constexpr Hotkey Hotkeys[8] = {
    {&Settings::RainModeKey, Action::Rain},
    {&Settings::FogModeKey, Action::Fog},
    {&Settings::DriftModeKey, Action::DriftMode},
    {&Settings::DebugCameraKey, Action::DebugCamera},
    {&Settings::HeatIncreaseKey, Action::HeatUp},
    {&Settings::HeatDecreaseKey, Action::HeatDown},
    {&Settings::SkipMusicKey, Action::SkipMusic},
    {&Settings::AutoDriveMode, Action::AutoDrive},
};

constexpr bool followsPollOrder()
{
    // Runs at compile time, so a row moved in Hotkeys without the same move in hotkeysInPollOrder
    // stops the build.
    for (std::size_t i = 0; i < hotkeysInPollOrder().size(); ++i)
        if (Hotkeys[i].key != hotkeysInPollOrder()[i])
            return false;
    return true;
}
static_assert(followsPollOrder(), "the loop polls in another order than the settings name");

} // namespace

void runHotkeyPass(const Settings &keys, ToggleState &state)
{
    platform::sleepMilliseconds(PassInterval);
    // One reading serves the whole pass, also for keys polled after a wait for another key's
    // release.
    state.lastFlowState = platform::readInt32(host::GameFlowState);
    for (const Hotkey &hotkey : Hotkeys) {
        const std::int32_t virtualKey = keys.*hotkey.key;
        // The key is polled even when the state is not 6. Such a press is skipped without a wait,
        // so a key still down when a later pass reads 6 acts then.
        if (!isHeld(virtualKey) || state.lastFlowState != HotkeysAcceptedState)
            continue;
        perform(hotkey.action, keys, state);
        waitForRelease(virtualKey);
    }
}

platform::ThreadResult VELTRANE_STDCALL hotkeyThread(void *)
{
    for (;;)
        runHotkeyPass(settings, toggleState);
}

} // namespace veltrane
