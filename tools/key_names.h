// Names of Windows virtual-key codes, for showing a player which key a code means.
#pragma once

#include <cstdint>
#include <string>

namespace veltrane {

/// "F3", "K", "Backspace"...; "unknown key" for codes no keyboard has.
std::string virtualKeyName(std::int32_t code);

} // namespace veltrane
