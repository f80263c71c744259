#include "tools/model/sample_restart.h"

#include <gtest/gtest.h>

#include "tests/unit/test_files.h"
#include "tests/unit/test_paths.h"
#include "tools/model/settings_model.h"

namespace veltrane {
namespace {

bool taken(const std::filesystem::path &path) { return std::filesystem::exists(path); }

// The file as it was goes to a kept copy byte for byte, under a name no
// file has, and the sample takes its place.
TEST(SampleRestart, KeepsTheFileThenWritesTheSample)
{
    const std::filesystem::path file = testTempPath("Veltrane.ini");
    const std::string old = std::string("[KeysConfig]\r\nRainModeKey = 114\0\0\0\r\n", 36) + std::string(5000, 'x');
    writeFile(file, old);
    writeFile(testTempPath("Veltrane.ini.old"), "an older copy");
    const std::filesystem::path kept = keptCopyPath(file, taken);
    EXPECT_EQ(kept.filename(), "Veltrane.ini.old2");
    std::string error;
    ASSERT_TRUE(startAgainFromSample(file, kept, realFileSteps(), error)) << error;
    EXPECT_EQ(readFile(kept), old);
    EXPECT_EQ(readFile(file), sampleIniBytes());
    EXPECT_EQ(readFile(testTempPath("Veltrane.ini.old")), "an older copy");

    // No file yet: the sample alone, no empty kept copy.
    const std::filesystem::path fresh = testTempPath("new.ini");
    ASSERT_TRUE(startAgainFromSample(fresh, keptCopyPath(fresh, taken), realFileSteps(), error)) << error;
    EXPECT_EQ(readFile(fresh), sampleIniBytes());
    EXPECT_FALSE(std::filesystem::exists(testTempPath("new.ini.old")));
}

// Whatever fails, the file is as it was and nothing is overwritten.
TEST(SampleRestart, AFailureLeavesTheFileAsItWas)
{
    const std::filesystem::path file = testTempPath("Veltrane.ini");
    writeFile(file, "broken\r\n");
    std::string error;
    // A kept copy's name taken meanwhile is never written over.
    const std::filesystem::path kept = keptCopyPath(file, taken);
    writeFile(kept, "someone else's");
    EXPECT_FALSE(startAgainFromSample(file, kept, realFileSteps(), error));
    EXPECT_NE(error.find("Veltrane.ini.old"), std::string::npos) << error;
    EXPECT_EQ(readFile(kept), "someone else's");
    EXPECT_EQ(readFile(file), "broken\r\n");

    // The sample's write fails: the copy is kept, the file unchanged.
    FileSteps failing = realFileSteps();
    failing.moveOver = [&](const std::filesystem::path &from, const std::filesystem::path &to) {
        return to == file ? std::make_error_code(std::errc::io_error) : realFileSteps().moveOver(from, to);
    };
    const std::filesystem::path next = keptCopyPath(file, taken);
    error.clear();
    EXPECT_FALSE(startAgainFromSample(file, next, failing, error));
    EXPECT_NE(error.find(next.filename().string()), std::string::npos) << error;
    EXPECT_EQ(readFile(file), "broken\r\n");
    EXPECT_EQ(readFile(next), "broken\r\n");
}

} // namespace
} // namespace veltrane
