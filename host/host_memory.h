// The guarded write: the one way the module changes the host's memory.
#pragma once

#include <cstdint>

namespace veltrane {

/// Stores one byte at a host address with the page protection lifted around
/// the store and restored afterwards. When the lift fails the byte is stored
/// only if the page is writable anyway, so a bad address never faults.
void writeHostMemory(std::uint32_t address, std::uint8_t value);

/// The same for a 64-bit IEEE 754 double (8 bytes, little-endian).
void writeHostMemory(std::uint32_t address, double value);

} // namespace veltrane
