// Replacing the player's file so that a failure at any point leaves the
// original whole: both players' programs save only through here.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace veltrane {

/// The two steps of a safe replace; a test swaps either for one that fails.
struct FileSteps {
    /// Writes the whole new content to a new file; false on any failure.
    std::function<bool(const std::filesystem::path &, std::string_view)> write;
    /// Moves the new file over the old one in one step; false on failure.
    std::function<bool(const std::filesystem::path &from, const std::filesystem::path &to)> moveOver;
};

/// Writing with the C++ library and moving with the system's rename.
FileSteps realFileSteps();

/// Writes bytes to a new file beside target, then moves it over target. On
/// failure the new file is removed, target is untouched and error says why.
bool replaceFileSafely(const std::filesystem::path &target, std::string_view bytes, const FileSteps &steps,
                       std::string &error);

} // namespace veltrane
