// The settings window's one way to the Win32 headers: windows_header.h,
// then the common controls and common dialogs it leaves out.
#pragma once

#include "platform/windows/windows_header.h"
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
