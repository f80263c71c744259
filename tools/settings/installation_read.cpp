#include "tools/settings/installation_read.h"

#include <memory>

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
    read.changed = read.file != job->lastFile || installationStamp(job->last) != job->lastStamp;
    if (read.changed) {
        read.installation = readInstallation(read.file, read.file, systemWine());
        read.stamp = installationStamp(read.installation);
    }
    // A window closed meanwhile takes no message: the read is dropped here.
    if (PostMessageW(job->window, job->message, 0, reinterpret_cast<LPARAM>(job->read.get())))
        job->read.release();
    return 0;
}

} // namespace

bool startInstallationRead(HWND window, UINT message, const std::filesystem::path &file,
                           const Installation &last, const std::filesystem::path &lastFile,
                           const std::string &lastStamp)
{
    auto job = std::make_unique<Job>(
        Job{window, message, last, lastFile, lastStamp, std::make_unique<InstallationRead>()});
    job->read->file = file;
    const HANDLE thread = CreateThread(nullptr, 0, readOnItsOwn, job.get(), 0, nullptr);
    if (!thread)
        return false;
    job.release();
    CloseHandle(thread);
    return true;
}

} // namespace veltrane::gui
