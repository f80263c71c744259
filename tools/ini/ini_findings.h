// What a Veltrane.ini does that its writer may not expect: every line the
// module ignores, reads differently or refuses, found by the module's own
// line rules, each with what the module does and how to fix it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ini_document.h"
#include "tools/ini/ini_text.h"
#include "tools/ini/setting_names.h"

namespace veltrane {

/// The kinds of finding, one per pitfall; the order is only for counting.
enum class FindingKind {
    UnreadableValue,
    UnknownKey,
    UnknownSection,
    WrongSection,
    ShadowedSection,
    DuplicateKey,
    SharedKeyCode,
    KeyCodeOutOfRange,
    SwitchNotZeroOrOne,
    MusicNotOneOrTwo,
    TrailingText,
    Utf16,
    EndOfFileByte,
    NulBytes,
    HugeFile,
    LongLine,
    BeforeAnyHeader,
    NoEquals,
    IgnoredLine,       ///< a line of a block the module never reads, and what it uses instead
    UnreachableFolder, ///< the module, put beside this file, could not find or open it
    EditorLineBreak,   ///< a line break an editor shows and the module does not (a lone CR)
    VirtualStoreCopy,  ///< the game, without administrator rights, reads Windows' copy of this file instead
    InterruptedSave,   ///< a new file an interrupted save left beside this one
};
inline constexpr std::size_t FindingKinds = 23;

/// One finding: where, the line as written, what the module does, the fix.
/// Lines are counted as a player's editor counts them (Notepad breaks lines at
/// CR, LF and CR LF); the module breaks them at LF only, so after a lone CR
/// its count, moduleLine, is smaller. Every text names lines the editor's way.
struct Finding {
    FindingKind kind;
    std::size_t line;  ///< 1-based, as the editor shows; 0 for the file as a whole
    std::string shown; ///< the module's line (the editor's for a line break) escaped; empty for line 0
    std::string what;  ///< what the module does with it, in plain words
    std::string fix;   ///< the remedy in a few words
    bool ignoredBlock = false;  ///< the line lies in a block the module never reads
    std::size_t moduleLine = 0; ///< the module's own line (split at LF only); 0 for the file as a whole
    // For front ends that word findings their own way and offer fixes.
    const SettingLookup *setting = nullptr;  ///< the setting whose value the finding is about, if one
    const SettingLookup *acting = nullptr;   ///< for a shared key: the hotkey that acts on it
    std::optional<std::int32_t> suggested{}; ///< a value that would fix it, when one is sure
};

/// Everything found in one file.
struct Analysis {
    std::vector<Finding> findings;                    ///< in line order; at most a few of each kind
    std::array<std::size_t, FindingKinds> unlisted{}; ///< findings beyond those, by kind
    bool refusesToLoad = false;                       ///< a setting's value cannot be read
    std::size_t total() const;                        ///< listed and unlisted together
};

/// Findings listed per kind; more are only counted, so a huge file of
/// mistakes stays readable and fast.
inline constexpr std::size_t ListedPerKind = 20;

/// Files beyond these sizes are surely not written by hand.
inline constexpr std::size_t HugeFileBytes = 1 << 20;
inline constexpr std::size_t LongLineBytes = 4096;

/// Analyses the file's bytes as on disk against the document the module
/// makes of them (which decides what loads). Never throws but for memory.
Analysis analyseIni(std::string_view bytes, const IniDocument &asModuleReads);

} // namespace veltrane
