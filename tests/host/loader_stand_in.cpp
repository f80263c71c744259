// The loader stand-in: a small ASI loader of our own that loads .asi
// plug-ins the way the common loader's 2016 build does, so that the
// end-to-end tests and ./run.sh load the real Veltrane.asi as players' games
// do without a third party's binary. It is built as dinput8.dll, the name
// players give the loader of a 32-bit game, and the simulated host loads it
// with --through-loader.
//
// All of it happens inside DllMain(DLL_PROCESS_ATTACH), under the loader
// lock, because that is where the 2016 build loads plug-ins and Veltrane
// has to start up there. For the game folder (the executable's), scripts\,
// scripts\<exe name>\, plugins\ and plugins\<exe name>\ in that order, it
// makes the folder current, lists *.asi and loads each by its bare name.
// The bare name is the point: the usual DLL search looks in the executable's
// folder before the current one, so a Veltrane.asi in the game folder is
// loaded in place of the one in scripts\, and a name already loaded is not
// loaded again.
//
// scripts\global.ini, [GlobalSets]: LoadPlugins=0 leaves the game folder,
// scripts\ and plugins\ alone, LoadFromScriptsOnly=1 the game folder. Then the
// current directory is put back and the executable's image left
// PAGE_EXECUTE_READWRITE, as that build leaves it, since what the module
// sees of the game's pages depends on it.
//
// Not done here: the build's per-exe settings.ini, its modloader\ step and
// its refusal of names it does not work under. It exports nothing: the host
// loads it with LoadLibrary, not through an import.
#include <string>

#include "platform/windows/windows_header.h"

namespace {

// The texts veltrane-check recognises the 2016 build by (it has no version
// resource): with them the stand-in passes for that build in a game folder.
[[gnu::used]] const char LoaderTexts[] = "ASI Loader\0This library isn't supported.";

std::string folderOf(const std::string &path)
{
    const std::string::size_type slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string stemOf(const std::string &path)
{
    const std::string name = path.substr(path.find_last_of("\\/") + 1);
    return name.substr(0, name.find_last_of('.'));
}

void loadPluginsIn(const std::string &folder)
{
    // A folder that is not there must not leave the search in the previous one.
    if (!SetCurrentDirectoryA(folder.c_str()))
        return;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA("*.asi", &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            LoadLibraryA(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

void loadPlugins()
{
    char exe[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    const std::string game = folderOf(exe);
    const std::string exeName = stemOf(exe);

    const std::string ini = game + "\\scripts\\global.ini";
    const bool general = GetPrivateProfileIntA("GlobalSets", "LoadPlugins", 1, ini.c_str()) != 0;
    const bool scriptsOnly = GetPrivateProfileIntA("GlobalSets", "LoadFromScriptsOnly", 0, ini.c_str()) != 0;

    char saved[MAX_PATH] = {};
    const DWORD savedLength = GetCurrentDirectoryA(MAX_PATH, saved);
    if (general && !scriptsOnly)
        loadPluginsIn(game);
    if (general)
        loadPluginsIn(game + "\\scripts");
    loadPluginsIn(game + "\\scripts\\" + exeName);
    if (general)
        loadPluginsIn(game + "\\plugins");
    loadPluginsIn(game + "\\plugins\\" + exeName);
    if (savedLength > 0 && savedLength < MAX_PATH)
        SetCurrentDirectoryA(saved);
}

void leaveImageWritable()
{
    const auto base = reinterpret_cast<BYTE *>(GetModuleHandleA(nullptr));
    const auto dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    DWORD old;
    VirtualProtect(base, nt->OptionalHeader.SizeOfImage, PAGE_EXECUTE_READWRITE, &old);
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(self);
        loadPlugins();
        leaveImageWritable();
    }
    return TRUE;
}
