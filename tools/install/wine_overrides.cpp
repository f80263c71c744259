#include "tools/install/wine_overrides.h"

#include "tools/install/install_files.h"
#include "tools/system/tool_platform.h"

namespace veltrane {
namespace {

// A DLL's name as Wine compares it: lower case, without ".dll".
std::string overrideName(std::string name)
{
    name = lowerCase(trimmedText(name));
    if (!name.empty() && name[0] == '*')
        name.erase(0, 1);
    if (endsWith(name, ".dll"))
        name.resize(name.size() - 4);
    return name;
}

} // namespace

WineFacts systemWine()
{
    WineFacts facts;
    facts.underWine = tool::runningUnderWine();
    if (facts.underWine)
        facts.environment = tool::environmentVariable("WINEDLLOVERRIDES");
    facts.registry = tool::wineRegistryOverride;
    return facts;
}

bool loadsNativeFirst(const std::string &value)
{
    const std::string first = lowerCase(trimmedText(value.substr(0, value.find(','))));
    return first == "n" || first == "native";
}

std::optional<std::string> environmentOverride(const std::string &variable, const std::string &dll)
{
    std::optional<std::string> found;
    std::size_t at = 0;
    while (at <= variable.size()) {
        std::size_t end = variable.find(';', at);
        if (end == std::string::npos)
            end = variable.size();
        const std::string entry = variable.substr(at, end - at);
        at = end + 1;
        const std::size_t equals = entry.find('=');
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
    const std::string perExe = "[software\\\\wine\\\\appdefaults\\\\" + lowerCase(exe) + "\\\\dlloverrides]";
    const std::string global = "[software\\\\wine\\\\dlloverrides]";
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
            section = lowerCase(line.substr(0, line.find(']') + 1));
            continue;
        }
        if (section != perExe && section != global)
            continue;
        // "dinput8"="native,builtin", or "*dinput8"=...
        const std::size_t equals = line.find("\"=\"");
        if (line.size() < 5 || line[0] != '"' || equals == std::string::npos || line.back() != '"')
            continue;
        if (overrideName(line.substr(1, equals - 1)) != overrideName(dll))
            continue;
        (section == perExe ? own : prefix) = line.substr(equals + 3, line.size() - equals - 4);
    }
    return own ? own : prefix;
}

} // namespace veltrane
