/*
 * Compares two models setting by setting, and replays the edits of one onto the other.
 * settingsChangedHere gets its baseline by loading the model's savedBytes into a second model, and
 * keepBoth sets each key it names on onDisk, stopping at the first refusal.
 */
#include "tools/settings/keep_both.h"

namespace veltrane {
namespace {

bool same(const SettingState &one, const SettingState &other)
{
    // Equal values still count as different when only one of them has fromFile set.
    return one.value == other.value && one.fromFile == other.fromFile && one.unreadableText == other.unreadableText;
}

std::vector<std::string> differing(const std::vector<SettingState> &one, const std::vector<SettingState> &other)
{
    std::vector<std::string> keys;
    // Settings are paired by position, so both lists need the same order; entries past the shorter
    // list are ignored.
    for (std::size_t i = 0; i < one.size() && i < other.size(); ++i)
        if (!same(one[i], other[i]))
            keys.emplace_back(one[i].lookup->key);
    return keys;
}

} // namespace

std::vector<std::string> settingsChangedHere(const SettingsModel &model)
{
    SettingsModel saved;
    saved.loadBytes(model.path(), model.savedBytes(), model.existsOnDisk());
    return differing(model.settings(), saved.settings());
}

std::vector<std::string> settingsThatDiffer(const SettingsModel &one, const SettingsModel &other)
{
    return differing(one.settings(), other.settings());
}

bool keepBoth(const SettingsModel &here, SettingsModel &onDisk, std::string &error)
{
    for (const std::string &key : settingsChangedHere(here)) {
        // The window writes only numbers: a setting it changed has one.
        const SettingState mine = here.setting(key);
        if (mine.value && !onDisk.set(key, *mine.value, error))
            return false;
    }
    return true;
}

} // namespace veltrane
