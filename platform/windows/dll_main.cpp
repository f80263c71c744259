// The library entry point of Veltrane.asi.
#include "platform/windows/windows_header.h"
#include "startup/entry.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    return veltrane::handleLibraryEvent(reason) ? TRUE : FALSE;
}
