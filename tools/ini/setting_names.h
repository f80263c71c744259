// Near misses of the thirteen setting names, for suggestions to a player.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/settings.h"

namespace veltrane {

/// What a value means to the module: a key's name, "on"/"off", or the music skipped.
std::string valueMeaning(const SettingLookup &setting, std::int32_t value);

/// Edits (insertions, deletions, changes of one byte) from a to b.
std::size_t editDistance(std::string_view a, std::string_view b);

/// The name of a setting nearest to the given one (letter case ignored), or
/// "" when none is close; the section of the one found goes to section.
std::string nearestSettingName(std::string_view name, std::string &section);

} // namespace veltrane
