// VeltraneHost: a stand-in for the game that loads the real Veltrane.asi and
// prints what the module does to it.
//
// The host lays out the game's data locations and functions at their
// addresses inside its own image (host_image.cpp), claims the supported
// entry point in its in-memory PE header, loads the module from a folder of
// its own, then presses keys through SendInput as a script says. It prints
// events, never timings (unless asked), so that its output can be compared
// as it is:
//   - the load result and every error box the module showed;
//   - each game location the module changed, with old and new contents;
//   - each call of a game function, with its arguments, in order.
//
//   VeltraneHost [--entry-point N] [--state N] [--timing] [--brief] [--script FILE] FOLDER [STEP...]
//
// Options may stand anywhere. FOLDER holds Veltrane.asi (and Veltrane.ini, if
// any); a path starting with "/" is taken as on Wine's drive Z:. The steps
// come from the command line, then from each --script file (one or more
// steps a line, "#" starts a comment):
//   state N      GameFlowState becomes N (the host starts with --state, default 6)
//   press KEY    key down until the module has acted on it, then up until the
//                module has seen it up; "(no action)" when it polled the key
//                but did nothing, "(key not polled)" when it never looked
//   hold KEY MS  the same, but the key stays down for at least MS ms
//   wait MS      lets MS ms pass
// KEY is a name as veltrane-check prints it (F3, K, Backspace, 8) or a
// virtual-key code (116, 0x74; a single digit is the digit's key). --timing
// adds the LoadLibrary time and, after each event, the time since the step's
// key went down (SendInput), which is the module's key-to-call latency.
// --brief puts each step's events on the step's line, without old contents.
//
// Key presses reach every program of the session, so hosts run one after the
// other: each waits for the ones started before it to end.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/windows/windows_header.h"
#include "tools/key_names.h"

extern "C" unsigned char hostImage[];

namespace {

constexpr std::uintptr_t ImageBase = 0x400000;
constexpr std::uintptr_t HostImageStart = 0x401000;
constexpr std::uintptr_t HostImageEnd = 0xb80000;
constexpr std::uint32_t SupportedEntryPoint = 0x47e926;
constexpr std::uintptr_t GameFlowStateAddress = 0xa99bbc;
constexpr std::uintptr_t ShowAllCarsCodeByteAddress = 0x4ae10f;
/// What the host's own locations hold before the module loads, so that a
/// store of 0 shows as a change too.
constexpr std::uint8_t Filler = 0xcc;
constexpr DWORD PollTimeoutMs = 1000;

// The game's locations and functions, written out here once more rather than
// taken from the module's headers, so that a wrong address in the module
// shows up as a missing write or a crash.
struct Location {
    const char *name;
    std::uintptr_t address;
    std::size_t width;
};

constexpr Location Locations[] = {
    {"StartupClearByte", 0xa798d4, 1},
    {"StartupSetByte", 0x9eaf60, 1},
    {"StartupDouble", 0xa798d8, 8},
    {"ShowAllCarsSwitch", 0xa9e6c3, 1},
    {"ShowAllCarsCodeByte", ShowAllCarsCodeByteAddress, 1},
    {"UnlockAllSwitch", 0xa9e6c0, 1},
    {"SkipNisSwitch", 0xa9e64e, 1},
    {"SkipMovieSwitch", 0xa9e6d8, 1},
    {"RainSwitch", 0xb74d20, 1},
    {"FogSwitch", 0xb74d64, 1},
    {"GameFlowState", GameFlowStateAddress, 4},
};
constexpr std::size_t LocationCount = sizeof Locations / sizeof Locations[0];

LONGLONG now()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

double millisecondsBetween(LONGLONG from, LONGLONG to)
{
    static const LONGLONG frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return value.QuadPart;
    }();
    return static_cast<double>(to - from) * 1000.0 / static_cast<double>(frequency);
}

std::string format(const char *pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *pattern, ...)
{
    char buffer[512];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, arguments);
    va_end(arguments);
    return buffer;
}

/// A text as a C literal, so that a line feed shows as \n and a backslash as \\.
std::string quoted(const char *text)
{
    if (!text)
        return "null";
    std::string result = "\"";
    for (const char *at = text; *at; ++at) {
        const auto c = static_cast<unsigned char>(*at);
        if (c == '\n')
            result += "\\n";
        else if (c == '"' || c == '\\')
            result += {'\\', static_cast<char>(c)};
        else if (c < 0x20 || c >= 0x7f)
            result += format("\\x%02x", c);
        else
            result += static_cast<char>(c);
    }
    return result + "\"";
}

struct Event {
    std::string text;  ///< as printed normally
    std::string brief; ///< as printed with --brief
    LONGLONG time;
};

// What the module did, filled by the module's thread (through the host
// functions and the key-state hook) and the host's main thread alike.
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
Record record;

struct Lock {
    Lock() { EnterCriticalSection(&record.guard); }
    ~Lock() { LeaveCriticalSection(&record.guard); }
};

std::string contentsOf(const Location &location, const std::uint8_t *bytes)
{
    if (location.width == 1)
        return format("0x%02x", bytes[0]);
    if (location.width == 4) {
        std::int32_t value;
        std::memcpy(&value, bytes, sizeof value);
        return format("%ld", static_cast<long>(value));
    }
    std::uint64_t bits;
    std::memcpy(&bits, bytes, sizeof bits);
    return format("0x%016llx", static_cast<unsigned long long>(bits));
}

/// Notes every location whose contents differ from what was last seen. With the guard held.
void noteChangesLocked()
{
    for (std::size_t index = 0; index < LocationCount; ++index) {
        const Location &location = Locations[index];
        std::uint8_t current[8];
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
        record.events.push_back({text, brief, now()});
        std::memcpy(record.lastSeen[index], current, location.width);
    }
}

/// A remark of the host's own among the events. With the guard held.
void addNote(const char *note)
{
    record.events.push_back({note, note, now()});
}

void noteChanges()
{
    Lock lock;
    noteChangesLocked();
}

/// Forgets the changes the host made itself.
void acceptCurrentContents()
{
    Lock lock;
    for (std::size_t index = 0; index < LocationCount; ++index)
        std::memcpy(record.lastSeen[index], reinterpret_cast<const void *>(Locations[index].address),
                    Locations[index].width);
}

/// A call of a game function; the writes made before it are noted first.
void noteCall(const std::string &call)
{
    Lock lock;
    noteChangesLocked();
    record.events.push_back({"call " + call, call, now()});
}

// The game's functions: each address gets a jump to one of these, which have
// the same cdecl signature.
void __attribute__((cdecl)) showHostMessage(const char *text)
{
    noteCall("showHostMessage(" + quoted(text) + ")");
}
void __attribute__((cdecl)) driftModeOnA()
{
    noteCall("driftModeOnA()");
}
void __attribute__((cdecl)) driftModeOnB()
{
    noteCall("driftModeOnB()");
}
void __attribute__((cdecl)) driftModeOff()
{
    noteCall("driftModeOff()");
}
void __attribute__((cdecl)) setCameraAction(std::int32_t mode, const char *action)
{
    noteCall(format("setCameraAction(%ld, ", static_cast<long>(mode)) + quoted(action) + ")");
}
void __attribute__((cdecl)) setHeatLevel(float level)
{
    noteCall(format("setHeatLevel(%.1f)", static_cast<double>(level)));
}
void __attribute__((cdecl)) musicSkipBegin()
{
    noteCall("musicSkipBegin()");
}
void __attribute__((cdecl)) musicSkipLicensed()
{
    noteCall("musicSkipLicensed()");
}
void __attribute__((cdecl)) musicSkipCanyon()
{
    noteCall("musicSkipCanyon()");
}
void __attribute__((cdecl)) enableAutoDrive(std::int32_t value)
{
    noteCall(format("enableAutoDrive(%ld)", static_cast<long>(value)));
}
void __attribute__((cdecl)) disableAutoDrive(std::int32_t value)
{
    noteCall(format("disableAutoDrive(%ld)", static_cast<long>(value)));
}

template <typename Function> std::uintptr_t addressOf(Function *function)
{
    return reinterpret_cast<std::uintptr_t>(function);
}

struct GameFunction {
    std::uintptr_t address;
    std::uintptr_t recorder;
};

const GameFunction GameFunctions[] = {
    {0x65b1b0, addressOf(showHostMessage)},  {0x64c0e0, addressOf(driftModeOnA)},
    {0x65c8b0, addressOf(driftModeOnB)},     {0x65c910, addressOf(driftModeOff)},
    {0x48d620, addressOf(setCameraAction)},  {0x65c550, addressOf(setHeatLevel)},
    {0x64c800, addressOf(musicSkipBegin)},   {0x64c7d0, addressOf(musicSkipLicensed)},
    {0x64c770, addressOf(musicSkipCanyon)},  {0x65c2c0, addressOf(enableAutoDrive)},
    {0x65c330, addressOf(disableAutoDrive)},
};

[[noreturn]] void fail(const std::string &message)
{
    std::fprintf(stderr, "VeltraneHost: %s\n", message.c_str());
    std::exit(2);
}

/// Writes "jmp target" at address, whatever the page's protection.
void writeJump(std::uintptr_t address, std::uintptr_t target)
{
    unsigned char code[5] = {0xe9};
    const auto distance = static_cast<std::uint32_t>(target - (address + sizeof code));
    std::memcpy(code + 1, &distance, sizeof distance);
    void *at = reinterpret_cast<void *>(address);
    DWORD old = 0;
    if (!VirtualProtect(at, sizeof code, PAGE_EXECUTE_READWRITE, &old))
        fail(format("cannot write code at 0x%lx", static_cast<unsigned long>(address)));
    std::memcpy(at, code, sizeof code);
    VirtualProtect(at, sizeof code, old, &old);
    FlushInstructionCache(GetCurrentProcess(), at, sizeof code);
}

// The module's error box is shown inside LoadLibrary, so user32's
// MessageBoxA itself jumps here: the box is noted, and nobody has to close it.
int WINAPI captureMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
    Lock lock;
    record.boxes.push_back(format("box: caption %s, style %u, owner %s", quoted(caption).c_str(), style,
                                  owner ? "a window" : "none"));
    record.boxes.push_back("     text " + quoted(text));
    return IDOK;
}

// The module's key polls pass through here (its import is redirected after
// the load): a press is over once the module has seen the key down and gone
// on polling, and a release once it has seen the key up.
SHORT WINAPI observeKeyState(int key)
{
    const SHORT state = GetAsyncKeyState(key);
    Lock lock;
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

/// Points the module's import of original at replacement; false when it has none.
bool redirectImport(HMODULE module, std::uintptr_t original, std::uintptr_t replacement)
{
    auto *base = reinterpret_cast<std::uint8_t *>(module);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS32 *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return false;
    for (auto *library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
         library->Name; ++library) {
        for (auto *slot = reinterpret_cast<IMAGE_THUNK_DATA32 *>(base + library->FirstThunk);
             slot->u1.Function; ++slot) {
            if (slot->u1.Function != original)
                continue;
            DWORD old = 0;
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &old);
            InterlockedExchange(reinterpret_cast<volatile LONG *>(&slot->u1.Function),
                                static_cast<LONG>(replacement));
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, old, &old);
            return true;
        }
    }
    return false;
}

void setEntryPoint(std::uint32_t value)
{
    auto *base = reinterpret_cast<std::uint8_t *>(GetModuleHandleA(nullptr));
    std::uint32_t peHeader;
    std::memcpy(&peHeader, base + 0x3c, sizeof peHeader);
    DWORD old = 0;
    if (!VirtualProtect(base, 0x1000, PAGE_READWRITE, &old))
        fail("cannot make the PE header writable");
    std::memcpy(base + peHeader + 0x28, &value, sizeof value);
    VirtualProtect(base, 0x1000, old, &old);
}

void setGameFlowState(std::int32_t value)
{
    *reinterpret_cast<volatile std::int32_t *>(GameFlowStateAddress) = value;
    acceptCurrentContents();
}

/// Lays out the game: filled locations, the function jumps, the code page execute-read.
void prepareGame(std::uint32_t entryPoint, std::int32_t state)
{
    if (reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr)) != ImageBase ||
        reinterpret_cast<std::uintptr_t>(hostImage) != HostImageStart)
        fail("the host image is not laid out at 0x400000 with .host at 0x401000");
    DWORD old = 0;
    if (!VirtualProtect(hostImage, HostImageEnd - HostImageStart, PAGE_EXECUTE_READWRITE, &old))
        fail("cannot make the game's section writable");
    for (const Location &location : Locations)
        std::memset(reinterpret_cast<void *>(location.address), Filler, location.width);
    for (const GameFunction &function : GameFunctions)
        writeJump(function.address, function.recorder);
    if (!VirtualProtect(reinterpret_cast<void *>(ShowAllCarsCodeByteAddress), 1, PAGE_EXECUTE_READ, &old))
        fail("cannot make the game's code page execute-read");
    setEntryPoint(entryPoint);
    setGameFlowState(state);

    const auto messageBox =
        reinterpret_cast<std::uintptr_t>(GetProcAddress(GetModuleHandleA("user32.dll"), "MessageBoxA"));
    if (!messageBox)
        fail("user32 has no MessageBoxA");
    writeJump(messageBox, addressOf(captureMessageBox));
}

const char *protectionName(DWORD protection)
{
    switch (protection & 0xff) {
    case PAGE_NOACCESS: return "no access";
    case PAGE_READONLY: return "read-only";
    case PAGE_READWRITE: return "read-write";
    case PAGE_WRITECOPY: return "write-copy";
    case PAGE_EXECUTE: return "execute";
    case PAGE_EXECUTE_READ: return "execute-read";
    case PAGE_EXECUTE_READWRITE: return "execute-read-write";
    case PAGE_EXECUTE_WRITECOPY: return "execute-write-copy";
    default: return "unknown";
    }
}

struct Options {
    std::uint32_t entryPoint = SupportedEntryPoint;
    std::int32_t state = 6;
    bool timing = false;
    bool brief = false;
    std::string folder;
    std::vector<std::string> steps; ///< the script, one word each
};

long parseNumber(const std::string &text, const char *what)
{
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0')
        fail(format("%s: not a number: %s", what, text.c_str()));
    return value;
}

int parseKey(const std::string &text)
{
    for (int code = 1; code < 256; ++code)
        if (lstrcmpiA(veltrane::virtualKeyName(code).c_str(), text.c_str()) == 0)
            return code;
    const long code = parseNumber(text, "key");
    if (code < 1 || code > 254)
        fail("key code out of range: " + text);
    return static_cast<int>(code);
}

void appendScriptFile(const std::string &path, std::vector<std::string> &steps)
{
    std::ifstream file(path);
    if (!file)
        fail("cannot read the script " + path);
    std::string line;
    while (std::getline(file, line)) {
        line = line.substr(0, line.find('#'));
        std::size_t at = 0;
        while ((at = line.find_first_not_of(" \t\r", at)) != std::string::npos) {
            const std::size_t end = line.find_first_of(" \t\r", at);
            steps.push_back(line.substr(at, end - at));
            at = end;
        }
    }
}

Options parseOptions(int argc, char **argv)
{
    Options options;
    std::vector<std::string> words;
    std::vector<std::string> scriptFiles;
    for (int at = 1; at < argc; ++at) {
        const std::string word = argv[at];
        if (word.rfind("--", 0) != 0) {
            words.push_back(word);
            continue;
        }
        if (word == "--timing" || word == "--brief") {
            (word == "--timing" ? options.timing : options.brief) = true;
            continue;
        }
        if (at + 1 >= argc)
            fail(word + " needs a value");
        const std::string value = argv[++at];
        if (word == "--entry-point")
            options.entryPoint = static_cast<std::uint32_t>(parseNumber(value, "--entry-point"));
        else if (word == "--state")
            options.state = static_cast<std::int32_t>(parseNumber(value, "--state"));
        else if (word == "--script")
            scriptFiles.push_back(value);
        else
            fail("unknown option " + word);
    }
    if (words.empty())
        fail("usage: VeltraneHost [--entry-point N] [--state N] [--timing] [--brief] [--script FILE] FOLDER "
             "[STEP...]");
    options.folder = words.front();
    if (options.folder[0] == '/') {
        options.folder = "Z:" + options.folder;
        for (char &c : options.folder)
            if (c == '/')
                c = '\\';
    }
    options.steps.assign(words.begin() + 1, words.end());
    for (const std::string &file : scriptFiles)
        appendScriptFile(file, options.steps);
    return options;
}

class Host {
  public:
    explicit Host(const Options &options) : options(options) {}

    void load()
    {
        const std::string path = options.folder + "\\Veltrane.asi";
        const LONGLONG before = now();
        stepStart = before;
        module = LoadLibraryA(path.c_str());
        const DWORD error = GetLastError();
        const double loadMs = millisecondsBetween(before, now());

        std::string result = module ? "accepted" : format("refused (error %lu)", error);
        if (options.timing)
            result += format(" in %.2f ms", loadMs);
        std::printf("load: %s\n", result.c_str());
        {
            Lock lock;
            if (record.boxes.empty())
                std::printf("box: none\n");
            for (const std::string &line : record.boxes)
                std::printf("%s\n", line.c_str());
        }
        noteChanges();
        printEvents("start-up writes", true);

        MEMORY_BASIC_INFORMATION page = {};
        VirtualQuery(reinterpret_cast<void *>(ShowAllCarsCodeByteAddress), &page, sizeof page);
        std::printf("code page 0x%06lx: %s\n",
                    static_cast<unsigned long>(ShowAllCarsCodeByteAddress & ~0xfffu),
                    protectionName(page.Protect));

        if (module) {
            const auto keyState = reinterpret_cast<std::uintptr_t>(
                GetProcAddress(GetModuleHandleA("user32.dll"), "GetAsyncKeyState"));
            keyPollsSeen = redirectImport(module, keyState, addressOf(observeKeyState));
            if (!keyPollsSeen)
                std::printf("note: the module imports no GetAsyncKeyState; key steps wait their timeout\n");
        }
    }

    void run()
    {
        const std::vector<std::string> &words = options.steps;
        for (std::size_t at = 0; at < words.size();) {
            const std::string &command = words[at++];
            auto argument = [&](const char *what) -> const std::string & {
                if (at >= words.size())
                    fail(command + " needs " + what);
                return words[at++];
            };
            stepStart = now();
            std::size_t eventsBefore;
            {
                Lock lock;
                eventsBefore = record.events.size();
            }
            keyActedOn = false;
            std::string heading;
            if (command == "state") {
                const auto value = static_cast<std::int32_t>(parseNumber(argument("a value"), "state"));
                heading = format("> state %ld", static_cast<long>(value));
                setGameFlowState(value);
            } else if (command == "press") {
                const int key = parseKey(argument("a key"));
                heading = "> press " + veltrane::virtualKeyName(key);
                pressKey(key, 0);
            } else if (command == "hold") {
                const int key = parseKey(argument("a key"));
                const long milliseconds = parseNumber(argument("a time"), "hold");
                heading = format("> hold %s %ld ms", veltrane::virtualKeyName(key).c_str(), milliseconds);
                pressKey(key, static_cast<DWORD>(milliseconds));
            } else if (command == "wait") {
                const long milliseconds = parseNumber(argument("a time"), "wait");
                heading = format("> wait %ld ms", milliseconds);
                Sleep(static_cast<DWORD>(milliseconds));
            } else {
                fail("unknown step " + command);
            }
            noteChanges();
            {
                Lock lock;
                if (keyActedOn && record.events.size() == eventsBefore)
                    addNote("(no action)");
            }
            printEvents(heading, false);
        }
        std::printf("host: done\n");
        std::fflush(stdout);
    }

  private:
    static void sendKey(int key, bool down)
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

    template <typename Condition> bool waitUntil(DWORD timeoutMs, Condition condition)
    {
        const DWORD start = GetTickCount();
        for (;;) {
            {
                Lock lock;
                if (condition())
                    return true;
            }
            if (GetTickCount() - start > timeoutMs)
                return false;
            Sleep(1);
        }
    }

    void pressKey(int key, DWORD holdMs)
    {
        {
            Lock lock;
            record.watchedKey = key;
            record.firstDownPoll = 0;
        }
        stepStart = now();
        sendKey(key, true);
        // Whatever the module does for a key happens between the poll that
        // sees it down and its next poll of any key.
        const bool polled = keyPollsSeen && waitUntil(PollTimeoutMs, [] {
                                return record.firstDownPoll != 0 && record.polls > record.firstDownPoll;
                            });
        const double heldMs = millisecondsBetween(stepStart, now());
        if (holdMs > heldMs)
            Sleep(static_cast<DWORD>(holdMs - heldMs));
        {
            Lock lock;
            record.upPoll = 0;
        }
        sendKey(key, false);
        if (!polled) {
            Lock lock;
            addNote("(key not polled)");
            return;
        }
        keyActedOn = true;
        if (!waitUntil(PollTimeoutMs, [] { return record.upPoll != 0; })) {
            Lock lock;
            addNote("(release not seen)");
        }
    }

    /// Prints the events since the last call under a heading: one a line,
    /// or with --brief all on the heading's line.
    void printEvents(const std::string &heading, bool sayNone)
    {
        std::vector<std::string> lines;
        {
            Lock lock;
            for (; printed < record.events.size(); ++printed) {
                const Event &event = record.events[printed];
                std::string line = options.brief ? event.brief : event.text;
                if (options.timing)
                    line += format("  [+%.2f ms]", millisecondsBetween(stepStart, event.time));
                lines.push_back(line);
            }
        }
        if (options.brief) {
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
        std::fflush(stdout);
    }

    const Options &options;
    HMODULE module = nullptr;
    bool keyPollsSeen = false;
    bool keyActedOn = false; ///< the module has seen the step's key down
    std::size_t printed = 0;
    LONGLONG stepStart = 0;
};

} // namespace

/// Waits until no other host of this Wine session (or Windows desktop) runs.
/// Key presses and the key state are shared by every program there, and a
/// loaded module acts on any key until its process ends, so the claim is
/// never given back: the system releases it when this process ends.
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

int main(int argc, char **argv)
{
    InitializeCriticalSection(&record.guard);
    const Options options = parseOptions(argc, argv);
    claimKeyboard();
    prepareGame(options.entryPoint, options.state);
    std::printf("host: entry point 0x%lx, GameFlowState %ld\n",
                static_cast<unsigned long>(options.entryPoint), static_cast<long>(options.state));
    Host host(options);
    host.load();
    host.run();
    // The module's thread runs until the process ends; ExitProcess stops it.
    return 0;
}
