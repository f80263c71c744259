#include "tests/host/keyboard.h"

#include <cstdint>
#include <cstdio>

#include "tests/host/game_stand_in.h"
#include "tests/host/host_text.h"
#include "tests/host/module_record.h"

namespace veltrane::simulated_host {
namespace {

constexpr DWORD PollTimeoutMs = 1000;
bool keyPollsSeen = false;

// The module's key polls pass through here (its import is redirected after
// the load): a press is over once the module has seen the key down and gone
// on polling, and a release once it has seen the key up.
SHORT WINAPI observeKeyState(int key)
{
    const SHORT state = GetAsyncKeyState(key);
    RecordLock lock;
    ++record.polls;
    if (key == record.watchedKey) {
        if (state & 0x8000) {
            if (record.firstDownPoll == 0)
                record.firstDownPoll = record.polls;
        } else {
            record.upPoll = record.polls;
        }
    }
    return state;
}

void sendKey(int key, bool down)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(key);
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
    // Wine keeps each thread's view of the key state for a few tens of
    // milliseconds; reading it here makes the module's thread see the
    // change at once.
    GetAsyncKeyState(key);
}

/// True once condition (checked with the record's guard held) holds, false after timeoutMs.
template <typename Condition> bool waitUntil(DWORD timeoutMs, Condition condition)
{
    const DWORD start = GetTickCount();
    for (;;) {
        {
            RecordLock lock;
            if (condition())
                return true;
        }
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(1);
    }
}

} // namespace

// Key presses and the key state are shared by every program of the session,
// and a loaded module acts on any key until its process ends, so the claim
// is never given back: the system releases it when this process ends.
void claimKeyboard()
{
    HANDLE claim = CreateMutexA(nullptr, FALSE, "Local\\VeltraneHost keyboard");
    if (!claim)
        fail("cannot create the keyboard claim");
    DWORD result = WaitForSingleObject(claim, 0);
    if (result == WAIT_TIMEOUT) {
        std::fprintf(stderr, "VeltraneHost: waiting for another host to end\n");
        result = WaitForSingleObject(claim, INFINITE);
    }
    if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED)
        fail("cannot claim the keyboard");
}

bool watchKeyPolls(HMODULE module)
{
    const auto keyState =
        reinterpret_cast<std::uintptr_t>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetAsyncKeyState"));
    keyPollsSeen = redirectImport(module, keyState, addressOf(observeKeyState));
    return keyPollsSeen;
}

KeyPress pressKey(int key, DWORD holdMs)
{
    {
        RecordLock lock;
        record.watchedKey = key;
        record.firstDownPoll = 0;
    }
    const LONGLONG downAt = now();
    sendKey(key, true);
    // Whatever the module does for a key happens between the poll that
    // sees it down and its next poll of any key.
    const bool polled = keyPollsSeen && waitUntil(PollTimeoutMs, [] {
                            return record.firstDownPoll != 0 && record.polls > record.firstDownPoll;
                        });
    const double heldMs = millisecondsBetween(downAt, now());
    if (holdMs > heldMs)
        Sleep(static_cast<DWORD>(holdMs - heldMs));
    {
        RecordLock lock;
        record.upPoll = 0;
    }
    sendKey(key, false);
    if (!polled) {
        RecordLock lock;
        addNote("(key not polled)");
        return {downAt, false};
    }
    if (!waitUntil(PollTimeoutMs, [] { return record.upPoll != 0; })) {
        RecordLock lock;
        addNote("(release not seen)");
    }
    return {downAt, true};
}

} // namespace veltrane::simulated_host
