#include "tools/settings/installation_read.h"

#include <memory>

#include "config/supported_host.h"
#include "tools/install/install_files.h"
#include "tools/system/console.h"
#include "tools/system/windows_handle.h"

namespace veltrane::gui {
namespace {

struct Job {
    HWND window;
    UINT message;
    Installation last;
    std::filesystem::path lastFile;
    std::string lastStamp;
    std::unique_ptr<InstallationRead> read;
};

DWORD WINAPI readOnItsOwn(void *parameter)
{
    const std::unique_ptr<Job> job(static_cast<Job *>(parameter));
    InstallationRead &read = *job->read;
    const WineFacts wine = systemWine();
    read.changed = read.file != job->lastFile || installationReadStamp(job->last, wine) != job->lastStamp;
    if (read.changed) {
        read.installation = readInstallation(read.file, read.file, wine);
        read.stamp = installationReadStamp(read.installation, wine);
    }
    // A window closed meanwhile takes no message: the read is dropped here.
    if (PostMessageW(job->window, job->message, 0, reinterpret_cast<LPARAM>(job->read.get())))
        job->read.release();
    return 0;
}

} // namespace

// What the installation was read from, Wine's say included: the registry's
// override for the game's loader is set while the window is open (by
// winecfg, or a script), and lies in no file the installation lists.
std::string installationReadStamp(const Installation &installation, const WineFacts &wine)
{
    std::string stamp = installationStamp(installation);
    if (wine.underWine && wine.registry && !installation.loader.empty()) {
        const std::string exe = installation.exe.empty() ? std::string(SupportedExeName)
                                                         : tool::displayPath(installation.exe.filename());
        const std::string loader = lowerCase(tool::displayPath(installation.loader.stem()));
        stamp.append("override ").append(wine.registry(exe, loader).value_or("none")).append("\n");
    }
    return stamp;
}

bool startInstallationRead(HWND window, UINT message, const std::filesystem::path &file,
                           const Installation &last, const std::filesystem::path &lastFile,
                           const std::string &lastStamp)
{
    auto job = std::make_unique<Job>(
        Job{window, message, last, lastFile, lastStamp, std::make_unique<InstallationRead>()});
    job->read->file = file;
    const tool::WindowsHandle thread(CreateThread(nullptr, 0, readOnItsOwn, job.get(), 0, nullptr));
    if (!thread)
        return false;
    job.release();
    return true;
}

} // namespace veltrane::gui
