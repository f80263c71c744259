// The module's INI file: found beside the module, read once, queried as
// 32-bit integers with defaults.
#pragma once

#include <cstdint>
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
/// errors of getInt. Gives the same result with every C runtime.
std::int32_t parseInt32(std::string_view text, int base);

} // namespace veltrane
