/*
 * Formats and escapes the host's text and ends the host on an error.
 */
#include "tests/host/host_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace veltrane::simulated_host {

std::string format(const char *pattern, ...)
{
    char buffer[512];
    va_list arguments;
    va_start(arguments, pattern);
    // vsnprintf cuts longer text and still ends it with '\0'.
    std::vsnprintf(buffer, sizeof buffer, pattern, arguments);
    va_end(arguments);
    return buffer;
}

std::string quoted(const char *text)
{
    if (!text)
        return "null";
    std::string result = "\"";
    for (const char *at = text; *at; ++at) {
        // As a signed char, byte 0xe9 would be negative and print as \xffffffe9 instead of \xe9.
        const auto c = static_cast<unsigned char>(*at);
        if (c == '\n')
            result += "\\n";
        else if (c == '"' || c == '\\')
            result += {'\\', static_cast<char>(c)};
        else if (c < 0x20 || c >= 0x7f)
            result += format("\\x%02x", c);
        else
            result += static_cast<char>(c);
    }
    return result + "\"";
}

void fail(const std::string &message)
{
    std::fprintf(stderr, "VeltraneHost: %s\n", message.c_str());
    std::exit(2);
}

} // namespace veltrane::simulated_host
