// Reading and writing a whole file as bytes, for the tests of the saves.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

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

} // namespace veltrane
