// The one conversion between the tools' UTF-8 and Windows' UTF-16. Windows only.
#pragma once

#include <string>
#include <string_view>

#include "platform/windows/windows_header.h"

namespace veltrane::tool {

/// UTF-8 text as UTF-16; an invalid sequence becomes U+FFFD.
inline std::wstring wideFromUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), size);
    return wide;
}

/// UTF-16 text as UTF-8; a lone surrogate becomes U+FFFD.
inline std::string utf8FromWide(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    const int length = static_cast<int>(wide.size());
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, text.data(), size, nullptr, nullptr);
    return text;
}

} // namespace veltrane::tool
