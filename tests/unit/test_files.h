// Reading and writing a whole file as bytes, for the tests of the saves.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

} // namespace veltrane
