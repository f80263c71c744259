// How the settings window follows its file on disk: a stamp to tell a change
// from none without reading the file, and a watch on the folder it lies in
// that wakes the message loop.
#pragma once

#include <filesystem>

#include "tools/settings/win32.h"

namespace veltrane::gui {

/// What the window knows of the file on disk.
struct FileStamp {
    bool exists = false;
    bool folderExists = false; ///< the folder it lies in, whether or not the file is there
    ULONGLONG size = 0;
    FILETIME written{};
    bool operator==(const FileStamp &other) const
    {
        return exists == other.exists && folderExists == other.folderExists && size == other.size &&
               CompareFileTime(&written, &other.written) == 0;
    }
};

/// The file as it is now; not there, and maybe its folder neither.
FileStamp stampOf(const std::filesystem::path &path);

/// Change notifications on the folder a file really lies in (its files), and
/// on the nearest folder above it that is there (its folders), so that the
/// folder going away and coming back is seen at once too.
class FolderWatch {
  public:
    FolderWatch() = default;
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;
    ~FolderWatch() { stop(); }

    /// Watches the folder file is really in (a link is followed, as the file
    /// changes where it lies) and the nearest folder above it that is there.
    void start(const std::filesystem::path &file);
    void stop();
    /// After handle i was signalled: watches on, or watches again where the
    /// folder went away or came back (a USB stick pulled, a share dropped,
    /// leaves a handle signalled for good, which must not spin).
    void rearm(DWORD signalled);
    /// For MsgWaitForMultipleObjectsEx: count() handles from handles().
    const HANDLE *handles() const { return handles_; }
    DWORD count() const { return count_; }

  private:
    std::filesystem::path file_;
    std::filesystem::path folder_; ///< where the file really lies, links followed
    HANDLE handles_[2] = {};       ///< the folder's files when it is there, then the folders above
    DWORD count_ = 0;
    bool folderWatched_ = false; ///< handles_[0] is the folder's own
};

} // namespace veltrane::gui
