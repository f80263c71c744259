// The modules of the simulated host's process, as the system lists them:
// what a plug-in loader brought in, whatever names the host expects.
#pragma once

#include <string>
#include <vector>

#include "platform/windows/windows_header.h"

namespace veltrane::simulated_host {

/// A module of this process: its handle and the full path of its file.
struct LoadedModule {
    HMODULE handle;
    std::string path;
};

/// Every module of this process whose file name ends in ".asi" (any case), in load order.
std::vector<LoadedModule> asiModules();

/// The full path of a module's file, as the system gives it.
std::string modulePath(HMODULE module);

/// Whether module is one of Wine's own DLLs, which Wine loads in place of a
/// file of that name in the program's folder unless told otherwise.
bool isWineBuiltin(HMODULE module);

/// path relative to folder when it lies inside it (any case), else path whole.
std::string pathInFolder(const std::string &path, const std::string &folder);

} // namespace veltrane::simulated_host
