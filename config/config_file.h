// The module's INI file: found beside the module, read once, queried as
// 32-bit integers with defaults.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "config/ini_document.h"

namespace veltrane {

/// The INI file as the start-up sequence sees it. Not copied or moved.
class ConfigFile {
public:
    /// Resolves fileName against the module's own path, reads the whole file
    /// and parses it. A missing, unreadable or empty file leaves the
    /// document empty; nothing is reported.
    explicit ConfigFile(std::string_view fileName);
    ConfigFile(const ConfigFile &) = delete;
    ConfigFile &operator=(const ConfigFile &) = delete;

    /// Where the INI file lies, by three rules: an empty name gives the module
    /// path up to its last "." plus ".ini"; a name holding ":" is used as is;
    /// any other name goes after the module path's last backslash (or stands
    /// alone when there is none). Only "\" separates directories.
    static std::string resolvePath(std::string_view fileName, std::string_view modulePath);

    /// The value of key in section read as an integer (base 16 when it begins
    /// with "0x" or "0X", else base 10, the rest after the digits ignored), or
    /// defaultValue when the section or key is missing. Throws
    /// std::invalid_argument("invalid stoi argument") when no digit is read
    /// (an empty value included) and std::out_of_range("stoi argument out of
    /// range") beyond the 32-bit range.
    std::int32_t getInt(const std::string &section, const std::string &key,
                        std::int32_t defaultValue) const;

    /// The resolved path of the file.
    const std::string &filePath() const { return path; }
    /// The parsed content; empty when the file did not open or held nothing.
    const IniDocument &contents() const { return document; }

private:
    std::string path;
    IniDocument document;
};

/// Reads text as strtol does in the C locale, in base 10 or 16, with the
/// errors of getInt. Gives the same result with every C runtime. When read
/// is given, it receives how many bytes the number took (what follows is
/// ignored by the module).
std::int32_t parseInt32(std::string_view text, int base, std::size_t *read = nullptr);

/// Why parseInt32 refuses a text: the exception it throws.
enum class IntRefusal { NoDigit, OutOfRange };

/// parseInt32 without exceptions, for the players' programs, which read
/// millions of values: the number, or nullopt with the reason in refused.
/// read is set as parseInt32 sets it (also for a number out of range).
std::optional<std::int32_t> readInt32(std::string_view text, int base, std::size_t *read = nullptr,
                                      IntRefusal *refused = nullptr);

/// How the module reads its file: opened as text for input, its whole content
/// copied into a string stream in one go, closed, and only then parsed.
/// Returns false, leaving the document alone, when the file does not open.
/// The module passes its narrow path; a tool may pass a std::filesystem::path
/// to reach files a narrow path cannot name, and reads the same way.
template <class Path> bool loadIniFile(const Path &path, IniDocument &document)
{
    std::stringstream content;
    {
        std::ifstream file(path, std::ios::in);
        if (!file.is_open())
            return false;
        content << file.rdbuf();
    }
    document.parse(content);
    return true;
}

/// ConfigFile::getInt on any document: the same base choice and errors.
std::int32_t intSetting(const IniDocument &document, const std::string &section, const std::string &key,
                        std::int32_t defaultValue);

} // namespace veltrane
