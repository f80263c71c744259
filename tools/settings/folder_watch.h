// How the settings window follows its file on disk: the file's version to
// tell a change from none, and a watch on the folder it lies in that wakes
// the message loop.
#pragma once

#include <filesystem>

#include "tools/settings/win32.h"
#include "tools/system/file_version.h"

namespace veltrane::gui {

/// What the window knows of the file on disk: its version (a settings
/// file's bytes too, so one changed digit in the same second is a change).
struct FileStamp : tool::FileVersion {
    bool folderExists = false; ///< the folder it lies in, whether or not the file is there
    bool operator==(const FileStamp &) const = default;
};

/// The file as it is now; not there, and maybe its folder neither.
FileStamp stampOf(const std::filesystem::path &path);

/// Change notifications on the folder a file really lies in, and on the
/// folder around it for that folder's going and coming back (deleted,
/// renamed, moved to the Recycle Bin and restored).
class FolderWatch {
  public:
    FolderWatch() = default;
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;
    ~FolderWatch() { stop(); }

    /// Follows the folder file is really in: a link is followed, as the file
    /// changes where it lies.
    void start(const std::filesystem::path &file);
    /// After a look at the file: its folder is watched while the file is in
    /// it, the folder around while the folder is there. A folder being
    /// deleted stays while anyone watches it (Wine keeps it so, and Windows
    /// until the handle is closed), so a watch never holds a folder that has
    /// lost the file or is gone, and the look once a second takes over.
    void follow(const FileStamp &now);
    void stop();
    /// After handle index signalled: a folder that went away (a USB stick
    /// pulled, a share dropped) leaves a handle signalled for good, so that
    /// watch stops rather than spin.
    void rearm(DWORD index);
    /// Whether a change of the file itself wakes the window.
    bool watchingFile() const { return folderHandle_ != INVALID_HANDLE_VALUE; }
    /// For MsgWaitForMultipleObjectsEx: count() handles, valid until the next call.
    DWORD count();
    HANDLE *handles() { return handles_; }

  private:
    HANDLE folderHandle_ = INVALID_HANDLE_VALUE, aroundHandle_ = INVALID_HANDLE_VALUE;
    HANDLE handles_[2]{};
    std::filesystem::path folder_; ///< where the file really lies, links followed
    std::filesystem::path around_; ///< the folder it lies in; empty for a drive's root
};

} // namespace veltrane::gui
