/*
 * Decides whether Wine will load the ASI loader from the game folder or its own DLL of that name,
 * and reports a finding when it won't or when that can't be told. Under Wine, the decision uses
 * facts gathered beforehand: the environment variable is consulted first, then the registry.
 * Elsewhere, a game path containing drive_c leads to the prefix's user.reg, which is parsed as
 * text. Either way one override string results, and its first entry settles the answer. The text
 * parsers compare DLL names in one normalized form.
 */
#include "tools/install/wine_overrides.h"

#include "tools/install/install_files.h"
#include "tools/system/console.h"
#include "tools/system/files.h"
#include "tools/system/wine.h"

namespace veltrane {
namespace {

constexpr std::size_t UserRegBytes = 32u << 20;

} // namespace

std::string overrideName(std::string name)
{
    // Trimming and lowering come first so the tests below see a bare name: " *DInput8.DLL "
    // becomes "*dinput8.dll", then "dinput8.dll", then "dinput8".
    name = lowerCase(trimmedText(name));
    if (!name.empty() && name[0] == '*')
        name.erase(0, 1);
    if (endsWith(name, ".dll"))
        name.resize(name.size() - 4);
    return name;
}

WineFacts systemWine()
{
    WineFacts facts;
    facts.underWine = tool::runningUnderWine();
    if (facts.underWine)
        facts.environment = tool::environmentVariable("WINEDLLOVERRIDES");
    facts.registryValue = tool::userRegistryText;
    // Goes through the same search as a direct registryOverride call but keeps only the value,
    // dropping the key and name where it was found.
    facts.registry = [](const std::string &exe, const std::string &dll) -> std::optional<std::string> {
        const auto found = registryOverride(tool::userRegistryText, exe, dll);
        return found ? std::optional<std::string>(found->value) : std::nullopt;
    };
    return facts;
}

std::optional<RegistryOverride> registryOverride(const RegistryReader &read, const std::string &exe,
                                                 const std::string &dll)
{
    // The key is the outer loop, so "*dinput8" under the executable's own key beats plain
    // "dinput8" under the global one. An empty value still counts as found and ends the search.
    for (const std::string &key : {"Software\\Wine\\AppDefaults\\" + exe + "\\DllOverrides",
                                   std::string("Software\\Wine\\DllOverrides")})
        // Wine also takes "*name", for the DLL wherever it is loaded from.
        for (const std::string &name : {dll, "*" + dll})
            if (std::optional<std::string> value = read(key, name))
                return RegistryOverride{key, name, std::move(*value)};
    return std::nullopt;
}

bool wineGivesTheLoader(const WineFacts &wine, const std::filesystem::path &game, const std::string &exe,
                        const std::string &loaderName, const std::filesystem::path &loader,
                        std::vector<InstallFinding> &findings)
{
    std::optional<std::string> override;
    std::string where;
    bool known = false; // the game's own environment or the files say so for certain
    if (wine.underWine) {
        if (wine.environment)
            if ((override = environmentOverride(*wine.environment, loaderName)))
                where = wine.environmentIsTheGames ? "The game's WINEDLLOVERRIDES" : "WINEDLLOVERRIDES";
        // The registry is asked only when the environment doesn't name the DLL. An entry such as
        // "dinput8=" does name it, with an empty value, so it keeps the registry out.
        if (!override && wine.registry && (override = wine.registry(exe, loaderName)))
            where = "The registry's DllOverrides";
        // With the game's own environment in hand, finding no override is proof rather than doubt,
        // and leads to WillNotLoad below.
        known = wine.environmentIsTheGames;
    } else {
        const std::string path = tool::displayPath(game);
        const std::size_t drive = path.find("drive_c");
        if (drive == std::string::npos)
            return true;
        // The prefix is whatever precedes drive_c: "/home/p/pfx/drive_c/Games" gives
        // "/home/p/pfx/user.reg".
        const std::filesystem::path userReg = std::filesystem::path(path.substr(0, drive)) / "user.reg";
        std::string text, why;
        if (!tool::readFileAt(userReg, 0, UserRegBytes, text, why)) {
            findings.push_back(
                {InstallSeverity::Note,
                 "Wine's settings not read",
                 "This game folder lies in a Wine prefix, whose settings say whether Wine loads the "
                 "loader.",
                 "Cannot read " + tool::displayPath(userReg) + ": " + why + ".",
                 "check that the game starts with WINEDLLOVERRIDES=\"" + loaderName + "=n,b\".",
                 {}});
            return true;
        }
        // known stays false on this path, so a user.reg without an entry ends in the finding to
        // check, not in a refusal.
        if ((override = userRegOverride(text, exe, loaderName)))
            where = tool::displayPath(userReg);
    }
    if (override && loadsNativeFirst(*override))
        return true;
    const std::string dll = loaderName + ".dll";
    const std::string fix =
        "add the launch option WINEDLLOVERRIDES=\"" + loaderName +
        "=n,b\" %command% (in Steam, the game's Properties, Launch Options), or in winecfg's "
        "Libraries add " +
        loaderName + " as \"native, builtin\".";
    if (override || known) {
        findings.push_back({InstallSeverity::WillNotLoad, "Wine loads its own " + dll,
                            "Wine (or Proton) uses its own " + dll +
                                " in place of the loader's unless told otherwise, so the loader, and "
                                "Veltrane with it, never loads.",
                            override ? where + " sets " + loaderName + " to \"" + *override +
                                           "\", which loads Wine's own first."
                                     : "The game starts with no DLL override for " + loaderName + ".",
                            fix, loader});
        return false;
    }
    // A launch option (Steam, Lutris) lives where no file here tells.
    findings.push_back(
        {InstallSeverity::Misleads, WineCheckTitle,
         "Under Wine (or Proton) the game gets Wine's own " + dll +
             " unless it starts with an override for it; nothing here sets one, but the game's launch "
             "options "
             "may.",
         "No DLL override for " + loaderName + " in this program's environment or the prefix's registry.",
         "check the game's launch options for WINEDLLOVERRIDES=\"" + loaderName +
             "=n,b\" %command%; if it is "
             "not there, " +
             fix,
         loader});
    // True here means only that loading wasn't ruled out; the doubt is carried by the finding.
    return true;
}

bool loadsNativeFirst(const std::string &value)
{
    // Only the first entry counts: "n,b" gives "n" and passes, while "b,n" gives "b" and fails.
    // Without a comma, find returns npos and the whole value is taken; an empty value fails.
    const std::string first = lowerCase(trimmedText(value.substr(0, value.find(','))));
    return first == "n" || first == "native";
}

std::optional<std::string> environmentOverride(const std::string &variable, const std::string &dll)
{
    std::optional<std::string> found;
    std::size_t at = 0;
    // For "dinput8,dsound=n,b;d3d9=b" (25 characters) the entries start at 0 and 19; at then
    // becomes 26 and the loop ends.
    while (at <= variable.size()) {
        std::size_t end = variable.find(';', at);
        if (end == std::string::npos)
            end = variable.size();
        const std::string entry = variable.substr(at, end - at);
        at = end + 1;
        const std::size_t equals = entry.find('=');
        // Cutting at '=' before splitting at commas keeps the commas of "n,b" out of the names. An
        // entry without '=' is all names, with an empty value.
        const std::string names = entry.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : trimmedText(entry.substr(equals + 1));
        std::size_t from = 0;
        while (from <= names.size()) {
            std::size_t comma = names.find(',', from);
            if (comma == std::string::npos)
                comma = names.size();
            if (overrideName(names.substr(from, comma - from)) == overrideName(dll))
                found = value;
            from = comma + 1;
        }
    }
    return found;
}

std::optional<std::string> userRegOverride(const std::string &userReg, const std::string &exe,
                                           const std::string &dll)
{
    // user.reg writes each backslash in a section name twice, hence four in the literal. The text
    // is lower case to match section, which is lowered below.
    const std::string perExe = "[software\\\\wine\\\\appdefaults\\\\" + lowerCase(exe) + "\\\\dlloverrides]";
    const std::string global = "[software\\\\wine\\\\dlloverrides]";
    // Kept apart so that the order of the two sections in the file doesn't matter.
    std::optional<std::string> own, prefix;
    std::string section;
    std::size_t at = 0;
    while (at < userReg.size()) {
        std::size_t end = userReg.find('\n', at);
        if (end == std::string::npos)
            end = userReg.size();
        const std::string line = trimmedText(userReg.substr(at, end - at));
        at = end + 1;
        if (!line.empty() && line[0] == '[') {
            // Cutting after ']' drops the timestamp Wine writes behind a section name. Without a
            // ']', npos + 1 wraps to 0, section becomes empty and its lines are skipped.
            section = lowerCase(line.substr(0, line.find(']') + 1));
            continue;
        }
        if (section != perExe && section != global)
            continue;
        // "dinput8"="native,builtin", or "*dinput8"=...
        const std::size_t equals = line.find("\"=\"");
        // Lets through only quoted text values; a dword line has no quote after its '='. In
        // "dinput8"="native,builtin" (26 characters) equals is 8, so the name is 7 characters from
        // 1 and the value 14 from 11.
        if (line.size() < 5 || line[0] != '"' || equals == std::string::npos || line.back() != '"')
            continue;
        if (overrideName(line.substr(1, equals - 1)) != overrideName(dll))
            continue;
        (section == perExe ? own : prefix) = line.substr(equals + 3, line.size() - equals - 4);
    }
    return own ? own : prefix;
}

} // namespace veltrane
