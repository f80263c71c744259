// The test's one way to the Win32 headers, and its picture of a window.
#pragma once

#include <filesystem>

#include "platform/windows/windows_header.h"
#include <commctrl.h>

/// Saves what the screen shows of window, as a 24-bit BMP file.
bool captureWindow(HWND window, const std::filesystem::path &file);
