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
//   VeltraneHost [--entry-point N] [--state N] [--timing] [--brief] [--script FILE]
//                [--through-loader DLL] FOLDER [STEP...]
//
// Options may stand anywhere. FOLDER holds Veltrane.asi (and Veltrane.ini, if
// any); a path starting with "/" is taken as on Wine's drive Z:. With
// --through-loader the host loads DLL (an ASI loader) by its bare name
// instead, as the game loads it: FOLDER is then the game folder, where the
// host itself and the loader lie, and the loader finds the module by itself
// (in scripts\, say). The host prints where DLL came from and every .asi
// module in the process, with paths inside FOLDER relative to it. The steps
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
//
// The files beside this one: game_layout and game_stand_in (the game's
// locations and functions), module_record (what the module did, and its
// printing), keyboard (keys and the module's polls of them), host_options
// (command line and scripts).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/windows/windows_header.h"
#include "tests/host/game_layout.h"
#include "tests/host/game_stand_in.h"
#include "tests/host/host_options.h"
#include "tests/host/host_text.h"
#include "tests/host/keyboard.h"
#include "tests/host/loaded_modules.h"
#include "tests/host/module_record.h"
#include "tools/ini/key_names.h"

using namespace veltrane::simulated_host;

namespace {

class Host {
  public:
    explicit Host(const Options &options) : options(options), printer(options.brief, options.timing) {}

    void load()
    {
        const bool throughLoader = !options.loader.empty();
        // A loader goes by its bare name, as the game's import of it does:
        // the system looks in the program's own folder first.
        const std::string path = throughLoader ? options.loader : options.folder + "\\Veltrane.asi";
        const LONGLONG before = now();
        stepStart = before;
        const HMODULE loaded = LoadLibraryA(path.c_str());
        const DWORD error = GetLastError();
        const double loadMs = millisecondsBetween(before, now());

        std::string result = loaded ? "accepted" : format("refused (error %lu)", error);
        if (throughLoader && loaded)
            result = options.loader + " " + result + ", from " +
                     pathInFolder(modulePath(loaded), options.folder) +
                     (isWineBuiltin(loaded) ? ", Wine's own DLL of that name" : "");
        if (options.timing)
            result += format(" in %.2f ms", loadMs);
        std::printf("load: %s\n", result.c_str());
        const HMODULE module = throughLoader ? reportAsiModules() : loaded;
        {
            RecordLock lock;
            if (record.boxes.empty())
                std::printf("box: none\n");
            for (const std::string &line : record.boxes)
                std::printf("%s\n", line.c_str());
        }
        noteChanges();
        printer.print("start-up writes", true, stepStart);

        std::printf("code page 0x%06lx: %s\n",
                    static_cast<unsigned long>(ShowAllCarsCodeByteAddress & ~0xfffu), codePageProtection());

        if (module && !watchKeyPolls(module))
            std::printf("note: the module imports no GetAsyncKeyState; key steps wait their timeout\n");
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
                RecordLock lock;
                eventsBefore = record.events.size();
            }
            bool keyActedOn = false; // the module has seen the step's key down
            auto press = [&](int key, DWORD holdMs) {
                const KeyPress result = pressKey(key, holdMs);
                stepStart = result.downAt;
                keyActedOn = result.actedOn;
            };
            std::string heading;
            if (command == "state") {
                const auto value = static_cast<std::int32_t>(parseNumber(argument("a value"), "state"));
                heading = format("> state %ld", static_cast<long>(value));
                setGameFlowState(value);
            } else if (command == "press") {
                const int key = parseKey(argument("a key"));
                heading = "> press " + veltrane::virtualKeyName(key);
                press(key, 0);
            } else if (command == "hold") {
                const int key = parseKey(argument("a key"));
                const long milliseconds = parseNumber(argument("a time"), "hold");
                heading = format("> hold %s %ld ms", veltrane::virtualKeyName(key).c_str(), milliseconds);
                press(key, static_cast<DWORD>(milliseconds));
            } else if (command == "wait") {
                const long milliseconds = parseNumber(argument("a time"), "wait");
                heading = format("> wait %ld ms", milliseconds);
                Sleep(static_cast<DWORD>(milliseconds));
            } else {
                fail("unknown step " + command);
            }
            noteChanges();
            {
                RecordLock lock;
                if (keyActedOn && record.events.size() == eventsBefore)
                    addNote("(no action)");
            }
            printer.print(heading, false, stepStart);
        }
        std::printf("host: done\n");
        std::fflush(stdout);
    }

  private:
    /// Prints every .asi module the loader brought in; the one whose key polls are watched, if only one.
    HMODULE reportAsiModules() const
    {
        const std::vector<LoadedModule> modules = asiModules();
        if (modules.empty())
            std::printf("asi: none\n");
        for (const LoadedModule &module : modules)
            std::printf("asi: %s\n", pathInFolder(module.path, options.folder).c_str());
        if (modules.size() > 1)
            std::printf("note: more than one .asi module; key steps watch none and wait their timeout\n");
        return modules.size() == 1 ? modules.front().handle : nullptr;
    }

    const Options &options;
    EventPrinter printer;
    LONGLONG stepStart = 0; ///< what --timing measures each event's time from
};

} // namespace

int main(int argc, char **argv)
{
    initRecord();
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
