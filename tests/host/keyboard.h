// The simulated host's keyboard: keys sent through SendInput, and the
// module's key polls watched to know when it has acted on them.
#pragma once

#include "platform/windows/windows_header.h"

namespace veltrane::simulated_host {

/// Waits until no other host of this Wine session (or Windows desktop) runs,
/// saying so on stderr; fails when the claim cannot be made.
void claimKeyboard();

/// Watches the module's key polls from now on; false when it imports no GetAsyncKeyState.
bool watchKeyPolls(HMODULE module);

/// What a press or hold of a key came to.
struct KeyPress {
    LONGLONG downAt; ///< when the key went down (SendInput), on the now() clock
    bool actedOn;    ///< the module saw the key down and went on polling
};

/// Key down until the module has acted on it (and at least holdMs), then up
/// until the module has seen it up. Notes "(key not polled)" or "(release
/// not seen)" among the events when the module did not get that far.
KeyPress pressKey(int key, DWORD holdMs);

} // namespace veltrane::simulated_host
