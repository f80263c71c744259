// One Veltrane.ini as a player edits it: loaded once, changed one setting at
// a time, checked with veltrane-check's own analysis and saved through its
// byte-preserving edit. veltrane-settings is a view over this model and
// veltrane-check shares its reading, so both say what the module will do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ini_document.h"
#include "config/settings.h"
#include "tools/ini/ini_edit.h"
#include "tools/ini/ini_findings.h"
#include "tools/system/safe_replace.h"

namespace veltrane {

/// What kind of value a setting holds, which decides how a front end edits it.
enum class SettingKind { Hotkey, Switch, MusicChoice };

/// One of the thirteen settings as the module will read it from the model's bytes.
struct SettingState {
    const SettingLookup *lookup = nullptr; ///< section, key, default; from settingLookups
    SettingKind kind = SettingKind::Hotkey;
    std::optional<std::int32_t> value; ///< what the module reads; empty when the value is unreadable
    bool fromFile = false;             ///< false when the module takes the default
    std::string unreadableText;        ///< the stored text when value is empty
};

/// A key code bound to more than one hotkey: only the first in poll order acts.
struct SharedHotkey {
    std::int32_t code = 0;
    std::vector<const SettingLookup *> hotkeys; ///< in poll order; the first one acts
};

/// Whether save may write bytes the module would refuse to load. The
/// window refuses them; veltrane-check --set writes what was asked and its
/// check then says the module refuses, as it did before the model.
enum class UnloadableBytes { Refuse, Write };

/// The model of one file. Not thread-safe; a front end owns one.
class SettingsModel {
  public:
    /// Reads path (a missing file is an empty one, to be created on save).
    /// False when it exists but cannot be read, with the reason in error.
    bool load(const std::filesystem::path &path, std::string &error);
    /// load, reading through steps.read.
    bool load(const std::filesystem::path &path, std::string &error, const FileSteps &steps);

    /// Starts from given bytes as if read from path (tests, "new from sample").
    void loadBytes(const std::filesystem::path &path, std::string bytes, bool existsOnDisk);

    const std::filesystem::path &path() const;
    /// True when the file existed when read or has been saved since.
    bool existsOnDisk() const;
    /// The file as it would be saved now.
    const std::string &bytes() const;
    /// The part of the document the module makes of bytes() that the
    /// settings come from (settingsDocument); on Windows, right after load,
    /// of the text the module's very own reading of the file gets.
    const IniDocument &document() const;
    /// True when bytes() differs from what was loaded or last saved (from
    /// nothing, for a file not on disk yet).
    bool modified() const;

    /// The thirteen settings in start-up lookup order (settingLookups).
    std::vector<SettingState> settings() const;
    /// One setting by its INI key name; nullopt-valued state for an unknown name.
    SettingState setting(std::string_view key) const;

    /// Sets one setting by its INI key name. Hotkeys take codes 1..254,
    /// switches 0 or 1, MusicToSkip 0 (none), 1 or 2; anything else is
    /// refused with the reason in error and changes nothing.
    bool set(std::string_view key, std::int32_t value, std::string &error);
    /// Puts back the module's default for one setting; one the file does not
    /// set is left alone, as the module already takes its default.
    bool resetToDefault(std::string_view key, std::string &error);

    /// Hotkeys that share a code from 1 to 254 (no key has another), each
    /// group in poll order, groups in the poll order of their first.
    std::vector<SharedHotkey> sharedHotkeys() const;
    /// veltrane-check's findings for bytes(), from the same analysis, and
    /// what its place means: whether the module could read the file from its
    /// folder at all, and a copy in the player's VirtualStore; made
    /// once after each change, when first asked for.
    const Analysis &analysis() const;
    /// True when the module would refuse to load bytes().
    bool refusesToLoad() const;

    /// True when the file on disk is no longer what was read or last saved.
    bool changedOnDisk() const;
    /// Writes bytes() through the safe replace. Refuses bytes the module would
    /// not load, and a file changed on disk unless overwriteChanged is set:
    /// looked at while other saves are held off, right before the new file
    /// takes the old one's place, so a save meanwhile is never undone unseen.
    SaveOutcome save(const FileSteps &steps, bool overwriteChanged, std::string &error);
    /// save, choosing whether bytes the module would refuse are written.
    SaveOutcome save(const FileSteps &steps, bool overwriteChanged, UnloadableBytes unloadable,
                     std::string &error);

    /// The bytes the model takes to be on disk: as loaded or last saved
    /// (empty when the file is not on disk).
    const std::string &savedBytes() const;
    /// The checks of save before any write: Saved when bytes() may be
    /// written, otherwise the outcome save would give, with error.
    SaveOutcome mayWrite(bool overwriteChanged, UnloadableBytes unloadable, std::string &error) const;
    /// Takes note that the file now holds bytes(), written by another
    /// program (the elevated copy of the settings window).
    void markSaved();
    /// A new file the last failed save could not remove, beside the file; empty when none.
    const std::filesystem::path &leftover() const;
    /// True when the last save left the file changed and its old content in leftover().
    bool leftoverHoldsOldContent() const;

  private:
    void start(const std::filesystem::path &path, std::string bytes, bool existsOnDisk);
    void changed();
    const IniDocument &parsedNow() const;
    std::string changedOnDiskReason() const;
    void findPlace();

    std::filesystem::path filePath;
    std::string current;
    // What the file holds on disk as far as the model knows: current itself
    // until the first change, then the old bytes moved aside.
    std::string saved;
    bool savedIsCurrent = false;
    bool existedOnDisk = false;
    // Made when first asked for after a change: a 50 MB file takes a second
    // to analyse, and the edits of --set never ask.
    mutable IniDocument parsed;
    mutable bool parsedStale = true;
    std::filesystem::path lastLeftover;
    bool lastLeftoverHoldsOld = false;
    mutable Analysis findings;
    mutable bool findingsStale = true;
    /// Why the file could not be read again to compare it; empty when it could.
    mutable std::string rereadFailure;
    /// What the file's place means: the module cannot read it there, or the game reads a copy.
    std::vector<Finding> placeFindings;
};

/// The sample Veltrane.ini (every key at its default, each line explained),
/// for a player who has none yet. CR LF line ends.
std::string sampleIniBytes();

} // namespace veltrane
