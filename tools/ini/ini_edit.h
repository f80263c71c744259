// veltrane-check --set: changes one setting in the player's file, leaving
// every other byte as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/ini_document.h"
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

/// The file's bytes with the setting changed where the module reads it, or
/// added under its section, which is made when missing. Only the number
/// changes: every other byte stays, comments and anything a player reads as
/// one included (in "0 // off for now" the module reads the note as part of
/// the value; it stays after the number). A hotkey's comment that starts with
/// the old key's name ("; F3 (0x72): rain") gets the new one; a line without a
/// comment gets the key's name as one. New lines end as most lines of the file
/// do (CR LF or LF; CR LF in a file with neither) and never split a line, not
/// even one that a byte 0x1A cuts short for the module. Nothing, with the
/// reason in error, for UTF-16 text and for a file whose last line read goes
/// on past a byte 0x1A and that has no header to put a new section before.
std::optional<std::string> applyEdit(std::string_view bytes, const SettingEdit &edit, std::string &error);
/// applyEdit with the document the module makes of bytes, already made.
std::optional<std::string> applyEdit(std::string_view bytes, const SettingEdit &edit,
                                     const IniDocument &document, std::string &error);

/// Where an edit put the setting: the section the module now reads it from,
/// by the name the file gives it, and the one line, as written, that holds it.
struct EditedLine {
    std::string section;
    std::string line;
};
/// applyEdit saying, in changed, where it put the setting.
std::optional<std::string> applyEdit(std::string_view bytes, const SettingEdit &edit,
                                     const IniDocument &document, std::string &error, EditedLine &changed);

/// Brings document, the module's reading of a file, to its reading of the
/// file after an edit, with the module's own rules on the edited line alone:
/// the rest of the file is as it was, so a big file is not parsed again.
/// False, leaving document as it was, for a line that does not set the
/// setting (never one of applyEdit's): then only a whole reading will do.
bool applyToDocument(IniDocument &document, const SettingEdit &edit, const EditedLine &changed);

} // namespace veltrane
