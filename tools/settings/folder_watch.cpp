/*
 * Stamps the state of a file and keeps up to two change notifications, one on the folder it lies
 * in and one on that folder's parent, for a message loop to wait on. start works out both folders,
 * and follow opens or closes each watch to suit the latest stamp. count packs the open handles
 * into handles_, and rearm maps a signalled index back through that array as the last count left
 * it.
 */
#include "tools/settings/folder_watch.h"

#include "tools/system/files.h"

namespace veltrane::gui {

namespace {

bool isFolder(const std::filesystem::path &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void close(HANDLE &handle)
{
    if (handle != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(handle);
    handle = INVALID_HANDLE_VALUE;
}

} // namespace

FileStamp stampOf(const std::filesystem::path &path)
{
    FileStamp stamp;
    // A file another program holds unshared is told by what the folder says of it meanwhile.
    std::optional<tool::FileVersion> version = tool::fileVersion(path);
    if (!version)
        version = tool::fileVersion(path, false);
    // When neither look gives a version, the file counts as there with its other fields at their
    // defaults. Taken as missing, it would make follow close the watch on its folder.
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
    around_ = folder_.parent_path();
    // A root is its own parent: for C:\a.ini both paths come out as C:\, and there is no outer
    // folder to watch.
    if (around_ == folder_)
        around_.clear();
    follow(stampOf(file));
}

void FolderWatch::follow(const FileStamp &now)
{
    if (folder_.empty())
        return;
    if (!now.exists)
        close(folderHandle_);
    else if (folderHandle_ == INVALID_HANDLE_VALUE)
        folderHandle_ = FindFirstChangeNotificationW(folder_.c_str(), FALSE,
                                                     FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE |
                                                         FILE_NOTIFY_CHANGE_LAST_WRITE);
    // Only the folder's own name is looked for there: the file's folder
    // deleted, renamed or moved away, or made again.
    if (!now.folderExists)
        close(aroundHandle_);
    else if (aroundHandle_ == INVALID_HANDLE_VALUE && !around_.empty())
        aroundHandle_ = FindFirstChangeNotificationW(around_.c_str(), FALSE, FILE_NOTIFY_CHANGE_DIR_NAME);
}

void FolderWatch::stop()
{
    close(folderHandle_);
    close(aroundHandle_);
}

void FolderWatch::rearm(DWORD index)
{
    if (index >= 2)
        return;
    // An index is no fixed slot: with only the outer watch open, count puts that handle at 0, so
    // the handle's value decides which watch signalled.
    HANDLE &handle = handles_[index] == folderHandle_ ? folderHandle_ : aroundHandle_;
    const std::filesystem::path &folder = &handle == &folderHandle_ ? folder_ : around_;
    if (handle != INVALID_HANDLE_VALUE && (!FindNextChangeNotification(handle) || !isFolder(folder)))
        close(handle);
}

DWORD FolderWatch::count()
{
    DWORD count = 0;
    for (HANDLE handle : {folderHandle_, aroundHandle_})
        if (handle != INVALID_HANDLE_VALUE)
            handles_[count++] = handle;
    return count;
}

} // namespace veltrane::gui
