// The hold on saving one file: every save of both programs takes it before it
// reads the file and keeps it to the end of its write.
// save_hold_windows.cpp and save_hold_posix.cpp implement it; CMake builds one.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace veltrane::tool {

/// A hold on saving one file, which the system drops when the program ends,
/// however it ends: a killed save never blocks the next one.
class SaveLock {
  public:
    SaveLock() = default;
    ~SaveLock();
    SaveLock(const SaveLock &) = delete;
    SaveLock &operator=(const SaveLock &) = delete;

    /// The file's (or, for a file yet to be made, its folder's) descriptor
    /// on POSIX, the mutex on Windows; -1 when none is held.
    std::intptr_t handle = -1;
    /// The lock file of the fallback hold, removed when it ends; empty for none.
    std::filesystem::path lockFile;
};

/// Takes the hold on saving file, whatever name reaches it, waiting up to
/// wait while another save holds it: then std::errc::device_or_resource_busy.
/// POSIX: flock on the file itself (on its folder while it does not exist);
/// where the file system has no locks, lockSavingByFile, and a file of several
/// names, which a lock file beside one of them cannot hold, is refused with
/// the system's error. Windows: a mutex named after the volume and file ID.
/// Any other error is why no hold could be had: the save must not go on.
std::error_code lockSaving(const std::filesystem::path &file, SaveLock &lock, std::chrono::milliseconds wait);
/// The fallback hold's lock file for file: beside it, named after it.
inline std::filesystem::path lockFileOf(const std::filesystem::path &file)
{
    std::filesystem::path name = file;
    name += ".veltrane-hold";
    return name;
}
/// The fallback hold: a lock file beside file, made exclusively, naming its
/// owner; one whose owner has ended is removed by the next save (POSIX), or
/// goes with its owner (Windows, deleted when closed).
std::error_code lockSavingByFile(const std::filesystem::path &file, SaveLock &lock,
                                 std::chrono::milliseconds wait);
/// Lets the hold go, if one is held.
void unlockSaving(SaveLock &lock);
/// True while a save that is still running holds the hold on file: never waits.
bool saveIsRunning(const std::filesystem::path &file);

inline SaveLock::~SaveLock()
{
    unlockSaving(*this);
}

} // namespace veltrane::tool
