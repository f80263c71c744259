// Text helpers of the simulated host: printf-style strings, C literals, and
// the one way it gives up.
#pragma once

#include <string>

namespace veltrane::simulated_host {

/// printf into a string of at most 511 characters.
std::string format(const char *pattern, ...) __attribute__((format(printf, 1, 2)));

/// A text as a C literal, so that a line feed shows as \n and a backslash as \\; "null" for none.
std::string quoted(const char *text);

/// Prints "VeltraneHost: message" on stderr and ends the host with exit code 2.
[[noreturn]] void fail(const std::string &message);

} // namespace veltrane::simulated_host
