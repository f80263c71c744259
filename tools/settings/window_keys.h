// The settings window's keyboard as Windows gives it: messages as the key
// capture reads them, and the names the player's layout prints on keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/settings/key_capture.h"
#include "tools/settings/win32.h"

namespace veltrane::gui {

/// True for WM_KEYDOWN, WM_SYSKEYDOWN, WM_KEYUP and WM_SYSKEYUP.
bool isKeyMessage(const MSG &message);

/// A keyboard message as the key capture reads it; the key under the scan
/// code comes from the player's layout, left and right told apart.
KeyMessage keyMessageOf(const MSG &message);

/// The label of a punctuation key in the player's keyboard layout: the
/// character it types unshifted, in upper case as keyboards print it ("Ä"
/// for the key a US keyboard labels "'"). Other keys keep the window's names.
std::optional<std::string> layoutKeyName(std::int32_t code);

/// True when control is a push button (Enter presses it).
bool isPushButton(HWND control);

} // namespace veltrane::gui
