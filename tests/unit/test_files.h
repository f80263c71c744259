// Reading and writing a whole file as bytes, for the tests of the saves.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "tools/system/files.h"
#include "tools/system/safe_replace.h"

namespace veltrane {

/// The file's bytes; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

/// Makes path hold exactly bytes, written in place (a hard link stays).
inline void writeFile(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

/// The real steps, but the move fails after turning the new file into a
/// folder that no removal takes: a failed save whose new file stays beside.
inline FileSteps stepsLeavingTheNewFile()
{
    FileSteps steps = realFileSteps();
    steps.moveOver = [](const std::filesystem::path &from, const std::filesystem::path &) {
        std::error_code ignored;
        std::filesystem::remove(from, ignored);
        std::filesystem::create_directories(from / "held", ignored);
        return std::make_error_code(std::errc::io_error);
    };
    return steps;
}

/// The real steps, but writing `bytes` into a file in place stops halfway
/// (a full disk), and the file cannot be opened again to put its old content
/// back: a save in place that leaves the file not as it was. opened counts
/// the opens, and must outlive the steps.
inline FileSteps stepsLosingAWriteInPlace(const std::string &bytes, int &opened)
{
    FileSteps steps = realFileSteps();
    steps.write = [bytes](tool::NewFile &file, std::string_view written) {
        if (written != bytes)
            return tool::writeAll(file, written);
        tool::writeAll(file, written.substr(0, written.size() / 2));
        return std::make_error_code(std::errc::no_space_on_device);
    };
    steps.rewrite = [&opened](const std::filesystem::path &path, tool::NewFile &file) {
        return opened++ == 0 ? tool::openForRewrite(path, file) : std::make_error_code(std::errc::io_error);
    };
    return steps;
}

} // namespace veltrane
