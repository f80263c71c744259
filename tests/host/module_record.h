// The record of what the module did to the simulated host: game locations it
// changed, game functions it called, error boxes it showed and key polls,
// and the printing of it all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/windows/windows_header.h"
#include "tests/host/game_layout.h"

namespace veltrane::simulated_host {

/// The performance counter now.
LONGLONG now();
/// Milliseconds between two readings of now().
double millisecondsBetween(LONGLONG from, LONGLONG to);

/// One line of output for a change, a call or a note of the host's own.
struct Event {
    std::string text;  ///< as printed normally
    std::string brief; ///< as printed with --brief
    LONGLONG time;
};

// What the module did, filled by the module's thread (through the host
// functions and the key-state hook) and the host's main thread alike.
/// Everything the host saw; read or written only under a RecordLock.
struct Record {
    CRITICAL_SECTION guard;
    std::vector<Event> events;
    std::uint8_t lastSeen[LocationCount][8] = {};
    std::vector<std::string> boxes;
    // Key polls of the module, for knowing when it has acted on a key.
    long polls = 0;
    int watchedKey = -1;
    long firstDownPoll = 0; ///< the first poll that saw the watched key down
    long upPoll = 0;        ///< a poll that saw it up
};
/// The one record; its guard is initialised by initRecord().
extern Record record;

/// Holds the record's guard for its lifetime.
struct RecordLock {
    RecordLock() { EnterCriticalSection(&record.guard); }
    ~RecordLock() { LeaveCriticalSection(&record.guard); }
};

/// Makes the record ready; first thing in main.
void initRecord();

/// Notes, as writes, every location whose contents changed since last seen.
void noteChanges();
/// A call of a game function; the writes made before it are noted first.
void noteCall(const std::string &call);
/// A remark of the host's own among the events. With the guard held.
void addNote(const char *note);
/// Forgets the changes the host made itself.
void acceptCurrentContents();

/// Prints the events not yet printed, in the normal or the --brief form, with or without --timing.
class EventPrinter {
  public:
    EventPrinter(bool brief, bool timing) : brief(brief), timing(timing) {}

    /// Prints the events since the last call under a heading: one a line,
    /// or with --brief all on the heading's line. sayNone: "heading: none"
    /// when there are none, and a colon after the heading otherwise. With
    /// --timing each event shows its time since stepStart.
    void print(const std::string &heading, bool sayNone, LONGLONG stepStart);

  private:
    bool brief;
    bool timing;
    std::size_t printed = 0;
};

} // namespace veltrane::simulated_host
