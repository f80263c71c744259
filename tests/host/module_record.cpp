/*
 * Finds writes by comparing each listed game location with the bytes last seen there, and queues
 * them with the calls as timed events in one shared record. A sweep lists writes in table order,
 * and a value changed and put back between two sweeps leaves no event. initRecord() must run
 * before anything takes the lock, and acceptCurrentContents() after the host's own writes, or the
 * next sweep reports those too.
 */
#include "tests/host/module_record.h"

#include <cstdio>
#include <cstring>

#include "tests/host/host_text.h"

namespace veltrane::simulated_host {

Record record;

LONGLONG now()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

double millisecondsBetween(LONGLONG from, LONGLONG to)
{
    // Queried once, on the first call. At 10,000,000 counts a second, a difference of 25,000 gives
    // 2.5 ms.
    static const LONGLONG frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return value.QuadPart;
    }();
    return static_cast<double>(to - from) * 1000.0 / static_cast<double>(frequency);
}

void initRecord()
{
    InitializeCriticalSection(&record.guard);
}

namespace {

std::string contentsOf(const Location &location, const std::uint8_t *bytes)
{
    if (location.width == 1)
        return format("0x%02x", bytes[0]);
    if (location.width == 4) {
        std::int32_t value;
        std::memcpy(&value, bytes, sizeof value);
        return format("%ld", static_cast<long>(value));
    }
    // Any other width is read as eight bytes, so a location must be 1, 4 or 8 wide.
    std::uint64_t bits;
    std::memcpy(&bits, bytes, sizeof bits);
    return format("0x%016llx", static_cast<unsigned long long>(bits));
}

/// noteChanges() with the guard held.
void noteChangesLocked()
{
    for (std::size_t index = 0; index < LocationCount; ++index) {
        const Location &location = Locations[index];
        std::uint8_t current[8];
        // One copy serves the comparison, the text and lastSeen, so a write landing meanwhile is
        // left for the next sweep, not lost.
        std::memcpy(current, reinterpret_cast<const void *>(location.address), location.width);
        if (std::memcmp(current, record.lastSeen[index], location.width) == 0)
            continue;
        std::string text =
            format("write %s 0x%06lx: ", location.name, static_cast<unsigned long>(location.address)) +
            contentsOf(location, record.lastSeen[index]) + " -> " + contentsOf(location, current);
        std::string brief = std::string(location.name) + " = " + contentsOf(location, current);
        if (location.width == 8) {
            double value;
            std::memcpy(&value, current, sizeof value);
            text += format(" (%g)", value);
            brief = format("%s = %g", location.name, value);
        }
        // The time is when the sweep found the change, which may be later than the write.
        record.events.push_back({text, brief, now()});
        std::memcpy(record.lastSeen[index], current, location.width);
    }
}

} // namespace

void noteChanges()
{
    RecordLock lock;
    noteChangesLocked();
}

void noteCall(const std::string &call)
{
    RecordLock lock;
    // Under the same lock as the call's own event, so no other thread's event comes between the
    // writes and the call.
    noteChangesLocked();
    record.events.push_back({"call " + call, call, now()});
}

void addNote(const char *note)
{
    record.events.push_back({note, note, now()});
}

void acceptCurrentContents()
{
    RecordLock lock;
    for (std::size_t index = 0; index < LocationCount; ++index)
        std::memcpy(record.lastSeen[index], reinterpret_cast<const void *>(Locations[index].address),
                    Locations[index].width);
}

void EventPrinter::print(const std::string &heading, bool sayNone, LONGLONG stepStart)
{
    std::vector<std::string> lines;
    {
        // Lines are gathered under the lock and printed after it, so slow output does not hold up
        // the module's thread.
        RecordLock lock;
        for (; printed < record.events.size(); ++printed) {
            const Event &event = record.events[printed];
            std::string line = brief ? event.brief : event.text;
            if (timing)
                line += format("  [+%.2f ms]", millisecondsBetween(stepStart, event.time));
            lines.push_back(line);
        }
    }
    if (brief) {
        std::string line = heading;
        if (lines.empty() && sayNone)
            line += ": none";
        for (std::size_t index = 0; index < lines.size(); ++index)
            line += (index == 0 ? ": " : ", ") + lines[index];
        std::printf("%s\n", line.c_str());
    } else if (lines.empty() && sayNone) {
        std::printf("%s: none\n", heading.c_str());
    } else {
        std::printf("%s%s\n", heading.c_str(), sayNone ? ":" : "");
        for (const std::string &line : lines)
            std::printf("  %s\n", line.c_str());
    }
    // Redirected output is buffered, so a host that ended abruptly would otherwise lose lines
    // already printed.
    std::fflush(stdout);
}

} // namespace veltrane::simulated_host
