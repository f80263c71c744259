// veltrane-check: reads a Veltrane.ini with the module's own code and prints
// the thirteen settings as the module will see them. The module itself shows
// nothing when a value is wrong; this is how a player finds out.
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "config/config_file.h"
#include "startup/settings.h"
#include "tools/key_names.h"

namespace {

using veltrane::ConfigFile;
using veltrane::SettingLookup;

// No stored value holds a line feed, since lines are split at them.
const std::string NotInFile = "\n";

// Makes a raw value fit between quotes on one line: control bytes, quotes and backslashes become
// hex escapes, so a tab shows as \x09. Bytes from 0x80 up pass unchanged.
std::string printable(const std::string &raw)
{
    // Counts bytes of the raw value, not of the output: sixty control bytes print as 240
    // characters.
    constexpr std::size_t Longest = 60;
    std::string shown;
    for (std::size_t i = 0; i < raw.size() && i < Longest; ++i) {
        // Where char is signed, a byte such as 0xE9 would be negative and pass for a control byte
        // below 0x20.
        const auto byte = static_cast<unsigned char>(raw[i]);
        if (byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += static_cast<char>(byte);
        }
    }
    if (raw.size() > Longest)
        shown += "...";
    return shown;
}

// The section decides first, then the key: KeysConfig values are named as virtual keys,
// MusicToSkip has its own wording, and the rest read as switches. Only 1 counts as on, so 2 and -1
// both print "off".
std::string meaning(const SettingLookup &lookup, std::int32_t value)
{
    const std::string section = lookup.section;
    const std::string key = lookup.key;
    if (section == "KeysConfig")
        return veltrane::virtualKeyName(value);
    if (key == "MusicToSkip") {
        if (value == 1)
            return "licensed music";
        if (value == 2)
            return "canyon music";
        return "none: the music key does nothing";
    }
    return value == 1 ? "on" : "off";
}

} // namespace

// Exits with 2 for too many arguments, 1 at the first value that cannot be read, and 0 otherwise,
// even when there is no file and the defaults are shown.
int main(int argc, char **argv)
{
    if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))) {
        std::printf("usage: veltrane-check [path to Veltrane.ini]\n"
                    "Prints the settings the Veltrane module will use with this file.\n");
        return argc > 2 ? 2 : 0;
    }
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("veltrane-check %s\n", VELTRANE_VERSION);
        return 0;
    }
    const std::filesystem::path given = argc == 2 ? argv[1] : "Veltrane.ini";
    std::error_code ignored;
    const std::string path = std::filesystem::absolute(given, ignored).string();

    // An absolute path holds ":" on Windows and has no directory to prepend
    // where the module path is empty, so the module's rules keep it as it is.
    const ConfigFile config(path);
    if (std::filesystem::is_regular_file(config.filePath(), ignored))
        std::printf("Reading %s\n", config.filePath().c_str());
    else
        std::printf("No file at %s: the module will use every default.\n", config.filePath().c_str());

    veltrane::Settings read;
    const char *currentSection = "";
    for (const SettingLookup &lookup : veltrane::settingLookups) {
        // Compares the text, not the pointers. A heading is printed at each change of section, so
        // a section's entries must stand together in settingLookups or its heading repeats.
        if (std::string(currentSection) != lookup.section) {
            currentSection = lookup.section;
            std::printf("[%s]\n", currentSection);
        }
        // Fetched as text before the conversion, so the error message can quote it. The impossible
        // default also tells a missing key from one the file sets to the default value.
        const std::string raw = config.contents().get(lookup.section, lookup.key, NotInFile);
        std::int32_t value = 0;
        try {
            value = config.getInt(lookup.section, lookup.key, lookup.defaultValue);
        } catch (const std::exception &error) {
            std::printf("  %-16s cannot be read: \"%s\" (%s)\n", lookup.key, printable(raw).c_str(), error.what());
            std::printf("Error: [%s] %s = \"%s\" is %s.\n"
                        "The module will refuse to load with this file.\n",
                        lookup.section, lookup.key, printable(raw).c_str(),
                        dynamic_cast<const std::out_of_range *>(&error) ? "beyond the 32-bit range"
                                                                         : "not a number");
            return 1;
        }
        // Each lookup carries a pointer to the Settings member it fills, so the loop needs no code
        // per setting.
        read.*lookup.field = value;
        std::printf("  %-16s = %-11d %-28s %s\n", lookup.key, value, meaning(lookup, value).c_str(),
                    raw == NotInFile ? "(default)" : "(from file)");
    }
    // Must follow the loop, which is what fills MusicToSkip.
    read.MusicSkipChoice = veltrane::musicSkipChoiceFor(read.MusicToSkip);
    std::printf("The music key skips: %s\n",
                read.MusicSkipChoice == 1   ? "the licensed music"
                : read.MusicSkipChoice == 2 ? "the canyon music"
                                            : "nothing");
    return 0;
}
