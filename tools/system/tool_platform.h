// The few things the players' programs need from the system they run on:
// arguments and paths that can name any file, the default file's place, the
// module's way of reading, the steps of a safe replace, the copy Windows may
// show the game in place of the file, and the console.
// tool_platform_windows.cpp and tool_platform_posix.cpp implement it; CMake
// builds one.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "config/ini_document.h"

namespace veltrane::tool {

/// The arguments after the program's name; on Windows as UTF-8 taken from
/// the wide command line, so a path in any script survives.
std::vector<std::string> arguments(int argc, char **argv);

/// The file an argument names, able to reach any file the system can open.
std::filesystem::path pathFromArgument(const std::string &argument);

/// The path in UTF-8, as the tools print it (writeOutput shows it whole on
/// a console). Never throws.
std::string displayPath(const std::filesystem::path &path);

/// text with each control byte as \xHH: no file name holds one, but a typed
/// path may, and it must not reach the terminal as is (an escape sequence
/// would act). Both systems' displayPath ends with it.
inline std::string controlsEscaped(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            shown += {'\\', 'x', hex[byte >> 4], hex[byte & 0xF]};
        else
            shown += c;
    }
    return shown;
}

/// Where a player who gives no path means: beside the program on Windows
/// (double-clicked, the current directory is anywhere), the current
/// directory elsewhere.
std::filesystem::path defaultIniPath();

/// The settings' part of the document the module makes of the file
/// (settingsDocument): on Windows of the text its very reading gets (a
/// text-mode read, so a byte 0x1A ends the file); elsewhere of what the
/// Windows C runtime would hand it of bytes, the file's content as just
/// read. False when the file does not open.
bool readAsModule(const std::filesystem::path &path, std::string_view bytes, IniDocument &document);

/// The module's own path as the module gets it: in the system's 8-bit code
/// page, where characters it has no place for become '?'.
struct NarrowModulePath {
    std::string text;            ///< the folder and "\Veltrane.asi", as bytes of that code page
    bool lostCharacters = false; ///< some character had no place in the code page
    unsigned codePage = 0;       ///< the system's 8-bit code page
};

/// How the module would get its path if it lay beside the INI at ini. On
/// Windows from the system's code page; nothing elsewhere, where the module
/// never runs and a path says nothing of the Windows path it would have.
std::optional<NarrowModulePath> modulePathBeside(const std::filesystem::path &ini);

/// The path as an argument to this program, in UTF-8: the inverse of pathFromArgument.
std::string argumentFromPath(const std::filesystem::path &path);

/// A file this program made, open for writing; closed when destroyed.
class NewFile {
  public:
    NewFile() = default;
    ~NewFile();
    NewFile(NewFile &&other) noexcept;
    NewFile &operator=(NewFile &&other) noexcept;
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    /// The descriptor or HANDLE; -1 when nothing is open.
    std::intptr_t handle = -1;
};

/// Makes a new file at path, open for writing: only when nothing at all has
/// that name (O_CREAT|O_EXCL|O_NOFOLLOW, CREATE_NEW), so it never writes
/// through a link or into a file it did not make.
std::error_code createNewFile(const std::filesystem::path &path, NewFile &file);
/// Opens an existing file to be written over in place, emptied first: for a
/// file whose other hard links a replace would cut off.
std::error_code openForRewrite(const std::filesystem::path &path, NewFile &file);
/// Writes all of bytes at the file's current end.
std::error_code writeAll(NewFile &file, std::string_view bytes);
/// Waits until the file's bytes are on the disk (fsync, FlushFileBuffers).
std::error_code flushToDisk(NewFile &file);
/// Closes the file, saying whether the system took every byte.
std::error_code closeFile(NewFile &file);

// Both systems close a NewFile the same way, through closeFile.
inline NewFile::~NewFile()
{
    closeFile(*this);
}

inline NewFile::NewFile(NewFile &&other) noexcept : handle(other.handle)
{
    other.handle = -1;
}

inline NewFile &NewFile::operator=(NewFile &&other) noexcept
{
    if (this != &other) {
        closeFile(*this);
        handle = other.handle;
        other.handle = -1;
    }
    return *this;
}

/// Gives file, made at made, what the player set on original: its mode, its
/// owner where the system lets this user give it, and its extended
/// attributes on POSIX; on Windows its attributes (hidden, system, archive),
/// its creation time and its own access entries (a DACL with an explicit
/// entry or inheritance turned off; one the folder gives it anyway is left to the folder).
std::error_code copyPermissions(const std::filesystem::path &original, const std::filesystem::path &made,
                                NewFile &file);
/// Copies original's alternate data streams (a browser's Zone.Identifier, a
/// sync client's) to made, on Windows; a file system without them has none to
/// copy. Nothing on POSIX, where copyPermissions keeps the extended attributes.
std::error_code copyStreams(const std::filesystem::path &original, const std::filesystem::path &made);

/// A hold on saving one file, which the system drops when the program ends,
/// however it ends: a killed save never blocks the next one.
class SaveLock {
  public:
    SaveLock() = default;
    ~SaveLock();
    SaveLock(const SaveLock &) = delete;
    SaveLock &operator=(const SaveLock &) = delete;

    /// The file's (or, for a file yet to be made, its folder's) descriptor
    /// on POSIX, the mutex on Windows; -1 when none is held.
    std::intptr_t handle = -1;
    /// The lock file of the fallback hold, removed when it ends; empty for none.
    std::filesystem::path lockFile;
};

/// Takes the hold on saving file, whatever name reaches it, waiting up to
/// wait while another save holds it: then std::errc::device_or_resource_busy.
/// POSIX: flock on the file itself (on its folder while it does not exist);
/// where the file system has no locks, lockSavingByFile, and a file of several
/// names, which a lock file beside one of them cannot hold, is refused with
/// the system's error. Windows: a mutex named after the volume and file ID.
/// Any other error is why no hold could be had: the save must not go on.
std::error_code lockSaving(const std::filesystem::path &file, SaveLock &lock, std::chrono::milliseconds wait);
/// The fallback hold: a lock file beside file, made exclusively, naming its
/// owner; one whose owner has ended is removed by the next save (POSIX), or
/// goes with its owner (Windows, deleted when closed).
std::error_code lockSavingByFile(const std::filesystem::path &file, SaveLock &lock,
                                 std::chrono::milliseconds wait);
/// Lets the hold go, if one is held.
void unlockSaving(SaveLock &lock);
/// True while a save that is still running holds the hold on file: never waits.
bool saveIsRunning(const std::filesystem::path &file);

inline SaveLock::~SaveLock()
{
    unlockSaving(*this);
}

/// Reads the whole file, saying why not (the system's reason).
std::error_code readWholeFile(const std::filesystem::path &path, std::string &bytes);

/// Moves from over to in one step, replacing to: one try. On Windows a file
/// another program holds open is named in use (a sharing violation), apart
/// from a real denial, after a pause of 50 ms, so that the caller may look at
/// the file again and try once more.
std::error_code replaceFile(const std::filesystem::path &from, const std::filesystem::path &to);
/// Flushes the folder's list of names, so that a replace in it survives a
/// power cut (POSIX); nothing on Windows, whose replace writes through.
void flushFolder(const std::filesystem::path &folder);

/// What a path names, links followed.
struct PathTarget {
    /// Device: a FIFO, a socket or a device, which a replace would turn into a plain file.
    enum class Kind { Missing, File, Folder, DanglingLink, Device, Other } kind = Kind::Missing;
    std::filesystem::path file;   ///< the file the path names: the path itself, or where its links lead
    bool followed = false;        ///< file is where links led, not the path as given
    bool readOnly = false;        ///< a file nobody may write (POSIX: no write bit; Windows: its attribute)
    std::filesystem::path linkTo; ///< for a dangling link, what it names
    std::error_code error;        ///< why Other: the path could not be examined
    std::uint64_t links = 1;      ///< the file's hard links: names that would lose it on a replace
};
/// Looks at path, following links to the file they name.
PathTarget examinePath(const std::filesystem::path &path);

/// True for the system's "access denied" (EACCES; ERROR_ACCESS_DENIED).
bool isAccessDenied(std::error_code error);
/// True for "not permitted" apart from access (EPERM: an immutable file, an
/// owner only root may give); never on Windows, whose denials are all access.
bool isNotPermitted(std::error_code error);
/// Why the system does not permit replacing file (isNotPermitted), in words
/// that name what is true: another user's file in a folder that lets only a
/// file's owner replace it (sticky, as /tmp), else an immutable or
/// append-only mark.
std::string notPermittedReason(const std::filesystem::path &file);
/// True when another program holds the file open (ERROR_SHARING_VIOLATION,
/// ERROR_LOCK_VIOLATION; EBUSY, ETXTBSY).
bool isInUse(std::error_code error);
/// The system's "in use", as a failing step in a test returns it.
std::error_code inUseError();
/// Why a write into folder was denied, and who can help, in this system's words.
std::string deniedReason(const std::filesystem::path &folder);
/// True where an administrator may write what this user may not (Windows),
/// so that offering the save as administrator means something.
bool administratorMayHelp();
/// True when a name is taken already (EEXIST; ERROR_FILE_EXISTS).
bool isAlreadyThere(std::error_code error);
/// The system's "access denied", as a failing step in a test returns it.
std::error_code accessDeniedError();
/// The system's own words for an error, in UTF-8, without a final period.
std::string errorText(std::error_code error);

/// Where Windows keeps a copy of ini that a program without administrator
/// rights once wrote (the player's VirtualStore), when ini lies under the
/// Windows or a Program Files folder and that copy exists; the game then
/// reads the copy. Nothing elsewhere, where no such copies are made.
std::optional<std::filesystem::path> virtualStoreCopy(const std::filesystem::path &ini);

/// One entry of a folder as listFolder gives it.
struct FolderEntry {
    std::filesystem::path path; ///< the folder's path with the entry's name
    std::string name;           ///< the name in UTF-8, as displayPath gives it
    enum class Kind { File, Folder, Other } kind = Kind::Other; ///< links followed
    std::uint64_t size = 0;                                     ///< for a file
    std::string why; ///< for Other: a link that loops or leads nowhere, a device, no access
    /// fileIdentity's answer where the listing tells it at no cost (POSIX);
    /// empty where it does not (Windows), and for Other.
    std::string identity;
};
/// The entries of folder, sorted by name, links followed (never listed
/// through: a folder's entries are its own). Empty, with the system's words
/// in why, when the folder cannot be listed. Never throws but for memory.
std::vector<FolderEntry> listFolder(const std::filesystem::path &folder, std::string &why);

/// What tells one file from another however many names reach it (links,
/// hard links, other spellings): device and inode, or the volume and file
/// ID on Windows. Nothing when the file cannot be reached.
std::optional<std::string> fileIdentity(const std::filesystem::path &path);

/// Up to count bytes of the regular file at path from offset on (fewer at
/// its end), never more: a 4 GB file costs what is asked. False, with the
/// system's words in why, when it is no regular file or cannot be read.
bool readFileAt(const std::filesystem::path &path, std::uint64_t offset, std::size_t count,
                std::string &bytes, std::string &why);

/// True when the program runs under Wine (ntdll has wine_get_version).
bool runningUnderWine();

/// The environment variable's value; nothing when it is not set.
std::optional<std::string> environmentVariable(const char *name);

/// Under Wine, the DLL override of the registry for dll (without ".dll") as
/// the executable exeName gets it: its own (AppDefaults) before the
/// prefix's. Nothing when neither names it, and everywhere but Windows.
std::optional<std::string> wineRegistryOverride(const std::string &exeName, const std::string &dll);

/// Opens the folder of file in the system's file browser with file
/// selected; a folder is opened itself. False when it cannot (and always
/// where there is none).
bool showInFolder(const std::filesystem::path &file);

/// Writes the program's UTF-8 output: as wide text to a console (which
/// then shows every character its font has), as UTF-8 bytes elsewhere.
/// False when not all of it could be written (a full disk, a closed pipe).
bool writeOutput(std::string_view text);

/// True when no other program shares the console, as when the program was
/// double-clicked: the window then closes the moment it ends.
bool aloneInConsole();

/// Asks for Enter and waits for it.
void waitForEnter();

/// From now on DLLs load only from the system folder (Windows), never from
/// the program's or the current folder; first thing in each program.
void loadLibrariesOnlyFromTheSystem();

// The repair's own moves: Veltrane's files into the folder the loader reads,
// or out of its reach.

/// Moves the file (or link) from to to, never over anything there already
/// (then the system's "already there"); on Windows written through.
std::error_code moveFileNoReplace(const std::filesystem::path &from, const std::filesystem::path &to);
/// Makes the folder, whose parent is there; "already there" when it exists.
std::error_code makeFolder(const std::filesystem::path &folder);
/// Removes the folder if it is empty, and fails otherwise.
std::error_code removeEmptyFolder(const std::filesystem::path &folder);
/// Moves the file to the Recycle Bin (Windows: the shell's delete with undo,
/// from where its Restore brings it back; POSIX: the desktop's trash of
/// $XDG_DATA_HOME, on the same file system only). placed is where it went
/// when the system tells (POSIX), else empty.
std::error_code moveToRecycleBin(const std::filesystem::path &file, std::filesystem::path &placed);
/// Brings a file moveToRecycleBin placed at placed back to original, never
/// over anything there; forgets the trash's note on it.
std::error_code restoreFromRecycleBin(const std::filesystem::path &placed,
                                      const std::filesystem::path &original);

} // namespace veltrane::tool
