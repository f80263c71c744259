/*
 * Turns Win32 key messages into the capture's KeyMessage, finds the label a layout gives a
 * punctuation key, and tells push buttons from other controls; the functions share no state.
 */
#include "tools/settings/window_keys.h"

#include "tools/system/utf16.h"

namespace veltrane::gui {

bool isKeyMessage(const MSG &message)
{
    const UINT kind = message.message;
    return kind == WM_KEYDOWN || kind == WM_SYSKEYDOWN || kind == WM_KEYUP || kind == WM_SYSKEYUP;
}

KeyMessage keyMessageOf(const MSG &message)
{
    const auto flags = static_cast<std::uint32_t>(message.lParam);
    const UINT scan = (flags >> 16) & 0xFF;
    // Without the 0xE000 prefix a right-hand key would read as its left twin: right Ctrl sends
    // scan 0x1D with bit 24 set, so 0xE01D is looked up and gives VK_RCONTROL.
    const UINT extended = (flags & (1u << 24)) ? 0xE000 : 0;
    const auto physical =
        static_cast<std::int32_t>(scan ? MapVirtualKeyW(scan | extended, MAPVK_VSC_TO_VK_EX) : 0);
    return {message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN,
            static_cast<std::int32_t>(message.wParam), flags, physical};
}

std::optional<std::string> layoutKeyName(std::int32_t code)
{
    const bool punctuation = (code >= 0xBA && code <= 0xC0) || (code >= 0xDB && code <= 0xDF) || code == 0xE2;
    if (!punctuation)
        return std::nullopt;
    // The top bit marks a dead key (^ on a German keyboard): still its label.
    const UINT typed = MapVirtualKeyW(static_cast<UINT>(code), MAPVK_VK_TO_CHAR) & 0x7FFFFFFF;
    // Zero means the key types no character; controls and the space have no visible label.
    if (typed < 0x21 || typed > 0xFFFF)
        return std::nullopt;
    wchar_t label[2] = {static_cast<wchar_t>(typed), L'\0'};
    CharUpperW(label);
    std::string bytes = tool::utf8FromWide(std::wstring_view(label, 1));
    return bytes.empty() ? std::nullopt : std::optional<std::string>(std::move(bytes));
}

bool isPushButton(HWND control)
{
    wchar_t className[16] = {};
    GetClassNameW(control, className, 16);
    // The button type is a number in the low style bits, not separate flags, so it is compared
    // whole.
    const LONG_PTR type = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
    return lstrcmpiW(className, L"Button") == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

} // namespace veltrane::gui
