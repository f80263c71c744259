// One finding about the installation: how much it matters, what happens in
// the game, what was found and the one fix, in players' words.
#pragma once

#include <filesystem>
#include <string>

namespace veltrane {

/// How much a finding about the installation matters.
enum class InstallSeverity {
    WillNotLoad, ///< Veltrane will not load in this game
    Misleads,    ///< it loads, but not as the player expects
    Note,        ///< worth knowing; changes nothing
};

/// The titles of the findings other lines point to.
inline constexpr const char *UnreadFileTitle = "No copy of Veltrane reads this file";
inline constexpr const char *WineCheckTitle = "Check that Wine uses the loader";

/// One finding about the installation.
struct InstallFinding {
    InstallSeverity severity = InstallSeverity::Note;
    std::string title;          ///< a few words: "No ASI loader"
    std::string what;           ///< what happens in the game
    std::string evidence;       ///< what was found, against what is needed
    std::string fix;            ///< the one fix
    std::filesystem::path file; ///< the file in question, for a player to find; may be empty
};

} // namespace veltrane
