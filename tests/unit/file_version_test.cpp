/*
 * Checks how a file's version is taken, compared and turned into text. A small file's version
 * covers its content, while a large one rests on size, time and identity. Versions also come from
 * bytes in hand, which have no file behind them, so sameVersion compares only what both sides
 * know, where == wants the whole version equal.
 */
#include "tools/system/file_version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/unit/test_paths.h"

namespace veltrane {
namespace {

namespace fs = std::filesystem;

// Owns a folder made afresh for one test and removed with it; the test writes the file itself.
struct VersionedFile {
    VersionedFile() : path(testTempPath("version") / "global.ini")
    {
        fs::remove_all(path.parent_path());
        fs::create_directories(path.parent_path());
    }
    ~VersionedFile()
    {
        // A throw from a destructor would end the whole test run, so a failed clean-up is dropped.
        std::error_code ignored;
        fs::remove_all(path.parent_path(), ignored);
    }
    // Writes bytes in place and gives the file back its old time, as a file
    // system of whole seconds would show an edit within the second.
    void rewriteKeepingTime(const std::string &bytes) const
    {
        const fs::file_time_type written = fs::last_write_time(path);
        // The temporary stream closes at the end of this statement. Were it still open below, its
        // late flush would stamp a new time over the old one.
        std::ofstream(path, std::ios::binary) << bytes;
        fs::last_write_time(path, written);
    }
    const fs::path path;
};

TEST(FileVersionTest, OneDigitInTheSameSecondIsAnotherVersion)
{
    const VersionedFile file;
    // Both texts are 27 bytes long and differ in one digit, so with the time put back neither size
    // nor time can tell them apart.
    std::ofstream(file.path, std::ios::binary) << "[globalsets]\nLoadPlugins=0\n";
    const std::optional<tool::FileVersion> before = tool::fileVersion(file.path);
    ASSERT_TRUE(before);
    EXPECT_TRUE(before->exists && before->contentKnown);
    EXPECT_EQ(tool::fileVersion(file.path), before) << "looked at twice, unchanged";
    file.rewriteKeepingTime("[globalsets]\nLoadPlugins=1\n");
    const std::optional<tool::FileVersion> after = tool::fileVersion(file.path);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->size, before->size);
    EXPECT_EQ(after->modified, before->modified);
    EXPECT_NE(after, before);
    EXPECT_FALSE(tool::sameVersion(*after, *before));
    EXPECT_TRUE(tool::sameVersion(*after, tool::versionOfBytes("[globalsets]\nLoadPlugins=1\n")))
        << "bytes in hand against the file they were read from";
}

// Past the small size only what the system tells is kept: a large file is
// never read to tell its version.
TEST(FileVersionTest, ALargeFileIsToldByWhatTheSystemSays)
{
    const VersionedFile file;
    std::ofstream(file.path, std::ios::binary) << std::string(tool::SmallFileBytes + 1, 'x');
    const std::optional<tool::FileVersion> large = tool::fileVersion(file.path);
    ASSERT_TRUE(large);
    EXPECT_FALSE(large->contentKnown);
    EXPECT_EQ(large->size, tool::SmallFileBytes + 1);
    EXPECT_FALSE(large->identity.empty());
    // The sizes match and the file's content was not read, so x against y goes unnoticed.
    EXPECT_TRUE(tool::sameVersion(*large, tool::versionOfBytes(std::string(tool::SmallFileBytes + 1, 'y'))))
        << "nothing known on both sides differs";
    std::error_code failed;
    fs::remove(file.path, failed);
    const std::optional<tool::FileVersion> gone = tool::fileVersion(file.path);
    // A missing file still yields a version, one with exists false, and not an empty optional.
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->exists);
    EXPECT_FALSE(tool::sameVersion(*gone, *large));
    EXPECT_TRUE(tool::sameVersion(*gone, tool::versionOfBytes(std::nullopt)));
}

// The version travels as one printable word on the elevated command line.
TEST(FileVersionTest, ItsTextIsOnePrintableWordThatGivesItBack)
{
    const VersionedFile file;
    std::ofstream(file.path, std::ios::binary) << "[Gameplay]\r\n";
    const tool::FileVersion onDisk = tool::fileVersion(file.path).value();
    // With the version from disk, that of empty bytes and that of no file, this covers a version
    // whose content is unknown.
    tool::FileVersion sizeOnly;
    sizeOnly.exists = true;
    sizeOnly.size = 7;
    for (const tool::FileVersion &version :
         {onDisk, tool::versionOfBytes(""), tool::versionOfBytes(std::nullopt), sizeOnly}) {
        const std::string text = tool::versionText(version);
        // A blank or a quote would need quoting on a command line.
        EXPECT_EQ(text.find_first_of(" \t\r\n\""), std::string::npos) << text;
        EXPECT_EQ(tool::parseVersion(text), version) << text;
    }
    EXPECT_NE(tool::versionText(tool::versionOfBytes("")),
              tool::versionText(tool::versionOfBytes(std::nullopt)))
        << "an empty file is a file";
}

} // namespace
} // namespace veltrane
