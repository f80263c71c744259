// GoogleTest's own Notification is built on std::mutex, which mingw's win32
// thread model does not have. This one waits on an atomic flag instead; the
// Windows unit suite never starts threads, so it is only there to link.
#pragma once

#include <atomic>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

class Notification {
public:
    Notification() = default;
    Notification(const Notification &) = delete;
    Notification &operator=(const Notification &) = delete;

    void Notify() { notified.store(true, std::memory_order_release); }
    void WaitForNotification()
    {
        while (!notified.load(std::memory_order_acquire)) {
        }
    }

private:
    std::atomic<bool> notified{false};
};

} // namespace internal
} // namespace testing
