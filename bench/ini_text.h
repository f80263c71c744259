// Generated INI texts for the parser benchmarks.
#pragma once

#include <cstddef>
#include <string>

namespace veltrane::bench {

/// A settings-file-like text of at most `size` bytes, ending on the last
/// whole line that fits: comment lines of both kinds, headers, keys with trailing
/// comments, hexadecimal and decimal numbers, long values, a key without "=",
/// half the blocks with CRLF line ends. Every line stays under 197 bytes, the
/// longest line the reference parser reads whole. The same size always gives
/// the same bytes.
std::string generateIniText(std::size_t size);

} // namespace veltrane::bench
