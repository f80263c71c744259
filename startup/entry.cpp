#include "startup/entry.h"

#include "config/supported_host.h"
#include "host/host_game.h"
#include "platform/platform.h"
#include "startup/start_up.h"

namespace veltrane {
namespace {

std::uint32_t readLittleEndian32(const std::uint8_t *at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

} // namespace

std::uint32_t entryPointOf(const std::uint8_t *image)
{
    const std::uint32_t peHeader = readLittleEndian32(image + 0x3C);
    return readLittleEndian32(image + peHeader + 0x28);
}

bool handleLibraryEvent(std::uint32_t reason)
{
    if (reason != ProcessAttach)
        return true;
    if (entryPointOf(platform::mainExecutableImage()) != SupportedEntryPoint) {
        platform::showErrorBox(UnsupportedHostText, UnsupportedHostCaption);
        return false;
    }
    // An error that left DllMain would end the game. Every error startUp can
    // raise comes before its first host write, so refusing the load leaves
    // the host untouched and the game runs on without the module.
    try {
        startUp();
    } catch (...) {
        return false;
    }
    return true;
}

} // namespace veltrane
