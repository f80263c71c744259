// Names of Windows virtual-key codes, both ways: players think "F9", the
// module reads 120.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrane {

/// "F3", "K", "Backspace"...; "unknown key" for codes no keyboard has.
std::string virtualKeyName(std::int32_t code);

/// The code of a key's name, ignoring letter case and spaces ("f9",
/// "Page Up", "pageup", "Esc", "Escape"); nothing for a name it does not know.
std::optional<std::int32_t> virtualKeyCode(std::string_view name);

/// Every named key as (name, code), in code order, for listing.
std::vector<std::pair<std::string, std::int32_t>> namedKeys();

} // namespace veltrane
