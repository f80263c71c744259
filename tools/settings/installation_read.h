// The installation around the window's file, read on a thread of its own: a
// game folder of thousands of files takes a moment to list, and the
// window's messages never wait for it. The answer comes back as a message.
#pragma once

#include <filesystem>
#include <string>

#include "tools/install/installation.h"
#include "tools/settings/win32.h"

namespace veltrane::gui {

/// One read, handed to the window with the message (lParam), which the
/// window owns from then on.
struct InstallationRead {
    std::filesystem::path file; ///< the file it was read for
    bool changed = false;       ///< false: what it was read from is as it was, nothing new
    Installation installation;  ///< when changed
    std::string stamp;          ///< installationStamp of it, with Wine's override, when changed
};

/// What an installation was read from, with Wine's override for its loader:
/// the same again means nothing there changed.
std::string installationReadStamp(const Installation &installation, const WineFacts &wine);

/// Starts reading the installation around file on its own thread, unless
/// last (read for lastFile, with lastStamp) still holds, which the thread
/// finds out by a look at the folders. Posts message to window when done.
/// False when the thread could not start (the read is then not made).
bool startInstallationRead(HWND window, UINT message, const std::filesystem::path &file,
                           const Installation &last, const std::filesystem::path &lastFile,
                           const std::string &lastStamp);

} // namespace veltrane::gui
