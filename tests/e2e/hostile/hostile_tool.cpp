// hostile_tool: writes the hostile Veltrane.ini files of the end-to-end tests,
// and holds a file open while another program runs.
//
//   hostile_tool write KIND FILE
//   hostile_tool hold MODE FILE PROGRAM [ARGUMENT...]
//
// The files are made at test time, so that the big ones never enter the
// repository and every byte of every file can be read here. A path starting
// with "/" is taken as on Wine's drive Z:.
//
// "hold" opens FILE for reading and writing, starts PROGRAM with the same
// standard handles, waits for it and returns its exit code. MODE says how
// the file is held:
//   exclusive   shared with nobody (share mode 0)
//   share-read  others may only read it (FILE_SHARE_READ)
//   range-lock  shared for reading and writing, but every byte under an
//               exclusive byte-range lock (LockFileEx)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "platform/windows/windows_header.h"

namespace {

[[noreturn]] void fail(const std::string &message)
{
    std::fprintf(stderr, "hostile_tool: %s\n", message.c_str());
    std::exit(2);
}

std::string windowsPath(std::string path)
{
    if (!path.empty() && path[0] == '/') {
        path = "Z:" + path;
        for (char &c : path)
            if (c == '/')
                c = '\\';
    }
    return path;
}

/// Collects a file's bytes and writes them out in pieces, so that the 50 MB
/// file never has to be held whole.
class Writer {
  public:
    explicit Writer(const std::string &path) : file(std::fopen(path.c_str(), "wb"))
    {
        if (!file)
            fail("cannot create " + path);
    }
    ~Writer()
    {
        flush();
        std::fclose(file);
    }
    void add(const std::string &bytes)
    {
        pending += bytes;
        if (pending.size() >= 1 << 20)
            flush();
    }
    void repeat(char byte, std::size_t count)
    {
        for (std::size_t done = 0; done < count; done += 1 << 20)
            add(std::string(std::min<std::size_t>(count - done, 1 << 20), byte));
    }

  private:
    void flush()
    {
        if (std::fwrite(pending.data(), 1, pending.size(), file) != pending.size())
            fail("cannot write");
        pending.clear();
    }
    std::FILE *file;
    std::string pending;
};

/// Bytes from a fixed seed (xorshift32), the same on every run.
std::string junk(std::size_t size, bool withEndOfFileMark)
{
    std::uint32_t state = 0x5eed1234;
    std::string bytes;
    while (bytes.size() < size) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const auto byte = static_cast<char>(state & 0xff);
        if (byte != '\x1a' || withEndOfFileMark)
            bytes += byte;
    }
    return bytes;
}

// The settings that most files carry behind their hostile part: SkipNIS on
// and the rain key moved to F1. Whether the module saw them shows as the
// SkipNisSwitch write and which of F1 and F3 toggles rain.
const std::string ValidTail = "\n[Gameplay]\nSkipNIS = 1\n[KeysConfig]\nRainModeKey = 0x70\n";

using namespace std::string_literals;

struct Kind {
    const char *name;
    std::function<void(Writer &)> write;
};

const Kind Kinds[] = {
    // 64 KB of every byte value, then the valid tail. Text-mode reading
    // stops at the first byte 0x1a, which comes long before the tail.
    {"junk", [](Writer &out) { out.add(junk(64 << 10, true) + ValidTail); }},
    // The same junk without 0x1a: all of it is read, and the tail counts.
    {"junk_then_keys", [](Writer &out) { out.add(junk(64 << 10, false) + ValidTail); }},
    // 50 MB of CR LF lines: SkipMovie on in the first lines, then the same
    // key again and again with 0 (the first value stays), comments, and the
    // valid tail at the very end.
    {"big",
     [](Writer &out) {
         out.add("[Gameplay]\r\nSkipMovie = 1\r\n");
         const std::string block = "SkipMovie = 0\r\n; filler of the 50 MB file, read whole all the same\r\n";
         for (std::size_t size = 0; size < (50u << 20); size += block.size())
             out.add(block);
         out.add(ValidTail);
     }},
    // One line of 10 MB with no line feed after it: a value of ten million
    // zeros and then a 1, which is 1.
    {"long_line",
     [](Writer &out) {
         out.add("[Gameplay]\nSkipNIS = ");
         out.repeat('0', 10u << 20);
         out.add("1");
     }},
    // A value of a 1 and ten million zeros: far beyond 32 bits.
    {"long_number",
     [](Writer &out) {
         out.add("[Gameplay]\nSkipNIS = 1");
         out.repeat('0', 10u << 20);
         out.add("\n");
     }},
    // NUL bytes are ordinary bytes: neither whitespace nor digits.
    {"nul_bytes",
     [](Writer &out) {
         // One literal: the s suffix of the last piece makes the whole a
         // std::string with its NULs.
         out.add("[Gameplay]\n"
                 "Skip\0NIS = 1\n"           // another key than SkipNIS
                 "SkipMovie = 1\0 ignored\n" // reading the number stops at the NUL
                 "[Key\0sConfig]\n"          // another section than KeysConfig
                 "RainModeKey = 0x70\n"      // so this is not the rain key
                 "[KeysConfig]\n"
                 "FogModeKey = 0x71\0 9\n"       // F2
                 "\0HeatIncreaseKey = 0x70\n"    // another key than HeatIncreaseKey
                 "HeatIncreaseKey\0 = 0x70\n"s); // and another
     }},
    // A NUL in front of the digits: no number at the start of the value.
    {"nul_value", [](Writer &out) { out.add("[Gameplay]\nSkipNIS = 1\nSkipMovie = \0001\n"s); }},
    // The valid tail as UTF-16 LE with its byte order mark: every line but
    // the first starts with the NUL of the line feed before it, so no line is
    // a header, and every key holds NULs between its letters.
    {"utf16",
     [](Writer &out) {
         std::string text = "\xff\xfe";
         for (char c : "[Gameplay]\r\nSkipNIS = 1\r\n[KeysConfig]\r\nRainModeKey = 0x70\r\n"s)
             text += {c, '\0'};
         out.add(text);
     }},
    // A plain valid file, for the held-open cases.
    {"plain", [](Writer &out) { out.add(ValidTail); }},
};

int write(const std::string &kindName, const std::string &path)
{
    for (const Kind &kind : Kinds) {
        if (kindName == kind.name) {
            Writer out(windowsPath(path));
            kind.write(out);
            return 0;
        }
    }
    fail("unknown kind " + kindName);
}

std::string quotedArgument(const std::string &argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string result = "\"";
    for (char c : argument) {
        if (c == '"')
            result += '\\';
        result += c;
    }
    return result + "\"";
}

HANDLE inheritable(DWORD which)
{
    HANDLE handle = GetStdHandle(which);
    HANDLE copy = nullptr;
    if (!handle || !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                                    DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

int hold(const std::string &mode, const std::string &path, char **program)
{
    DWORD share = 0;
    if (mode == "share-read")
        share = FILE_SHARE_READ;
    else if (mode == "range-lock")
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    else if (mode != "exclusive")
        fail("unknown mode " + mode);
    HANDLE file = CreateFileA(windowsPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        fail("cannot open " + path);
    if (mode == "range-lock") {
        OVERLAPPED whole = {};
        if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                        &whole))
            fail("cannot lock " + path);
    }

    std::string commandLine;
    for (char **argument = program; *argument; ++argument)
        commandLine += (commandLine.empty() ? "" : " ") + quotedArgument(windowsPath(*argument));
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable(STD_INPUT_HANDLE);
    startup.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
    startup.hStdError = inheritable(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child = {};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &child))
        fail("cannot start " + commandLine);
    // A host that hangs is a failure to report, not a reason to hang too.
    DWORD exitCode = 3;
    if (WaitForSingleObject(child.hProcess, 240000) == WAIT_TIMEOUT) {
        std::fprintf(stderr, "hostile_tool: %s did not end; stopped\n", commandLine.c_str());
        TerminateProcess(child.hProcess, 3);
    } else {
        GetExitCodeProcess(child.hProcess, &exitCode);
    }
    CloseHandle(file);
    return static_cast<int>(exitCode);
}

} // namespace

int main(int argc, char **argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "write" && argc == 4)
        return write(argv[2], argv[3]);
    if (command == "hold" && argc >= 5)
        return hold(argv[2], argv[3], argv + 4);
    fail("usage: hostile_tool write KIND FILE | hold MODE FILE PROGRAM [ARGUMENT...]");
}
