/*
 * Suggests the setting a misspelt name most likely meant, by comparing folded names on the number
 * of single-character edits between them.
 */
#include "tools/common/setting_names.h"

#include <algorithm>
#include <vector>

#include "config/ini_document.h"
#include "config/settings.h"

namespace veltrane {

std::size_t editDistance(std::string_view a, std::string_view b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // One row serves the whole table: diagonal saves the value from the row above before it is
        // overwritten. "abc" to "abd" costs 1.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string nearestSettingName(std::string_view name, std::string &section)
{
    // Longer text is no misspelt key name, and distances grow with its square.
    if (name.size() > 40)
        return {};
    const std::string wanted = foldedIniName(name);
    std::size_t best = std::string::npos;
    const SettingLookup *nearest = nullptr;
    for (const SettingLookup &lookup : settingLookups) {
        const std::size_t distance = editDistance(wanted, foldedIniName(lookup.key));
        // A strict comparison lets the earlier entry win a tie.
        if (distance < best) {
            best = distance;
            nearest = &lookup;
        }
    }
    // Three edits are allowed for names of up to 11 characters, and a third of the length beyond
    // that. section is set only when a name is returned.
    if (!nearest || best > std::max<std::size_t>(3, wanted.size() / 3))
        return {};
    section = nearest->section;
    return nearest->key;
}

} // namespace veltrane
