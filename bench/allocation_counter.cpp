// Replaces the global operator new and delete. Sizes are taken from
// malloc_usable_size so that unsized deletes are counted as exactly as
// sized ones, and the figures include the allocator's rounding.
#include "bench/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace veltrane::bench {
namespace {

std::atomic<bool> counting{true};
std::atomic<std::size_t> calls{0};
std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};

void *allocate(std::size_t size)
{
    // malloc(0) may return null, which the test below would take for exhausted memory, while
    // operator new must return a non-null pointer even for zero bytes.
    void *block = std::malloc(size == 0 ? 1 : size);
    if (!block)
        throw std::bad_alloc();
    if (!counting.load(std::memory_order_relaxed))
        return block;
    calls.fetch_add(1, std::memory_order_relaxed);
    const std::size_t bytes = malloc_usable_size(block);
    // fetch_add returns the total before this block, so bytes is added once more: 100 live and a
    // 24-byte block give 124.
    const std::size_t now = live.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    std::size_t seen = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once this total is stored or another thread
    // has recorded one at least as high.
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    return block;
}

void release(void *block)
{
    if (!block)
        return;
    // The usable size can be read only while the block is still allocated, so this comes before
    // free.
    if (counting.load(std::memory_order_relaxed))
        live.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
    std::free(block);
}

} // namespace

std::size_t allocationCount() { return calls.load(); }
std::size_t liveBytes() { return live.load(); }
std::size_t peakBytes() { return peak.load(); }
void setCounting(bool on) { counting.store(on); }
// Starting from the live total, not zero, lets a caller subtract liveBytes() from a later peak to
// get the growth.
void resetPeak() { peak.store(live.load()); }

} // namespace veltrane::bench

void *operator new(std::size_t size) { return veltrane::bench::allocate(size); }
void *operator new[](std::size_t size) { return veltrane::bench::allocate(size); }
void operator delete(void *block) noexcept { veltrane::bench::release(block); }
void operator delete[](void *block) noexcept { veltrane::bench::release(block); }
void operator delete(void *block, std::size_t) noexcept { veltrane::bench::release(block); }
void operator delete[](void *block, std::size_t) noexcept { veltrane::bench::release(block); }
