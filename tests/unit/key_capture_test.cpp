/*
 * Checks which key code a wait for one key press settles on, given a stream of Windows key
 * messages. A table drives most cases: each row gets a fresh capture, its messages pass through
 * wants and, if wanted, feed, and the first key or cancellation is compared with the row. Two
 * further tests look past that decision, at which releases are still held back and at what remains
 * after stop.
 */
#include "tools/settings/key_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrane {
namespace {

// Bits 24 and 30 of a keystroke message's lParam: the first tells right Ctrl and Alt from left,
// the second marks a repeat of a key already held.
constexpr std::uint32_t Extended = 1u << 24, WasDown = 1u << 30;

KeyMessage down(std::int32_t key, std::uint32_t flags = 0, std::int32_t physical = 0)
{
    return {true, key, flags, physical};
}
KeyMessage up(std::int32_t key, std::uint32_t flags = 0, std::int32_t physical = 0)
{
    return {false, key, flags, physical};
}

struct CaptureCase {
    const char *name;
    std::vector<KeyMessage> messages; ///< from the start of a wait
    // The row's 0 and -1 cannot collide with a key, since the codes expected here are all
    // positive.
    int taken;                        ///< the code taken, 0 for none, -1 for Esc
    bool stillWaiting;
};

class KeyCaptureCases : public testing::TestWithParam<CaptureCase> {};

// Every message of the wait is kept from the dialog; the first decision wins.
TEST_P(KeyCaptureCases, TakesTheKeyTheModuleWillSee)
{
    const CaptureCase &c = GetParam();
    KeyCapture capture;
    capture.start();
    int taken = 0;
    for (const KeyMessage &message : c.messages) {
        // Unwanted messages are skipped as the dialog's own, so a row may go on after its
        // decision.
        if (!capture.wants(message))
            continue;
        const CaptureDecision decision = capture.feed(message);
        EXPECT_TRUE(decision.consumed);
        if (decision.taken && taken == 0)
            taken = *decision.taken;
        if (decision.cancelled && taken == 0)
            taken = -1;
    }
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(capture.waiting(), c.stillWaiting);
}

// In the AltGr row Ctrl goes down first and also comes up first, yet the expected code is 0xA5:
// the later Alt press must replace the pending Ctrl.
const CaptureCase captureCases[] = {
    {"plain_key_at_its_press", {down(0x78)}, 0x78, false},
    {"escape_cancels", {down(0x1B)}, -1, false},
    {"held_key_repeating_is_not_taken", {down(0x0D, WasDown), down(0x0D, WasDown)}, 0, true},
    {"release_of_the_enter_that_pressed_change_is_no_key", {up(0x0D)}, 0, true},
    {"left_shift_at_its_release", {down(0x10, 0, 0xA0), up(0x10, 0, 0xA0)}, 0xA0, false},
    {"right_shift_by_its_scan_code", {down(0x10, 0, 0xA1), up(0x10, 0, 0xA1)}, 0xA1, false},
    {"left_ctrl", {down(0x11), up(0x11)}, 0xA2, false},
    {"right_ctrl_is_extended", {down(0x11, Extended), up(0x11, Extended)}, 0xA3, false},
    {"left_alt_as_syskey", {down(0x12), up(0x12)}, 0xA4, false},
    {"altgr_is_right_alt_not_the_ctrl_sent_first",
     {down(0x11), down(0x12, Extended), up(0x11), up(0x12, Extended)},
     0xA5,
     false},
    {"modifier_held_then_a_key_takes_the_key", {down(0x10, 0, 0xA0), down('K')}, 'K', false},
    {"held_modifier_repeating_waits_for_its_release",
     {down(0x11), down(0x11, WasDown), down(0x11, WasDown)},
     0,
     true},
    {"windows_key", {down(0x5B, Extended), up(0x5B, Extended)}, 0x5B, false},
    {"input_method_reports_229_the_key_under_it_is_taken", {down(0xE5, 0, 'A')}, 'A', false},
    {"input_method_without_a_key_under_it_is_ignored", {down(0xE5, 0, 0)}, 0, true},
    {"print_screen_sends_only_its_release", {up(0x2C)}, 0x2C, false},
    {"f10_at_its_press", {down(0x79)}, 0x79, false},
    {"typed_character_without_a_key_is_ignored", {down(0xE7)}, 0, true},
};
INSTANTIATE_TEST_SUITE_P(Messages, KeyCaptureCases, testing::ValuesIn(captureCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Alt or F10, once taken, must not reach the dialog on release: the dialog
// would enter menu mode and eat the next key. Any other key's release passes.
TEST(KeyCaptureRelease, OnlyTheTakenKeysReleaseIsKeptFromTheDialog)
{
    // F10 (0x79) is taken at its press, so its release is still to come; Alt (0x12) is not.
    for (const std::int32_t key : {0x79, 0x12}) {
        KeyCapture capture;
        capture.start();
        capture.feed(down(key));
        if (key == 0x12) {
            // A modifier is taken at its release, which the wait itself keeps.
            const CaptureDecision released = capture.feed(up(key));
            EXPECT_TRUE(released.consumed && released.taken);
            EXPECT_FALSE(capture.wants(up(key)));
            continue;
        }
        EXPECT_FALSE(capture.waiting());
        EXPECT_FALSE(capture.wants(down('K')));
        // wants may claim a release only to look at it; feed then leaves it unconsumed and the
        // dialog gets it.
        ASSERT_TRUE(capture.wants(up('K')));
        EXPECT_FALSE(capture.feed(up('K')).consumed);
        ASSERT_TRUE(capture.wants(up(key)));
        EXPECT_TRUE(capture.feed(up(key)).consumed);
        // The hold covers one release; a second one belongs to the dialog again.
        EXPECT_FALSE(capture.wants(up(key)));
    }
}

// A wait ended by another click leaves nothing behind.
TEST(KeyCaptureRelease, StoppedWaitTakesNothingMore)
{
    KeyCapture capture;
    capture.start();
    // A Ctrl press leaves a modifier pending, the state that stop has to clear.
    capture.feed(down(0x11));
    capture.stop();
    EXPECT_FALSE(capture.wants(up(0x11)));
    EXPECT_FALSE(capture.wants(down('K')));
}

} // namespace
} // namespace veltrane
