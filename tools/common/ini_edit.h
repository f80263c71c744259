// veltrane-check --set: changes one setting in the player's file, leaving
// every other byte as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/settings.h"

namespace veltrane {

/// One change a player asks for: which setting, and the number to write.
struct SettingEdit {
    const SettingLookup *setting = nullptr;
    std::int32_t value = 0;
};

/// Reads "KEY=VALUE" as a player types it: the setting's name in any letter
/// case; for a hotkey a key's name (F9, Page Up) or a code from 1 to 254 as
/// the module reads numbers; for a switch 0 or 1; for MusicToSkip 1 or 2.
/// Anything else is refused, with the reason in error.
std::optional<SettingEdit> parseEditRequest(std::string_view request, std::string &error);

/// The file's bytes with the setting changed where the module reads it (a
/// hotkey's line also gets the key's name as a ";" comment), or added under
/// its section, which is made at the end when missing. Line endings follow
/// the file's own; a new file gets CR LF.
std::string applyEdit(std::string_view bytes, const SettingEdit &edit);

} // namespace veltrane
