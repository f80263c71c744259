// A plug-in whose thread only sleeps 10 ms in a loop: the floor of the CPU
// that any thread waking every 10 ms costs, for comparison with Veltrane's
// hotkey thread, which wakes as often and polls eight keys.
#include "platform/windows/windows_header.h"

namespace {

DWORD WINAPI sleepForever(LPVOID)
{
    for (;;)
        Sleep(10);
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        CreateThread(nullptr, 0, sleepForever, nullptr, 0, nullptr);
    return TRUE;
}
