// Counts what goes through the global operator new of the program that links
// allocation_counter.cpp: calls, live bytes and the peak of live bytes.
// Counting is on from the start; while it is off, new and delete go straight
// to malloc and free, so timings compared with other code pay no bookkeeping.
#pragma once

#include <cstddef>

namespace veltrane::bench {

/// Calls of operator new since the program started.
std::size_t allocationCount();
/// Bytes currently allocated through operator new (as the allocator rounds them).
std::size_t liveBytes();
/// Highest liveBytes() since the last resetPeak().
std::size_t peakBytes();
/// Turns the bookkeeping on or off. Switch only while nothing allocated
/// under the other setting is still to be freed by code being measured.
void setCounting(bool on);

/// Starts a new peak measurement from the present live bytes.
void resetPeak();

} // namespace veltrane::bench
