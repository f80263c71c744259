// The fake's log as readable lines, so tests can compare what the module
// did with a short list of expected lines.
#include "platform/fake/fake_platform.h"

#include <cstdio>

#include "host/host_game.h"

namespace veltrane::fake {
namespace {

// Maps a host address back to the name its function has in host_game.h. The addresses are case
// labels, so two constants with the same value would not compile; an address without a label gives
// "unknown".
const char *hostFunctionName(std::uint32_t address)
{
    switch (address) {
    case host::ShowHostMessageAddress: return "showHostMessage";
    case host::DriftModeOnAAddress: return "driftModeOnA";
    case host::DriftModeOnBAddress: return "driftModeOnB";
    case host::DriftModeOffAddress: return "driftModeOff";
    case host::SetCameraActionAddress: return "setCameraAction";
    case host::SetHeatLevelAddress: return "setHeatLevel";
    case host::MusicSkipBeginAddress: return "musicSkipBegin";
    case host::MusicSkipLicensedAddress: return "musicSkipLicensed";
    case host::MusicSkipCanyonAddress: return "musicSkipCanyon";
    case host::EnableAutoDriveAddress: return "enableAutoDrive";
    case host::DisableAutoDriveAddress: return "disableAutoDrive";
    default: return "unknown";
    }
}

// Builds one line per event in a fixed buffer; snprintf cuts a text that would pass 255 characters
// and still ends it with a zero. The casts to long long match %lld.
std::string describe(const Event &e)
{
    char line[256];
    switch (e.kind) {
    case EventKind::Lift:
        // A lift of the rain switch reads "lift 0xb74d20+1": the address in hex, then the byte
        // count. The word "failed" follows only when the lift did not succeed.
        std::snprintf(line, sizeof line, "lift 0x%x+%zu%s", e.address, e.size, e.succeeded ? "" : " failed");
        break;
    case EventKind::Restore:
        std::snprintf(line, sizeof line, "restore 0x%x+%zu to 0x%x", e.address, e.size, e.protection);
        break;
    case EventKind::StoreByte:
        std::snprintf(line, sizeof line, "store 0x%x = %lld", e.address, static_cast<long long>(e.integer));
        break;
    case EventKind::StoreDouble:
        // %g drops trailing zeros, so 0.25 stored at StartupDouble gives "store 0xa798d8 = 0.25".
        std::snprintf(line, sizeof line, "store 0x%x = %g", e.address, e.real);
        break;
    case EventKind::StoreFault:
        std::snprintf(line, sizeof line, "FAULT storing at 0x%x", e.address);
        break;
    case EventKind::ReadInt32:
        std::snprintf(line, sizeof line, "read 0x%x -> %lld", e.address, static_cast<long long>(e.integer));
        break;
    case EventKind::KeyPoll:
        std::snprintf(line, sizeof line, "poll %lld", static_cast<long long>(e.integer));
        break;
    case EventKind::Sleep:
        std::snprintf(line, sizeof line, "sleep %lld", static_cast<long long>(e.integer));
        break;
    case EventKind::ThreadStart:
        std::snprintf(line, sizeof line, "start thread%s", e.succeeded ? "" : " failed");
        break;
    case EventKind::ErrorBox:
        std::snprintf(line, sizeof line, "error box \"%s\" \"%s\"", e.text, e.caption);
        break;
    case EventKind::HostCall: {
        const char *name = hostFunctionName(e.address);
        // The address decides which event fields are printed as arguments; a function taking none
        // falls to the default and gets empty parentheses.
        switch (e.address) {
        case host::ShowHostMessageAddress:
            std::snprintf(line, sizeof line, "%s(\"%s\")", name, e.text);
            break;
        case host::SetCameraActionAddress:
            std::snprintf(line, sizeof line, "%s(%lld, \"%s\")", name, static_cast<long long>(e.integer), e.text);
            break;
        case host::SetHeatLevelAddress:
            // A level of 2 gives "setHeatLevel(2.0)".
            std::snprintf(line, sizeof line, "%s(%.1f)", name, e.real);
            break;
        case host::EnableAutoDriveAddress:
        case host::DisableAutoDriveAddress:
            std::snprintf(line, sizeof line, "%s(%lld)", name, static_cast<long long>(e.integer));
            break;
        default:
            std::snprintf(line, sizeof line, "%s()", name);
        }
        break;
    }
    }
    return line;
}

} // namespace

std::vector<std::string> hostLog(bool withPolling)
{
    std::vector<std::string> lines;
    // events() hands back a copy taken under the fake's lock, so formatting runs without the lock,
    // and the copy lives until the loop ends.
    for (const Event &e : events()) {
        // Polls, sleeps and flow state reads come with each hotkey pass and would bury the
        // effects; without them the other events keep their order.
        const bool polling = e.kind == EventKind::KeyPoll || e.kind == EventKind::Sleep ||
                             e.kind == EventKind::ReadInt32;
        if (withPolling || !polling)
            lines.push_back(describe(e));
    }
    return lines;
}

} // namespace veltrane::fake
