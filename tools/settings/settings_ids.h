// Control ids of the settings window: shared by its dialog template, its
// code and the test program that drives it. Plain #defines, for the
// resource compiler. Hotkey rows go in the window's order (settings_text.h).
#pragma once

#define IDD_SETTINGS 100

#define IDC_PATH 1000
#define IDC_OPEN 1001
#define IDC_STATUS 1002
#define IDC_FINDINGS 1003
#define IDC_EDIT_FILE 1004 ///< Edit in Notepad
#define IDC_FIX 1005       ///< the one-click fix, shown when there is one
#define IDC_HOTKEY_GROUP 1006
#define IDC_SWITCH_GROUP 1007
#define IDC_MUSIC_GROUP 1008
#define IDC_INSTALLATION 1009   ///< one sentence: whether Veltrane loads in this game
#define IDC_SHOW_IN_FOLDER 1010 ///< Show in Explorer: the file in question, selected
#define IDC_FINDINGS_LABEL 1011 ///< "What Veltrane makes of this file:"
#define IDC_REPAIR 1012         ///< Put it right, or Undo after it: shown when there is a repair

// Row i of the hotkeys: base + i, for i from 0 to 7.
#define IDC_HOTKEY_LABEL 1100
#define IDC_HOTKEY_TEXT 1110
#define IDC_HOTKEY_CHANGE 1120
#define IDC_HOTKEY_DEFAULT 1130
#define IDC_HOTKEY_SHARED 1140

// Switch i, for i from 0 to 3, in the window's order.
#define IDC_SWITCH 1200

#define IDC_MUSIC_LICENSED 1300
#define IDC_MUSIC_CANYON 1301
#define IDC_MUSIC_NONE 1302
#define IDC_MUSIC_NOTE 1303

// Save and Close, by the ids Windows gives them, for the code apart from Win32.
#ifndef IDOK
#define IDOK 1
#endif
#ifndef IDCANCEL
#define IDCANCEL 2
#endif
