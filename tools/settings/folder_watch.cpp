#include "tools/settings/folder_watch.h"

#include "tools/system/tool_platform.h"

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
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return {false, isFolder(path.parent_path())};
    return {true, true, (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow, data.ftLastWriteTime};
}

void FolderWatch::start(const std::filesystem::path &file)
{
    stop();
    file_ = file;
    const tool::PathTarget named = tool::examinePath(file);
    folder_ = (named.kind == tool::PathTarget::Kind::File ? named.file : file).parent_path();
    folderWatched_ = false;
    if (isFolder(folder_)) {
        const HANDLE files = FindFirstChangeNotificationW(
            folder_.c_str(), FALSE,
            FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
        if (files != INVALID_HANDLE_VALUE) {
            handles_[count_++] = files;
            folderWatched_ = true;
        }
    }
    // The folder's own name is in the folder above it; when that is gone
    // too, the nearest one that is there, to see the first of them come back.
    std::filesystem::path above = folder_.parent_path();
    while (!above.empty() && above != above.parent_path() && !isFolder(above))
        above = above.parent_path();
    if (!above.empty() && isFolder(above)) {
        const HANDLE folders =
            FindFirstChangeNotificationW(above.c_str(), FALSE, FILE_NOTIFY_CHANGE_DIR_NAME);
        if (folders != INVALID_HANDLE_VALUE)
            handles_[count_++] = folders;
    }
}

void FolderWatch::stop()
{
    for (DWORD i = 0; i < count_; ++i)
        FindCloseChangeNotification(handles_[i]);
    count_ = 0;
}

void FolderWatch::rearm(DWORD signalled)
{
    const bool folderSignalled = folderWatched_ && signalled == 0;
    if (signalled >= count_ || !FindNextChangeNotification(handles_[signalled]) || !folderSignalled ||
        !isFolder(folder_))
        start(file_);
}

} // namespace veltrane::gui
