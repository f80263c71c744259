#include "tools/model/sample_restart.h"

#include "tools/model/settings_model.h"
#include "tools/system/console.h"
#include "tools/system/system_errors.h"

namespace veltrane {

std::filesystem::path keptCopyPath(const std::filesystem::path &file,
                                   const std::function<bool(const std::filesystem::path &)> &taken)
{
    for (unsigned number = 1;; ++number) {
        std::filesystem::path kept = file;
        kept += number == 1 ? ".old" : ".old" + std::to_string(number);
        if (!taken(kept))
            return kept;
    }
}

bool startAgainFromSample(const std::filesystem::path &file, const std::filesystem::path &kept,
                          const FileSteps &steps, std::string &error)
{
    // Held from the read of the file as it is to the sample's write, so no
    // other save's bytes go unkept in between.
    tool::SaveLock hold;
    std::string why;
    if (holdForSaving(file, steps, hold, why)) {
        error = "the file could not be held for saving: " + why;
        return false;
    }
    const FileSteps held = underHold(steps);
    std::error_code looked;
    if (std::filesystem::exists(file, looked)) {
        std::string old;
        if (const std::error_code unread = held.read(file, old)) {
            error = "the file could not be read to keep it: " + tool::errorText(unread);
            return false;
        }
        // The kept copy never replaces a file: a name taken meanwhile is refused.
        if (std::filesystem::exists(kept, looked) || looked) {
            error = "a file named " + tool::displayPath(kept.filename()) + " is in the way of the kept copy";
            return false;
        }
        if (replaceFileSafely(kept, old, steps, error) != SaveOutcome::Saved)
            return false;
        if (replaceFileSafely(file, sampleIniBytes(), held, error) == SaveOutcome::Saved)
            return true;
        // The copy of the same bytes is left, not removed: the player is told where it is.
        error += ", and a copy of it is kept as " + tool::displayPath(kept.filename());
        return false;
    }
    if (looked) {
        error = "the file could not be reached: " + tool::errorText(looked);
        return false;
    }
    return replaceFileSafely(file, sampleIniBytes(), held, error) == SaveOutcome::Saved;
}

} // namespace veltrane
