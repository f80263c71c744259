// The hotkey loop runs every 10 ms for the whole life of the game, on a
// thread the game knows nothing of: it must not touch the heap. This program
// counts calls of the global operator new (bench/allocation_counter) and
// drives passes with presses of every hotkey against the fake platform, whose
// own log and key script are reserved up front by fake::reset().
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "bench/allocation_counter.h"
#include "config/settings.h"
#include "host/host_game.h"
#include "hotkeys/hotkey_loop.h"
#include "platform/fake/fake_platform.h"
#include "tests/unit/default_keys.h"

namespace veltrane {
namespace {

// Host writes and calls since the last clearLog; read after the measured pass.
std::size_t hostEffects()
{
    std::size_t effects = 0;
    for (const fake::Event &event : fake::events())
        effects += event.kind == fake::EventKind::HostCall || event.kind == fake::EventKind::StoreByte;
    return effects;
}

TEST(AllocationCounter, CountsAnAllocationMadeBetweenTwoReadings)
{
    const std::size_t before = bench::allocationCount();
    std::string text(100, 'x');
    EXPECT_GT(bench::allocationCount(), before);
    EXPECT_EQ(text.size(), 100u);
}

struct PressCase {
    const char *name;
    std::int32_t key;
    std::int32_t musicChoice;
    int presses; ///< enough to go both ways, and past a bound for the heat keys
};

void PrintTo(const PressCase &press, std::ostream *out) { *out << press.name; }

const PressCase pressCases[] = {
    {"rain", F3, 1, 2},
    {"fog", F6, 1, 2},
    {"drift", K, 1, 2},
    {"debug_camera", Backspace, 1, 2},
    {"heat_up_to_the_top", F5, 1, 11},
    {"heat_down_at_the_bottom", F4, 1, 2},
    {"licensed_music", T, 1, 2},
    {"canyon_music", T, 2, 2},
    {"auto_drive", F7, 1, 2},
};

class PassAllocations : public testing::TestWithParam<PressCase> {
protected:
    void SetUp() override
    {
        fake::reset();
        fake::setInt32(host::GameFlowState, HotkeysAcceptedState);
    }
    ToggleState state;
};

TEST_P(PassAllocations, PressedHotkeyActsWithoutAllocating)
{
    const PressCase &press = GetParam();
    const Settings keys = defaultKeys(press.musicChoice);
    for (int i = 0; i < press.presses; ++i) {
        SCOPED_TRACE(i);
        fake::clearLog();
        // Down at the pass's poll, up again before the first release poll.
        fake::holdKey(press.key, fake::now() + 10, fake::now() + 50);
        const std::size_t before = bench::allocationCount();
        runHotkeyPass(keys, state);
        const std::size_t made = bench::allocationCount() - before;
        EXPECT_EQ(made, 0u);
        EXPECT_GT(hostEffects(), 0u) << "the press was not acted on, so the pass proves nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryHotkey, PassAllocations, testing::ValuesIn(pressCases),
                         [](const testing::TestParamInfo<PressCase> &info) { return info.param.name; });

TEST_F(PassAllocations, PassesWithoutAnActionDoNotAllocate)
{
    const Settings keys = defaultKeys(0);
    struct Pass {
        const char *name;
        std::int32_t flowState;
        std::int32_t heldKey; ///< 0: none
    };
    const Pass passes[] = {
        {"idle while racing", HotkeysAcceptedState, 0},
        {"key held in another state", 3, F3},
        {"music key with no skip chosen", HotkeysAcceptedState, T},
    };
    for (const Pass &pass : passes) {
        SCOPED_TRACE(pass.name);
        fake::clearLog();
        fake::setInt32(host::GameFlowState, pass.flowState);
        // Down only at this pass's poll, so it cannot reach into the next case.
        if (pass.heldKey != 0)
            fake::holdKey(pass.heldKey, fake::now() + 10, fake::now() + 11);
        const std::size_t before = bench::allocationCount();
        runHotkeyPass(keys, state);
        EXPECT_EQ(bench::allocationCount() - before, 0u);
        EXPECT_EQ(state.lastFlowState, pass.flowState);
        EXPECT_EQ(hostEffects(), 0u);
    }
}

} // namespace
} // namespace veltrane
