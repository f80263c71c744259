// What the module does once it has accepted its host.
#pragma once

namespace veltrane {

/// Reads "Veltrane.ini" into the global settings (all thirteen lookups before
/// any write), makes the start-up writes into the host, derives the
/// music-skip choice and starts the hotkey thread. An unreadable INI value
/// propagates its error with nothing written and no thread started.
void startUp();

} // namespace veltrane
