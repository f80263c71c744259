#include "tools/system/safe_replace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include "platform/windows/windows_header.h"
#include <aclapi.h>
#include <sddl.h>
#else
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#endif

#include "tests/unit/test_files.h"
#include "tests/unit/test_paths.h"
#include "tools/check/check_command.h"
#include "tools/system/console.h"
#include "tools/system/files.h"
#include "tools/system/save_hold.h"
#include "tools/system/system_errors.h"

namespace veltrane {
namespace {

namespace fs = std::filesystem;

const std::string Old = "[Gameplay]\r\nSkipNIS = 0 ; the player's own line\r\n";
#ifdef _WIN32
// A denial is a matter of administrator rights on Windows only.
const char *const DeniedWords = "needs administrator rights";
const char *const DeniedAdvice = "run veltrane-check from an administrator console";
#else
const char *const DeniedWords = "may not write in";
const char *const DeniedAdvice = "may not write in";
#endif
const std::string New = "[Gameplay]\r\nSkipNIS = 1 ; the player's own line\r\n";

#ifdef _WIN32
// The MinGW C++ library makes no links, though Windows does: the system's
// own call, first as a user without the right to links may, where Windows
// takes that flag, then as before it did.
// The C++ library sees no link there either: a link is a reparse point.
bool isLink(const fs::path &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Only a link that is there counts: Wine 8's call answers success and makes none.
bool makeLink(const fs::path &to, const fs::path &at)
{
    const bool made =
        CreateSymbolicLinkW(at.c_str(), to.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
        CreateSymbolicLinkW(at.c_str(), to.c_str(), 0);
    return made && isLink(at);
}
#else
bool makeLink(const fs::path &to, const fs::path &at)
{
    std::error_code failed;
    fs::create_symlink(to, at, failed);
    return !failed;
}

bool isLink(const fs::path &path)
{
    return fs::is_symlink(path);
}
#endif

// A folder of the running test holding the player's file, and the names the
// test itself put there: anything else left after a save is a stray new file.
struct Place {
    Place() : folder(testTempPath("replace")), target(folder / "Veltrane.ini")
    {
        clear();
        fs::create_directories(folder);
    }
    ~Place() { clear(); }
    Place(const Place &) = delete;
    Place &operator=(const Place &) = delete;

    // A link, or a skip where the system makes none (Windows without the right to).
    bool link(const fs::path &to, const fs::path &at)
    {
        others.insert(at.filename().string());
        return makeLink(to, at);
    }

    std::vector<std::string> strays() const
    {
        std::vector<std::string> found;
        for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name != target.filename().string() && !others.count(name))
                found.push_back(name);
        }
        return found;
    }

    fs::path folder;
    fs::path target;
    std::set<std::string> others;

  private:
    void clear() const
    {
        std::error_code ignored;
        // A read-only file cannot be removed on Windows.
        for (const fs::directory_entry &entry : fs::directory_iterator(folder, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all,
                            fs::perm_options::add | fs::perm_options::nofollow, ignored);
        fs::remove_all(folder, ignored);
    }
};

enum class Holds { NewBytes, OldBytes, NoFile, Unchecked };

struct ReplaceCase {
    const char *name;
    /// Lays out the folder and swaps steps; returns false to skip where the system cannot.
    std::function<bool(Place &, FileSteps &)> arrange;
    SaveOutcome outcome;
    const char *saying; ///< words of the reason; empty for a success
    Holds holds;
    /// Further checks of the case's own.
    std::function<void(const Place &)> also = [](const Place &) {};
};

void PrintTo(const ReplaceCase &c, std::ostream *out)
{
    *out << c.name;
}

class Replace : public testing::TestWithParam<ReplaceCase> {};

TEST_P(Replace, LeavesTheOldFileWholeOrTheNewOneAndNoStrayFile)
{
    const ReplaceCase &c = GetParam();
    Place place;
    FileSteps steps = realFileSteps();
    if (!c.arrange(place, steps))
        GTEST_SKIP() << "no symbolic link was made here (no right to links, or a Wine whose "
                        "CreateSymbolicLinkW makes none)";
    std::string error;
    EXPECT_EQ(replaceFileSafely(place.target, New, steps, error), c.outcome) << error;
    if (*c.saying) {
        EXPECT_NE(error.find(c.saying), std::string::npos) << error;
    }
    switch (c.holds) {
    case Holds::NewBytes: EXPECT_EQ(readFile(place.target), New); break;
    case Holds::OldBytes: EXPECT_EQ(readFile(place.target), Old); break;
    case Holds::NoFile: EXPECT_FALSE(fs::exists(fs::symlink_status(place.target))); break;
    case Holds::Unchecked: break;
    }
    EXPECT_EQ(place.strays(), std::vector<std::string>());
    c.also(place);
}

std::error_code failing()
{
    return std::make_error_code(std::errc::io_error);
}

bool oldFile(Place &place, FileSteps &)
{
    writeFile(place.target, Old);
    return true;
}

// Fixed temporary names, so that a test can take one before the save does.
fs::path numberedName(const fs::path &target, unsigned attempt)
{
    fs::path name = target;
    name += ".new" + std::to_string(attempt);
    return name;
}

// The player's file with a second hard link, linked.ini, beside it; false
// where the file system makes none.
bool hardLinked(Place &place, FileSteps &)
{
    writeFile(place.target, Old);
    std::error_code failed;
    fs::create_hard_link(place.target, place.folder / "linked.ini", failed);
    place.others.insert("linked.ini");
    return !failed;
}

// The other name sees the file's content: the link was kept (MinGW's
// hard_link_count says 1 for every file).
std::function<void(const Place &)> bothNamesHold(const std::string &bytes)
{
    return [bytes](const Place &place) {
        EXPECT_EQ(readFile(place.folder / "linked.ini"), bytes);
#ifndef _WIN32
        EXPECT_EQ(fs::hard_link_count(place.target), 2u);
#endif
    };
}

// A case's arrangement: the folder laid out by lay (oldFile, hardLinked),
// then steps of the save swapped by swap.
std::function<bool(Place &, FileSteps &)> withSteps(bool (*lay)(Place &, FileSteps &),
                                                    std::function<void(FileSteps &)> swap)
{
    return [lay, swap](Place &place, FileSteps &steps) {
        swap(steps);
        return lay(place, steps);
    };
}

// clang-format off
const ReplaceCase replaceCases[] = {
    {"a file is replaced", oldFile, SaveOutcome::Saved, "", Holds::NewBytes},
    {"a missing file is made where its folder is", [](Place &, FileSteps &) { return true; },
     SaveOutcome::Saved, "", Holds::NewBytes},
    {"no file is made without its folder",
     [](Place &place, FileSteps &) { place.target = place.folder / "absent" / "Veltrane.ini"; return true; },
     SaveOutcome::WriteFailed, "there is no folder", Holds::NoFile},
    {"a folder is refused with its reason",
     [](Place &place, FileSteps &) { fs::create_directory(place.target); return true; },
     SaveOutcome::WriteFailed, "is a folder", Holds::Unchecked},
    {"a read-only file is refused",
     [](Place &place, FileSteps &) {
         writeFile(place.target, Old);
         fs::permissions(place.target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return true;
     },
     SaveOutcome::ReadOnly, "is read-only", Holds::OldBytes},
    {"a write that fails half way",
     withSteps(oldFile, [](FileSteps &steps) {
         steps.write = [](tool::NewFile &file, std::string_view bytes) {
             tool::writeAll(file, bytes.substr(0, bytes.size() / 2));
             return std::make_error_code(std::errc::no_space_on_device);
         };
     }),
     SaveOutcome::WriteFailed, "could not write the new file", Holds::OldBytes},
    {"a failed flush",
     withSteps(oldFile, [](FileSteps &steps) { steps.flush = [](tool::NewFile &) { return failing(); }; }),
     SaveOutcome::WriteFailed, "could not put the new file on the disk", Holds::OldBytes},
    {"a failed move",
     withSteps(oldFile, [](FileSteps &steps) {
         steps.moveOver = [](const fs::path &, const fs::path &) { return failing(); };
     }),
     SaveOutcome::WriteFailed, "could not put the new file in its place", Holds::OldBytes},
    {"copying the streams fails",
     [](Place &place, FileSteps &steps) {
         writeFile(place.target, Old);
         steps.keepStreams = [](const fs::path &, const fs::path &) { return failing(); };
         return true;
     },
     SaveOutcome::WriteFailed, "could not copy its alternate data streams", Holds::OldBytes},
    {"copying the permissions fails",
     [](Place &place, FileSteps &steps) {
         writeFile(place.target, Old);
         steps.keepPermissions = [](const fs::path &, const fs::path &, tool::NewFile &) { return failing(); };
         return true;
     },
     SaveOutcome::WriteFailed, "could not give the new file the old one's permissions", Holds::OldBytes},
    {"a missing file has nothing to keep",
     [](Place &, FileSteps &steps) {
         steps.keepStreams = [](const fs::path &, const fs::path &) { return failing(); };
         steps.keepPermissions = [](const fs::path &, const fs::path &, tool::NewFile &) { return failing(); };
         return true;
     },
     SaveOutcome::Saved, "", Holds::NewBytes},
    {"access denied in the folder",
     withSteps(oldFile, [](FileSteps &steps) {
         steps.create = [](const fs::path &, tool::NewFile &) { return tool::accessDeniedError(); };
     }),
     SaveOutcome::NeedsAdministrator, DeniedWords, Holds::OldBytes},
    {"access denied to the file",
     withSteps(oldFile, [](FileSteps &steps) {
         steps.moveOver = [](const fs::path &, const fs::path &) { return tool::accessDeniedError(); };
     }),
     SaveOutcome::NeedsAdministrator, DeniedWords, Holds::OldBytes},
    {"a file another program holds open",
     withSteps(oldFile, [](FileSteps &steps) {
         steps.moveOver = [](const fs::path &, const fs::path &) { return tool::inUseError(); };
     }),
     SaveOutcome::InUse, "Veltrane.ini is open in another program (the game?): close it and save again",
     Holds::OldBytes},
    {"another save that does not end",
     withSteps(oldFile, [](FileSteps &steps) {
         steps.lock = [](const fs::path &, tool::SaveLock &) {
             return std::make_error_code(std::errc::device_or_resource_busy);
         };
     }),
     SaveOutcome::InUse, "another program has been saving it", Holds::OldBytes},
    // Never a save without the hold: two at once would lose an edit.
    {"a hold that cannot be had is a refusal with its reason",
     withSteps(oldFile, [](FileSteps &steps) {
         steps.lock = [](const fs::path &, tool::SaveLock &) { return std::make_error_code(std::errc::no_lock_available); };
     }),
     SaveOutcome::WriteFailed, "no hold on saving it could be had here", Holds::OldBytes},
    {"a file with two hard links keeps both, each with the new bytes", hardLinked, SaveOutcome::Saved, "",
     Holds::NewBytes, bothNamesHold(New)},
    {"a hard-linked file whose write in place fails gets its old content back",
     withSteps(hardLinked, [](FileSteps &steps) {
         steps.write = [](tool::NewFile &file, std::string_view bytes) {
             if (bytes != New)
                 return tool::writeAll(file, bytes);
             tool::writeAll(file, bytes.substr(0, bytes.size() / 2));
             return std::make_error_code(std::errc::no_space_on_device);
         };
     }),
     SaveOutcome::WriteFailed, "could not write it in place", Holds::OldBytes, bothNamesHold(Old)},
    {"a hard-linked file that does not open for the write in place is untouched",
     withSteps(hardLinked, [](FileSteps &steps) {
         steps.rewrite = [](const fs::path &, tool::NewFile &) { return tool::accessDeniedError(); };
     }),
     SaveOutcome::NeedsAdministrator, DeniedWords, Holds::OldBytes, bothNamesHold(Old)},
    {"a hard-linked file whose copy of the old content fails is untouched",
     withSteps(hardLinked, [](FileSteps &steps) {
         steps.write = [](tool::NewFile &file, std::string_view bytes) {
             return bytes == Old ? failing() : tool::writeAll(file, bytes);
         };
     }),
     SaveOutcome::WriteFailed, "could not write a copy of it beside it", Holds::OldBytes, bothNamesHold(Old)},
    {"a name of 255 bytes",
     [](Place &place, FileSteps &) {
         place.target = place.folder / (std::string(251, 'v') + ".ini");
         writeFile(place.target, Old);
         return readFile(place.target) == Old;
     },
     SaveOutcome::Saved, "", Holds::NewBytes},
    {"a file at the temporary name is left alone",
     [](Place &place, FileSteps &steps) {
         writeFile(place.target, Old);
         steps.temporaryName = numberedName;
         writeFile(numberedName(place.target, 0), "someone else's");
         place.others.insert("Veltrane.ini.new0");
         return true;
     },
     SaveOutcome::Saved, "", Holds::NewBytes,
     [](const Place &place) { EXPECT_EQ(readFile(numberedName(place.target, 0)), "someone else's"); }},
    {"a link at the temporary name is never written through",
     [](Place &place, FileSteps &steps) {
         writeFile(place.target, Old);
         writeFile(place.folder / "victim.ini", "not the tool's");
         place.others.insert("victim.ini");
         steps.temporaryName = numberedName;
         return place.link(place.folder / "victim.ini", numberedName(place.target, 0));
     },
     SaveOutcome::Saved, "", Holds::NewBytes,
     [](const Place &place) {
         EXPECT_EQ(readFile(place.folder / "victim.ini"), "not the tool's");
         EXPECT_TRUE(isLink(numberedName(place.target, 0)));
     }},
    {"a link is followed to the file it names, and stays a link",
     [](Place &place, FileSteps &) {
         fs::create_directory(place.folder / "game");
         place.others.insert("game");
         writeFile(place.folder / "game" / "Veltrane.ini", Old);
         return place.link(place.folder / "game" / "Veltrane.ini", place.target);
     },
     SaveOutcome::Saved, "", Holds::NewBytes,
     [](const Place &place) {
         EXPECT_TRUE(isLink(place.target));
         EXPECT_EQ(readFile(place.folder / "game" / "Veltrane.ini"), New);
         EXPECT_EQ(std::distance(fs::directory_iterator(place.folder / "game"), fs::directory_iterator()), 1);
     }},
    {"a dangling link is refused with its reason",
     [](Place &place, FileSteps &) { return place.link(place.folder / "gone.ini", place.target); },
     SaveOutcome::WriteFailed, "gone.ini, which does not exist", Holds::Unchecked,
     [](const Place &place) {
         EXPECT_TRUE(isLink(place.target));
         EXPECT_FALSE(fs::exists(place.folder / "gone.ini"));
     }},
#ifndef _WIN32
    // A umask may give a new file either mode, never both: only the copy keeps each.
    {"mode 600 is kept",
     [](Place &place, FileSteps &) {
         writeFile(place.target, Old);
         fs::permissions(place.target, fs::perms::owner_read | fs::perms::owner_write);
         return true;
     },
     SaveOutcome::Saved, "", Holds::NewBytes,
     [](const Place &place) {
         EXPECT_EQ(fs::status(place.target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
     }},
    {"mode 640 is kept",
     [](Place &place, FileSteps &) {
         writeFile(place.target, Old);
         fs::permissions(place.target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
         return true;
     },
     SaveOutcome::Saved, "", Holds::NewBytes,
     [](const Place &place) {
         EXPECT_EQ(fs::status(place.target).permissions(),
                   fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
     }},
#endif
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(SafeReplaceTest, Replace, testing::ValuesIn(replaceCases));

struct SetCase {
    const char *name;
    std::function<bool(Place &, FileSteps &)> arrange;
    int status;         ///< veltrane-check's exit status
    const char *saying; ///< words of its output
    Holds holds;
    /// Further checks of the case's own.
    std::function<void(const Place &)> also = [](const Place &) {};
};

void PrintTo(const SetCase &c, std::ostream *out)
{
    *out << c.name;
}

// Words as read, whatever the 80-column wrap did to them.
std::string wordsAsRead(const std::string &output)
{
    std::string said;
    for (const char ch : output)
        if (!(ch == '\n' || ch == ' ') || (!said.empty() && said.back() != ' '))
            said += ch == '\n' ? ' ' : ch;
    return said;
}

class CheckSet : public testing::TestWithParam<SetCase> {};

// veltrane-check --set SkipNIS=1 as a player sees it: the reason, the exit
// status, and the file.
TEST_P(CheckSet, SaysWhyAndLeavesTheFileAsItWas)
{
    const SetCase &c = GetParam();
    Place place;
    FileSteps steps = realFileSteps();
    if (!c.arrange(place, steps))
        GTEST_SKIP() << "no symbolic link was made here (no right to links, or a Wine whose "
                        "CreateSymbolicLinkW makes none)";
    std::ostringstream out;
    EXPECT_EQ(runCheckTool({"--set", "SkipNIS=1", tool::argumentFromPath(place.target)}, out, steps),
              c.status)
        << out.str();
    const std::string said = wordsAsRead(out.str());
    EXPECT_NE(said.find(c.saying), std::string::npos) << out.str();
    // The command was right: nothing to learn from its usage.
    EXPECT_EQ(said.find("--help"), std::string::npos) << out.str();
    switch (c.holds) {
    case Holds::NewBytes: EXPECT_EQ(readFile(place.target), New); break;
    case Holds::OldBytes: EXPECT_EQ(readFile(place.target), Old); break;
    case Holds::NoFile: EXPECT_FALSE(fs::exists(fs::symlink_status(place.target))); break;
    case Holds::Unchecked: break;
    }
    EXPECT_EQ(place.strays(), std::vector<std::string>());
    c.also(place);
}

// clang-format off
const SetCase setCases[] = {
    {"a read-only file",
     [](Place &place, FileSteps &) {
         writeFile(place.target, Old);
         fs::permissions(place.target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return true;
     },
     UsageError,
     // One sentence, after the file's name, with its full stop.
     "Veltrane.ini: it is read-only; to let it change, clear \"Read-only\" in its Properties (or give it "
     "write permission). The file was left as it was.",
     Holds::OldBytes},
    {"permissions that cannot be kept",
     [](Place &place, FileSteps &steps) {
         writeFile(place.target, Old);
         steps.keepPermissions = [](const fs::path &, const fs::path &, tool::NewFile &) { return failing(); };
         return true;
     },
     UsageError, "could not give the new file the old one's permissions", Holds::OldBytes},
    {"a folder that needs administrator rights",
     [](Place &place, FileSteps &steps) {
         writeFile(place.target, Old);
         steps.create = [](const fs::path &, tool::NewFile &) { return tool::accessDeniedError(); };
         return true;
     },
     UsageError, DeniedAdvice, Holds::OldBytes},
    {"a file another program holds open",
     [](Place &place, FileSteps &steps) {
         writeFile(place.target, Old);
         steps.moveOver = [](const fs::path &, const fs::path &) { return tool::inUseError(); };
         return true;
     },
     UsageError, "is open in another program (the game?): close it and save again. The file was left as it was.",
     Holds::OldBytes},
    {"a file that cannot be read",
     [](Place &place, FileSteps &steps) {
         writeFile(place.target, Old);
         steps.read = [](const fs::path &, std::string &) { return tool::accessDeniedError(); };
         return true;
     },
     UsageError, "Cannot read", Holds::OldBytes},
    {"a hold that cannot be had",
     [](Place &place, FileSteps &steps) {
         writeFile(place.target, Old);
         steps.lock = [](const fs::path &, tool::SaveLock &) { return std::make_error_code(std::errc::no_lock_available); };
         return true;
     },
     UsageError, "no hold on saving it could be had here, which keeps two saves at once from losing an edit",
     Holds::OldBytes},
    {"a missing file in a folder that exists is made, and said so",
     [](Place &, FileSteps &) { return true; }, LoadsCleanly, "as there was no such file", Holds::Unchecked,
     // The setting under its header and nothing else, with Windows' line ends.
     [](const Place &place) { EXPECT_EQ(readFile(place.target), "[Gameplay]\r\nSkipNIS = 1\r\n"); }},
    {"a missing folder",
     [](Place &place, FileSteps &) { place.target = place.folder / "absent" / "Veltrane.ini"; return true; },
     UsageError, "there is no folder", Holds::NoFile},
    {"a folder as the path", [](Place &place, FileSteps &) { fs::create_directory(place.target); return true; },
     UsageError, "is not a file", Holds::Unchecked},
    {"a dangling link", [](Place &place, FileSteps &) { return place.link(place.folder / "gone.ini", place.target); },
     UsageError, "which does not exist", Holds::Unchecked},
    {"a link",
     [](Place &place, FileSteps &) {
         writeFile(place.folder / "real.ini", Old);
         place.others.insert("real.ini");
         return place.link(place.folder / "real.ini", place.target);
     },
     LoadsCleanly, "Set SkipNIS = 1", Holds::NewBytes},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(SafeReplaceTest, CheckSet, testing::ValuesIn(setCases));

// One save starts while another has its new file on the disk (a program
// that takes no hold, as an older version): each has a name of its own, and
// the one moved last is the file.
TEST(SafeReplaceTest, TwoSavesAtOnceNeverShareATemporaryName)
{
    Place place;
    writeFile(place.target, Old);
    std::vector<fs::path> names;
    FileSteps outer = realFileSteps();
    outer.create = [&names](const fs::path &path, tool::NewFile &file) {
        names.push_back(path);
        return tool::createNewFile(path, file);
    };
    FileSteps inner = outer;
    inner.lock = [](const fs::path &, tool::SaveLock &) { return std::error_code(); };
    std::string innerError;
    SaveOutcome innerOutcome = SaveOutcome::WriteFailed;
    outer.flush = [&](tool::NewFile &file) {
        innerOutcome = replaceFileSafely(place.target, Old + "; the other save\r\n", inner, innerError);
        return tool::flushToDisk(file);
    };
    std::string error;
    EXPECT_EQ(replaceFileSafely(place.target, New, outer, error), SaveOutcome::Saved) << error;
    EXPECT_EQ(innerOutcome, SaveOutcome::Saved) << innerError;
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(readFile(place.target), New);
    EXPECT_EQ(place.strays(), std::vector<std::string>());
}

// The new file is short, no longer than the old name where that has 12
// characters or more, and both programs know it for what it is.
TEST(SafeReplaceTest, NewFilesHaveShortNamesThatAreKnownAsLeftovers)
{
    const FileSteps steps = realFileSteps();
    for (const std::size_t length : {5u, 12u, 20u, 255u}) {
        const fs::path target = fs::path("folder") / std::string(length, 'v');
        const fs::path name = steps.temporaryName(target, 0);
        EXPECT_EQ(name.parent_path(), fs::path("folder"));
        EXPECT_LE(name.filename().native().size(), std::max<std::size_t>(length, 12));
        EXPECT_TRUE(isInterruptedSaveName(name)) << name;
    }
    for (const char *name : {"~vt0123456789", "~vo0123456789", "Veltrane.ini.0123456789abcdef.veltrane-new"})
        EXPECT_TRUE(isInterruptedSaveName(name)) << name;
    EXPECT_TRUE(isOldContentName("~vo0123456789"));
    EXPECT_FALSE(isOldContentName("~vt0123456789"));
    for (const char *name :
         {"Veltrane.ini", "~vt0123", "~vtghijklmnopq", "Veltrane.ini.veltrane-new", "~vt0123456789.ini"})
        EXPECT_FALSE(isInterruptedSaveName(name)) << name;
}

// A new file written at a given name: whole, or not there at all when the
// write or the flush fails; a file already there is never written over.
TEST(SafeReplaceTest, ANewFileAtANameIsWholeOrNotThere)
{
    const fs::path folder = testTempPath("new_file_at");
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path path = folder / "Veltrane.asi";
    const auto failing = [](const char *step) {
        FileSteps steps = realFileSteps();
        if (std::string(step) == "write")
            steps.write = [](tool::NewFile &, std::string_view) { return std::make_error_code(std::errc::io_error); };
        if (std::string(step) == "flush")
            steps.flush = [](tool::NewFile &) { return std::make_error_code(std::errc::no_space_on_device); };
        return steps;
    };
    for (const char *step : {"write", "flush"}) {
        EXPECT_TRUE(writeNewFileAt(path, "MZ bytes", failing(step))) << step;
        EXPECT_FALSE(fs::exists(path)) << step << ": the file cut short is removed";
    }
    ASSERT_FALSE(writeNewFileAt(path, "MZ bytes", realFileSteps()));
    EXPECT_EQ(readFile(path), "MZ bytes");
    EXPECT_TRUE(writeNewFileAt(path, "other bytes", realFileSteps()));
    EXPECT_EQ(readFile(path), "MZ bytes") << "the file there is left as it was";
    fs::remove_all(folder);
}

// A failure whose clean-up fails too names the new file left beside the
// old one, and never says the old file alone is what is there.
TEST(SafeReplaceTest, ANewFileThatCannotBeRemovedIsNamed)
{
    Place place;
    writeFile(place.target, Old);
    FileSteps steps = stepsLeavingTheNewFile();
    std::string error;
    ReplaceExtras extras;
    EXPECT_EQ(replaceFileSafely(place.target, New, steps, error, extras), SaveOutcome::WriteFailed);
    EXPECT_EQ(readFile(place.target), Old);
    ASSERT_FALSE(extras.leftover.empty());
    EXPECT_FALSE(extras.oldContentInLeftover);
    EXPECT_NE(error.find(tool::displayPath(extras.leftover) + " could not be removed"), std::string::npos)
        << error;
    EXPECT_EQ(place.strays(), std::vector<std::string>{extras.leftover.filename().string()});
    fs::remove_all(extras.leftover);
}

// A write in place that fails and whose put-back fails too leaves the old
// content in the copy beside the file, and says so: never that the file is
// as it was.
TEST(SafeReplaceTest, AnOldContentThatCannotBePutBackIsNamed)
{
    Place place;
    int opened = 0;
    FileSteps steps = stepsLosingAWriteInPlace(New, opened);
    if (!hardLinked(place, steps))
        GTEST_SKIP() << "no hard link was made here";
    std::string error;
    ReplaceExtras extras;
    EXPECT_EQ(replaceFileSafely(place.target, New, steps, error, extras), SaveOutcome::WriteFailed);
    EXPECT_EQ(opened, 2);
    ASSERT_FALSE(extras.leftover.empty());
    EXPECT_TRUE(extras.oldContentInLeftover);
    EXPECT_EQ(readFile(extras.leftover), Old);
    EXPECT_NE(
        error.find("its old content could not be put back and is in " + tool::displayPath(extras.leftover)),
        std::string::npos)
        << error;
    EXPECT_EQ(place.strays(), std::vector<std::string>{extras.leftover.filename().string()});

    // The check's --set says the same, never that the file is unchanged.
    fs::remove(extras.leftover);
    writeFile(place.target, Old);
    opened = 0;
    std::ostringstream out;
    EXPECT_EQ(runCheckTool({"--set", "SkipNIS=1", tool::argumentFromPath(place.target)}, out, steps),
              UsageError);
    const std::string said = wordsAsRead(out.str());
    EXPECT_NE(said.find("its old content could not be put back"), std::string::npos) << out.str();
    EXPECT_NE(said.find("The file is not as it was"), std::string::npos) << out.str();
    EXPECT_EQ(said.find("unchanged"), std::string::npos) << out.str();
    for (const fs::path &left : interruptedSavesBeside(place.target))
        fs::remove(left);
}

// The check names a new file an interrupted save left, with what to do.
TEST(SafeReplaceTest, TheCheckNamesALeftoverNewFile)
{
    Place place;
    writeFile(place.target, Old);
    writeFile(place.folder / "~vt3fa9c01b2e", "[Gameplay]\r\nSkip");
    std::ostringstream out;
    EXPECT_EQ(runCheckTool({tool::argumentFromPath(place.target)}, out), LoadsWithFindings) << out.str();
    EXPECT_NE(out.str().find("~vt3fa9c01b2e"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("delete it"), std::string::npos) << out.str();
}

// A save of another program between this one's read and its move is kept:
// --set makes its edit again on what that program wrote.
TEST(SafeReplaceTest, AChangeJustBeforeTheMoveIsKeptAndEditedAgain)
{
    Place place;
    writeFile(place.target, Old);
    const std::string theirs = Old + "; another program's line\r\n";
    FileSteps steps = realFileSteps();
    int flushes = 0;
    steps.flush = [&](tool::NewFile &file) {
        if (flushes++ == 0)
            writeFile(place.target, theirs);
        return tool::flushToDisk(file);
    };
    std::ostringstream out;
    EXPECT_EQ(runCheckTool({"--set", "SkipNIS=1", tool::argumentFromPath(place.target)}, out, steps),
              LoadsCleanly)
        << out.str();
    EXPECT_EQ(flushes, 2);
    EXPECT_EQ(readFile(place.target), New + "; another program's line\r\n");
    EXPECT_EQ(place.strays(), std::vector<std::string>());
}

// A move that finds the file held open (Windows) is retried, and before each
// retry the file is looked at again: a write by the program that held it is
// never replaced unseen. A hold that ends with the file unchanged is waited out.
TEST(SafeReplaceTest, TheRetriedMoveLooksAtTheFileBeforeEachTry)
{
    const std::string theirs = Old + "; another program's line\r\n";
    struct Row {
        const char *name;
        bool theyWrite; // the program holding the file writes it during the second refusal
        SaveOutcome outcome;
    };
    for (const Row row : {Row{"held, then let go unchanged", false, SaveOutcome::Saved},
                          Row{"held and written meanwhile", true, SaveOutcome::ChangedOnDisk}}) {
        SCOPED_TRACE(row.name);
        Place place;
        writeFile(place.target, Old);
        FileSteps steps = realFileSteps();
        int moves = 0;
        steps.moveOver = [&](const fs::path &from, const fs::path &to) {
            if (++moves <= 2) {
                if (moves == 2 && row.theyWrite)
                    writeFile(place.target, theirs);
                return tool::inUseError();
            }
            return tool::replaceFile(from, to);
        };
        ReplaceExtras extras;
        int looks = 0;
        extras.stillAsRead = [&] {
            ++looks;
            return fileHolds(place.target, Old);
        };
        std::string error;
        EXPECT_EQ(replaceFileSafely(place.target, New, steps, error, extras), row.outcome) << error;
        EXPECT_EQ(readFile(place.target), row.theyWrite ? theirs : New);
        // Once before the first move, once before each retry that was made.
        EXPECT_EQ(looks, 3);
        EXPECT_EQ(moves, row.theyWrite ? 2 : 3);
        EXPECT_EQ(place.strays(), std::vector<std::string>());
    }
    // --set then makes its edit again on what the other program wrote.
    Place place;
    writeFile(place.target, Old);
    FileSteps steps = realFileSteps();
    int moves = 0;
    steps.moveOver = [&](const fs::path &from, const fs::path &to) {
        if (++moves == 1) {
            writeFile(place.target, theirs);
            return tool::inUseError();
        }
        return tool::replaceFile(from, to);
    };
    std::ostringstream out;
    EXPECT_EQ(runCheckTool({"--set", "SkipNIS=1", tool::argumentFromPath(place.target)}, out, steps),
              LoadsCleanly)
        << out.str();
    EXPECT_EQ(readFile(place.target), New + "; another program's line\r\n");
    EXPECT_EQ(place.strays(), std::vector<std::string>());
}

// A file that is there but cannot be read is never "no file": the check
// says why, with a status that is not success.
TEST(SafeReplaceTest, AnUnreadableFileIsAFailureWithItsReason)
{
    Place place;
    writeFile(place.target, Old);
    FileSteps steps = realFileSteps();
    steps.read = [](const fs::path &, std::string &) { return tool::accessDeniedError(); };
    std::ostringstream out;
    EXPECT_EQ(runCheckTool({tool::argumentFromPath(place.target)}, out, steps), LoadsWithFindings);
    EXPECT_NE(out.str().find("Cannot read"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(tool::errorText(tool::accessDeniedError())), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("No file"), std::string::npos) << out.str();
}

#ifndef _WIN32
// The system's own refusals, not the seam's stand-ins: mode 000 for a user
// who is not root (as root, the check runs in a child that becomes nobody),
// an immutable-style EPERM, and a FIFO.
TEST(SafeReplaceTest, ModeZeroIsUnreadableForAnyoneButRoot)
{
    Place place;
    writeFile(place.target, Old);
    fs::permissions(place.target, fs::perms::none);
    fs::permissions(place.folder, fs::perms::all);
    const auto checkStatus = [&] {
        std::ostringstream out;
        const int status = runCheckTool({tool::argumentFromPath(place.target)}, out);
        return out.str().find("Permission denied") != std::string::npos ? status : 100;
    };
    if (geteuid() != 0) {
        EXPECT_EQ(checkStatus(), LoadsWithFindings);
        return;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(setgid(65534) == 0 && setuid(65534) == 0 ? checkStatus() : 101);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 101)
        GTEST_SKIP() << "could not become nobody";
    EXPECT_EQ(WEXITSTATUS(status), LoadsWithFindings);
}

TEST(SafeReplaceTest, ANotPermittedMoveAndAFifoHaveTheirOwnWords)
{
    Place place;
    writeFile(place.target, Old);
    FileSteps steps = realFileSteps();
    steps.moveOver = [](const fs::path &, const fs::path &) {
        return std::error_code(EPERM, std::system_category());
    };
    std::string error;
    EXPECT_EQ(replaceFileSafely(place.target, New, steps, error), SaveOutcome::WriteFailed);
    EXPECT_NE(error.find("immutable"), std::string::npos) << error;
    EXPECT_EQ(error.find("administrator"), std::string::npos) << error;
    EXPECT_EQ(readFile(place.target), Old);

    fs::remove(place.target);
    ASSERT_EQ(mkfifo(place.target.c_str(), 0644), 0);
    EXPECT_EQ(replaceFileSafely(place.target, New, realFileSteps(), error), SaveOutcome::WriteFailed);
    EXPECT_NE(error.find("pipe (FIFO)"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_fifo(place.target));
    std::ostringstream out;
    EXPECT_EQ(runCheckTool({tool::argumentFromPath(place.target)}, out), LoadsWithFindings);
    EXPECT_NE(out.str().find("pipe (FIFO)"), std::string::npos) << out.str();
    EXPECT_EQ(place.strays(), std::vector<std::string>());
}

// The owner stays where the system lets it be given (root here), and so do
// the extended attributes a user may set.
TEST(SafeReplaceTest, TheOwnerAndExtendedAttributesAreKept)
{
    Place place;
    writeFile(place.target, Old);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(place.target.c_str(), 65534, 65534), 0);
    }
    const bool tagged = setxattr(place.target.c_str(), "user.veltrane", "kept", 4, 0) == 0;
    std::string error;
    ASSERT_EQ(replaceFileSafely(place.target, New, realFileSteps(), error), SaveOutcome::Saved)
        << error;
    struct stat now {};
    ASSERT_EQ(stat(place.target.c_str(), &now), 0);
    if (root) {
        EXPECT_EQ(now.st_uid, 65534u);
    }
    if (tagged) {
        char value[8] = {};
        EXPECT_EQ(getxattr(place.target.c_str(), "user.veltrane", value, sizeof value), 4);
        EXPECT_EQ(std::string(value), "kept");
    }
    if (!root && !tagged)
        GTEST_SKIP() << "neither an owner to give nor extended attributes here";
}

// A hold on saving is dropped when its holder dies: a save killed while it
// held it never blocks the next.
TEST(SafeReplaceTest, AKilledSaveNeverBlocksTheNext)
{
    Place place;
    writeFile(place.target, Old);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        tool::SaveLock lock;
        tool::lockSaving(place.target, lock, std::chrono::milliseconds(0));
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    tool::SaveLock lock;
    EXPECT_FALSE(tool::lockSaving(place.target, lock, std::chrono::milliseconds(0)));
    // While it is held, another save waits, then says so.
    tool::SaveLock other;
    EXPECT_EQ(tool::lockSaving(place.target, other, std::chrono::milliseconds(50)),
              std::make_error_code(std::errc::device_or_resource_busy));
}

// One hold per file: every name of it (a hard link in another folder, a
// link) waits for it, and a save of another file in the same folder does not.
TEST(SafeReplaceTest, TheHoldIsTheFilesWhateverNameReachesIt)
{
    Place place;
    writeFile(place.target, Old);
    const fs::path elsewhere = testTempPath("replace-elsewhere");
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere);
    fs::create_hard_link(place.target, elsewhere / "Veltrane.ini");
    fs::create_symlink(place.target, elsewhere / "link.ini");
    writeFile(place.folder / "other.ini", Old);
    place.others.insert("other.ini");
    tool::SaveLock held;
    ASSERT_FALSE(tool::lockSaving(place.target, held, std::chrono::milliseconds(0)));
    for (const fs::path &name : {elsewhere / "Veltrane.ini", elsewhere / "link.ini"}) {
        tool::SaveLock other;
        EXPECT_EQ(tool::lockSaving(name, other, std::chrono::milliseconds(50)),
                  std::make_error_code(std::errc::device_or_resource_busy))
            << name;
    }
    tool::SaveLock beside;
    EXPECT_FALSE(tool::lockSaving(place.folder / "other.ini", beside, std::chrono::milliseconds(0)));
    FileSteps steps = realFileSteps();
    steps.lock = [](const fs::path &file, tool::SaveLock &lock) {
        return tool::lockSaving(file, lock, std::chrono::milliseconds(100));
    };
    std::string error;
    EXPECT_EQ(replaceFileSafely(elsewhere / "Veltrane.ini", New, steps, error), SaveOutcome::InUse) << error;
    EXPECT_EQ(readFile(place.target), Old);
    // Once it is let go, the save through the other name writes both.
    tool::unlockSaving(held);
    EXPECT_EQ(replaceFileSafely(elsewhere / "Veltrane.ini", New, steps, error), SaveOutcome::Saved)
        << error;
    EXPECT_EQ(readFile(place.target), New);
    EXPECT_EQ(place.strays(), std::vector<std::string>());
    fs::remove_all(elsewhere);
}

// A save that waited while another replaced the file holds the new file,
// not the old one it first opened, nor the folder once the file is made.
TEST(SafeReplaceTest, AHoldTakenAfterAWaitIsOnTheFileNowThere)
{
    Place place;
    const fs::path missing = place.folder / "made.ini";
    place.others.insert("made.ini");
    for (const fs::path &file : {place.target, missing}) {
        if (file == place.target)
            writeFile(place.target, Old);
        tool::SaveLock first;
        ASSERT_FALSE(tool::lockSaving(file, first, std::chrono::milliseconds(0)));
        std::thread replacing([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            writeFile(place.folder / "~vt0000000000", New);
            fs::rename(place.folder / "~vt0000000000", file);
            tool::unlockSaving(first);
        });
        tool::SaveLock second;
        EXPECT_FALSE(tool::lockSaving(file, second, std::chrono::milliseconds(5000))) << file;
        replacing.join();
        // Held on the file now there: a third save waits for it.
        tool::SaveLock third;
        EXPECT_EQ(tool::lockSaving(file, third, std::chrono::milliseconds(50)),
                  std::make_error_code(std::errc::device_or_resource_busy))
            << file;
    }
}

// Where the file system has no locks, a lock file beside the file holds;
// one its owner left by dying is removed by the next save.
TEST(SafeReplaceTest, TheFallbackHoldIsALockFileThatOutlivesNoOwner)
{
    Place place;
    writeFile(place.target, Old);
    fs::path lockFile = place.target;
    lockFile += ".veltrane-hold";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        tool::SaveLock lock;
        tool::lockSavingByFile(place.target, lock, std::chrono::milliseconds(0));
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(fs::exists(lockFile));
    tool::SaveLock mine;
    EXPECT_FALSE(tool::lockSavingByFile(place.target, mine, std::chrono::milliseconds(0)));
    tool::SaveLock other;
    EXPECT_EQ(tool::lockSavingByFile(place.target, other, std::chrono::milliseconds(50)),
              std::make_error_code(std::errc::device_or_resource_busy));
    tool::unlockSaving(mine);
    EXPECT_FALSE(fs::exists(lockFile));
    EXPECT_FALSE(tool::lockSavingByFile(place.target, other, std::chrono::milliseconds(0)));
}

// A check while a save of its file runs waits for it and reads the file
// whole (one written in place is cut until then); the files of a save still
// running, of this file or another, are never called interrupted.
TEST(SafeReplaceTest, ARunningSaveIsToldFromADeadOne)
{
    Place place;
    writeFile(place.target, Old);
    const fs::path made = place.folder / "~vt3fa9c01b2e", copy = place.folder / "~vo3fa9c01b2e";
    writeFile(made, "[Gameplay]\r\nSkip");
    writeFile(copy, Old);
    {
        tool::SaveLock saving, running, kept;
        ASSERT_FALSE(tool::lockSaving(place.target, saving, std::chrono::milliseconds(0)));
        ASSERT_FALSE(tool::lockSaving(made, running, std::chrono::milliseconds(0)));
        ASSERT_FALSE(tool::lockSaving(copy, kept, std::chrono::milliseconds(0)));
        writeFile(place.target, "[Gameplay]\r\n"); // cut, as halfway through a write in place
        std::thread finishing([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            writeFile(place.target, New);
            tool::unlockSaving(saving);
        });
        std::ostringstream out;
        EXPECT_EQ(runCheckTool({tool::argumentFromPath(place.target)}, out), LoadsCleanly) << out.str();
        finishing.join();
        EXPECT_EQ(out.str().find("~v"), std::string::npos) << out.str();
        EXPECT_NE(out.str().find("SkipNIS"), std::string::npos) << out.str();
        EXPECT_NE(wordsAsRead(out.str()).find("does what it seems"), std::string::npos) << out.str();
    }
    // Their save has ended: both are named, the copy as the file as it was.
    std::ostringstream out;
    EXPECT_EQ(runCheckTool({tool::argumentFromPath(place.target)}, out), LoadsWithFindings) << out.str();
    const std::string said = wordsAsRead(out.str());
    EXPECT_NE(said.find("~vt3fa9c01b2e"), std::string::npos) << out.str();
    EXPECT_NE(said.find("left a copy of that file as it was before: ~vo3fa9c01b2e"), std::string::npos)
        << out.str();
    EXPECT_NE(said.find("by copying its content into Veltrane.ini"), std::string::npos) << out.str();
}

// A save of a file with two names killed at each step of its write in
// place: the file is whole, or the copy beside it holds it as it was, byte
// for byte, and the check names it; copied back, both names hold it.
TEST(SafeReplaceTest, AKilledWriteInPlaceLeavesTheFileOrItsCopy)
{
    // Where the save dies: before the file is opened, once it is emptied,
    // halfway through the new bytes, with them all written but not flushed.
    for (int point = 0; point < 4; ++point) {
        Place place;
        writeFile(place.target, Old);
        fs::create_hard_link(place.target, place.folder / "linked.ini");
        place.others.insert("linked.ini");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FileSteps steps = realFileSteps();
            steps.rewrite = [point](const fs::path &path, tool::NewFile &file) {
                if (point == 0)
                    raise(SIGKILL);
                const std::error_code opened = tool::openForRewrite(path, file);
                if (point == 1)
                    raise(SIGKILL);
                return opened;
            };
            steps.write = [point](tool::NewFile &file, std::string_view bytes) {
                if (bytes != New)
                    return tool::writeAll(file, bytes);
                if (point == 2) {
                    tool::writeAll(file, bytes.substr(0, bytes.size() / 2));
                    raise(SIGKILL);
                }
                const std::error_code written = tool::writeAll(file, bytes);
                if (point == 3)
                    raise(SIGKILL);
                return written;
            };
            std::string error;
            replaceFileSafely(place.target, New, steps, error);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << point;
        const std::vector<fs::path> left = interruptedSavesBeside(place.target);
        ASSERT_EQ(left.size(), 1u) << point;
        EXPECT_TRUE(isOldContentName(left[0])) << left[0];
        EXPECT_EQ(readFile(left[0]), Old) << point;
        std::ostringstream out;
        runCheckTool({tool::argumentFromPath(place.folder / "linked.ini")}, out);
        EXPECT_NE(wordsAsRead(out.str()).find("as it was before: " + left[0].filename().string()), std::string::npos)
            << out.str();
        // Put back as the check says: its content copied in, the copy deleted.
        fs::copy_file(left[0], place.target, fs::copy_options::overwrite_existing);
        fs::remove(left[0]);
        EXPECT_EQ(readFile(place.target), Old) << point;
        EXPECT_EQ(readFile(place.folder / "linked.ini"), Old) << point;
        EXPECT_EQ(place.strays(), std::vector<std::string>()) << point;
    }
}

// Real threads, each saving many times over the same file: every save ends
// whole, the file is one of theirs, and no new file is left behind.
TEST(SafeReplaceTest, SavesOnThreadsEachLeaveAWholeFile)
{
    Place place;
    writeFile(place.target, Old);
    const std::string other = Old + "; the other save\r\n";
    int failures = 0;
    std::thread first([&] {
        std::string error;
        for (int i = 0; i < 50; ++i)
            failures +=
                replaceFileSafely(place.target, New, realFileSteps(), error) != SaveOutcome::Saved;
    });
    int otherFailures = 0;
    {
        std::string error;
        for (int i = 0; i < 50; ++i)
            otherFailures +=
                replaceFileSafely(place.target, other, realFileSteps(), error) != SaveOutcome::Saved;
    }
    first.join();
    EXPECT_EQ(failures + otherFailures, 0);
    const std::string now = readFile(place.target);
    EXPECT_TRUE(now == New || now == other) << now;
    EXPECT_EQ(place.strays(), std::vector<std::string>());
}
#endif

#ifdef _WIN32
// A file another program holds open without delete sharing (the game, a
// scan) cannot be replaced: after a short wait that is what both programs
// say, never that administrator rights are needed.
TEST(SafeReplaceTest, AFileHeldOpenIsInUseNotDenied)
{
    Place place;
    writeFile(place.target, Old);
    const HANDLE held = CreateFileW(place.target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string error;
    EXPECT_EQ(replaceFileSafely(place.target, New, realFileSteps(), error), SaveOutcome::InUse) << error;
    EXPECT_NE(error.find("Veltrane.ini is open in another program (the game?)"), std::string::npos) << error;
    std::ostringstream out;
    EXPECT_EQ(runCheckTool({"--set", "SkipNIS=1", tool::argumentFromPath(place.target)}, out), UsageError);
    EXPECT_NE(out.str().find("is open in another program"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("administrator"), std::string::npos) << out.str();
    CloseHandle(held);
    EXPECT_EQ(readFile(place.target), Old);
    EXPECT_EQ(place.strays(), std::vector<std::string>());
}

// A file held exclusively cannot be read: the check says so with the
// system's reason and a status that is not success.
TEST(SafeReplaceTest, AFileHeldExclusivelyIsUnreadableNotMissing)
{
    Place place;
    writeFile(place.target, Old);
    const HANDLE held = CreateFileW(place.target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::ostringstream out;
    const int status = runCheckTool({tool::argumentFromPath(place.target)}, out);
    CloseHandle(held);
    EXPECT_EQ(status, LoadsWithFindings) << out.str();
    EXPECT_NE(out.str().find("Cannot read"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("No file"), std::string::npos) << out.str();
}

fs::path abandonedHoldTarget;

// Takes the hold and ends without letting go of it, as a killed program does.
// A thread procedure of its own: a lambda has no stdcall form for 32-bit Windows.
DWORD WINAPI takeHoldAndEnd(void *)
{
    tool::SaveLock lock;
    tool::lockSaving(abandonedHoldTarget, lock, std::chrono::milliseconds(0));
    lock.handle = -1; // ends holding it, never released
    return 0;
}

// A hold left by a thread that ended without letting go (as a killed
// program's) is taken by the next save at once.
TEST(SafeReplaceTest, AnAbandonedHoldNeverBlocksTheNext)
{
    Place place;
    writeFile(place.target, Old);
    abandonedHoldTarget = place.target;
    const HANDLE thread = CreateThread(nullptr, 0, takeHoldAndEnd, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    std::string error;
    FileSteps steps = realFileSteps();
    steps.lock = [](const fs::path &file, tool::SaveLock &lock) {
        return tool::lockSaving(file, lock, std::chrono::milliseconds(100));
    };
    EXPECT_EQ(replaceFileSafely(place.target, New, steps, error), SaveOutcome::Saved) << error;
}

class Attributes : public testing::TestWithParam<DWORD> {};

// The attributes a save keeps.
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                 FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Gives the file attributes; which of the kept ones it then has (a file
// system may keep fewer, or add Archive of its own).
DWORD setKeptAttributes(const fs::path &file, DWORD attributes)
{
    return SetFileAttributesW(file.c_str(), attributes) ? GetFileAttributesW(file.c_str()) & KeptAttributes
                                                        : 0;
}

// What a player set in the file's Properties stays: each attribute the save
// keeps, alone and together, as the file had it (a file system may add
// Archive of its own).
TEST_P(Attributes, AreKept)
{
    const DWORD attributes = GetParam();
    Place place;
    writeFile(place.target, Old);
    const DWORD had = setKeptAttributes(place.target, attributes);
    if ((had & attributes) != attributes)
        GTEST_SKIP() << "this file system does not keep the attributes 0x" << std::hex << attributes;
    std::string error;
    EXPECT_EQ(replaceFileSafely(place.target, New, realFileSteps(), error), SaveOutcome::Saved)
        << error;
    EXPECT_EQ(readFile(place.target), New);
    EXPECT_EQ(GetFileAttributesW(place.target.c_str()) & KeptAttributes, had);
}

// A hidden or system file with hard links is written in place, which
// Windows denies to an open that does not name those attributes.
TEST_P(Attributes, AreKeptInPlace)
{
    const DWORD attributes = GetParam();
    Place place;
    FileSteps steps = realFileSteps();
    if (!hardLinked(place, steps))
        GTEST_SKIP() << "no hard link was made here";
    const DWORD had = setKeptAttributes(place.target, attributes);
    if ((had & attributes) != attributes)
        GTEST_SKIP() << "this file system does not keep the attributes 0x" << std::hex << attributes;
    std::string error;
    EXPECT_EQ(replaceFileSafely(place.target, New, steps, error), SaveOutcome::Saved) << error;
    EXPECT_EQ(readFile(place.target), New);
    bothNamesHold(New)(place);
    EXPECT_EQ(GetFileAttributesW(place.target.c_str()) & KeptAttributes, had);
    EXPECT_EQ(place.strays(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(SafeReplaceTest, Attributes,
                         testing::Values(DWORD(FILE_ATTRIBUTE_HIDDEN), DWORD(FILE_ATTRIBUTE_SYSTEM),
                                         DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                               FILE_ATTRIBUTE_ARCHIVE),
                                         DWORD(FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)));

// The file's DACL as the system writes it out (SDDL); empty when it cannot be read.
std::string accessOf(const fs::path &file)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return {};
    char *text = nullptr;
    std::string said;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1,
                                                             DACL_SECURITY_INFORMATION, &text, nullptr))
        said = text;
    LocalFree(text);
    LocalFree(descriptor);
    return said;
}

// This user's SID as SDDL writes it.
std::string userSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    alignas(TOKEN_USER) unsigned char buffer[256];
    DWORD size = 0;
    char *text = nullptr;
    std::string sid;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) &&
        ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER *>(buffer)->User.Sid, &text))
        sid = text;
    LocalFree(text);
    CloseHandle(token);
    return sid;
}

// Gives file the DACL written in sddl, with inheritance off where it says "D:P".
bool setAccess(const fs::path &file, const std::string &sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return false;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL access = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &access, &defaulted);
    const bool closed = sddl.rfind("D:P", 0) == 0;
    std::wstring path = file.native();
    const bool set =
        SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | (closed ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                  : UNPROTECTED_DACL_SECURITY_INFORMATION),
                              nullptr, nullptr, access, nullptr) == ERROR_SUCCESS;
    LocalFree(descriptor);
    return set;
}

class OwnAccess : public testing::TestWithParam<bool> {};

// An entry a player added so that everyone may edit the file (Modify for
// Everyone), with the folder's entries inherited or with inheritance turned
// off, is the file's after a save as before: a new file would have the
// folder's entries alone.
TEST_P(OwnAccess, IsKept)
{
    const bool closed = GetParam();
    const std::string everyoneModifies = "(A;;0x1301bf;;;WD)";
    const std::string sddl = closed
                                 ? "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;" + userSid() + ")" + everyoneModifies
                                 : "D:" + everyoneModifies;
    Place place;
    writeFile(place.target, Old);
    ASSERT_TRUE(setAccess(place.target, sddl)) << sddl;
    const std::string had = accessOf(place.target);
    writeFile(place.folder / "fresh.ini", Old);
    place.others.insert("fresh.ini");
    if (accessOf(place.folder / "fresh.ini") == had)
        GTEST_SKIP() << "a new file here has the same access list as " << sddl << " gave: a save loses none";
    std::string error;
    EXPECT_EQ(replaceFileSafely(place.target, New, realFileSteps(), error), SaveOutcome::Saved)
        << error;
    EXPECT_EQ(readFile(place.target), New);
    EXPECT_EQ(accessOf(place.target), had);
    EXPECT_EQ(place.strays(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(SafeReplaceTest, OwnAccess, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool> &info) {
                             return info.param ? "InheritanceOff" : "InheritanceOn";
                         });

// The named streams of the file (":name:$DATA"), none where the system keeps none.
std::vector<std::wstring> streamsOf(const fs::path &file)
{
    std::vector<std::wstring> names;
    WIN32_FIND_STREAM_DATA found{};
    const HANDLE search = FindFirstStreamW(file.c_str(), FindStreamInfoStandard, &found, 0);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (std::wstring(found.cStreamName) != L"::$DATA")
            names.push_back(found.cStreamName);
    } while (FindNextStreamW(search, &found));
    FindClose(search);
    return names;
}

// The mark a browser adds to a downloaded file and a stream of a sync
// client's are the file's after a save, byte for byte.
TEST(SafeReplaceTest, AlternateDataStreamsAreKept)
{
    Place place;
    writeFile(place.target, Old);
    const std::string zone = "[ZoneTransfer]\r\nZoneId=3\r\n";
    const std::string sync(70000, 's'); // more than one read's worth
    fs::path zoneStream = place.target;
    zoneStream += L":Zone.Identifier";
    fs::path syncStream = place.target;
    syncStream += L":com.sync.state";
    writeFile(zoneStream, zone);
    writeFile(syncStream, sync);
    if (streamsOf(place.target).size() != 2)
        GTEST_SKIP() << "this file system keeps no alternate data streams (Wine makes files of those names)";
    std::string error;
    EXPECT_EQ(replaceFileSafely(place.target, New, realFileSteps(), error), SaveOutcome::Saved)
        << error;
    EXPECT_EQ(readFile(place.target), New);
    EXPECT_EQ(streamsOf(place.target).size(), 2u);
    EXPECT_EQ(readFile(zoneStream), zone);
    EXPECT_EQ(readFile(syncStream), sync);
    EXPECT_EQ(place.strays(), std::vector<std::string>());
}
#endif

} // namespace
} // namespace veltrane
