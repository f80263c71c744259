// What the settings window says about the model, in words: kept apart from
// the Win32 code so that it is tested natively like the rest of the tools.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/install/installation.h"
#include "tools/model/settings_model.h"

namespace veltrane {

/// A row of the window: the setting's INI key and the words on the window.
struct SettingRow {
    const char *key;
    const char *label;     ///< with the "&" of its mnemonic
    const char *shortName; ///< as other rows and the findings name it
};

/// The hotkeys in the window's order (the README's), not the INI's.
extern const std::array<SettingRow, 8> hotkeyRows;
/// The four switches in the window's order.
extern const std::array<SettingRow, 4> switchRows;

/// A setting as the window names it: "Rain", "Skip cutscenes", "the music
/// choice"; the INI key for one the window does not show.
std::string rowName(std::string_view key);

/// The key a hotkey is on: "F3 (114)", "F3 (114), default" when the file
/// does not set it, "unreadable: F3" when the module cannot read it.
std::string hotkeyText(const SettingState &state);

/// For a hotkey that shares its key with others, short enough for its row:
/// "Shared with Fog and Auto drive: Rain acts". Empty when the hotkey has a
/// key of its own.
std::string sharedMarker(const std::vector<SharedHotkey> &shared, std::string_view key);

/// The same in full, naming every hotkey on the key, for the row's tooltip.
std::string sharedDetail(const std::vector<SharedHotkey> &shared, std::string_view key);

/// Said the moment a hotkey is put on a key another hotkey has: "F6 is
/// Fog's key too, and only Rain acts on it: ...". Empty for a key of its own.
std::string keyTakenNote(const SettingsModel &model, std::string_view key);

/// Keys are named by names, which give a key's label in the player's
/// keyboard layout ("Ä" on a German keyboard) or nothing to keep the
/// window's own name; none (the default) keeps every name.
void useLayoutKeyNames(std::function<std::optional<std::string>(std::int32_t)> names);

/// What a check box or the music choice cannot show by itself: an
/// unreadable value, or a number the module reads as off or as no music.
/// Empty when the control says it all.
std::string valueNote(const SettingState &state);

/// A fix the window can make by itself, with one click.
struct OneClickFix {
    std::string key;    ///< the setting's INI key
    std::int32_t value; ///< what it sets
    std::string label;  ///< the button's words, with the "&" of its mnemonic
    /// Instead of a setting: the whole file back to the sample, the file as
    /// it is kept beside it (key and value unused).
    bool sample = false;
};

/// The first finding the window can fix with one click (a key written by
/// its name: "Use F3 (114) for Rain"), else a file no one wrote by hand,
/// which starts again from the sample; nothing when there is none.
std::optional<OneClickFix> oneClickFix(const Analysis &analysis);

/// The findings as the window lists them, in a player's words: rows named
/// as the window names them, each fix naming the one control that makes it
/// (a row's button, a tick box, the one-click fix, or Edit in Notepad for
/// what only a text editor can do), no command line. CR LF line ends, as an
/// edit control wants.
/// With columns, each sentence is broken into lines of at most that many
/// characters, every one indented, so the edit control never breaks a line
/// itself and loses the indent; without, one line each.
std::string findingsText(const SettingsModel &model, std::size_t columns = 0);

/// A reason as a sentence of its own: capitalised, ending in a full stop,
/// with a subject ("it is read-only" is "The file is read-only.").
std::string sentence(std::string reason);

/// The installation's findings as the window lists them, before the file's:
/// each with what happens in the game, what was found and the fix; empty
/// when there is no game around the file. CR LF line ends; each part broken
/// into lines of columns characters that keep the indent (0: not broken).
std::string installationText(const Installation &installation, std::size_t columns = 0);

/// The file the window's "Show in Explorer" selects: the game folder
/// itself where Veltrane will not load and the first finding is about no
/// file (the loader to put there), the file a finding is about, else the
/// copy of Veltrane that reads the file, else the file itself.
std::filesystem::path fileToShow(const Installation &installation, const std::filesystem::path &ini);

/// The whole list below the controls: the installation's findings (none
/// while it is not known), then the file's; never a line that all is well
/// beneath one that says otherwise.
std::string findingsList(const SettingsModel &model, const Installation *installation, std::size_t columns = 0);

/// The line beside Save while the file's folder is gone from disk, which Save cannot write into.
std::string folderGoneStatus();

/// The question before the file starts again from the sample, naming where
/// the file as it is now is kept, and what is said once it has.
std::string sampleQuestion(const std::string &file, const std::string &kept);
std::string sampleDoneNote(const std::string &kept);

/// Why Show in Explorer shows nothing: what it would show is gone from disk.
std::string notShownNote(const std::string &shown);

/// For the question about a file changed on disk: the settings (INI keys)
/// whose values differ between the window and the file, by the window's names.
std::string differingSettingsText(const std::vector<std::string> &keys);

/// What "keep both" did, or why the changes made here stayed as they were.
std::string keptBothNote();
std::string keepBothFailedNote(const std::string &reason);

/// One sentence: what the module does with the file as it stands.
std::string verdict(const SettingsModel &model);
/// verdict, first saying so where Veltrane will not run in the game around
/// the file: the file's own verdict must not read as if it would.
std::string verdict(const SettingsModel &model, const Installation &installation);
/// The line beside Save, after what the last action did: verdict, or the
/// file's alone while the installation is not known (nullptr), or that the
/// file is gone from disk, worded from the same installation as the rest.
std::string statusVerdict(const SettingsModel &model, const Installation *installation, bool goneFromDisk);

} // namespace veltrane
