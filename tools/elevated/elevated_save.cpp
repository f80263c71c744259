#include "tools/elevated/elevated_save.h"

#include <shellapi.h>
#include <winnetwk.h>

#include <vector>

#include "tools/elevated/elevated_handover.h"
#include "tools/elevated/whole_ini.h"
#include "tools/system/console.h"
#include "tools/system/safe_replace.h"
#include "tools/system/system_errors.h"
#include "tools/system/utf16.h"
#include "tools/system/windows_handle.h"

namespace veltrane::gui {

std::filesystem::path thisProgram()
{
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(length < buffer.size() ? length : 0);
    return buffer;
}

namespace {

// Waits for the elevated copy while the owner's window still paints; the
// owner takes no input meanwhile, so no second save can start.
DWORD waitFor(HWND owner, HANDLE process)
{
    const bool disabled = owner && !EnableWindow(owner, FALSE);
    for (;;) {
        const DWORD woken = MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT);
        if (woken != WAIT_OBJECT_0 + 1)
            break;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // Handed on to the window's own loop once the wait is over.
                PostQuitMessage(static_cast<int>(message.wParam));
                WaitForSingleObject(process, INFINITE);
                break;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    if (disabled) {
        EnableWindow(owner, TRUE);
        SetForegroundWindow(owner);
    }
    DWORD status = ElevatedFailed;
    if (!GetExitCodeProcess(process, &status))
        status = ElevatedFailed;
    return status;
}

// A path on a mapped network drive in its network form (\\server\share\...):
// the elevated copy runs in the administrator's logon session, which has
// no drive letters of the player's. Any other path as it is.
std::filesystem::path networkFormOf(const std::filesystem::path &path)
{
    const std::wstring root = path.root_name().native() + L"\\";
    if (path.root_name().native().size() != 2 || GetDriveTypeW(root.c_str()) != DRIVE_REMOTE)
        return path;
    std::vector<unsigned char> buffer(4096);
    DWORD size = static_cast<DWORD>(buffer.size());
    if (WNetGetUniversalNameW(path.c_str(), UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &size) != NO_ERROR)
        return path;
    const auto *info = reinterpret_cast<const UNIVERSAL_NAME_INFOW *>(buffer.data());
    return info->lpUniversalName ? std::filesystem::path(info->lpUniversalName) : path;
}

// The path with every folder's long name (PROGRA~1 as Program Files): the
// elevated copy takes no name but the one each folder has on the disk. The
// file's own name stays, as it may not exist yet.
std::filesystem::path longFormOf(const std::filesystem::path &path)
{
    const std::filesystem::path folder = path.parent_path();
    std::wstring longer(32768, L'\0');
    const DWORD length = GetLongPathNameW(folder.c_str(), longer.data(), static_cast<DWORD>(longer.size()));
    if (length == 0 || length >= longer.size())
        return path;
    longer.resize(length);
    return std::filesystem::path(longer) / path.filename();
}

// The handed-over file, held open for reading only and shared for reading
// only until the elevated copy has ended: no other program can write,
// rename or delete it meanwhile. Opened just after it was written, so one
// that opened it in that instant makes this fail; the version the copy
// checks covers what it could have written before.
HANDLE holdUnchangeable(const std::filesystem::path &file)
{
    return CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

std::filesystem::path pathForElevatedCopy(const std::filesystem::path &path, std::error_code &failed)
{
    return networkFormOf(longFormOf(std::filesystem::absolute(path, failed)));
}

std::optional<DWORD> runAsAdministrator(HWND owner, const std::filesystem::path &program,
                                        const std::vector<std::string> &arguments, DWORD &failedToStart)
{
    failedToStart = 0;
    const std::wstring parameters = tool::wideFromUtf8(commandLineOf(arguments));
    SHELLEXECUTEINFOW start{};
    start.cbSize = sizeof start;
    start.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_UNICODE;
    start.hwnd = owner;
    start.lpVerb = L"runas";
    start.lpFile = program.c_str();
    start.lpParameters = parameters.c_str();
    start.nShow = SW_HIDE;
    if (!ShellExecuteExW(&start)) {
        failedToStart = GetLastError();
        if (failedToStart == 0)
            failedToStart = ERROR_GEN_FAILURE;
        return std::nullopt;
    }
    if (!start.hProcess)
        return std::nullopt;
    const tool::WindowsHandle process(start.hProcess);
    return waitFor(owner, process.get());
}

SaveOutcome saveAsAdministrator(HWND owner, SettingsModel &model, std::string &error, bool overwriteChanged)
{
    return saveAsAdministrator(owner, model, error, overwriteChanged, thisProgram());
}

SaveOutcome saveAsAdministrator(HWND owner, SettingsModel &model, std::string &error, bool overwriteChanged,
                                const std::filesystem::path &program)
{
    const SaveOutcome checked = model.mayWrite(overwriteChanged, UnloadableBytes::Refuse, error);
    if (checked != SaveOutcome::Saved)
        return checked;
    // Said here with its line, before the prompt: the elevated copy would refuse it with a number only.
    if (const std::optional<std::string> why = notWholeIni(model.bytes())) {
        error =
            "The administrator's copy of this program saves only text that is wholly a Veltrane.ini, and " +
            *why + "; nothing was written.";
        return SaveOutcome::WriteFailed;
    }
    HandOver handOver;
    // The elevated copy starts in the system's folder: a relative path would name another file there.
    std::error_code failed;
    handOver.target = pathForElevatedCopy(model.path(), failed);
    if (failed) {
        error = "Cannot find the full path of " + tool::displayPath(model.path()) + ".";
        return SaveOutcome::WriteFailed;
    }
    if (overwriteChanged) {
        // Its whole bytes, however large: the copy holds what it finds against their hash.
        std::error_code ignored;
        std::string bytes;
        const bool there = std::filesystem::exists(handOver.target, ignored);
        if (there && !readFileBytes(handOver.target, bytes)) {
            error = "Cannot read " + tool::displayPath(handOver.target) + " to replace it.";
            return SaveOutcome::WriteFailed;
        }
        handOver.readFromTarget =
            tool::versionOfBytes(there ? std::optional<std::string_view>(bytes) : std::nullopt);
    } else {
        handOver.readFromTarget = tool::versionOfBytes(
            model.existsOnDisk() ? std::optional<std::string_view>(model.savedBytes()) : std::nullopt);
    }
    // The bytes go over in a file of the player's own temp folder, made new under a name nobody else has.
    std::wstring temp(MAX_PATH + 1, L'\0');
    const DWORD length = GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
    temp.resize(length < temp.size() ? length : 0);
    if ((failed = writeNewFile(temp, "veltrane-save", model.bytes(), handOver.bytesFile))) {
        error = "Could not hand the file over to the administrator's copy: " + tool::errorText(failed) + ".";
        return SaveOutcome::WriteFailed;
    }
    tool::WindowsHandle held(holdUnchangeable(handOver.bytesFile));
    if (!held) {
        const std::error_code code = tool::lastError();
        std::error_code ignored;
        std::filesystem::remove(handOver.bytesFile, ignored);
        error = "Could not hand the file over to the administrator's copy: " + tool::errorText(code) + ".";
        return SaveOutcome::WriteFailed;
    }
    handOver.newBytes = tool::versionOfBytes(model.bytes());
    SaveOutcome outcome = SaveOutcome::WriteFailed;
    DWORD failedToStart = 0;
    if (const std::optional<DWORD> status =
            runAsAdministrator(owner, program, handOverArguments(handOver), failedToStart)) {
        outcome = outcomeOfElevatedSave(*status, handOver.target, error);
    } else if (failedToStart == ERROR_CANCELLED) {
        error = "The administrator's permission was not given; the file is as it was.";
        outcome = SaveOutcome::ElevationCancelled;
    } else if (failedToStart == 0) {
        error = "Could not follow the administrator's copy of this program; the file may not be saved.";
    } else {
        error = "Could not start this program as administrator: " +
                tool::errorText({static_cast<int>(failedToStart), std::system_category()}) + ".";
    }
    held.reset();
    std::error_code ignored;
    std::filesystem::remove(handOver.bytesFile, ignored);
    if (outcome == SaveOutcome::Saved)
        model.markSaved();
    return outcome;
}

std::optional<int> elevatedSaveFromArguments(const std::vector<std::string> &arguments)
{
    return elevatedSaveExitStatus(arguments, realFileSteps());
}

} // namespace veltrane::gui
