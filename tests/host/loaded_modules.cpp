#include "tests/host/loaded_modules.h"

#include <tlhelp32.h>

#include <cstring>

#include "tests/host/host_text.h"

namespace veltrane::simulated_host {
namespace {

bool endsWithAsi(const std::string &path)
{
    return path.size() > 4 && lstrcmpiA(path.c_str() + path.size() - 4, ".asi") == 0;
}

} // namespace

std::vector<LoadedModule> asiModules()
{
    // The system's own list, so a copy under another name or from another
    // folder shows as well as the one the host looks for.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        fail(format("cannot list the process's modules (error %lu)", GetLastError()));
    std::vector<LoadedModule> found;
    MODULEENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry))
        if (endsWithAsi(entry.szExePath))
            found.push_back({entry.hModule, entry.szExePath});
    CloseHandle(snapshot);
    return found;
}

std::string modulePath(HMODULE module)
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, path, sizeof path);
    return std::string(path, length < sizeof path ? length : 0);
}

bool isWineBuiltin(HMODULE module)
{
    // Wine marks its own DLLs right after their DOS header; Windows has none.
    static const char Marker[] = "Wine builtin DLL";
    return std::memcmp(reinterpret_cast<const char *>(module) + 0x40, Marker, sizeof Marker - 1) == 0;
}

std::string pathInFolder(const std::string &path, const std::string &folder)
{
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '\\')
        prefix += '\\';
    if (path.size() > prefix.size() && lstrcmpiA(path.substr(0, prefix.size()).c_str(), prefix.c_str()) == 0)
        return path.substr(prefix.size());
    return path;
}

} // namespace veltrane::simulated_host
