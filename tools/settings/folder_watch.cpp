#include "tools/settings/folder_watch.h"

#include "tools/system/files.h"

namespace veltrane::gui {

namespace {

bool isFolder(const std::filesystem::path &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

FileStamp stampOf(const std::filesystem::path &path)
{
    FileStamp stamp;
    // A file another program holds unshared is told by what the folder says of it meanwhile.
    std::optional<tool::FileVersion> version = tool::fileVersion(path);
    if (!version)
        version = tool::fileVersion(path, false);
    if (!version) {
        version.emplace();
        version->exists = true;
    }
    static_cast<tool::FileVersion &>(stamp) = *version;
    stamp.folderExists = stamp.exists || isFolder(path.parent_path());
    return stamp;
}

void FolderWatch::start(const std::filesystem::path &file)
{
    stop();
    const tool::PathTarget named = tool::examinePath(file);
    folder_ = (named.kind == tool::PathTarget::Kind::File ? named.file : file).parent_path();
    handle_ = FindFirstChangeNotificationW(folder_.c_str(), FALSE,
                                           FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE |
                                               FILE_NOTIFY_CHANGE_LAST_WRITE);
}

void FolderWatch::stop()
{
    if (handle_ != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}

void FolderWatch::rearm()
{
    if (!FindNextChangeNotification(handle_) || !isFolder(folder_))
        stop();
}

} // namespace veltrane::gui
