// veltrane-settings: the players' window onto Veltrane.ini. Double-clicked,
// it edits the Veltrane.ini beside itself; given a path, that file (given a
// game folder, the one Veltrane reads there). Started
// by itself with administrator rights, it makes one save, or one repair or
// its Undo, and ends.
#include "tools/elevated/elevated_repair_start.h"
#include "tools/elevated/elevated_save.h"
#include "tools/settings/settings_open.h"
#include "tools/settings/settings_window.h"
#include "tools/system/console.h"
#include "tools/system/module_view.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    // Before anything loads a DLL by name: players start it from a Downloads folder.
    veltrane::tool::loadLibrariesOnlyFromTheSystem();
    // The wide command line, so that a path in any script survives.
    const auto arguments = veltrane::tool::arguments(0, nullptr);
    if (const std::optional<int> status = veltrane::gui::elevatedSaveFromArguments(arguments))
        return *status;
    if (const std::optional<int> status = veltrane::gui::elevatedRepairFromArguments(arguments))
        return *status;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    const std::filesystem::path path =
        arguments.empty() ? veltrane::tool::defaultIniPath() : veltrane::tool::pathFromArgument(arguments[0]);
    veltrane::SettingsModel model;
    if (!veltrane::gui::openSettingsFile(nullptr, path, model))
        return 1;
    return veltrane::gui::runSettingsWindow(instance, model);
}
