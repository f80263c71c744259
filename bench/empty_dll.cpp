// A plug-in that does nothing: the floor of what loading any DLL costs, for
// comparison with Veltrane.asi built with the same options.
#include "platform/windows/windows_header.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
