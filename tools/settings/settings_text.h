// What the settings window says about the model, in words: kept apart from
// the Win32 code so that it is tested natively like the rest of the tools.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/settings_model.h"

namespace veltrane {

/// A row of the window: the setting's INI key and the words on the window.
struct SettingRow {
    const char *key;
    const char *label;     ///< with the "&" of its mnemonic
    const char *shortName; ///< as other rows name it
};

/// The hotkeys in the window's order (the README's), not the INI's.
extern const std::array<SettingRow, 8> hotkeyRows;
/// The four switches in the window's order.
extern const std::array<SettingRow, 4> switchRows;

/// The key a hotkey is on: "F3 (114)", "F3 (114), default" when the file
/// does not set it, "unreadable: F3" when the module cannot read it.
std::string hotkeyText(const SettingState &state);

/// For a hotkey that shares its key with others: which of them acts.
/// Empty when the hotkey has a key of its own.
std::string sharedMarker(const std::vector<SharedHotkey> &shared, std::string_view key);

/// What a check box or the music choice cannot show by itself: an
/// unreadable value, or a number the module reads as off or as no music.
/// Empty when the control says it all.
std::string valueNote(const SettingState &state);

/// veltrane-check's findings as the window lists them, one paragraph each
/// with its fix; CR LF line ends, as an edit control wants.
std::string findingsText(const Analysis &analysis);

/// One sentence: what the module does with the file as it stands.
std::string verdict(const SettingsModel &model);

} // namespace veltrane
