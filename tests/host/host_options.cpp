/*
 * Turns the command line into Options, with the script as one flat list of words. parseOptions
 * sorts the arguments into options and plain words, then adds the words of the script files;
 * parseNumber and parseKey check single values. Bad input ends the host through fail, so callers
 * get only usable results.
 */
#include "tests/host/host_options.h"

#include <cstdlib>
#include <fstream>

#include "platform/windows/windows_header.h"
#include "tests/host/host_text.h"
#include "tools/ini/key_names.h"

namespace veltrane::simulated_host {
namespace {

void appendScriptFile(const std::string &path, std::vector<std::string> &steps)
{
    std::ifstream file(path);
    if (!file)
        fail("cannot read the script " + path);
    std::string line;
    while (std::getline(file, line)) {
        // With no '#', find gives npos and substr keeps the whole line. "F5 # menu" leaves the
        // single step "F5".
        line = line.substr(0, line.find('#'));
        std::size_t at = 0;
        while ((at = line.find_first_not_of(" \t\r", at)) != std::string::npos) {
            // For the last word end is npos: substr stops at the line's end, and the next search
            // from npos finds nothing, which ends the loop.
            const std::size_t end = line.find_first_of(" \t\r", at);
            steps.push_back(line.substr(at, end - at));
            at = end;
        }
    }
}

} // namespace

long parseNumber(const std::string &text, const char *what)
{
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    // strtol stops at the first character it cannot use, so "12x" leaves end at 'x' and fails. An
    // empty text leaves end at its '\0' and needs its own test.
    if (text.empty() || *end != '\0')
        fail(format("%s: not a number: %s", what, text.c_str()));
    return value;
}

int parseKey(const std::string &text)
{
    // Names come before numbers, so a text that is both means the named key.
    for (int code = 1; code < 256; ++code)
        if (lstrcmpiA(virtualKeyName(code).c_str(), text.c_str()) == 0)
            return code;
    const long code = parseNumber(text, "key");
    if (code < 1 || code > 254)
        fail("key code out of range: " + text);
    return static_cast<int>(code);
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
        else if (word == "--through-loader")
            options.loader = value;
        else
            fail("unknown option " + word);
    }
    if (words.empty())
        fail("usage: VeltraneHost [--entry-point N] [--state N] [--timing] [--brief] [--script FILE] "
             "[--through-loader DLL] FOLDER [STEP...]");
    options.folder = words.front();
    if (options.folder[0] == '/') {
        options.folder = "Z:" + options.folder;
        for (char &c : options.folder)
            if (c == '/')
                c = '\\';
    }
    // Steps given on the command line run before those of the script files, wherever --script
    // stood; the files follow in the order they were named.
    options.steps.assign(words.begin() + 1, words.end());
    for (const std::string &file : scriptFiles)
        appendScriptFile(file, options.steps);
    return options;
}

} // namespace veltrane::simulated_host
