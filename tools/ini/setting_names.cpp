/*
 * Puts a setting's number into words and finds the known setting closest to a misspelt name. The
 * search folds both names, measures the edit distance to each table entry and keeps the smallest
 * one that is near enough or a shortened form.
 */
#include "tools/ini/setting_names.h"

#include <algorithm>
#include <vector>

#include "config/ini_document.h"
#include "config/settings.h"
#include "tools/ini/key_names.h"

namespace veltrane {

std::string valueMeaning(const SettingLookup &setting, std::int32_t value)
{
    if (std::string_view(setting.section) == "KeysConfig")
        return virtualKeyName(value);
    if (std::string_view(setting.key) == "MusicToSkip") {
        if (value == 1)
            return "licensed music";
        if (value == 2)
            return "canyon music";
        return "none: the music key does nothing";
    }
    return value == 1 ? "on" : "off";
}

std::size_t editDistance(std::string_view a, std::string_view b)
{
    // One row of the distance table is enough: row[j] holds the edits from the bytes of a read so
    // far to the first j bytes of b. From "fog" to "fo" the last cell ends at 1.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The old row[j] is the diagonal of the next column, so it is kept before the next
            // line overwrites it.
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

namespace {

// Whether every byte of part appears in whole, in the same order.
bool isSubsequence(std::string_view part, std::string_view whole)
{
    std::size_t at = 0;
    for (const char c : whole)
        if (at < part.size() && part[at] == c)
            ++at;
    return at == part.size();
}

} // namespace

std::string nearestSettingName(std::string_view name, std::string &section)
{
    // Longer text is no misspelt key name, and distances grow with its square.
    if (name.size() > 40)
        return {};
    const std::string wanted = foldedIniName(name);
    // At least three edits are allowed, and a third of the length for longer names: 12 bytes allow
    // 4.
    const std::size_t limit = std::max<std::size_t>(3, wanted.size() / 3);
    std::size_t best = std::string::npos;
    const SettingLookup *nearest = nullptr;
    for (const SettingLookup &lookup : settingLookups) {
        const std::string key = foldedIniName(lookup.key);
        const std::size_t distance = editDistance(wanted, key);
        // A shortened name ("FogKey") is far in edits but plainly meant.
        const bool shortened = wanted.size() * 2 >= key.size() && isSubsequence(wanted, key);
        // On equal distances the earlier table entry stays.
        if ((distance <= limit || shortened) && distance < best) {
            best = distance;
            nearest = &lookup;
        }
    }
    if (!nearest)
        return {};
    section = nearest->section;
    return nearest->key;
}

} // namespace veltrane
