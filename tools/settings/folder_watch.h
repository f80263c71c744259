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

/// A change notification on the folder a file really lies in.
class FolderWatch {
  public:
    FolderWatch() = default;
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;
    ~FolderWatch() { stop(); }

    /// Watches the folder file is really in: a link is followed, as the file
    /// changes where it lies. Nothing when that folder is gone.
    void start(const std::filesystem::path &file);
    void stop();
    /// After a signal: a folder that went away (a USB stick pulled, a share
    /// dropped) leaves a handle signalled for good, so the watch stops rather than spin.
    void rearm();
    bool active() const { return handle_ != INVALID_HANDLE_VALUE; }
    /// For MsgWaitForMultipleObjectsEx; INVALID_HANDLE_VALUE when not active.
    HANDLE *handle() { return &handle_; }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::filesystem::path folder_; ///< where the file really lies, links followed
};

} // namespace veltrane::gui
