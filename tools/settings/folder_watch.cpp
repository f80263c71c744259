#include "tools/settings/folder_watch.h"

#include "tools/system/tool_platform.h"

namespace veltrane::gui {

FileStamp stampOf(const std::filesystem::path &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return {};
    return {true, (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow, data.ftLastWriteTime};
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
    if (!FindNextChangeNotification(handle_) ||
        GetFileAttributesW(folder_.c_str()) == INVALID_FILE_ATTRIBUTES)
        stop();
}

} // namespace veltrane::gui
