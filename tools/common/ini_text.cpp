/*
 * Converts and judges raw INI bytes before anyone reads them as settings. moduleDocument parses
 * what windowsTextContent leaves, while escapedLine and looksLikeUtf16 work on the raw bytes.
 */
#include "tools/common/ini_text.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace veltrane {

bool looksLikeUtf16(std::string_view bytes)
{
    if (bytes.size() >= 2 &&
        ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
        return true;
    // Without its mark: text of mostly ASCII has a zero in every other byte.
    const std::size_t pairs = std::min<std::size_t>(bytes.size(), 4096) / 2;
    // Fewer than two pairs are too little to judge by.
    if (pairs < 2)
        return false;
    std::size_t evenZeros = 0, oddZeros = 0;
    for (std::size_t i = 0; i < pairs; ++i) {
        evenZeros += bytes[2 * i] == '\0';
        oddZeros += bytes[2 * i + 1] == '\0';
    }
    // One half of the pairs needs zeros in at least 40 percent, the other in under 10. "A" and "B"
    // in little-endian order give two odd zeros and no even ones, which passes.
    const auto most = [pairs](std::size_t n) { return n * 10 >= pairs * 4; };
    const auto few = [pairs](std::size_t n) { return n * 10 < pairs; };
    return (most(oddZeros) && few(evenZeros)) || (most(evenZeros) && few(oddZeros));
}

std::string windowsTextContent(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\x1A'));
    std::string text;
    text.reserve(bytes.size());
    // Only a CR directly before LF is dropped; a lone one stays in the text.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
            text += bytes[i];
    return text;
}

IniDocument moduleDocument(std::string_view bytes)
{
    IniDocument document;
    std::stringstream content(windowsTextContent(bytes));
    document.parse(content);
    return document;
}

std::string escapedLine(std::string_view line)
{
    constexpr std::size_t Longest = 60;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::string shown;
    std::size_t i = 0;
    // The limit counts escaped output, so fifteen control bytes already fill the 60 columns.
    for (; i < line.size() && shown.size() < Longest; ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        // Bytes from 0x80 up pass unchanged, which keeps UTF-8 letters readable.
        if (byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += static_cast<char>(byte);
        }
    }
    if (i < line.size())
        shown += "...";
    return shown;
}

} // namespace veltrane
