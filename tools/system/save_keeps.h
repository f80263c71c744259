// What a save keeps of the file it replaces: the permissions, attributes and
// access entries a player set, and the alternate data streams.
// save_keeps_windows.cpp and save_keeps_posix.cpp implement it; CMake builds one.
#pragma once

#include <filesystem>
#include <system_error>

#include "tools/system/files.h"

namespace veltrane::tool {

/// Gives file, made at made, what the player set on original: its mode, its
/// owner where the system lets this user give it, and its extended
/// attributes on POSIX; on Windows its attributes (hidden, system, archive),
/// its creation time and its own access entries (a DACL with an explicit
/// entry or inheritance turned off; one the folder gives it anyway is left to the folder).
std::error_code copyPermissions(const std::filesystem::path &original, const std::filesystem::path &made,
                                NewFile &file);
/// Copies original's alternate data streams (a browser's Zone.Identifier, a
/// sync client's) to made, on Windows; a file system without them has none to
/// copy. Nothing on POSIX, where copyPermissions keeps the extended attributes.
std::error_code copyStreams(const std::filesystem::path &original, const std::filesystem::path &made);

} // namespace veltrane::tool
