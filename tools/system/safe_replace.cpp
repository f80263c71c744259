#include "tools/system/safe_replace.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>

namespace veltrane {
namespace {

// Names from a random start, then a counter through a bijective mix: two
// threads of one program never pick the same name, and two programs only by
// a chance of one in 2^64 (which exclusive creation then catches).
std::string randomTag()
{
    static const std::uint64_t start = [] {
        std::random_device device;
        const std::uint64_t time =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        return (static_cast<std::uint64_t>(device()) << 32 ^ device()) ^ time;
    }();
    static std::atomic<std::uint64_t> counter{0};
    // splitmix64's finaliser
    std::uint64_t value = start + counter.fetch_add(1) * 0x9e3779b97f4a7c15ull;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ull;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebull;
    value ^= value >> 31;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The new file's name: beside the old one, on the same disk, so the move is one step.
std::filesystem::path besideName(const std::filesystem::path &target, unsigned)
{
    std::filesystem::path name = target;
    name += "." + randomTag() + ".veltrane-new";
    return name;
}

constexpr unsigned NameAttempts = 16;

std::string folderOf(const std::filesystem::path &file)
{
    const std::filesystem::path folder = file.parent_path();
    return tool::displayPath(folder.empty() ? std::filesystem::path(".") : folder);
}

// The new file, made under the first free name: its path, or the error of the last attempt.
std::error_code createFresh(const std::filesystem::path &target, const FileSteps &steps, tool::NewFile &file,
                            std::filesystem::path &made)
{
    std::error_code failed;
    for (unsigned attempt = 0; attempt < NameAttempts; ++attempt) {
        made = steps.temporaryName(target, attempt);
        failed = steps.create(made, file);
        if (!tool::isAlreadyThere(failed))
            return failed;
    }
    return failed;
}

ReplaceOutcome failedWith(std::error_code failed, const std::string &doing, const std::filesystem::path &file,
                          std::string &error)
{
    if (tool::isAccessDenied(failed)) {
        error = "the system denied access to " + folderOf(file) +
                ": writing there needs administrator rights, as is usual for a game under Program Files";
        return ReplaceOutcome::AccessDenied;
    }
    error = doing + " (" + tool::errorText(failed) + ")";
    return ReplaceOutcome::Failed;
}

} // namespace

FileSteps realFileSteps()
{
    FileSteps steps;
    steps.temporaryName = besideName;
    steps.create = tool::createNewFile;
    steps.write = tool::writeAll;
    steps.flush = tool::flushToDisk;
    steps.moveOver = tool::replaceFile;
    return steps;
}

ReplaceOutcome replaceFileSafely(const std::filesystem::path &target, std::string_view bytes,
                                 const FileSteps &steps, std::string &error)
{
    const tool::PathTarget named = tool::examinePath(target);
    switch (named.kind) {
    case tool::PathTarget::Kind::DanglingLink:
        error = "it is a link to " + tool::displayPath(named.linkTo) + ", which does not exist";
        return ReplaceOutcome::Failed;
    case tool::PathTarget::Kind::Folder: error = "it is a folder, not a file"; return ReplaceOutcome::Failed;
    case tool::PathTarget::Kind::Other:
        if (tool::isAccessDenied(named.error))
            return failedWith(named.error, "", target, error);
        error = "it is not a file that can be replaced" +
                (named.error ? " (" + tool::errorText(named.error) + ")" : std::string());
        return ReplaceOutcome::Failed;
    case tool::PathTarget::Kind::Missing: {
        std::error_code failed;
        const std::filesystem::path folder = target.parent_path();
        if (!folder.empty() && !std::filesystem::is_directory(folder, failed)) {
            error = "there is no folder " + tool::displayPath(folder) + " to make it in";
            return ReplaceOutcome::Failed;
        }
        break;
    }
    case tool::PathTarget::Kind::File:
        if (named.readOnly) {
            error =
                (named.followed ? "the file it leads to, " + tool::displayPath(named.file) + ","
                                : std::string("it")) +
                " is read-only: clear \"Read-only\" in its Properties (or give it write permission) to let "
                "it change";
            return ReplaceOutcome::ReadOnly;
        }
        break;
    }
    // Through a link, the file it names is the one replaced, in its own folder.
    const std::filesystem::path real = named.kind == tool::PathTarget::Kind::File ? named.file : target;
    tool::NewFile file;
    std::filesystem::path fresh;
    if (const std::error_code failed = createFresh(real, steps, file, fresh))
        return failedWith(failed, "could not make a new file in " + folderOf(real), real, error);
    // From here on the new file is ours: every failure removes it.
    const auto abandon = [&](std::error_code failed, const std::string &doing) {
        tool::closeFile(file);
        std::error_code ignored;
        std::filesystem::remove(fresh, ignored);
        return failedWith(failed, doing, real, error);
    };
    if (named.kind == tool::PathTarget::Kind::File)
        if (const std::error_code failed = tool::copyPermissions(real, file))
            return abandon(failed, "could not give the new file the old one's permissions");
    if (const std::error_code failed = steps.write(file, bytes))
        return abandon(failed, "could not write the new file beside it (is the disk full?)");
    if (const std::error_code failed = steps.flush(file))
        return abandon(failed, "could not put the new file on the disk");
    if (const std::error_code failed = tool::closeFile(file))
        return abandon(failed, "could not write the new file beside it (is the disk full?)");
    if (const std::error_code failed = steps.moveOver(fresh, real))
        return abandon(failed,
                       "could not put the new file in its place (is the file open in another program?)");
    tool::flushFolder(real.parent_path());
    return ReplaceOutcome::Replaced;
}

std::error_code writeNewFile(const std::filesystem::path &folder, const std::string &stem,
                             std::string_view bytes, std::filesystem::path &made)
{
    const FileSteps steps = realFileSteps();
    tool::NewFile file;
    std::error_code failed = createFresh(folder / stem, steps, file, made);
    if (!failed)
        failed = tool::writeAll(file, bytes);
    if (!failed)
        failed = tool::closeFile(file);
    if (failed) {
        tool::closeFile(file);
        std::error_code ignored;
        std::filesystem::remove(made, ignored);
    }
    return failed;
}

// The whole file in one read of its known size: a byte-wise copy takes half
// a second for 50 MB.
bool readFileBytes(const std::filesystem::path &path, std::string &bytes)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file.is_open())
        return false;
    const std::streamoff size = file.tellg();
    if (size < 0)
        return false;
    bytes.assign(static_cast<std::size_t>(size), '\0');
    file.seekg(0);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return !file.bad() && file.gcount() == static_cast<std::streamsize>(bytes.size());
}

} // namespace veltrane
