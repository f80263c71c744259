// Starting a file again from the sample Veltrane.ini, as the findings of a
// file no one wrote by hand advise: the file as it was is kept beside it
// first, under a name no file has yet, so nothing of it is ever lost.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "tools/system/safe_replace.h"

namespace veltrane {

/// Where file's content is kept: "Veltrane.ini.old", or "Veltrane.ini.old2"
/// and on where that name is taken.
std::filesystem::path keptCopyPath(const std::filesystem::path &file,
                                   const std::function<bool(const std::filesystem::path &)> &taken);

/// Writes file's bytes as they are on disk now to kept (a file not there
/// yet: none where file is not there either), then the sample in file's
/// place, both through the safe replace. False with the reason in error
/// when either fails; the file is then as it was, and error names the kept
/// copy when one was written.
bool startAgainFromSample(const std::filesystem::path &file, const std::filesystem::path &kept,
                          const FileSteps &steps, std::string &error);

} // namespace veltrane
