#include "tools/settings/settings_open.h"

#include <system_error>

#include "tools/elevated/elevated_save.h"
#include "tools/install/installation.h"
#include "tools/settings/settings_text.h"
#include "tools/settings/settings_window.h"
#include "tools/system/safe_replace.h"

namespace veltrane::gui {
namespace {

// A task dialog of command links and Cancel: the button pressed, IDCANCEL
// when none was (or the dialog could not be shown).
template <std::size_t N>
int askWithLinks(HWND owner, const wchar_t *instruction, const std::wstring &content,
                 const TASKDIALOG_BUTTON (&buttons)[N])
{
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    config.dwFlags = TDF_USE_COMMAND_LINKS | TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    config.pszWindowTitle = L"Veltrane settings";
    config.pszMainInstruction = instruction;
    config.pszContent = content.c_str();
    config.cButtons = N;
    config.pButtons = buttons;
    config.nDefaultButton = buttons[0].nButtonID;
    int pressed = IDCANCEL;
    if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr)))
        return IDCANCEL;
    return pressed;
}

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
    const int pressed = askWithLinks(owner, L"There is no Veltrane.ini here yet", content, buttons);
    return pressed == CreateButton ? MissingChoice::Create
           : pressed == PickButton ? MissingChoice::Pick
                                   : MissingChoice::Quit;
}

constexpr int AsAdministratorButton = 103;

// Windows refused to make the file for lack of rights (a game under Program
// Files): the same route as Save, a copy of this program as administrator.
bool askToCreateAsAdministrator(HWND owner, const std::filesystem::path &path)
{
    // Said of this folder only: whether it is a game's under Program Files is not known here.
    const std::wstring content =
        L"Windows lets only an administrator make files in " + path.parent_path().native() + L".";
    const TASKDIALOG_BUTTON buttons[] = {
        {AsAdministratorButton,
         L"&Create it as administrator\nWindows asks for an administrator's permission, "
         L"then Veltrane.ini is made there"},
    };
    return askWithLinks(owner, L"Making Veltrane.ini here needs administrator rights", content, buttons) ==
           AsAdministratorButton;
}

// Makes the sample at path through an elevated copy; false, with the reason, when it did not.
bool createAsAdministrator(HWND owner, const std::filesystem::path &path, std::string &error)
{
    SettingsModel fresh;
    fresh.loadBytes(path, sampleIniBytes(), false);
    return saveAsAdministrator(owner, fresh, error) == SaveOutcome::Saved;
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
            const SaveOutcome made = replaceFileSafely(path, sampleIniBytes(), realFileSteps(), error);
            if (made == SaveOutcome::NeedsAdministrator && askToCreateAsAdministrator(owner, path)) {
                error.clear();
                if (createAsAdministrator(owner, path, error) || error.empty())
                    continue; // made, or the permission not given: asked about again
            }
            if (made != SaveOutcome::Saved) {
                if (!tell(owner, L"Veltrane.ini could not be created. " + widened(sentence(error)) +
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
