/*
 * Turns two conditions of an INI's folder into findings whose texts say what goes wrong and how to
 * cure it. Each condition has a pair of functions: one takes a path, asks the system about it and
 * passes the answer on, the other builds the texts from that answer alone. The pairs share no
 * state and can be called in any order, and an empty result means there is nothing to report.
 */
#include "tools/install/module_folder.h"
#include "tools/system/console.h"
#include "tools/system/module_view.h"

#include <string>

namespace veltrane {

std::optional<Finding> moduleFolderFinding(const tool::NarrowModulePath &module)
{
    // A path of exactly 259 characters still fits, and 260 is the first that counts as too long.
    const bool tooLong = module.text.size() > LongestModulePath;
    if (!module.lostCharacters && !tooLong)
        return std::nullopt;
    // Both faults can hold at once, so the two texts grow side by side and end as one sentence
    // each.
    std::string why;
    std::string fix;
    if (module.lostCharacters) {
        why = "some characters of its folder's name have no place in the system's code page for programs "
              "that are not Unicode (" +
              std::to_string(module.codePage) + "), so the module sees \"?\" in their place";
        fix = "move Veltrane.asi and this file to a folder whose name uses only characters of the system's "
              "language (or set that language, \"Language for non-Unicode programs\", to one that has them)";
    }
    if (tooLong) {
        // An empty text means this is the only fault, so the sentence starts here. A 265-character
        // path with no lost characters gives "its own path here would be 265 characters long, of
        // which it gets only the first 259".
        why += std::string(why.empty() ? "" : ", and ") + "its own path here would be " +
               std::to_string(module.text.size()) + " characters long, of which it gets only the first " +
               std::to_string(LongestModulePath);
        // After a lost-character fix this continues its "move" with ", and to a shorter path", so
        // the player is told to move the files once.
        fix += std::string(fix.empty() ? "move Veltrane.asi and this file" : ", and") +
               " to a shorter path, such as C:\\Games";
    }
    return Finding{
        FindingKind::UnreachableFolder, 0, "",
        "The module will not read this file from here, as it finds its file through its own path, and " + why +
            ". It then finds no file and runs on every default, without a word.",
        fix + "."};
}

std::optional<Finding> moduleFolderFinding(const std::filesystem::path &ini)
{
    const std::optional<tool::NarrowModulePath> module = tool::modulePathBeside(ini);
    // No answer from the system and a path without faults both come out as nothing, so a caller
    // cannot tell them apart.
    return module ? moduleFolderFinding(*module) : std::nullopt;
}

Finding virtualStoreCopyFinding(const std::filesystem::path &copy)
{
    const std::string shown = tool::displayPath(copy);
    return Finding{FindingKind::VirtualStoreCopy, 0, "",
                   "The game reads another copy of this file when it runs without administrator rights: "
                   "Windows keeps a copy that a program once saved here without those rights, and shows it "
                   "to the game in place of this file. That copy is " +
                       shown + ".",
                   "delete that copy, and the game reads this file again; or edit that copy instead of this "
                   "one."};
}

std::optional<Finding> virtualStoreFinding(const std::filesystem::path &ini)
{
    const std::optional<std::filesystem::path> copy = tool::virtualStoreCopy(ini);
    // The explicit optional gives both arms of the conditional one type, as a bare Finding and
    // nullopt have none in common.
    return copy ? std::optional<Finding>(virtualStoreCopyFinding(*copy)) : std::nullopt;
}

} // namespace veltrane
