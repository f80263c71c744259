// The key a hotkey row takes while it waits: from the window's keyboard
// messages to the code the module will poll, apart from Win32 so that a
// table of message sequences tests it natively.
#pragma once

#include <cstdint>
#include <optional>

namespace veltrane {

/// One keyboard message of the window, as the capture needs it.
struct KeyMessage {
    bool down = true;             ///< WM_KEYDOWN or WM_SYSKEYDOWN; false for the key-up messages
    std::int32_t virtualKey = 0;  ///< wParam
    std::uint32_t flags = 0;      ///< lParam: bit 24 an extended key, bit 30 the key was down already
    std::int32_t physicalKey = 0; ///< the key under the scan code in the player's layout, left and
                                  ///< right told apart (MapVirtualKey MAPVK_VSC_TO_VK_EX); 0 if none
};

/// What the window does with one keyboard message.
struct CaptureDecision {
    bool consumed = false;             ///< kept from the dialog manager and the menu
    std::optional<std::int32_t> taken; ///< the row's new key
    bool cancelled = false;            ///< Esc: the row keeps its key
};

/// One wait for a key, and the key-up that follows it. A key is taken as
/// the module will see it: a modifier by its side (Left Shift, Right Alt:
/// the module polls either), at its release, the last one pressed, so AltGr (sent as
/// Left Ctrl, then Right Alt) is Right Alt; the key under an input
/// method (which reports code 229) by its scan code; Print Screen at its
/// release, the only message it sends; a key already held (auto-repeat) not
/// at all. Every message of a wait and the release of the key taken are
/// consumed, so Alt or F10 never puts the dialog into menu mode.
class KeyCapture {
  public:
    /// Starts a wait.
    void start();
    /// Ends a wait without a key (another control, the window left).
    void stop();
    /// A row waits for its key.
    bool waiting() const { return waiting_; }
    /// True when the window hands this message to feed: during a wait, and
    /// for the release of the key just taken.
    bool wants(const KeyMessage &message) const;
    /// Decides on one message that wants accepted.
    CaptureDecision feed(const KeyMessage &message);

  private:
    bool waiting_ = false;
    std::int32_t pendingModifier_ = 0; ///< the last modifier pressed, taken when released
    std::int32_t swallowRelease_ = 0;  ///< the key taken (or Esc), whose release is kept from the dialog
};

/// The code the module polls for the key of a message: modifiers by side,
/// the key under an input method by its scan code; 0 for none.
std::int32_t capturedCode(const KeyMessage &message);

} // namespace veltrane
