/*
 * Sends process events to the library's entry point and checks its answer, what the fake platform
 * logged and the global settings. Each test starts from a reset fake and zeroed settings. The
 * attach tests then shape one input, the host image or the INI, since an attach is refused when
 * either is not acceptable.
 */
#include "startup/entry.h"

#include <gtest/gtest.h>

#include "tests/unit/test_paths.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "config/settings.h"
#include "platform/fake/fake_platform.h"

namespace veltrane {
namespace {

using Log = std::vector<std::string>;

// A PE image as far as the host check reads it, with its header anywhere.
std::vector<std::uint8_t> imageWith(std::uint32_t entryPoint, std::uint32_t peHeaderOffset = 0x80)
{
    std::vector<std::uint8_t> image(peHeaderOffset + 0x100, 0);
    image[0] = 'M';
    image[1] = 'Z';
    std::memcpy(&image[0x3C], &peHeaderOffset, 4);
    std::memcpy(&image[peHeaderOffset], "PE\0\0", 4);
    // The entry point lies 0x28 past the signature's start: 4 bytes of signature, 20 of file
    // header and 16 into the optional header.
    std::memcpy(&image[peHeaderOffset + 0x28], &entryPoint, 4);
    return image;
}

class EntryTest : public testing::Test {
protected:
    void SetUp() override
    {
        fake::reset();
        settings = Settings{};
        fake::setModulePath(folder.modulePath);
    }

    ModuleFolder folder{"entry"};
};

TEST_F(EntryTest, OnlyProcessAttachDoesAnything)
{
    for (std::uint32_t reason : {ProcessDetach, ThreadAttach, ThreadDetach, 4u, 0xFFFFFFFFu}) {
        EXPECT_TRUE(handleLibraryEvent(reason)) << reason;
        EXPECT_TRUE(fake::events().empty()) << reason;
    }
}

TEST_F(EntryTest, SupportedHostRunsStartUp)
{
    // The header sits elsewhere than in the fake's default image: the check
    // follows e_lfanew, and the compared value is relative to the base.
    const auto image = imageWith(0x47e926, 0x118);
    fake::setMainImage(image.data());
    EXPECT_TRUE(handleLibraryEvent(ProcessAttach));
    EXPECT_EQ(fake::hostLog().back(), "start thread");
    // SetUp left this at 0, so 114 shows that start-up filled in the settings.
    EXPECT_EQ(settings.RainModeKey, 114);
}

TEST_F(EntryTest, UnsupportedHostGetsTheBoxAndIsRefused)
{
    // One above, one below, zero, and the supported value moved up a byte (0x47e92600): a near or
    // partial match must not pass.
    for (std::uint32_t entry : {0x47e927u, 0x47e925u, 0u, 0x0047e926u << 8}) {
        fake::reset();
        const auto image = imageWith(entry);
        fake::setMainImage(image.data());
        EXPECT_FALSE(handleLibraryEvent(ProcessAttach));
        EXPECT_EQ(fake::hostLog(), Log{"error box \"This .exe is not supported.\nPlease use v1.4 English nfsc.exe "
                                       "(6,88 MB (7.217.152 bytes)).\" \"Veltrane\""});
        EXPECT_EQ(settings.RainModeKey, 0) << "no INI lookup";
    }
}

TEST_F(EntryTest, UnreadableIniValueRefusesTheLoadSilently)
{
    // The fake's default image stays in place, so the refusal comes from the value, which is no
    // number.
    folder.writeIni("[Gameplay]\nSkipMovie = word\n");
    EXPECT_FALSE(handleLibraryEvent(ProcessAttach));
    EXPECT_TRUE(fake::hostLog().empty()) << "no box, no write, no thread";
    EXPECT_TRUE(handleLibraryEvent(ProcessDetach));
}

} // namespace
} // namespace veltrane
