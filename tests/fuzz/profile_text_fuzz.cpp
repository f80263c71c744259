// Any bytes as a loader's settings file: decoded, searched for a key, its
// value read as a number, and a section's names listed, never reading
// outside the bytes, and a key found is one the decoded text holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "tools/ini/profile_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const std::string text = veltrane::profileText(bytes);
    // Decoding never makes more than 4 bytes of every 2 (UTF-16) or keeps more than there were.
    if (text.size() > size * 2 + 4)
        std::abort();
    for (const char *key : {"LoadPlugins", "LoadFromScriptsOnly", "LoadRecursively"}) {
        const std::optional<std::string> value = veltrane::profileString(text, "GlobalSets", key);
        if (value && text.find(*value) == std::string::npos)
            std::abort();
        (void)veltrane::profileInt(value, 1);
    }
    for (const std::string &name : veltrane::profileKeys(text, "excludes"))
        if (name.empty() || text.find(name) == std::string::npos)
            std::abort();
    return 0;
}
