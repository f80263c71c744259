// What a Windows executable or DLL says of itself in its headers, read by
// offset and never trusted: every field is checked against the file's size
// before it is followed, so a cut or hostile file costs a few small reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace veltrane {

/// Reads up to count bytes at offset into bytes (fewer at the end); false
/// when the file cannot be read.
using ReadAt = std::function<bool(std::uint64_t offset, std::size_t count, std::string &bytes)>;

/// The headers of one PE file, as far as they could be read.
struct PeFile {
    std::uint64_t size = 0;           ///< the file's size in bytes
    bool pe = false;                  ///< MZ and PE headers where they belong
    bool whole = false;               ///< every section's bytes lie inside the file
    std::string problem;              ///< why pe or whole is false, in plain words
    std::uint16_t machine = 0;        ///< 0x14C for 32-bit x86, 0x8664 for x64
    bool dll = false;                 ///< a DLL, not a program
    std::uint32_t entryPoint = 0;     ///< AddressOfEntryPoint, relative to the image base
    std::string productName;          ///< from the version resource; empty without one
    std::string fileDescription;      ///< from the version resource
    std::vector<std::string> exports; ///< names the file exports, at most MaxExports
    bool is32Bit() const { return machine == 0x14C; }
    bool is64Bit() const { return machine == 0x8664; }
};

/// Exported names read at most; a loader exports a few dozen.
inline constexpr std::size_t MaxExports = 512;

/// Reads the headers of a file of size bytes through read. Never throws but
/// for memory; bounded in reads and work whatever the bytes say.
PeFile readPeFile(std::uint64_t size, const ReadAt &read);

/// True when any of needles appears in the first limit bytes of the file,
/// read in pieces (never the whole file at once).
bool fileContains(std::uint64_t size, const ReadAt &read, const std::vector<std::string> &needles,
                  std::uint64_t limit);

/// "32-bit", "64-bit" or the machine's number, for texts.
std::string machineName(const PeFile &file);

} // namespace veltrane
