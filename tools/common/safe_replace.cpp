/*
 * Saves in two steps, a complete write under another name and then a move over the target, so the
 * old file stays in place until the new one is whole.
 */
#include "tools/common/safe_replace.h"

#include <fstream>
#include <system_error>

#include "tools/common/tool_platform.h"

namespace veltrane {

FileSteps realFileSteps()
{
    FileSteps steps;
    steps.write = [](const std::filesystem::path &path, std::string_view bytes) {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a late write error shows in fail() only after this.
        file.close();
        return !file.fail();
    };
    steps.moveOver = [](const std::filesystem::path &from, const std::filesystem::path &to) {
        return tool::replaceFile(from, to);
    };
    return steps;
}

bool replaceFileSafely(const std::filesystem::path &target, std::string_view bytes, const FileSteps &steps,
                       std::string &error)
{
    std::filesystem::path fresh = target;
    // The same folder keeps both names on one volume, which a rename needs.
    fresh += ".veltrane-check-new";
    // Taking an error code keeps remove from throwing, so the first failure is the one reported.
    std::error_code ignored;
    if (!steps.write(fresh, bytes)) {
        std::filesystem::remove(fresh, ignored);
        error = "could not write the new file beside it (is the folder read-only, or the disk full?)";
        return false;
    }
    if (!steps.moveOver(fresh, target)) {
        std::filesystem::remove(fresh, ignored);
        error = "could not put the new file in its place (is the file open in another program?)";
        return false;
    }
    return true;
}

} // namespace veltrane
