// Drives the real veltrane-settings.exe as a player would, through the
// window's own controls: clicks are posted BM_CLICKs, a key press is a
// WM_KEYDOWN posted to the focused button, and every check reads what the
// window shows or what it wrote to disk.
//   settings_window_driver SETTINGS_EXE FIXTURES WORK DPI all|layout|cut
// On every display (the script runs it on each size and scaling) it first
// reads back the scaling (DPI) and the taskbar the display should have, then
// checks the window's layout: every control inside the client area and the
// work area, none on another; with "cut", the window cut to the work area.
// Leaves WORK/layout.bmp. With "all", the whole test follows, which leaves
// WORK/window.bmp, the window as it looked with two hotkeys on one key.
#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// The findings as one run of words: the window breaks them for the list's
// width, each line indented, and a check looks for a sentence whatever the
// width.
std::string unbroken(std::string text)
{
    for (std::size_t at = text.find("\r\n    "); at != std::string::npos; at = text.find("\r\n    ", at))
        text.replace(at, 6, " ");
    return text;
}

// Takes a file or folder away as a player would, and tries again while the
// window has a file in it open for a moment (it reads the file when the
// folder changes): Wine, like Windows before its immediate deletes, keeps a
// deleted file that is still open, so its folder is not yet empty. A folder
// the window watches may stay until the window lets go, as on Windows.
bool removeAll(const fs::path &path)
{
    return waitFor([&] {
        std::error_code failed;
        fs::remove_all(path, failed);
        return !failed;
    });
}

class Session {
  public:
    Session(const fs::path &program, const fs::path &ini, bool windowFirst = true)
    {
        // The file by its Windows name (Z:\...), as a player's would be.
        wchar_t full[MAX_PATH] = {};
        GetFullPathNameW(ini.c_str(), MAX_PATH, full, nullptr);
        commandLine = L"\"" + program.native() + L"\" \"" + full + L"\"";
        start(program);
        if (!windowFirst)
            return;
        attach();
        // A start that ended with no window and no word was seen once in
        // many runs under Wine and not again: it is started once more, and
        // how it ended said in the output. A program that cannot open its
        // window fails both starts.
        if (!dialog) {
            std::printf("note: started again: no window at first%s\n", whyNoWindow().c_str());
            end();
            start(program);
            attach();
        }
    }
    void attach() { dialog = findDialog(process.hProcess, process.dwProcessId, nullptr, false, INFINITE); }
    // The question the program asks before its window, answered by its button.
    bool answerFirstQuestion(int button) const
    {
        HWND question = findDialog(process.hProcess, process.dwProcessId, nullptr, true, INFINITE);
        return question && PostMessageW(question, TDM_CLICK_BUTTON, button, 0);
    }
    ~Session() { end(); }

    HWND dialog = nullptr;

    std::string text(int id) const
    {
        wchar_t buffer[4096] = {};
        GetDlgItemTextW(dialog, id, buffer, 4096);
        return id == IDC_FINDINGS ? unbroken(narrow(buffer)) : narrow(buffer);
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
    // A title that starts with "*": changes not saved. No title says neither.
    bool unsaved() const
    {
        const std::string now = title();
        return !now.empty() && now.front() == '*';
    }
    bool saved() const
    {
        const std::string now = title();
        return !now.empty() && now.front() != '*';
    }
    // Posted, not sent: a click that opens a box would otherwise wait for it.
    void click(int id) const { PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
    // A click on a text, which has no BM_CLICK: the mouse's own messages.
    void clickText(int id) const
    {
        HWND text = GetDlgItem(dialog, id);
        PostMessageW(text, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        PostMessageW(text, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    }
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
    // The same, once the box is gone: the next box found is then another.
    std::wstring answerBoxAndWait(int answer) const
    {
        HWND box = findDialog(process.hProcess, process.dwProcessId, dialog);
        if (!box)
            return L"(no box)";
        std::wstring text = boxText(box);
        PostMessageW(box, WM_COMMAND, answer, 0);
        check(waitFor([&] { return !IsWindow(box); }), "the box closes");
        return text;
    }
    // True when the window opened; else a failed check, saying on what.
    // Open, and done with its first look at the installation, which it
    // reads on a thread of its own: every check after this one sees it.
    bool opened(const std::string &onWhat) const
    {
        check(dialog != nullptr, "the settings window opens " + onWhat + whyNoWindow());
        if (!dialog)
            return false;
        check(installationRead(), "the installation is read " + onWhat + ": " + text(IDC_INSTALLATION));
        return true;
    }
    bool installationRead() const
    {
        return waitFor([&] { return text(IDC_INSTALLATION).rfind("Looking at the installation", 0) != 0; });
    }
    bool endsWith(DWORD status)
    {
        DWORD exitCode = 12345;
        return WaitForSingleObject(process.hProcess, AnswerMilliseconds) == WAIT_OBJECT_0 &&
               GetExitCodeProcess(process.hProcess, &exitCode) && exitCode == status;
    }

  private:
    // Said with a window that did not open: the wait for it ends only when
    // the program does, so it either did not start or ended, and how it
    // ended tells a crash (0xC...) from a refusal.
    std::string whyNoWindow() const
    {
        if (dialog)
            return {};
        if (!process.hProcess)
            return " (it did not start: error " + std::to_string(startError) + ")";
        DWORD exitCode = 0;
        GetExitCodeProcess(process.hProcess, &exitCode);
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(exitCode));
        return std::string(" (it ended with status ") + hex + ")";
    }

    void start(const fs::path &program)
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring line = commandLine;
        if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process)) {
            startError = GetLastError();
            return;
        }
        CloseHandle(process.hThread);
    }
    void end()
    {
        if (process.hProcess && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process.hProcess, 99);
        if (process.hProcess)
            CloseHandle(process.hProcess);
        process = {};
    }

    std::wstring commandLine;
    PROCESS_INFORMATION process{};
    DWORD startError = 0;
};

// A file holding bytes, its folder made too.
void writeFile(const fs::path &path, const std::string &bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A game folder as the installation reads it: the supported game's header
// (made here, no game in it) and a loader-like DLL; the copies of Veltrane
// are the caller's.
void makeGame(const fs::path &game)
{
    using veltrane::test::makePe;
    writeFile(game / L"nfsc.exe", makePe({0x14C, false, veltrane::SupportedEntryPoint, "", "", 0}));
    writeFile(game / L"dinput8.dll", makePe({0x14C, true, 0x1000, "", "ASI Loader", 0}));
}

// A game whose only copy of Veltrane lies in update\, where the loader's
// 2016 build does not look, and no scripts\ folder: the repair makes it and
// moves the copy there. Its Veltrane.ini is the caller's.
void makeGameMisplaced(const fs::path &game)
{
    using veltrane::test::makePe;
    makeGame(game);
    writeFile(game / L"dinput8.dll",
              makePe({0x14C, true, 0x1000, "",
                      std::string("x86 ASI Loader") + '\0' + "This library isn't supported.", 0}));
    writeFile(game / L"update" / L"Veltrane.asi", makePe({0x14C, true, 0x1000, "Veltrane", "", 0}));
}

// Wine loads the loader only with a native-first override: set for the
// game alone in the prefix's registry, where the window reads it, while
// this lives; taken away after, whatever the checks find.
struct LoaderFirst {
    static constexpr const wchar_t *Overrides = L"Software\\Wine\\AppDefaults\\nfsc.exe\\DllOverrides";
    LoaderFirst()
    {
        const wchar_t nativeFirst[] = L"native,builtin";
        RegSetKeyValueW(HKEY_CURRENT_USER, Overrides, L"dinput8", REG_SZ, nativeFirst, sizeof nativeFirst);
    }
    ~LoaderFirst() { RegDeleteKeyValueW(HKEY_CURRENT_USER, Overrides, L"dinput8"); }
    LoaderFirst(const LoaderFirst &) = delete;
    LoaderFirst &operator=(const LoaderFirst &) = delete;
};

void copyFixture(const fs::path &from, const fs::path &to)
{
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// start.ini copied into folder as Veltrane.ini, for a test to open and change.
fs::path startCopy(const fs::path &fixtures, const fs::path &folder)
{
    const fs::path ini = folder / "Veltrane.ini";
    copyFixture(fixtures / "start.ini", ini);
    return ini;
}

// Rows as the window orders them: rain, fog, drift, debug camera, heat up,
// heat down, skip music, auto drive.
constexpr int Rain = 0, Fog = 1, Drift = 2, DebugCamera = 3;
constexpr int SkipNIS = 2;

RECT screenRect(HWND window)
{
    RECT area{};
    GetWindowRect(window, &area);
    return area;
}

RECT workAreaOf(HWND window)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcWork;
}

bool contains(const RECT &outer, const RECT &inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool overlap(const RECT &a, const RECT &b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string describe(const RECT &area)
{
    return std::to_string(area.left) + "," + std::to_string(area.top) + "-" + std::to_string(area.right) +
           "," + std::to_string(area.bottom);
}

// A group's frame is drawn around other controls: it holds them, whole.
bool isGroupBox(HWND control)
{
    wchar_t className[16] = {};
    GetClassNameW(control, className, 16);
    return _wcsicmp(className, L"Button") == 0 &&
           (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

// The dialog's controls in their order, each with the name its checks use:
// its id and its place among the controls, as labels share one id.
std::vector<std::pair<HWND, std::string>> controlsOf(HWND dialog)
{
    std::vector<std::pair<HWND, std::string>> controls;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        controls.emplace_back(child, "control " + std::to_string(GetDlgCtrlID(child)) + " (child " +
                                         std::to_string(controls.size() + 1) + ")");
    return controls;
}

// What the display gives the window, read back from it: the scaling the
// script set, and a taskbar that takes its room from the work area. A
// display without them would let every other check pass on the wrong screen.
void checkSetUp(HWND dialog, UINT dpi)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor);
    const UINT seen = GetDpiForWindow(dialog);
    HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
    const RECT bar = screenRect(taskbar);
    std::printf("scaling %u dpi; screen %s, work area %s; taskbar %s\n", seen,
                describe(monitor.rcMonitor).c_str(), describe(monitor.rcWork).c_str(),
                taskbar ? describe(bar).c_str() : "none");
    check(seen == dpi,
          "the window is scaled for " + std::to_string(dpi) + " dpi, as set: " + std::to_string(seen));
    check(taskbar && IsWindowVisible(taskbar), "the desktop shows its taskbar");
    check(taskbar && overlap(bar, monitor.rcMonitor) && !overlap(bar, monitor.rcWork),
          "the taskbar lies outside the work area");
    check(!EqualRect(&monitor.rcWork, &monitor.rcMonitor), "the work area leaves room for the taskbar");
}

// Every control shown lies inside the window's client area (below it, it
// is cut off and out of reach) and inside the work area, and no two lie on
// top of each other, but a group's frame around whole controls. Hidden ones
// are checked by the caller once shown: their names go to checked.
void checkControls(HWND dialog, std::set<std::string> &checked)
{
    RECT client{};
    GetClientRect(dialog, &client);
    MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT *>(&client), 2);
    const RECT work = workAreaOf(dialog);
    std::vector<std::pair<HWND, std::string>> shown;
    for (const auto &[control, name] : controlsOf(dialog))
        if (IsWindowVisible(control))
            shown.emplace_back(control, name);
    std::printf("%zu controls shown, each checked against the client area %s and the others\n", shown.size(),
                describe(client).c_str());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto &[control, name] = shown[i];
        const RECT area = screenRect(control);
        checked.insert(name);
        check(contains(client, area),
              name + " lies inside the client area " + describe(client) + ": " + describe(area));
        check(contains(work, area),
              name + " lies inside the work area " + describe(work) + ": " + describe(area));
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const RECT other = screenRect(shown[j].first);
            const bool framed = (isGroupBox(control) && contains(area, other)) ||
                                (isGroupBox(shown[j].first) && contains(other, area));
            check(framed || !overlap(area, other), name + " " + describe(area) + " and " + shown[j].second +
                                                       " " + describe(other) + " do not overlap");
        }
    }
}

// A line of text whole: its text, measured in the control's font and
// broken at words as the control breaks it, fits the control's height
// (once the window has laid itself out for a new text).
void checkLineWhole(HWND dialog, int id, const std::string &name)
{
    HWND line = GetDlgItem(dialog, id);
    wchar_t text[2048] = {};
    RECT client{}, needed{};
    int length = 0;
    const auto whole = [&] {
        length = GetWindowTextW(line, text, 2048);
        GetClientRect(line, &client);
        // The dialog's font made again here, as its template names it at the
        // window's scaling: a font of another process cannot be selected.
        HFONT font = CreateFontW(-MulDiv(9, static_cast<int>(GetDpiForWindow(dialog)), 72), 0, 0, 0, FW_NORMAL,
                                 FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 DEFAULT_QUALITY, DEFAULT_PITCH, L"Segoe UI");
        HDC context = GetDC(line);
        const HGDIOBJ before = SelectObject(context, font);
        needed = {0, 0, client.right, 0};
        DrawTextW(context, text, length, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        SelectObject(context, before);
        ReleaseDC(line, context);
        DeleteObject(font);
        return length > 0 && needed.bottom <= client.bottom && needed.right <= client.right;
    };
    check(waitFor(whole), name + " is whole: " + std::to_string(needed.right) + "x" +
                              std::to_string(needed.bottom) + " in " + describe(client) + ": " + narrow(text));
}

// The line beside Save and the installation's line at the top, both whole.
void checkLinesWhole(HWND dialog)
{
    checkLineWhole(dialog, IDC_STATUS, "the line beside Save");
    checkLineWhole(dialog, IDC_INSTALLATION, "the installation's line");
}

// As opened, the findings are read in full without scrolling, unless the
// window already takes the work area's whole height.
void checkFindingsRead(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_FINDINGS);
    const int lines = static_cast<int>(SendMessageW(list, EM_GETLINECOUNT, 0, 0));
    const auto lineTop = [&](int line) {
        const LRESULT at = SendMessageW(list, EM_POSFROMCHAR, SendMessageW(list, EM_LINEINDEX, line, 0), 0);
        return static_cast<int>(static_cast<short>(HIWORD(at)));
    };
    const int lineHeight = lines > 1 ? lineTop(1) - lineTop(0) : 0;
    RECT client{};
    GetClientRect(list, &client);
    const int shown = lineHeight > 0 ? client.bottom / lineHeight : lines;
    const RECT frame = screenRect(dialog), work = workAreaOf(dialog);
    // The list's last line is an empty one after the last line break.
    check(lines - 1 <= shown || frame.bottom - frame.top >= work.bottom - work.top,
          "the findings are read without scrolling: " + std::to_string(lines) + " lines, " + std::to_string(shown) +
              " shown, window " + describe(frame));
}

// The window itself inside the work area (but maximised, when its frame
// lies beyond it, on Windows as under Wine), then its controls.
void checkWindow(HWND dialog, std::set<std::string> &checked, bool frameToo = true)
{
    const RECT frame = screenRect(dialog), work = workAreaOf(dialog);
    std::printf("window %ldx%ld at %ld,%ld; work area %s\n", frame.right - frame.left,
                frame.bottom - frame.top, frame.left, frame.top, describe(work).c_str());
    check(!frameToo || contains(work, frame), "the window lies inside the work area");
    checkControls(dialog, checked);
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
    // A game Veltrane loads in (headers made here, a loader-like DLL), so the
    // installation says so and adds nothing to the file's own findings.
    const fs::path game = ini.parent_path().parent_path();
    makeGame(game);
    writeFile(game / L"scripts" / L"Veltrane.asi",
              veltrane::test::makePe({0x14C, true, 0x1000, "Veltrane", "", 0}));
    const LoaderFirst override;
    Session window(program, ini);
    if (!window.opened("in a game Veltrane loads in"))
        return;
    check(window.text(IDC_INSTALLATION).rfind("Veltrane will load in this game: nfsc.exe", 0) == 0,
          "the installation line: " + window.text(IDC_INSTALLATION));
    check(window.shows(IDC_HOTKEY_TEXT + Rain, "F3 (114)"), "the rain key by name and code");
    check(window.shows(IDC_HOTKEY_TEXT + DebugCamera, "Backspace (8), default"), "a key the file leaves out");
    check(window.text(IDC_FINDINGS).find("Fix in Notepad (click Edit in Notepad): Write SkipMovie if that is the setting meant.") !=
              std::string::npos,
          "the unknown key is a finding fixed in Notepad: " + window.text(IDC_FINDINGS));
    check(!IsWindowVisible(GetDlgItem(window.dialog, IDC_FIX)), "no one-click fix where there is none");
    checkTabOrder(window.dialog);
    std::set<std::string> checked;
    checkWindow(window.dialog, checked);

    window.changeHotkey(Rain, VK_F9);
    check(window.shows(IDC_HOTKEY_TEXT + Rain, "F9 (120)"), "rain takes F9: " + window.text(IDC_HOTKEY_TEXT));
    window.changeHotkey(Drift, VK_ESCAPE);
    check(window.shows(IDC_HOTKEY_TEXT + Drift, "K (75)"), "Esc keeps the drift key");
    // The whole row starts the wait, its name or its key, as players click where they read.
    window.clickText(IDC_HOTKEY_LABEL + Drift);
    check(window.shows(IDC_HOTKEY_TEXT + Drift, "press a key (Esc: keep)"), "a click on a row's name waits");
    check(window.focused() == IDC_HOTKEY_CHANGE + Drift, "the row's Change has the focus while it waits");
    window.pressKey(IDC_HOTKEY_CHANGE + Drift, VK_ESCAPE);
    check(window.shows(IDC_HOTKEY_TEXT + Drift, "K (75)"),
          "Esc keeps the drift key after a click on its name");
    window.clickText(IDC_HOTKEY_TEXT + Rain);
    check(window.shows(IDC_HOTKEY_TEXT + Rain, "press a key (Esc: keep)"), "a click on a row's key waits");
    window.pressKey(IDC_HOTKEY_CHANGE + Rain, VK_F8);
    check(window.shows(IDC_HOTKEY_TEXT + Rain, "F8 (119)"),
          "rain takes F8: " + window.text(IDC_HOTKEY_TEXT + Rain));
    window.clickText(IDC_HOTKEY_LABEL + Rain);
    window.pressKey(IDC_HOTKEY_CHANGE + Rain, VK_F9);
    check(window.shows(IDC_HOTKEY_TEXT + Rain, "F9 (120)"),
          "and F9 again: " + window.text(IDC_HOTKEY_TEXT + Rain));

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
    check(window.unsaved(), "unsaved changes show in the title: " + window.title());
    // Enter presses the focused button: on a Change, it waits for a key.
    window.focus(IDC_HOTKEY_CHANGE + Fog);
    window.pressKey(IDC_HOTKEY_CHANGE + Fog, VK_RETURN);
    check(window.shows(IDC_HOTKEY_TEXT + Fog, "press a key (Esc: keep)"), "Enter on Change waits for a key");
    window.pressKey(IDC_HOTKEY_CHANGE + Fog, VK_ESCAPE);
    check(window.shows(IDC_HOTKEY_TEXT + Fog, "F6 (117)") && window.unsaved(),
          "Enter saved nothing there: " + window.title());
    // Anywhere else, Enter saves: here on a tick box.
    window.focus(IDC_SWITCH + SkipNIS);
    window.pressKey(IDC_SWITCH + SkipNIS, VK_RETURN);
    check(waitFor([&] { return window.saved(); }), "Enter saves: " + window.text(IDC_STATUS));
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
    if (!window.opened("on an unreadable file"))
        return;
    check(window.shows(IDC_HOTKEY_TEXT + Rain, "unreadable: F3"), "the unreadable value as written");
    check(window.text(IDC_MUSIC_NOTE) == "unreadable: canyon", "music: " + window.text(IDC_MUSIC_NOTE));
    check(!window.checked(IDC_MUSIC_LICENSED) && !window.checked(IDC_MUSIC_CANYON) &&
              !window.checked(IDC_MUSIC_NONE),
          "no music choice is shown for an unreadable one");
    check(window.text(IDC_STATUS).find("refuses this file") != std::string::npos, window.text(IDC_STATUS));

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
    std::set<std::string> checked;
    checkControls(window.dialog, checked);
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
    checkLinesWhole(window.dialog);
    check(window.text(IDC_HOTKEY_TEXT + Rain) == "F3 (114)" && window.unsaved(),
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

// Every row of a window just loaded against the file: the hotkeys' texts
// in the window's order, the four switches, the music choice, and the
// findings, which must hold finding and none of the old file's.
void checkShowsFile(const Session &window, const std::array<std::string, 8> &hotkeys,
                    const std::array<bool, 4> &switches, int music, const std::string &finding)
{
    for (int row = 0; row < 8; ++row)
        check(window.shows(IDC_HOTKEY_TEXT + row, hotkeys[row]),
              "hotkey row " + std::to_string(row) + ": " + window.text(IDC_HOTKEY_TEXT + row));
    for (int row = 0; row < 4; ++row)
        check(window.checked(IDC_SWITCH + row) == switches[row],
              "switch " + std::to_string(row) + " as in the file");
    for (const int choice : {IDC_MUSIC_LICENSED, IDC_MUSIC_CANYON, IDC_MUSIC_NONE})
        check(window.checked(choice) == (choice == music),
              "music choice " + std::to_string(choice) + " as in the file");
    const std::string findings = window.text(IDC_FINDINGS);
    check(findings.find(finding) != std::string::npos && findings.find("SkipMovies") == std::string::npos,
          "the findings are the new file's: " + findings);
}

// The findings always match the file: a change on disk is loaded at once
// when nothing is unsaved, and otherwise the player picks the file's version.
void reloads(const fs::path &program, const fs::path &fixtures, const fs::path &work)
{
    const fs::path ini = startCopy(fixtures, work / "reload");
    Session window(program, ini);
    if (!window.opened("to be reloaded"))
        return;
    check(window.shows(IDC_HOTKEY_TEXT + Rain, "F3 (114)"), "rain as the file has it");
    std::ofstream(ini, std::ios::binary) << "[KeysConfig]\r\nRainModeKey = 120\r\nHeatIncreaseKey = 117\r\n"
                                            "[Gameplay]\r\nSkipMovie = 1\r\nMusicToSkip = 0\r\n";
    check(window.shows(IDC_HOTKEY_TEXT + Rain, "F9 (120)"), "nothing unsaved: loaded again at once");
    checkShowsFile(window,
                   {{"F9 (120)", "F6 (117), default", "K (75), default", "Backspace (8), default", "F6 (117)",
                     "F4 (115), default", "T (84), default", "F7 (118), default"}},
                   {false, false, false, true}, IDC_MUSIC_NONE, "Heat level up and Fog are both on F6");

    window.click(IDC_SWITCH + SkipNIS);
    check(waitFor([&] { return window.unsaved(); }), "a change not saved yet");
    std::ofstream(ini, std::ios::binary) << "[KeysConfig]\r\nRainModeKey = 121\r\n";
    const std::wstring changed = window.answerBox(201, true);
    check(changed.find(L"not saved yet") != std::wstring::npos,
          "the change is asked about: " + narrow(changed));
    check(window.shows(IDC_HOTKEY_TEXT + Rain, "F10 (121)"), "answered Load: the file as it is now");
    check(window.saved() && !window.checked(IDC_SWITCH + SkipNIS), "and the change here is gone");
    checkShowsFile(window,
                   {{"F10 (121)", "F6 (117), default", "K (75), default", "Backspace (8), default",
                     "F5 (116), default", "F4 (115), default", "T (84), default", "F7 (118), default"}},
                   {false, false, false, false}, IDC_MUSIC_LICENSED,
                   "Every line of the file does what it seems.");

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

    // Keep both: the change made here made again on the file as the other
    // program left it, the question naming what differs; Save then asks nothing.
    window.click(IDC_SWITCH + SkipNIS);
    check(waitFor([&] { return window.unsaved(); }), "a change not saved yet, again");
    std::ofstream(ini, std::ios::binary) << "[KeysConfig]\r\nRainModeKey = 122 ; theirs\r\n";
    const std::wstring both = window.answerBox(203, true);
    check(both.find(L"differ between this window and the file on disk") != std::wstring::npos,
          "the question names the settings that differ: " + narrow(both));
    check(window.shows(IDC_HOTKEY_TEXT + Rain, "F11 (122)"), "kept both: the other program's key");
    check(window.checked(IDC_SWITCH + SkipNIS) && window.unsaved(), "and the change made here, not saved yet");
    check(window.text(IDC_STATUS).rfind("Kept both", 0) == 0, "kept both: " + window.text(IDC_STATUS));
    window.click(IDOK);
    check(waitFor([&] { return window.saved(); }), "Save asks nothing: " + window.text(IDC_STATUS));
    const std::string merged = fileBytes(ini);
    check(merged.rfind("[KeysConfig]\r\nRainModeKey = 122 ; theirs\r\n", 0) == 0 &&
              merged.find("SkipNIS = 1") != std::string::npos,
          "both changes are in the file: " + merged);
    PostMessageW(window.dialog, WM_CLOSE, 0, 0);
    check(window.endsWith(0), "closing a file just saved asks nothing");
}

// On whatever display the script made: the set-up read back, then the
// window, as it opens and maximised, and every control inside it, on a file
// that shows every control (the one-click fix, the unreadable music's note
// and, beside a copy the loader does not find, Put it right included) and on
// one that hides them. With cut, the window as laid out is
// taller than the work area: it must open cut to it.
void layoutOnly(const fs::path &program, const fs::path &fixtures, const fs::path &work, UINT dpi, bool cut)
{
    std::set<std::string> checked, all;
    for (const char *fixture : {"start.ini", "unreadable.ini"}) {
        const bool showsAll = std::string(fixture) == "start.ini";
        const fs::path game = work / "layout" / "game";
        const fs::path ini = showsAll ? game / "update" / "Veltrane.ini" : work / "layout" / fixture;
        if (showsAll)
            makeGameMisplaced(game);
        copyFixture(fixtures / fixture, ini);
        Session window(program, ini);
        if (!window.dialog)
            return check(false, std::string("the settings window opens on ") + fixture);
        check(waitFor([&] { return window.text(IDC_HOTKEY_TEXT + Rain).find("F3") != std::string::npos; }),
              "the window shows the file");
        check(window.installationRead(), "the installation is read: " + window.text(IDC_INSTALLATION));
        if (all.empty())
            checkSetUp(window.dialog, dpi);
        for (const auto &control : controlsOf(window.dialog))
            all.insert(control.second);
        checkWindow(window.dialog, checked);
        if (cut) {
            const RECT frame = screenRect(window.dialog), area = workAreaOf(window.dialog);
            check(frame.top == area.top && frame.bottom == area.bottom,
                  "laid out taller than the work area, the window opens cut to it: " + describe(frame));
        }
        if (showsAll)
            check(waitFor([&] { return IsWindowVisible(GetDlgItem(window.dialog, IDC_REPAIR)) != FALSE; }),
                  "Put it right is offered beside the copy the loader does not find");
        checkFindingsRead(window.dialog);
        if (showsAll) {
            Sleep(1500); // painting, for the picture only
            captureWindow(window.dialog, work / "layout.bmp");
        }
        checkLinesWhole(window.dialog);
        // Made as small as it goes (the window keeps to its minimum), with a
        // change not saved yet that lengthens the line beside Save.
        HWND findings = GetDlgItem(window.dialog, IDC_FINDINGS);
        const auto height = [&] {
            const RECT area = screenRect(findings);
            return area.bottom - area.top;
        };
        const RECT opened = screenRect(window.dialog);
        SetWindowPos(window.dialog, nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        check(waitFor([&] { return screenRect(window.dialog).bottom < opened.bottom; }),
              "the window is made smaller: " + describe(screenRect(window.dialog)));
        const RECT smallest = screenRect(window.dialog);
        check(smallest.right - smallest.left > 1 && smallest.bottom - smallest.top > 1,
              "no smaller than its minimum: " + describe(smallest));
        window.click(IDC_SWITCH + SkipNIS);
        check(waitFor([&] { return window.unsaved(); }), "a switch changed");
        checkLinesWhole(window.dialog);
        checkWindow(window.dialog, checked);
        check(height() > 0, "at its smallest the findings list still shows: " + std::to_string(height()));
        const bool pictures = std::string(fixture) == "start.ini";
        if (pictures) {
            Sleep(1500); // painting, for the picture only
            captureWindow(window.dialog, work / "layout-smallest.bmp");
        }
        // Maximised, the findings list takes the room and the rows the width;
        // nothing leaves the screen.
        const LONG before = height();
        ShowWindowAsync(window.dialog, SW_MAXIMIZE);
        check(waitFor([&] { return height() > before; }), "maximised, the findings list grows");
        checkWindow(window.dialog, checked, false);
        checkLinesWhole(window.dialog);
        RECT client{};
        GetClientRect(window.dialog, &client);
        MapWindowPoints(window.dialog, nullptr, reinterpret_cast<POINT *>(&client), 2);
        const RECT lastDefault = screenRect(GetDlgItem(window.dialog, IDC_HOTKEY_DEFAULT + 7));
        check(lastDefault.right - client.left > (client.right - client.left) * 2 / 5,
              "maximised, the rows use the width: Default ends at " + describe(lastDefault) + " in " +
                  describe(client));
        if (pictures) {
            Sleep(1500);
            captureWindow(window.dialog, work / "layout-maximised.bmp");
        }
        PostMessageW(window.dialog, WM_CLOSE, 0, 0);
        window.answerBox(IDNO);
        check(window.endsWith(0), "the window closes");
    }
    for (const std::string &name : all)
        check(checked.count(name) != 0, name + " is never shown here, so its place was never checked");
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
    check(window.text(IDC_STATUS).find("saved as UTF-16") != std::string::npos, "UTF-16: " + window.text(IDC_STATUS));
    for (const int id : {IDC_HOTKEY_CHANGE, IDC_HOTKEY_DEFAULT + 7, IDC_SWITCH, IDC_MUSIC_NONE, IDOK})
        check(!IsWindowEnabled(GetDlgItem(window.dialog, id)), "nothing to edit in a UTF-16 file");
    check(window.text(IDC_FINDINGS).find("UTF-16") != std::string::npos,
          "the finding: " + window.text(IDC_FINDINGS));
    PostMessageW(window.dialog, WM_CLOSE, 0, 0);
    check(window.endsWith(0), "a UTF-16 file closes without a question");
}

// A key message as Windows sends it: the scan code, the extended-key bit,
// and for a release the bits of a key that was down and goes up.
void postKey(HWND to, UINT message, UINT key, UINT scan, bool extended = false, bool wasDown = false)
{
    const bool release = message == WM_KEYUP || message == WM_SYSKEYUP;
    LPARAM flags = 1 | (static_cast<LPARAM>(scan) << 16) | (extended ? 1 << 24 : 0) |
                   (wasDown || release ? 1 << 30 : 0) | (release ? static_cast<LPARAM>(1u << 31) : 0);
    PostMessageW(to, message, key, flags);
}

// Keys as players press them, the way Windows delivers them: a side of a
// modifier, AltGr, a held key's repeats, Print Screen's lone release, F10
// (whose release must not open menu mode), a key another row has; then the
// file deleted behind the window's back, and written again by Save.
void keysAsPressed(const fs::path &program, const fs::path &fixtures, const fs::path &work)
{
    const fs::path ini = startCopy(fixtures, work / "keys");
    // A lone CR: its finding is a sentence longer than the list is wide.
    std::ofstream(ini, std::ios::binary | std::ios::app) << "SkipMovie = 0\rSkipNIS = 1\r\n";
    Session window(program, ini);
    if (!window.opened("for the keys"))
        return;
    const auto press = [&](int row, const std::function<void(HWND)> &keys, const std::string &shown,
                           const std::string &what) {
        window.click(IDC_HOTKEY_CHANGE + row);
        check(window.shows(IDC_HOTKEY_TEXT + row, "press a key (Esc: keep)"), "Change waits: " + what);
        keys(GetDlgItem(window.dialog, IDC_HOTKEY_CHANGE + row));
        check(window.shows(IDC_HOTKEY_TEXT + row, shown), what + ": " + window.text(IDC_HOTKEY_TEXT + row));
    };
    press(
        Drift,
        [](HWND to) {
            postKey(to, WM_KEYDOWN, VK_CONTROL, 0x1D, true);
            postKey(to, WM_KEYUP, VK_CONTROL, 0x1D, true);
        },
        "Right Ctrl (163)", "the right Ctrl by its side");
    press(
        DebugCamera,
        [](HWND to) {
            postKey(to, WM_KEYDOWN, VK_CONTROL, 0x1D);
            postKey(to, WM_SYSKEYDOWN, VK_MENU, 0x38, true);
            postKey(to, WM_KEYUP, VK_CONTROL, 0x1D);
            postKey(to, WM_SYSKEYUP, VK_MENU, 0x38, true);
        },
        "Right Alt (165)", "AltGr is the right Alt, not the Ctrl sent first");
    press(
        Rain,
        [](HWND to) {
            postKey(to, WM_KEYDOWN, VK_RETURN, 0x1C, false, true);
            postKey(to, WM_KEYDOWN, VK_RETURN, 0x1C, false, true);
            postKey(to, WM_KEYDOWN, VK_F8, 0x42);
        },
        "F8 (119)", "a held key's repeats are not taken");
    press(
        4, [](HWND to) { postKey(to, WM_KEYUP, VK_SNAPSHOT, 0x37, true); }, "Print Screen (44)",
        "Print Screen by its release");
    press(
        5,
        [](HWND to) {
            postKey(to, WM_SYSKEYDOWN, VK_F10, 0x44);
            postKey(to, WM_SYSKEYUP, VK_F10, 0x44);
        },
        "F10 (121)", "F10");
    press(
        6, [](HWND to) { postKey(to, WM_KEYDOWN, 'H', 0x23); }, "H (72)",
        "the key after F10 reaches the row, not a menu");
    // Fog on the rain key: said at the press, naming the row that has it.
    press(
        Fog, [](HWND to) { postKey(to, WM_KEYDOWN, VK_F8, 0x42); }, "F8 (119)", "fog on rain's key");
    check(window.text(IDC_STATUS).rfind("F8 is Rain's key too, and only Rain acts on it", 0) == 0,
          "the taken key is named at the press: " + window.text(IDC_STATUS));

    // Broken for the list's width, with every line indented: the list
    // itself breaks none (its line count is that of the text's own lines).
    wchar_t raw[4096] = {};
    GetDlgItemTextW(window.dialog, IDC_FINDINGS, raw, 4096);
    const std::wstring findings = raw;
    const auto textLines = std::count(findings.begin(), findings.end(), L'\n') + 1;
    const auto shownLines = SendMessageW(GetDlgItem(window.dialog, IDC_FINDINGS), EM_GETLINECOUNT, 0, 0);
    check(shownLines == textLines, "the list breaks no line itself: " + std::to_string(shownLines) +
                                       " lines for " + std::to_string(textLines));
    check(findings.find(L"lone CR") != std::wstring::npos, "the long finding is listed");

    window.click(IDOK);
    check(waitFor([&] { return window.title().front() != '*'; }), "saved: " + window.text(IDC_STATUS));
    const std::string saved = fileBytes(ini);
    check(saved.find("FogModeKey = 119 ; F8") != std::string::npos, "the file holds the keys: " + saved);
    check(removeAll(ini), "the file is deleted");
    check(waitFor([&] { return window.text(IDC_STATUS).find("gone from disk") != std::string::npos; }),
          "a deleted file is said to be gone: " + window.text(IDC_STATUS));
    window.click(IDOK);
    check(waitFor([&] { return fs::exists(ini) && fileBytes(ini) == saved; }),
          "Save writes the deleted file again: " + window.text(IDC_STATUS));
    check(waitFor([&] { return window.text(IDC_STATUS).find("gone") == std::string::npos; }),
          "and it is no longer gone: " + window.text(IDC_STATUS));
    PostMessageW(window.dialog, WM_CLOSE, 0, 0);
    check(window.endsWith(0), "the saved window closes without a question");
}

// The whole folder taken away (a USB stick pulled): the window says the
// file is gone, and still answers.
void folderGone(const fs::path &program, const fs::path &fixtures, const fs::path &work)
{
    const fs::path ini = startCopy(fixtures, work / "stick");
    Session window(program, ini);
    if (!window.opened("on a file that will go away"))
        return;
    check(window.shows(IDC_HOTKEY_TEXT + Rain, "F3 (114)"), "the file as it was");
    check(removeAll(ini.parent_path()), "the folder is taken away");
    // Seen with no activation, under Wine too, where a folder being deleted
    // stays while anyone watches it: the window lets go of it once the file
    // is gone, and the folder around tells of its going.
    const auto statusSays = [&](const std::string &part) {
        return waitFor([&] { return window.text(IDC_STATUS).find(part) != std::string::npos; });
    };
    check(statusSays("Save cannot write the file until the folder is back."),
          "the folder gone is seen at once: " + window.text(IDC_STATUS));
    checkLinesWhole(window.dialog);
    check(waitFor([&] { return !fs::exists(ini.parent_path()); }), "the folder is gone from disk, not kept");
    fs::create_directories(ini.parent_path());
    check(statusSays("Veltrane uses every default until Save writes it again."),
          "the folder back without the file is seen at once: " + window.text(IDC_STATUS));
    startCopy(fixtures, ini.parent_path());
    check(waitFor([&] { return window.text(IDC_STATUS).find("gone from disk") == std::string::npos; }),
          "the file back is loaded at once: " + window.text(IDC_STATUS));
    check(window.shows(IDC_HOTKEY_TEXT + Rain, "F3 (114)"), "the file as it is back");
    // Moved away whole and back, as the Recycle Bin and its Restore do.
    const fs::path away = ini.parent_path().parent_path() / "stick-recycled";
    const auto move = [](const fs::path &from, const fs::path &to) {
        return waitFor([&] {
            std::error_code failed;
            fs::rename(from, to, failed);
            return !failed;
        });
    };
    check(move(ini.parent_path(), away), "the folder is moved away");
    check(statusSays("Save cannot write the file until the folder is back."),
          "the folder moved away is seen at once: " + window.text(IDC_STATUS));
    check(move(away, ini.parent_path()), "the folder is moved back");
    check(waitFor([&] { return window.text(IDC_STATUS).find("gone from disk") == std::string::npos; }),
          "the folder moved back is seen at once: " + window.text(IDC_STATUS));
    check(removeAll(ini.parent_path()), "the folder is taken away again");
    window.click(IDC_SHOW_IN_FOLDER);
    check(statusSays("because it is gone from disk."),
          "Show in Explorer says why it shows nothing: " + window.text(IDC_STATUS));
    checkLinesWhole(window.dialog);
    window.click(IDC_SWITCH + SkipNIS);
    check(waitFor([&] { return window.checked(IDC_SWITCH + SkipNIS); }), "the window still answers");
    PostMessageW(window.dialog, WM_CLOSE, 0, 0);
    window.answerBox(IDNO);
    check(window.endsWith(0), "the window closes");
}

// A file no one wrote by hand (NUL bytes) is offered the sample in one
// click; after one question naming the kept copy, the file as it was is
// kept beside it and the sample, with nothing to fix, takes its place.
void sampleOffered(const fs::path &program, const fs::path &work)
{
    const fs::path ini = work / "sample" / "Veltrane.ini";
    fs::create_directories(ini.parent_path());
    const std::string broken("[Gameplay]\r\nSkipNIS = 1\r\n\0\0\r\n", 29);
    writeFile(ini, broken);
    Session window(program, ini);
    if (!window.opened("on a file with NUL bytes"))
        return;
    check(window.shows(IDC_FIX, "&Back to the sample file"), "the sample is offered: " + window.text(IDC_FIX));
    window.click(IDC_FIX);
    const std::string question = narrow(window.answerBox(IDYES));
    check(question.find("Veltrane.ini.old") != std::string::npos, "the question names the kept copy: " + question);
    check(waitFor([&] { return fileBytes(ini.parent_path() / "Veltrane.ini.old") == broken; }),
          "the file as it was is kept beside it");
    check(waitFor([&] { return !IsWindowVisible(GetDlgItem(window.dialog, IDC_FIX)); }),
          "the sample has nothing to fix: " + window.text(IDC_STATUS));
    check(fileBytes(ini).find("[KeysConfig]") != std::string::npos && !window.unsaved(),
          "the sample is written and shown: " + window.text(IDC_STATUS));
    PostMessageW(window.dialog, WM_CLOSE, 0, 0);
    check(window.endsWith(0), "the window closes");
}

// Wine's override for the loader set in the registry while the window is
// open (by winecfg, say): seen when the player comes back to the window.
void overrideMeanwhile(const fs::path &program, const fs::path &fixtures)
{
    const fs::path game = L"C:\\Games\\Override";
    const fs::path ini = startCopy(fixtures, game / L"scripts");
    makeGame(game);
    writeFile(game / L"scripts" / L"Veltrane.asi", veltrane::test::makePe({0x14C, true, 0x1000, "Veltrane", "", 0}));
    Session window(program, ini);
    if (!window.opened("in a game Wine gives no loader"))
        return;
    // Without the override no file can tell whether Wine gives the game the loader.
    const auto unsure = [&] { return window.text(IDC_INSTALLATION).find("if Wine uses the loader") != std::string::npos; };
    check(unsure(), "without the override Wine may not give the loader: " + window.text(IDC_INSTALLATION));
    {
        const LoaderFirst override;
        PostMessageW(window.dialog, WM_ACTIVATE, WA_ACTIVE, 0);
        check(waitFor([&] { return window.text(IDC_INSTALLATION).rfind("Veltrane will load in this game: ", 0) == 0; }),
              "the override set meanwhile is seen on activation: " + window.text(IDC_INSTALLATION));
    }
    PostMessageW(window.dialog, WM_ACTIVATE, WA_ACTIVE, 0);
    check(waitFor(unsure), "and its removal: " + window.text(IDC_INSTALLATION));

    // Put right in the registry this window runs with, the one change
    // outside Veltrane's files; Undo takes the value away again.
    const wchar_t *const every = L"Software\\Wine\\DllOverrides";
    const auto registryValue = [&] {
        wchar_t value[64] = {};
        DWORD size = sizeof value;
        return RegGetValueW(HKEY_CURRENT_USER, every, L"dinput8", RRF_RT_REG_SZ, nullptr, value, &size) ==
                       ERROR_SUCCESS
                   ? narrow(value)
                   : std::string("(none)");
    };
    check(registryValue() == "(none)", "no override before the repair: " + registryValue());
    const auto offered = [&](const std::string &caption) {
        return waitFor([&] {
            return IsWindowVisible(GetDlgItem(window.dialog, IDC_REPAIR)) && window.text(IDC_REPAIR) == caption;
        });
    };
    check(offered("Put it righ&t"), "Put it right sets the override: " + window.text(IDC_REPAIR));
    window.click(IDC_REPAIR);
    const std::wstring question = window.answerBoxAndWait(IDYES);
    for (const wchar_t *said : {L"Wine's DLL override for dinput8", L"the one change outside Veltrane's files"})
        check(question.find(said) != std::wstring::npos,
              "the question says " + narrow(said) + ": " + narrow(question));
    check(offered("U&ndo"), "Undo is offered after the repair: " + window.text(IDC_REPAIR));
    check(registryValue() == "native,builtin", "the override is set: " + registryValue());
    check(waitFor([&] { return window.text(IDC_INSTALLATION).rfind("Veltrane will load in this game: ", 0) == 0; }),
          "with the override Wine gives the loader: " + window.text(IDC_INSTALLATION));
    window.click(IDC_REPAIR);
    check(offered("Put it righ&t"), "Put it right is offered again after Undo: " + window.text(IDC_REPAIR));
    check(registryValue() == "(none)", "Undo takes the override away: " + registryValue());
    check(waitFor(unsure), "and the old verdict is back: " + window.text(IDC_INSTALLATION));
    RegDeleteKeyValueW(HKEY_CURRENT_USER, every, L"dinput8"); // whatever the checks found

    PostMessageW(window.dialog, WM_CLOSE, 0, 0);
    check(window.endsWith(0), "the window closes");
    std::error_code ignored;
    fs::remove_all(game, ignored);
}

// A game under Program Files whose file has a VirtualStore copy: the status
// line says the game reads the copy, and one click opens that copy.
void virtualStoreCopy(const fs::path &program, const fs::path &fixtures)
{
    wchar_t programFiles[MAX_PATH] = {}, local[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"ProgramFiles", programFiles, MAX_PATH) ||
        !GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH))
        return check(false, "the prefix names Program Files and the local application data");
    const fs::path game = fs::path(programFiles) / "Racer Test" / "Veltrane.ini";
    const fs::path copy = fs::path(local) / "VirtualStore" / fs::path(programFiles).relative_path() /
                          "Racer Test" / "Veltrane.ini";
    copyFixture(fixtures / "start.ini", game);
    copyFixture(fixtures / "start_saved.ini", copy);
    {
        Session window(program, game);
        if (!window.opened("on a file under Program Files"))
            return;
        check(waitFor([&] { return window.text(IDC_STATUS).rfind("The game reads another copy", 0) == 0; }),
              "the status line names the copy: " + window.text(IDC_STATUS));
        check(IsWindowVisible(GetDlgItem(window.dialog, IDC_FIX)) &&
                  window.text(IDC_FIX) == "&Use the copy the game reads",
              "the copy is offered: " + window.text(IDC_FIX));
        window.click(IDC_FIX);
        check(waitFor([&] { return window.text(IDC_PATH).find("VirtualStore") != std::string::npos; }),
              "the copy opens: " + window.text(IDC_PATH));
        check(waitFor([&] { return window.checked(IDC_SWITCH + SkipNIS); }),
              "the window shows the copy's values");
        PostMessageW(window.dialog, WM_CLOSE, 0, 0);
        check(window.endsWith(0), "the copy closes without a question");
    }
    std::error_code ignored;
    fs::remove_all(game.parent_path(), ignored);
    fs::remove_all(copy.parent_path(), ignored);
}

// The installation around the file: a game folder (headers made here, a
// loader-like DLL of the 2016 build, which loads a name once) with two
// copies of Veltrane under two names says so on the installation
// line and first in the findings, wherever the findings are broken again;
// Show in Explorer is there for the copy; a copy put in or taken away while
// the window is open is seen.
void twoCopies(const fs::path &program, const fs::path &fixtures, const fs::path &)
{
    const fs::path game = L"C:\\Games\\Twice";
    const std::string module = veltrane::test::makePe({0x14C, true, 0x1000, "Veltrane", "", 0});
    makeGame(game);
    writeFile(game / L"Veltrane.asi", module);
    writeFile(game / L"scripts" / L"Veltrane - Copy.asi", module);
    const fs::path ini = game / L"scripts" / L"Veltrane.ini";
    copyFixture(fixtures / "start.ini", ini);
    // Kept while the window is open, as it reads the installation again.
    const LoaderFirst override;
    Session window(program, ini);
    if (!window.opened("in a game folder"))
        return;
    const std::string twice = "Veltrane will load twice in this game: every hotkey acts once per copy (see the "
                              "first finding).";
    check(window.shows(IDC_INSTALLATION, twice), "the installation line: " + window.text(IDC_INSTALLATION));
    check(window.text(IDC_FINDINGS).rfind("Not as it seems: Veltrane will load twice", 0) == 0,
          "the two copies come first in the findings: " + window.text(IDC_FINDINGS));
    check(window.text(IDC_FINDINGS).find("The loader loads Veltrane.asi and scripts\\Veltrane - Copy.asi.") !=
              std::string::npos,
          "both copies named: " + window.text(IDC_FINDINGS));
    // The line beside Save never reads as if all were well.
    check(window.text(IDC_STATUS).find("But Veltrane will load twice in this game") != std::string::npos,
          "the status line says so too: " + window.text(IDC_STATUS));
    const HWND show = GetDlgItem(window.dialog, IDC_SHOW_IN_FOLDER);
    check(IsWindowVisible(show) && IsWindowEnabled(show), "Show in Explorer is there");
    // Maximised, the findings are broken again for the wider list: the
    // installation's still come first. The window sets the text in the same
    // message that widens the list, and answers the text's reading after it.
    const auto findingsWidth = [&] {
        const RECT area = screenRect(GetDlgItem(window.dialog, IDC_FINDINGS));
        return area.right - area.left;
    };
    const LONG narrower = findingsWidth();
    ShowWindowAsync(window.dialog, SW_MAXIMIZE);
    check(waitFor([&] { return findingsWidth() > narrower; }), "maximised, the findings list is wider");
    check(window.text(IDC_FINDINGS).rfind("Not as it seems: Veltrane will load twice", 0) == 0,
          "the two copies still come first: " + window.text(IDC_FINDINGS));
    // A third copy put in while the window is open, in a folder that was
    // not there, then taken away: the window sees each when it is next
    // activated (back from Explorer, say).
    writeFile(game / L"plugins" / L"Veltrane (2).asi", module);
    PostMessageW(window.dialog, WM_ACTIVATE, WA_ACTIVE, 0);
    check(window.shows(IDC_INSTALLATION,
                       "Veltrane will load 3 times in this game: every hotkey acts once per copy (see the first "
                       "finding)."),
          "a copy put in is seen: " + window.text(IDC_INSTALLATION));
    check(removeAll(game / L"plugins"), "the plugins folder is taken away");
    PostMessageW(window.dialog, WM_ACTIVATE, WA_ACTIVE, 0);
    check(window.shows(IDC_INSTALLATION, twice), "a copy taken away is seen: " + window.text(IDC_INSTALLATION));
    PostMessageW(window.dialog, WM_CLOSE, 0, 0);
    check(window.endsWith(0), "the window closes");
    check(fs::exists(game / L"Veltrane.asi") && fs::exists(game / L"scripts" / L"Veltrane - Copy.asi"),
          "both copies are where they were");
}

// Every file below folder, by its path inside it, with its bytes; a folder
// by its name alone.
std::vector<std::pair<std::string, std::string>> folderBytes(const fs::path &folder)
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        entries.emplace_back(entry.path().lexically_relative(folder).string(),
                             entry.is_directory() ? "(folder)" : fileBytes(entry.path()));
    std::sort(entries.begin(), entries.end());
    return entries;
}

bool repairOffered(const Session &window, const std::string &caption)
{
    return waitFor([&] {
        return IsWindowVisible(GetDlgItem(window.dialog, IDC_REPAIR)) && window.text(IDC_REPAIR) == caption;
    });
}

// Veltrane.asi and the file edited left in update\, where the loader's 2016
// build never looks, and no scripts\ folder: Put it right makes it and moves
// both there (no step of it goes to the Recycle Bin, which aborts moves under
// Wine), the window follows its file and says on every line that Veltrane
// now loads; Undo gives the folder back byte for byte and the old verdict.
// A copy held open makes the repair stop and take its steps back. A game
// already right offers no repair.
void repairAndUndo(const fs::path &program, const fs::path &fixtures)
{
    using veltrane::test::makePe;
    const std::string module = makePe({0x14C, true, 0x1000, "Veltrane", "", 0});
    const std::string loader = makePe(
        {0x14C, true, 0x1000, "", std::string("x86 ASI Loader") + '\0' + "This library isn't supported.", 0});
    const LoaderFirst override;
    {
        const fs::path fine = L"C:\\Games\\Fine";
        makeGame(fine);
        writeFile(fine / L"dinput8.dll", loader);
        writeFile(fine / L"scripts" / L"Veltrane.asi", module);
        Session window(program, startCopy(fixtures, fine / L"scripts"));
        if (window.opened("in a game that is right")) {
            check(window.text(IDC_INSTALLATION).rfind("Veltrane will load in this game: ", 0) == 0,
                  "the game is right: " + window.text(IDC_INSTALLATION));
            check(!IsWindowVisible(GetDlgItem(window.dialog, IDC_REPAIR)),
                  "no repair is offered where all is right");
            PostMessageW(window.dialog, WM_CLOSE, 0, 0);
            check(window.endsWith(0), "the window closes");
        }
        std::error_code ignored;
        fs::remove_all(fine, ignored);
    }
    const fs::path game = L"C:\\Games\\Update";
    makeGameMisplaced(game);
    const fs::path ini = startCopy(fixtures, game / L"update");
    const auto before = folderBytes(game);
    Session window(program, ini);
    if (!window.opened("in a game whose copy lies in update\\"))
        return;
    const std::string brokenLine = window.text(IDC_INSTALLATION), brokenFindings = window.text(IDC_FINDINGS),
                      brokenPath = window.text(IDC_PATH);
    check(brokenLine.rfind("Veltrane will not load in this game: ", 0) == 0,
          "the copy is not loaded: " + brokenLine);
    check(repairOffered(window, "Put it righ&t"), "Put it right is offered: " + window.text(IDC_REPAIR));

    // Changes not saved yet are saved first, then the question; No changes nothing.
    window.click(IDC_SWITCH + SkipNIS);
    check(waitFor([&] { return window.unsaved(); }), "a switch ticked is not saved yet");
    window.click(IDC_REPAIR);
    const std::wstring saveFirst = window.answerBoxAndWait(IDOK);
    check(saveFirst.find(L"Save them first?") != std::wstring::npos,
          "asked to save first: " + narrow(saveFirst));
    const std::wstring declined = window.answerBoxAndWait(IDNO);
    check(declined.find(L"Put the installation in") != std::wstring::npos,
          "then asked to repair: " + narrow(declined));
    check(waitFor([&] {
              return window.saved() && window.text(IDC_STATUS).rfind("Nothing was changed.", 0) == 0;
          }),
          "saved, and nothing else changed: " + window.text(IDC_STATUS));
    const auto saved = folderBytes(game);
    const std::string savedIni = fileBytes(ini);
    const auto names = [](const std::vector<std::pair<std::string, std::string>> &entries) {
        std::vector<std::string> only;
        for (const auto &entry : entries)
            only.push_back(entry.first);
        return only;
    };
    check(names(saved) == names(before) && savedIni != fileBytes(fixtures / "start.ini"),
          "the change was saved where it was, and no file moved when the repair was declined");

    window.click(IDC_REPAIR);
    const std::wstring question = window.answerBoxAndWait(IDYES);
    for (const wchar_t *said :
         {L"1. ", L"2. ", L"3. ", L"scripts", L"update\\Veltrane.asi", L"only Veltrane's own files"})
        check(question.find(said) != std::wstring::npos,
              "the question says " + narrow(said) + ": " + narrow(question));
    check(repairOffered(window, "U&ndo"), "Undo is offered after the repair: " + window.text(IDC_REPAIR));
    check(fs::exists(game / L"scripts" / L"Veltrane.asi") &&
              fs::exists(game / L"scripts" / L"Veltrane.ini") &&
              !fs::exists(game / L"update" / L"Veltrane.asi") &&
              !fs::exists(game / L"update" / L"Veltrane.ini"),
          "both files moved into scripts\\");
    check(fileBytes(game / L"scripts" / L"Veltrane.ini") == savedIni, "the file moved keeps the bytes saved");
    const std::string path = window.text(IDC_PATH);
    check(path == "C:\\Games\\Update\\scripts\\Veltrane.ini", "the window follows its file: " + path);
    const std::string line = window.text(IDC_INSTALLATION);
    check(line.rfind("Veltrane will load in this game: ", 0) == 0 &&
              line.find("this file read by scripts\\Veltrane.asi") != std::string::npos,
          "the installation line says it loads once, reading this file: " + line);
    check(window.text(IDC_FINDINGS) != brokenFindings,
          "the findings are read again: " + window.text(IDC_FINDINGS));
    check(window.text(IDC_STATUS).rfind("Put right: 3 steps made.", 0) == 0 &&
              window.text(IDC_STATUS).find("will not load") == std::string::npos,
          "the status line: " + window.text(IDC_STATUS));

    window.click(IDC_REPAIR);
    check(repairOffered(window, "Put it righ&t"),
          "Put it right is offered again after Undo: " + window.text(IDC_REPAIR));
    check(folderBytes(game) == saved, "Undo gives the folder back byte for byte");
    check(window.text(IDC_PATH) == brokenPath, "the window follows its file back: " + window.text(IDC_PATH));
    check(window.shows(IDC_INSTALLATION, brokenLine),
          "the old verdict is back: " + window.text(IDC_INSTALLATION));
    check(window.text(IDC_FINDINGS) == brokenFindings,
          "the old findings are back: " + window.text(IDC_FINDINGS));

    // A copy another program holds open cannot move: the repair stops, takes
    // back the folder it made, and says what failed.
    const HANDLE held = CreateFileW((game / L"update" / L"Veltrane.asi").c_str(), GENERIC_READ,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    check(held != INVALID_HANDLE_VALUE, "the copy is held open");
    window.click(IDC_REPAIR);
    window.answerBoxAndWait(IDYES);
    const std::wstring failed = window.answerBoxAndWait(IDOK);
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    check(failed.find(L"The repair stopped. Could not move") != std::wstring::npos &&
              failed.find(L"every file is where it was") != std::wstring::npos,
          "the failure is told: " + narrow(failed));
    check(folderBytes(game) == saved, "the failed repair leaves the folder as it was");
    check(repairOffered(window, "Put it righ&t"),
          "Put it right is still offered: " + window.text(IDC_REPAIR));
    check(window.shows(IDC_INSTALLATION, brokenLine),
          "the verdict after it: " + window.text(IDC_INSTALLATION));
    check(window.text(IDC_STATUS).rfind("The repair stopped.", 0) == 0,
          "the status line: " + window.text(IDC_STATUS));
    PostMessageW(window.dialog, WM_CLOSE, 0, 0);
    check(window.endsWith(0), "the window closes");
    std::error_code ignored;
    fs::remove_all(game, ignored);
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc == 6 ? argv[5] : "";
    if (mode != "all" && mode != "layout" && mode != "cut") {
        std::printf("usage: settings_window_driver SETTINGS_EXE FIXTURES WORK DPI all|layout|cut\n");
        return 2;
    }
    const fs::path program = argv[1], fixtures = argv[2], work = argv[3];
    const UINT dpi = static_cast<UINT>(std::stoul(argv[4]));
    // A scene that throws (a file the test could not make or take away) is
    // a failure, and the next scene still runs: the window it had open is
    // ended as its session unwinds, so no window outlives the driver.
    const auto scene = [&](const char *name, const std::function<void()> &run) {
        try {
            run();
        } catch (const std::exception &error) {
            check(false, std::string(name) + " stopped: " + error.what());
        }
    };
    scene("the layout", [&] { layoutOnly(program, fixtures, work, dpi, mode == "cut"); });
    if (mode == "all") {
        scene("edit and save", [&] { editAndSave(program, fixtures, work); });
        scene("refusals", [&] { refusals(program, fixtures, work); });
        scene("reloads", [&] { reloads(program, fixtures, work); });
        scene("a new file and UTF-16", [&] { newAndUtf16(program, fixtures, work); });
        scene("keys as pressed", [&] { keysAsPressed(program, fixtures, work); });
        scene("the VirtualStore copy", [&] { virtualStoreCopy(program, fixtures); });
        scene("the folder gone", [&] { folderGone(program, fixtures, work); });
        scene("an override meanwhile", [&] { overrideMeanwhile(program, fixtures); });
        scene("the sample offered", [&] { sampleOffered(program, work); });
        scene("two copies", [&] { twoCopies(program, fixtures, work); });
        scene("put it right and undo", [&] { repairAndUndo(program, fixtures); });
    }
    std::printf(failures ? "%d checks failed\n" : "all checks passed\n", failures);
    return failures ? 1 : 0;
}
