#include "startup/start_up.h"

#include "config/config_file.h"
#include "config/settings.h"
#include "host/host_game.h"
#include "host/host_memory.h"
#include "hotkeys/hotkey_loop.h"
#include "platform/platform.h"

namespace veltrane {
namespace {

void writeSwitch(std::int32_t setting, std::uint32_t address)
{
    if (setting == 1)
        writeHostMemory(address, std::uint8_t{1});
}

} // namespace

void startUp()
{
    const ConfigFile config("Veltrane.ini");
    readSettings(config, settings);

    writeHostMemory(host::StartupClearByte, std::uint8_t{0});
    writeHostMemory(host::StartupSetByte, std::uint8_t{1});
    writeHostMemory(host::StartupDouble, 0.25);
    writeSwitch(settings.ShowAllCarsInFE, host::ShowAllCarsSwitch);
    writeSwitch(settings.ShowAllCarsInFE, host::ShowAllCarsCodeByte);
    writeSwitch(settings.UnlockAllThings, host::UnlockAllSwitch);
    writeSwitch(settings.SkipNIS, host::SkipNisSwitch);
    writeSwitch(settings.SkipMovie, host::SkipMovieSwitch);

    settings.MusicSkipChoice = musicSkipChoiceFor(settings.MusicToSkip);

    // A thread that fails to start only means no hotkey ever acts; the game
    // runs on either way, so the result is not looked at.
    platform::startThread(hotkeyThread);
}

} // namespace veltrane
