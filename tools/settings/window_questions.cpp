// The questions the settings window asks over its dialog. While one is open
// the file is not looked at; it is once the box is gone, as a change made
// meanwhile (or the activation it gives back) must not be missed.
#include <algorithm>
#include <vector>

#include "tools/elevated/elevated_save.h"
#include "tools/settings/keep_both.h"
#include "tools/settings/settings_dialog.h"
#include "tools/settings/settings_window.h"

namespace veltrane::gui {
namespace {

constexpr int LoadTheirs = 201;
constexpr int KeepMine = 202;
constexpr int KeepBoth = 203;
constexpr int AsAdministrator = 301;

std::wstring fileName()
{
    return window.model->path().filename().native();
}

// A question with command links, one per choice; the first is the default.
// Cancel (or Esc) gives cancelled.
int askChoice(const wchar_t *instruction, const std::wstring &content,
              const std::vector<TASKDIALOG_BUTTON> &choices, int cancelled, bool cancelButton)
{
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = window.dialog;
    config.dwFlags = TDF_USE_COMMAND_LINKS | TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = cancelButton ? TDCBF_CANCEL_BUTTON : 0;
    config.pszWindowTitle = L"Veltrane settings";
    config.pszMainInstruction = instruction;
    config.pszContent = content.c_str();
    config.cButtons = static_cast<UINT>(choices.size());
    config.pButtons = choices.data();
    config.nDefaultButton = choices.front().nButtonID;
    int pressed = cancelled;
    ++window.asking;
    if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr)))
        pressed = cancelled;
    --window.asking;
    PostMessageW(window.dialog, CheckDisk, 0, 0);
    return std::any_of(choices.begin(), choices.end(),
                       [&](const TASKDIALOG_BUTTON &choice) { return choice.nButtonID == pressed; })
               ? pressed
               : cancelled;
}

// Windows refused the write for lack of rights: the same save, made by this
// program started as administrator, if the player wants it.
bool askForAdministrator()
{
    return askChoice(L"Saving here needs administrator rights",
                     L"Windows lets only an administrator change the files in " +
                         window.model->path().parent_path().native() +
                         L". This is usual for a game installed under Program Files.",
                     {{AsAdministrator, L"&Save as administrator\nWindows asks for an administrator's "
                                        L"permission, then the same changes are saved"}},
                     IDCANCEL, true) == AsAdministrator;
}

} // namespace

int ask(const std::wstring &text, UINT buttons)
{
    ++window.asking;
    const int answer = MessageBoxW(window.dialog, text.c_str(), L"Veltrane settings", buttons);
    --window.asking;
    PostMessageW(window.dialog, CheckDisk, 0, 0);
    return answer;
}

bool askToRepair(const std::string &question)
{
    return ask(widened(question), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void tellRepairFailed(const std::string &note)
{
    ask(widened(note), MB_OK | MB_ICONWARNING);
}

ChangeChoice askAboutChange()
{
    // What differs, as the file is now: the player chooses knowing which rows are at stake.
    SettingsModel onDisk;
    std::string error;
    const std::wstring differ =
        onDisk.load(window.model->path(), error)
            ? L" " + widened(differingSettingsText(settingsThatDiffer(*window.model, onDisk)))
            : L"";
    const int choice = askChoice(
        L"The file has changed on disk",
        fileName() + L" has changed on disk, by another program or by hand, and this window has changes that are "
                     L"not saved yet." +
            differ,
        {{KeepBoth, L"&Keep both\nThe changes made here are made again on the file as it is now"},
         {LoadTheirs, L"&Load the file as it is now\nThe changes made here are lost"},
         {KeepMine, L"Keep &only the changes made here\nSave then asks before it replaces the file"}},
        KeepMine, false);
    return choice == LoadTheirs ? ChangeChoice::LoadTheirs
           : choice == KeepBoth ? ChangeChoice::KeepBoth
                                : ChangeChoice::KeepMine;
}

SaveQuestions saveQuestions()
{
    SaveQuestions questions;
    questions.replaceChangedFile = [] {
        return ask(fileName() + L" has changed on disk since it was opened here, by another program or by "
                                L"hand.\n\nReplace it with what this window shows? The changes made to it "
                                L"outside this window are then lost.",
                   MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
    };
    questions.saveAsAdministrator = askForAdministrator;
    questions.administratorSave = [](std::string &error, bool overwrite) {
        // The elevated copy's write is this save, not a change to ask about.
        ++window.asking;
        const SaveOutcome outcome = saveAsAdministrator(window.dialog, *window.model, error, overwrite);
        --window.asking;
        return outcome;
    };
    questions.tell = [](const std::string &text, Gravity gravity) {
        ask(widened(text), MB_OK | (gravity == Gravity::Warning ? MB_ICONWARNING : MB_ICONERROR));
    };
    return questions;
}

} // namespace veltrane::gui
