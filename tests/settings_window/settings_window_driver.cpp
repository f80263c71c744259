// Drives the real veltrane-settings.exe as a player would, through the
// window's own controls: clicks are posted BM_CLICKs, a key press is a
// WM_KEYDOWN posted to the focused button, and every check reads what the
// window shows or what it wrote to disk.
//   settings_window_driver SETTINGS_EXE FIXTURES WORK [layout]
// Leaves WORK/window.bmp, the window as it looked with two hotkeys on one key.
// With "layout", it only checks that the window lies inside the screen's work
// area (the script runs it on each display size) and leaves WORK/layout.bmp.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "config/supported_host.h"
#include "tests/settings_window/window_capture.h"
#include "tests/unit/pe_maker.h"
#include "tools/settings/settings_ids.h"

namespace {

namespace fs = std::filesystem;

int failures = 0;

void check(bool ok, const std::string &what)
{
    if (!ok) {
        std::printf("FAIL: %s\n", what.c_str());
        ++failures;
    }
}

std::string narrow(const std::wstring &text)
{
    std::string result;
    for (wchar_t c : text)
        result += c < 0x80 ? static_cast<char>(c) : '?';
    return result;
}

std::string fileBytes(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Once the window is up it answers a posted message within milliseconds:
// this bound only ends a check that fails, and leaves a slow machine (the
// emulated PC) far more than it needs.
constexpr DWORD AnswerMilliseconds = 60000;

// Polls until ready() holds, for up to the given time; INFINITE waits as
// long as the test's own timeout lets it.
bool waitFor(const std::function<bool()> &ready, DWORD milliseconds = AnswerMilliseconds)
{
    for (const ULONGLONG start = GetTickCount64();
         milliseconds == INFINITE || GetTickCount64() - start < milliseconds; Sleep(50))
        if (ready())
            return true;
    return ready();
}

struct TopWindows {
    DWORD process;
    HWND owner;
    bool anyDialog;
    HWND found = nullptr;
};

BOOL CALLBACK findTop(HWND candidate, LPARAM context)
{
    auto &search = *reinterpret_cast<TopWindows *>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(candidate, &process);
    wchar_t className[32] = {};
    GetClassNameW(candidate, className, 32);
    if (process != search.process || !IsWindowVisible(candidate) || std::wstring(className) != L"#32770")
        return TRUE;
    const bool settingsWindow = GetDlgItem(candidate, IDC_HOTKEY_CHANGE) != nullptr;
    if (search.anyDialog ||
        (search.owner ? GetWindow(candidate, GW_OWNER) == search.owner : settingsWindow)) {
        search.found = candidate;
        return FALSE;
    }
    return TRUE;
}

// The process's settings window; with owner, a box it shows over it; with
// anyDialog, whatever dialog it shows first. Its first window comes after
// Wine's start, which on a cold prefix or a loaded machine takes as long as
// it takes: that wait ends only when the program does, or with the test's
// own timeout.
HWND findDialog(HANDLE running, DWORD process, HWND owner = nullptr, bool anyDialog = false,
                DWORD milliseconds = AnswerMilliseconds)
{
    TopWindows search{process, owner, anyDialog};
    waitFor(
        [&] {
            EnumWindows(findTop, reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr || WaitForSingleObject(running, 0) != WAIT_TIMEOUT;
        },
        milliseconds);
    return search.found;
}

// All the text of a message box, whatever its layout.
std::wstring boxText(HWND box)
{
    std::wstring text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t part[2048] = {};
        GetWindowTextW(child, part, 2048);
        text += part;
        text += L"\n";
    }
    return text;
}

class Session {
  public:
    Session(const fs::path &program, const fs::path &ini, bool windowFirst = true)
    {
        // The file by its Windows name (Z:\...), as a player's would be.
        wchar_t full[MAX_PATH] = {};
        GetFullPathNameW(ini.c_str(), MAX_PATH, full, nullptr);
        std::wstring commandLine = L"\"" + program.native() + L"\" \"" + full + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process))
            return;
        CloseHandle(process.hThread);
        if (windowFirst)
            attach();
    }
    void attach() { dialog = findDialog(process.hProcess, process.dwProcessId, nullptr, false, INFINITE); }
    // The question the program asks before its window, answered by its button.
    bool answerFirstQuestion(int button) const
    {
        HWND question = findDialog(process.hProcess, process.dwProcessId, nullptr, true, INFINITE);
        return question && PostMessageW(question, TDM_CLICK_BUTTON, button, 0);
    }
    ~Session()
    {
        if (process.hProcess && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process.hProcess, 99);
        if (process.hProcess)
            CloseHandle(process.hProcess);
    }

    HWND dialog = nullptr;

    std::string text(int id) const
    {
        wchar_t buffer[4096] = {};
        GetDlgItemTextW(dialog, id, buffer, 4096);
        return narrow(buffer);
    }
    bool shows(int id, const std::string &expected) const
    {
        return waitFor([&] { return text(id) == expected; });
    }
    bool checked(int id) const
    {
        return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    std::string title() const
    {
        wchar_t buffer[512] = {};
        GetWindowTextW(dialog, buffer, 512);
        return narrow(buffer);
    }
    // Posted, not sent: a click that opens a box would otherwise wait for it.
    void click(int id) const { PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
    // The focus moved by the dialog manager, as Tab would move it.
    void focus(int id) const
    {
        PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, id)), TRUE);
        check(waitFor([&] { return focused() == id; }), "the focus goes to control " + std::to_string(id));
    }
    int focused() const
    {
        GUITHREADINFO thread{};
        thread.cbSize = sizeof thread;
        return GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &thread) && thread.hwndFocus
                   ? GetDlgCtrlID(thread.hwndFocus)
                   : 0;
    }
    void pressKey(int target, UINT key) const
    {
        PostMessageW(GetDlgItem(dialog, target), WM_KEYDOWN, key, 1 | (MapVirtualKeyW(key, 0) << 16));
    }
    // Change, then the key: the row must first say that it waits for one.
    void changeHotkey(int row, UINT key) const
    {
        click(IDC_HOTKEY_CHANGE + row);
        check(shows(IDC_HOTKEY_TEXT + row, "press a key (Esc: keep)"), "Change waits for a key");
        pressKey(IDC_HOTKEY_CHANGE + row, key);
    }
    // The box the window shows next: its text, closed with the given answer
    // (a message box's button, or a task dialog's with taskButton).
    std::wstring answerBox(int answer, bool taskButton = false) const
    {
        HWND box = findDialog(process.hProcess, process.dwProcessId, dialog);
        if (!box)
            return L"(no box)";
        std::wstring text = boxText(box);
        PostMessageW(box, taskButton ? TDM_CLICK_BUTTON : WM_COMMAND, answer, 0);
        return text;
    }
    bool endsWith(DWORD status)
    {
        DWORD exitCode = 12345;
        return WaitForSingleObject(process.hProcess, AnswerMilliseconds) == WAIT_OBJECT_0 &&
               GetExitCodeProcess(process.hProcess, &exitCode) && exitCode == status;
    }

  private:
    PROCESS_INFORMATION process{};
};

void copyFixture(const fs::path &from, const fs::path &to)
{
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// Rows as the window orders them: rain, fog, drift, debug camera, heat up,
// heat down, skip music, auto drive.
constexpr int Rain = 0, Fog = 1, Drift = 2, DebugCamera = 3;
constexpr int SkipNIS = 2;

// Every control of the window, and the window itself, inside the work area
// of its screen: all of it can be reached with the mouse.
void checkInsideWorkArea(HWND dialog, bool frameToo = true)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT work = monitor.rcWork;
    const auto inside = [&](HWND control) {
        RECT area;
        GetWindowRect(control, &area);
        return area.left >= work.left && area.top >= work.top && area.right <= work.right &&
               area.bottom <= work.bottom;
    };
    RECT frame;
    GetWindowRect(dialog, &frame);
    std::printf("window %ldx%ld at %ld,%ld; work area %ld,%ld-%ld,%ld\n", frame.right - frame.left,
                frame.bottom - frame.top, frame.left, frame.top, work.left, work.top, work.right,
                work.bottom);
    // A maximised window's frame lies beyond the work area, on Windows as under Wine.
    check(!frameToo || inside(dialog), "the window lies inside the work area");
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child))
            check(inside(child),
                  "control " + std::to_string(GetDlgCtrlID(child)) + " lies inside the work area");
}

// Tab goes through the controls as they are laid out: each next one lies
// below the one before, or to its right (the next button of a row, the
// group beside).
void checkTabOrder(HWND dialog)
{
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    RECT previous{};
    GetWindowRect(first, &previous);
    int stops = 1;
    for (HWND at = GetNextDlgTabItem(dialog, first, FALSE); at && at != first;
         at = GetNextDlgTabItem(dialog, at, FALSE), ++stops) {
        RECT area;
        GetWindowRect(at, &area);
        check(area.top >= previous.bottom || area.left >= previous.right,
              "tab goes to control " + std::to_string(GetDlgCtrlID(at)) + " as laid out");
        previous = area;
    }
    check(GetDlgCtrlID(first) == IDC_OPEN, "Open... is the first tab stop");
    check(stops > 20, "every row's buttons are tab stops: " + std::to_string(stops));
}

void editAndSave(const fs::path &program, const fs::path &fixtures, const fs::path &work)
{
    // Where a player keeps it, inside the Wine prefix's drive C:, for the
    // picture; the expected file stays in WORK.
    const fs::path ini = L"C:\\Games\\Racer\\scripts\\Veltrane.ini";
    copyFixture(fixtures / "start.ini", ini);
    Session window(program, ini);
    check(window.dialog != nullptr, "the settings window opens");
    if (!window.dialog)
        return;
    check(window.shows(IDC_HOTKEY_TEXT + Rain, "F3 (114)"), "the rain key by name and code");
    check(window.shows(IDC_HOTKEY_TEXT + DebugCamera, "Backspace (8), default"), "a key the file leaves out");
    check(window.text(IDC_FINDINGS).find("Fix in Notepad (click Edit in Notepad): did you mean SkipMovie?") !=
              std::string::npos,
          "the unknown key is a finding fixed in Notepad: " + window.text(IDC_FINDINGS));
    check(!IsWindowVisible(GetDlgItem(window.dialog, IDC_FIX)), "no one-click fix where there is none");
    checkTabOrder(window.dialog);
    checkInsideWorkArea(window.dialog);

    window.changeHotkey(Rain, VK_F9);
    check(window.shows(IDC_HOTKEY_TEXT + Rain, "F9 (120)"), "rain takes F9: " + window.text(IDC_HOTKEY_TEXT));
    window.changeHotkey(Drift, VK_ESCAPE);
    check(window.shows(IDC_HOTKEY_TEXT + Drift, "K (75)"), "Esc keeps the drift key");

    // Two hotkeys on one key, marked at once on both rows.
    window.changeHotkey(Fog, VK_F9);
    check(window.shows(IDC_HOTKEY_SHARED + Rain, "Shared with Fog: Rain acts"),
          "rain's marker: " + window.text(IDC_HOTKEY_SHARED + Rain));
    check(window.shows(IDC_HOTKEY_SHARED + Fog, "Shared with Rain: Rain acts"),
          "fog's marker: " + window.text(IDC_HOTKEY_SHARED + Fog));
    check(window.text(IDC_FINDINGS).find("Fog and Rain are both on F9: only Rain acts.") != std::string::npos,
          "the shared key is a finding in the window's words");
    window.click(IDC_SWITCH + SkipNIS);
    window.click(IDC_MUSIC_CANYON);
    check(waitFor([&] { return window.checked(IDC_MUSIC_CANYON); }), "canyon music picked");
    check(window.checked(IDC_SWITCH + SkipNIS), "SkipNIS ticked");
    // The picture once the window has painted what the checks above read;
    // the pause lets the frame and the controls finish painting, as nothing
    // tells another process when that is done. It makes no check.
    RedrawWindow(window.dialog, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(1500);
    if (!captureWindow(window.dialog, work / "window.bmp"))
        std::printf("note: no screenshot\n");

    window.click(IDC_HOTKEY_DEFAULT + Fog);
    check(window.shows(IDC_HOTKEY_SHARED + Rain, ""), "the marker goes with the shared key");
    check(window.shows(IDC_HOTKEY_TEXT + Fog, "F6 (117)"), "Default puts fog back on F6");
    check(window.title().front() == '*', "unsaved changes show in the title: " + window.title());
    // Enter presses the focused button: on a Change, it waits for a key.
    window.focus(IDC_HOTKEY_CHANGE + Fog);
    window.pressKey(IDC_HOTKEY_CHANGE + Fog, VK_RETURN);
    check(window.shows(IDC_HOTKEY_TEXT + Fog, "press a key (Esc: keep)"), "Enter on Change waits for a key");
    window.pressKey(IDC_HOTKEY_CHANGE + Fog, VK_ESCAPE);
    check(window.shows(IDC_HOTKEY_TEXT + Fog, "F6 (117)") && window.title().front() == '*',
          "Enter saved nothing there: " + window.title());
    // Anywhere else, Enter saves: here on a tick box.
    window.focus(IDC_SWITCH + SkipNIS);
    window.pressKey(IDC_SWITCH + SkipNIS, VK_RETURN);
    check(waitFor([&] { return window.title().front() != '*'; }), "Enter saves: " + window.text(IDC_STATUS));
    check(window.checked(IDC_SWITCH + SkipNIS), "Enter on a tick box does not untick it");
    check(fileBytes(ini) == fileBytes(fixtures / "start_saved.ini"), "the saved file, byte for byte");
    PostMessageW(window.dialog, WM_CLOSE, 0, 0);
    check(window.endsWith(0), "closing a saved file asks nothing");
}

void refusals(const fs::path &program, const fs::path &fixtures, const fs::path &work)
{
    const fs::path ini = work / "unreadable" / "Veltrane.ini";
    copyFixture(fixtures / "unreadable.ini", ini);
    const std::string before = fileBytes(ini);
    Session window(program, ini);
    if (!window.dialog)
        return check(false, "the settings window opens on an unreadable file");
    check(window.shows(IDC_HOTKEY_TEXT + Rain, "unreadable: F3"), "the unreadable value as written");
    check(window.text(IDC_MUSIC_NOTE) == "unreadable: canyon", "music: " + window.text(IDC_MUSIC_NOTE));
    check(!window.checked(IDC_MUSIC_LICENSED) && !window.checked(IDC_MUSIC_CANYON) &&
              !window.checked(IDC_MUSIC_NONE),
          "no music choice is shown for an unreadable one");
    check(window.text(IDC_STATUS).find("refuse to load") != std::string::npos, window.text(IDC_STATUS));

    window.click(IDC_SWITCH);
    window.click(IDOK);
    const std::wstring refusal = window.answerBox(IDOK);
    check(refusal.find(L"refuse to load") != std::wstring::npos &&
              refusal.find(L"refuse to load") == refusal.rfind(L"refuse to load") &&
              refusal.find(L"veltrane-check") == std::wstring::npos,
          "Save says why not, once: " + narrow(refusal));
    check(fileBytes(ini) == before, "nothing is written while the module would refuse the file");

    // The key written by its name is fixed in one click; the music by its choice.
    check(IsWindowVisible(GetDlgItem(window.dialog, IDC_FIX)) &&
              window.text(IDC_FIX) == "&Use F3 (114) for Rain",
          "the one-click fix: " + window.text(IDC_FIX));
    window.click(IDC_FIX);
    check(window.shows(IDC_HOTKEY_TEXT + Rain, "F3 (114)"), "the one-click fix makes the key readable");
    check(waitFor([&] { return !IsWindowVisible(GetDlgItem(window.dialog, IDC_FIX)); }),
          "the fix button goes");
    window.click(IDC_MUSIC_NONE);
    check(waitFor([&] { return window.text(IDC_STATUS).find("refuse") == std::string::npos; }),
          "the file loads now: " + window.text(IDC_STATUS));

    // Changed on disk behind the window's back while it has changes: the
    // player keeps theirs, and Save asks again before it replaces the file.
    std::ofstream(ini, std::ios::binary | std::ios::app) << "; edited in Notepad\r\n";
    const std::string edited = fileBytes(ini);
    const std::wstring changed = window.answerBox(202, true);
    check(changed.find(L"changed on disk") != std::wstring::npos,
          "the change is asked about: " + narrow(changed));
    check(waitFor([&] { return window.text(IDC_STATUS).rfind("Kept the changes", 0) == 0; }),
          "kept: " + window.text(IDC_STATUS));
    check(window.text(IDC_HOTKEY_TEXT + Rain) == "F3 (114)" && window.title().front() == '*',
          "the changes made here stay");
    window.click(IDOK);
    const std::wstring question = window.answerBox(IDNO);
    check(question.find(L"changed on disk") != std::wstring::npos, "Save asks first: " + narrow(question));
    check(waitFor([&] { return window.text(IDC_STATUS).rfind("Not saved.", 0) == 0; }) &&
              fileBytes(ini) == edited,
          "answered No, the other program's file stays: " + window.text(IDC_STATUS));

    window.pressKey(IDC_SWITCH, VK_ESCAPE);
    const std::wstring leaving = window.answerBox(IDNO);
    check(leaving.find(L"Save the changes") != std::wstring::npos, "closing asks: " + narrow(leaving));
    check(window.endsWith(0) && fileBytes(ini) == edited,
          "answered No, the window closes and writes nothing");
}

// The findings always match the file: a change on disk is loaded at once
// when nothing is unsaved, and otherwise the player picks the file's version.
void reloads(const fs::path &program, const fs::path &fixtures, const fs::path &work)
{
    const fs::path ini = work / "reload" / "Veltrane.ini";
    copyFixture(fixtures / "start.ini", ini);
    Session window(program, ini);
    if (!window.dialog)
        return check(false, "the settings window opens to be reloaded");
    check(window.shows(IDC_HOTKEY_TEXT + Rain, "F3 (114)"), "rain as the file has it");
    std::ofstream(ini, std::ios::binary) << "[KeysConfig]\r\nRainModeKey = 120\r\n";
    check(window.shows(IDC_HOTKEY_TEXT + Rain, "F9 (120)"), "nothing unsaved: loaded again at once");
    check(window.text(IDC_FINDINGS).find("SkipMovies") == std::string::npos,
          "the findings are the new file's: " + window.text(IDC_FINDINGS));

    window.click(IDC_SWITCH + SkipNIS);
    check(waitFor([&] { return window.title().front() == '*'; }), "a change not saved yet");
    std::ofstream(ini, std::ios::binary) << "[KeysConfig]\r\nRainModeKey = 121\r\n";
    const std::wstring changed = window.answerBox(201, true);
    check(changed.find(L"not saved yet") != std::wstring::npos,
          "the change is asked about: " + narrow(changed));
    check(window.shows(IDC_HOTKEY_TEXT + Rain, "F10 (121)"), "answered Load: the file as it is now");
    check(window.title().front() != '*' && !window.checked(IDC_SWITCH + SkipNIS),
          "and the change here is gone");

    // Edit in Notepad opens this very file.
    window.click(IDC_EDIT_FILE);
    HWND notepad = nullptr;
    std::wstring notepadTitle;
    check(waitFor([&] {
              wchar_t title[512] = {};
              notepad = FindWindowW(L"Notepad", nullptr);
              GetWindowTextW(notepad, title, 512);
              notepadTitle = title;
              return notepadTitle.find(L"Veltrane.ini") != std::wstring::npos;
          }),
          "Notepad opens the file: " + narrow(notepadTitle));
    PostMessageW(notepad, WM_CLOSE, 0, 0);
    PostMessageW(window.dialog, WM_CLOSE, 0, 0);
    check(window.endsWith(0), "closing a file just loaded asks nothing");
}

// The window alone, on whatever display the script made: inside the work area.
void layoutOnly(const fs::path &program, const fs::path &fixtures, const fs::path &work)
{
    const fs::path ini = work / "layout" / "Veltrane.ini";
    copyFixture(fixtures / "start.ini", ini);
    Session window(program, ini);
    if (!window.dialog)
        return check(false, "the settings window opens");
    check(window.shows(IDC_HOTKEY_TEXT + Rain, "F3 (114)"), "the window shows the file");
    checkInsideWorkArea(window.dialog);
    Sleep(1500); // painting, for the picture only
    captureWindow(window.dialog, work / "layout.bmp");
    // Maximised, the findings list takes the room; nothing leaves the screen.
    HWND findings = GetDlgItem(window.dialog, IDC_FINDINGS);
    const auto height = [&] {
        RECT area;
        GetWindowRect(findings, &area);
        return area.bottom - area.top;
    };
    const LONG before = height();
    ShowWindowAsync(window.dialog, SW_MAXIMIZE);
    check(waitFor([&] { return height() > before; }), "maximised, the findings list grows");
    checkInsideWorkArea(window.dialog, false);
    PostMessageW(window.dialog, WM_CLOSE, 0, 0);
    check(window.endsWith(0), "the window closes");
}

// Without a file, the window offers to make one from the sample; a file
// saved as UTF-16 is shown with nothing to edit.
void newAndUtf16(const fs::path &program, const fs::path &fixtures, const fs::path &work)
{
    const fs::path ini = work / "new" / "Veltrane.ini";
    fs::create_directories(ini.parent_path());
    {
        Session window(program, ini, false);
        check(window.answerFirstQuestion(101), "a missing file is asked about");
        window.attach();
        check(window.dialog && window.shows(IDC_HOTKEY_TEXT + Rain, "F3 (114)"), "the new file opens");
        std::string sample;
        for (const char c : fileBytes(fixtures / ".." / ".." / "dist" / "Veltrane.ini"))
            sample += c == '\n' ? std::string("\r\n") : std::string(1, c);
        check(fileBytes(ini) == sample, "the new file is the sample, with CR LF");
        window.pressKey(IDC_HOTKEY_CHANGE, VK_ESCAPE);
        check(window.endsWith(0), "Esc closes an unchanged file at once");
    }
    const fs::path utf16 = work / "utf16" / "Veltrane.ini";
    copyFixture(fixtures / "utf16.ini", utf16);
    Session window(program, utf16);
    if (!window.dialog)
        return check(false, "the window opens on a UTF-16 file");
    check(window.text(IDC_STATUS).rfind("Saved as UTF-16", 0) == 0, "UTF-16: " + window.text(IDC_STATUS));
    for (const int id : {IDC_HOTKEY_CHANGE, IDC_HOTKEY_DEFAULT + 7, IDC_SWITCH, IDC_MUSIC_NONE, IDOK})
        check(!IsWindowEnabled(GetDlgItem(window.dialog, id)), "nothing to edit in a UTF-16 file");
    check(window.text(IDC_FINDINGS).find("UTF-16") != std::string::npos,
          "the finding: " + window.text(IDC_FINDINGS));
    PostMessageW(window.dialog, WM_CLOSE, 0, 0);
    check(window.endsWith(0), "a UTF-16 file closes without a question");
}

// The installation around the file: a game folder (headers made here, a
// loader-like DLL) with two copies of Veltrane says so on the installation
// line and first in the findings, and Show in Explorer is there for the copy.
void twoCopies(const fs::path &program, const fs::path &fixtures, const fs::path &)
{
    using veltrane::test::makePe;
    const fs::path game = L"C:\\Games\\Twice";
    const auto write = [](const fs::path &path, const std::string &bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    };
    const std::string module = makePe({0x14C, true, 0x1000, "Veltrane", "", 0});
    write(game / L"nfsc.exe", makePe({0x14C, false, veltrane::SupportedEntryPoint, "", "", 0}));
    write(game / L"dinput8.dll", makePe({0x14C, true, 0x1000, "", "ASI Loader", 0}));
    write(game / L"Veltrane.asi", module);
    write(game / L"scripts" / L"Veltrane.asi", module);
    const fs::path ini = game / L"scripts" / L"Veltrane.ini";
    copyFixture(fixtures / "start.ini", ini);
    // Wine loads the loader only with a native-first override: set for the
    // game alone in the prefix's registry, where the window reads it.
    const wchar_t *overrides = L"Software\\Wine\\AppDefaults\\nfsc.exe\\DllOverrides";
    const wchar_t nativeFirst[] = L"native,builtin";
    RegSetKeyValueW(HKEY_CURRENT_USER, overrides, L"dinput8", REG_SZ, nativeFirst, sizeof nativeFirst);
    Session window(program, ini);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, overrides, L"dinput8");
    if (!window.dialog)
        return check(false, "the settings window opens in a game folder");
    check(window.shows(IDC_INSTALLATION,
                       "Veltrane loads 2 times in this game: every hotkey acts once per copy."),
          "the installation line: " + window.text(IDC_INSTALLATION));
    check(window.text(IDC_FINDINGS).rfind("Not as it seems: Veltrane is loaded 2 times", 0) == 0,
          "the two copies come first in the findings: " + window.text(IDC_FINDINGS));
    check(window.text(IDC_FINDINGS).find("Copies the loader loads: Veltrane.asi, scripts\\Veltrane.asi.") !=
              std::string::npos,
          "both copies named: " + window.text(IDC_FINDINGS));
    const HWND show = GetDlgItem(window.dialog, IDC_SHOW_IN_FOLDER);
    check(IsWindowVisible(show) && IsWindowEnabled(show), "Show in Explorer is there");
    PostMessageW(window.dialog, WM_CLOSE, 0, 0);
    check(window.endsWith(0), "the window closes");
    check(fs::exists(game / L"Veltrane.asi") && fs::exists(game / L"scripts" / L"Veltrane.asi"),
          "both copies are where they were");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 && !(argc == 5 && std::string(argv[4]) == "layout")) {
        std::printf("usage: settings_window_driver SETTINGS_EXE FIXTURES WORK [layout]\n");
        return 2;
    }
    const fs::path program = argv[1], fixtures = argv[2], work = argv[3];
    if (argc == 5) {
        layoutOnly(program, fixtures, work);
    } else {
        editAndSave(program, fixtures, work);
        refusals(program, fixtures, work);
        reloads(program, fixtures, work);
        newAndUtf16(program, fixtures, work);
        twoCopies(program, fixtures, work);
    }
    std::printf(failures ? "%d checks failed\n" : "all checks passed\n", failures);
    return failures ? 1 : 0;
}
