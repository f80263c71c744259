/*
 * Checks that a write to host memory lifts the page's protection, stores the value and restores
 * what was there before, in that order. The fake platform logs each step and can be told to fail a
 * lift or a restore. After a failed lift the store depends on whether the page is already
 * writable.
 */
#include "host/host_memory.h"

#include <gtest/gtest.h>

#include "host/host_game.h"
#include "platform/fake/fake_platform.h"

namespace veltrane {
namespace {

class HostMemoryTest : public testing::Test {
protected:
    // Clears the log, and keeps a failure switched on by one test from reaching the next.
    void SetUp() override { fake::reset(); }
};

TEST_F(HostMemoryTest, DoubleIsStoredLittleEndianBetweenLiftAndRestore)
{
    fake::setProtection(host::StartupDouble, 8, fake::ReadOnly);
    writeHostMemory(host::StartupDouble, 0.25);

    // 0.25 is 2 to the power -2, so the biased exponent is 1023 - 2 = 0x3FD and the fraction is
    // zero: 0x3FD0000000000000, lowest byte first.
    const std::uint8_t expected[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0, 0x3F};
    for (std::uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(fake::byteAt(host::StartupDouble + i), expected[i]) << "byte " << i;
    EXPECT_EQ(fake::hostLog(), (std::vector<std::string>{"lift 0xa798d8+8", "store 0xa798d8 = 0.25",
                                                         "restore 0xa798d8+8 to 0x2"}));
    EXPECT_EQ(fake::protectionAt(host::StartupDouble), fake::ReadOnly);
}

TEST_F(HostMemoryTest, CodeByteGetsItsProtectionBack)
{
    fake::setProtection(host::ShowAllCarsCodeByte, 1, fake::ExecuteRead);
    writeHostMemory(host::ShowAllCarsCodeByte, std::uint8_t{1});
    EXPECT_EQ(fake::byteAt(host::ShowAllCarsCodeByte), 1);
    EXPECT_EQ(fake::protectionAt(host::ShowAllCarsCodeByte), fake::ExecuteRead);
}

TEST_F(HostMemoryTest, EveryWriteLiftsAndRestoresOnItsOwn)
{
    writeHostMemory(host::RainSwitch, std::uint8_t{1});
    writeHostMemory(host::RainSwitch, std::uint8_t{0});
    // The second restore also names 0x4, so the first write had already put the protection back.
    EXPECT_EQ(fake::hostLog(), (std::vector<std::string>{
                                   "lift 0xb74d20+1", "store 0xb74d20 = 1", "restore 0xb74d20+1 to 0x4",
                                   "lift 0xb74d20+1", "store 0xb74d20 = 0", "restore 0xb74d20+1 to 0x4"}));
    EXPECT_EQ(fake::protectionAt(host::RainSwitch), fake::ReadWrite);
}

TEST_F(HostMemoryTest, FailedLiftOnWritablePageStillStoresWithoutRestore)
{
    fake::failLifts(true);
    writeHostMemory(host::FogSwitch, std::uint8_t{1});
    EXPECT_EQ(fake::byteAt(host::FogSwitch), 1);
    EXPECT_EQ(fake::hostLog(), (std::vector<std::string>{"lift 0xb74d64+1 failed", "store 0xb74d64 = 1"}));
}

TEST_F(HostMemoryTest, FailedLiftOnReadOnlyPageSkipsTheStoreInsteadOfFaulting)
{
    fake::setProtection(host::ShowAllCarsCodeByte, 1, fake::ExecuteRead);
    // Differs from the 1 written below, so a store that slipped through would show.
    fake::setByte(host::ShowAllCarsCodeByte, 0x74);
    fake::failLifts(true);
    writeHostMemory(host::ShowAllCarsCodeByte, std::uint8_t{1});
    // The subtraction wraps below zero in 32 bits: 0xa798d8 - 0x1000000 gives 0xffa798d8, an
    // address this test sets nothing up for.
    writeHostMemory(host::StartupDouble - 0x1000000, 0.25);
    EXPECT_EQ(fake::byteAt(host::ShowAllCarsCodeByte), 0x74);
    EXPECT_EQ(fake::hostLog(), (std::vector<std::string>{"lift 0x4ae10f+1 failed", "lift 0xffa798d8+8 failed"}));
}

TEST_F(HostMemoryTest, FailedRestoreLeavesThePageWritable)
{
    fake::setProtection(host::ShowAllCarsCodeByte, 1, fake::ExecuteRead);
    fake::failRestores(true);
    writeHostMemory(host::ShowAllCarsCodeByte, std::uint8_t{1});
    EXPECT_EQ(fake::byteAt(host::ShowAllCarsCodeByte), 1);
    // The store is kept, and the page stays as the lift left it.
    EXPECT_EQ(fake::protectionAt(host::ShowAllCarsCodeByte), fake::ExecuteReadWrite);
}

} // namespace
} // namespace veltrane
