#include "tools/system/module_view.h"

#include "tools/ini/ini_text.h"

namespace veltrane::tool {

std::filesystem::path defaultIniPath()
{
    return "Veltrane.ini";
}

bool readAsModule(const std::filesystem::path &, std::string_view bytes, IniDocument &document)
{
    document = settingsDocument(bytes);
    return true;
}

std::optional<NarrowModulePath> modulePathBeside(const std::filesystem::path &)
{
    // The same file has another path on Windows (Z:\... under Wine, or a
    // shared disk's), and the code page is Windows' own setting.
    return std::nullopt;
}

std::optional<std::filesystem::path> virtualStoreCopy(const std::filesystem::path &)
{
    // Only Windows makes such copies, for programs that run without a manifest.
    return std::nullopt;
}

} // namespace veltrane::tool
