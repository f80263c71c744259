#include "tools/settings/key_capture.h"

namespace veltrane {
namespace {

constexpr std::int32_t Shift = 0x10, Control = 0x11, Menu = 0x12, PrintScreen = 0x2C, Escape = 0x1B;
constexpr std::int32_t LeftShift = 0xA0, RightShift = 0xA1, LeftControl = 0xA2, RightControl = 0xA3,
                       LeftAlt = 0xA4, RightAlt = 0xA5, LeftWindows = 0x5B, RightWindows = 0x5C;
// What an input method editor reports for every key it handles.
constexpr std::int32_t ProcessKey = 0xE5;
// A character typed by a program or an on-screen keyboard, no key at all.
constexpr std::int32_t Packet = 0xE7;
constexpr std::uint32_t Extended = 1u << 24, WasDown = 1u << 30;

bool isModifier(std::int32_t code)
{
    return (code >= LeftShift && code <= RightAlt) || code == LeftWindows || code == RightWindows;
}

} // namespace

std::int32_t capturedCode(const KeyMessage &message)
{
    const bool extended = (message.flags & Extended) != 0;
    switch (message.virtualKey) {
    case ProcessKey: return message.physicalKey == ProcessKey ? 0 : message.physicalKey;
    case Shift: return message.physicalKey == RightShift ? RightShift : LeftShift;
    case Control: return extended ? RightControl : LeftControl;
    case Menu: return extended ? RightAlt : LeftAlt;
    case Packet: return 0;
    default: return message.virtualKey > 0 && message.virtualKey < 0xFF ? message.virtualKey : 0;
    }
}

void KeyCapture::start()
{
    waiting_ = true;
    pendingModifier_ = 0;
    swallowRelease_ = 0;
}

void KeyCapture::stop()
{
    waiting_ = false;
    pendingModifier_ = 0;
}

bool KeyCapture::wants(const KeyMessage &message) const
{
    return waiting_ || (swallowRelease_ && !message.down);
}

CaptureDecision KeyCapture::feed(const KeyMessage &message)
{
    const std::int32_t code = capturedCode(message);
    if (!waiting_) { // after a wait: only the release of the key it took is kept from the dialog
        if (message.down || code != swallowRelease_)
            return {};
        swallowRelease_ = 0;
        return {true, std::nullopt, false};
    }
    CaptureDecision decision{true, std::nullopt, false};
    if (message.down) {
        if (message.flags & WasDown || code == 0)
            return decision;
        if (code == Escape) {
            stop();
            swallowRelease_ = Escape;
            decision.cancelled = true;
        } else if (isModifier(code)) {
            // The last one pressed: AltGr sends Left Ctrl, then Right Alt.
            pendingModifier_ = code;
        } else {
            stop();
            swallowRelease_ = code;
            decision.taken = code;
        }
        return decision;
    }
    if ((pendingModifier_ && code == pendingModifier_) || code == PrintScreen) {
        stop();
        decision.taken = code;
    }
    return decision;
}

} // namespace veltrane
