#include "tools/settings/settings_open.h"

#include <system_error>

#include "tools/install/installation.h"
#include "tools/system/safe_replace.h"
#include "tools/settings/settings_window.h"

namespace veltrane::gui {
namespace {

enum class MissingChoice { Create, Pick, Quit };

constexpr int CreateButton = 101;
constexpr int PickButton = 102;

MissingChoice askAboutMissing(HWND owner, const std::filesystem::path &path)
{
    const std::wstring content = L"Veltrane reads its settings from " + path.native() +
                                 L", and there is no such file. Without it, Veltrane uses every default.";
    const TASKDIALOG_BUTTON buttons[] = {
        {CreateButton, L"&Create Veltrane.ini there\nEvery setting at its default, each line explained"},
        {PickButton, L"&Open another file...\nA Veltrane.ini somewhere else"},
    };
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    config.dwFlags = TDF_USE_COMMAND_LINKS | TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    config.pszWindowTitle = L"Veltrane settings";
    config.pszMainInstruction = L"There is no Veltrane.ini here yet";
    config.pszContent = content.c_str();
    config.cButtons = ARRAYSIZE(buttons);
    config.pButtons = buttons;
    config.nDefaultButton = CreateButton;
    int pressed = IDCANCEL;
    if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr)))
        return MissingChoice::Quit;
    return pressed == CreateButton ? MissingChoice::Create
           : pressed == PickButton ? MissingChoice::Pick
                                   : MissingChoice::Quit;
}

bool tell(HWND owner, const std::wstring &text)
{
    return MessageBoxW(owner, text.c_str(), L"Veltrane settings", MB_OKCANCEL | MB_ICONWARNING) == IDOK;
}

} // namespace

std::optional<std::filesystem::path> pickIniFile(HWND owner, const std::filesystem::path &folder)
{
    std::wstring file(32768, L'\0');
    const std::wstring start = folder.native();
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = L"Settings (*.ini)\0*.ini\0All files\0*.*\0";
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = start.empty() ? nullptr : start.c_str();
    dialog.lpstrTitle = L"Open a Veltrane.ini";
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&dialog))
        return std::nullopt;
    file.resize(wcslen(file.c_str()));
    return std::filesystem::path(file);
}

bool openSettingsFile(HWND owner, std::filesystem::path path, SettingsModel &model)
{
    // A game folder stands for the Veltrane.ini that Veltrane reads there.
    std::error_code notFolder;
    if (std::filesystem::is_directory(path, notFolder) && path.extension() != L".ini")
        path = iniInFolder(path);
    for (;;) {
        std::error_code missing;
        if (!std::filesystem::exists(path, missing)) {
            const MissingChoice choice = askAboutMissing(owner, path);
            if (choice == MissingChoice::Quit)
                return false;
            if (choice == MissingChoice::Pick) {
                if (auto picked = pickIniFile(owner, path.parent_path()))
                    path = *picked;
                continue;
            }
            // Made on disk at once, as the player asked, and then read back
            // like any other file.
            std::string error;
            if (replaceFileSafely(path, sampleIniBytes(), realFileSteps(), error) !=
                ReplaceOutcome::Replaced) {
                if (!tell(owner, L"Veltrane.ini could not be created: " + widened(error) +
                                     L"\n\nOK: pick another file. Cancel: quit."))
                    return false;
                if (auto picked = pickIniFile(owner, path.parent_path()))
                    path = *picked;
            }
            continue;
        }
        std::string error;
        if (model.load(path, error))
            return true;
        if (!tell(owner, path.native() + L" cannot be read: " + widened(error) +
                             L"\n\nOK: pick another file. Cancel: quit."))
            return false;
        auto picked = pickIniFile(owner, path.parent_path());
        if (!picked)
            return false;
        path = *picked;
    }
}

} // namespace veltrane::gui
