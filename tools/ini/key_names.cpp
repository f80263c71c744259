/*
 * Turns Windows virtual-key codes into names and names back into codes, with virtualKeyName as the
 * source for both directions. virtualKeyCode and namedKeys walk the codes 1 to 254 through it, so
 * a name added there is found and listed without further work. The text "unknown key" marks a code
 * without a name, and both walks compare against it, so its wording has to change in all three
 * functions together.
 */
#include "tools/ini/key_names.h"

#include <cctype>

namespace veltrane {

std::string virtualKeyName(std::int32_t code)
{
    // For digits and capital letters the code is the ASCII character itself, so 75 gives "K".
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
        return std::string(1, static_cast<char>(code));
    // F1 to F24 lie in one run: 120 is 0x78, and 0x78 - 0x70 + 1 gives "F9".
    if (code >= 0x70 && code <= 0x87)
        return "F" + std::to_string(code - 0x70 + 1);
    // The prefix keeps these apart from the digits of the top row, which have codes of their own.
    if (code >= 0x60 && code <= 0x69)
        return "Numpad " + std::to_string(code - 0x60);
    switch (code) {
    case 0x01: return "Left mouse button";
    case 0x02: return "Right mouse button";
    case 0x04: return "Middle mouse button";
    case 0x08: return "Backspace";
    case 0x09: return "Tab";
    case 0x0D: return "Enter";
    case 0x10: return "Shift";
    case 0x11: return "Ctrl";
    case 0x12: return "Alt";
    case 0x13: return "Pause";
    case 0x14: return "Caps Lock";
    case 0x1B: return "Esc";
    case 0x20: return "Space";
    case 0x21: return "Page Up";
    case 0x22: return "Page Down";
    case 0x23: return "End";
    case 0x24: return "Home";
    case 0x25: return "Left arrow";
    case 0x26: return "Up arrow";
    case 0x27: return "Right arrow";
    case 0x28: return "Down arrow";
    case 0x2C: return "Print Screen";
    case 0x2D: return "Insert";
    case 0x2E: return "Delete";
    case 0x6A: return "Numpad *";
    case 0x6B: return "Numpad +";
    case 0x6D: return "Numpad -";
    case 0x6E: return "Numpad .";
    case 0x6F: return "Numpad /";
    case 0x90: return "Num Lock";
    case 0x91: return "Scroll Lock";
    case 0xA0: return "Left Shift";
    case 0xA1: return "Right Shift";
    case 0xA2: return "Left Ctrl";
    case 0xA3: return "Right Ctrl";
    case 0xA4: return "Left Alt";
    case 0xA5: return "Right Alt";
    case 0xBA: return ";";
    case 0xBB: return "=";
    case 0xBC: return ",";
    case 0xBD: return "-";
    case 0xBE: return ".";
    case 0xBF: return "/";
    case 0xC0: return "`";
    case 0xDB: return "[";
    case 0xDC: return "\\";
    case 0xDD: return "]";
    case 0xDE: return "'";
    default: return "unknown key";
    }
}

namespace {

// Lower case without spaces, so "Page Up", "pageup" and "PAGE UP" meet.
std::string folded(std::string_view name)
{
    std::string result;
    for (char c : name)
        if (c != ' ')
            result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

} // namespace

std::optional<std::int32_t> virtualKeyCode(std::string_view name)
{
    const std::string wanted = folded(name);
    // Blanks alone fold to nothing and name no key.
    if (wanted.empty())
        return std::nullopt;
    // Aliases are compared with the folded name, so they must be written here in lower case and
    // without spaces.
    static const std::pair<const char *, std::int32_t> aliases[] = {
        {"escape", 0x1B}, {"control", 0x11}, {"return", 0x0D}, {"pgup", 0x21},    {"pgdn", 0x22},
        {"del", 0x2E},    {"ins", 0x2D},     {"back", 0x08},   {"spacebar", 0x20}};
    for (const auto &[alias, code] : aliases)
        if (wanted == alias)
            return code;
    // Both sides are folded, and the lowest matching code wins. Codes without a name are left out
    // first, or the input "unknown key" would match the first of them.
    for (std::int32_t code = 1; code <= 254; ++code)
        if (virtualKeyName(code) != "unknown key" && folded(virtualKeyName(code)) == wanted)
            return code;
    return std::nullopt;
}

std::vector<std::pair<std::string, std::int32_t>> namedKeys()
{
    std::vector<std::pair<std::string, std::int32_t>> keys;
    for (std::int32_t code = 1; code <= 254; ++code)
        if (const std::string name = virtualKeyName(code); name != "unknown key")
            keys.emplace_back(name, code);
    return keys;
}

} // namespace veltrane
