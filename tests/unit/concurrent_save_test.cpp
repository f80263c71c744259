// Two saves of one file at once, by the real veltrane-check and by this
// suite: after every round the file holds both edits, or one of the two
// said it was refused. Never a silent loss.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include "platform/windows/windows_header.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tests/unit/test_files.h"
#include "tests/unit/test_paths.h"
#include "tools/check/check_command.h"
#include "tools/model/settings_model.h"
#include "tools/system/console.h"

namespace veltrane {
namespace {

namespace fs = std::filesystem;

constexpr int Rounds = 8;
const std::string Start = "[Gameplay]\r\nSkipNIS = 0 ; the player's own line\r\n";

// veltrane-check --set REQUEST PATH, started and not yet waited for; its output is dropped.
class CheckProcess {
  public:
    CheckProcess(const std::string &request, const fs::path &path)
    {
#ifdef _WIN32
        std::wstring line = L"\"" + fs::path(VELTRANE_CHECK_EXE).native() + L"\" --set " +
                            fs::path(request).native() + L" \"" + path.native() + L"\"";
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = startup.hStdError = nul;
        PROCESS_INFORMATION info{};
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                           &info)) {
            process = info.hProcess;
            CloseHandle(info.hThread);
        }
#else
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        std::string program = VELTRANE_CHECK_EXE, option = "--set", edit = request, file = path.native();
        char *argv[] = {program.data(), option.data(), edit.data(), file.data(), nullptr};
        if (posix_spawn(&process, program.c_str(), &actions, nullptr, argv, environ) != 0)
            process = -1;
        posix_spawn_file_actions_destroy(&actions);
#endif
    }
    CheckProcess(const CheckProcess &) = delete;
    CheckProcess &operator=(const CheckProcess &) = delete;

    /// Its exit status; -1 when it never ran.
    int wait()
    {
#ifdef _WIN32
        if (!process)
            return -1;
        WaitForSingleObject(process, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process, &code);
        CloseHandle(process);
        CloseHandle(nul);
        process = nullptr;
        return static_cast<int>(code);
#else
        int status = 0;
        if (process < 0 || waitpid(process, &status, 0) != process)
            return -1;
        process = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    }

  private:
#ifdef _WIN32
    HANDLE process = nullptr;
    HANDLE nul = INVALID_HANDLE_VALUE;
#else
    pid_t process = -1;
#endif
};

// The file holds both edits: the rain key on F9 and the intro skipped.
bool holdsBoth(const fs::path &path)
{
    SettingsModel model;
    std::string error;
    if (!model.load(path, error))
        return false;
    return model.setting("RainModeKey").value == 120 && model.setting("SkipNIS").value == 1;
}

// Rounds of a veltrane-check process against the suite's own writer, which
// says whether it was refused.
void raceRounds(const fs::path &path, const std::function<bool()> &ownWriterRefused)
{
    int both = 0;
    for (int round = 0; round < Rounds; ++round) {
        writeFile(path, Start);
        CheckProcess other("RainModeKey=F9", path);
        const bool refused = ownWriterRefused();
        const int status = other.wait();
        ASSERT_NE(status, -1) << "veltrane-check did not run";
        const bool kept = holdsBoth(path);
        both += kept;
        EXPECT_TRUE(kept || refused || status == UsageError) << "round " << round << ": an edit was lost";
    }
    EXPECT_GT(both, 0) << "no round saved both edits";
}

TEST(ConcurrentSaveTest, ACheckProcessAndTheCheckInThisProcess)
{
    const fs::path path = testTempPath("race") += ".ini";
    raceRounds(path, [&] {
        std::ostringstream out;
        return runCheckTool({"--set", "SkipNIS=1", tool::argumentFromPath(path)}, out) == UsageError;
    });
    fs::remove(path);
}

TEST(ConcurrentSaveTest, TwoCheckProcesses)
{
    const fs::path path = testTempPath("race") += ".ini";
    raceRounds(path, [&] {
        CheckProcess own("SkipNIS=1", path);
        return own.wait() == UsageError;
    });
    fs::remove(path);
}

// Two names of one file in two folders, as a mod manager's hard link: the
// saves through each wait for each other, so neither edit is lost and the
// file, a few megabytes so that a write in place takes a while, is never cut.
TEST(ConcurrentSaveTest, TwoCheckProcessesThroughTwoHardLinkedNames)
{
    const fs::path first = testTempPath("race-a"), second = testTempPath("race-b");
    fs::create_directories(first);
    fs::create_directories(second);
    std::string start = Start;
    while (start.size() < (std::size_t{4} << 20))
        start += "; a comment line a player once wrote, kept as it was by every save\r\n";
    int both = 0;
    for (int round = 0; round < Rounds; ++round) {
        fs::remove(second / "Veltrane.ini");
        writeFile(first / "Veltrane.ini", start);
        std::error_code failed;
        fs::create_hard_link(first / "Veltrane.ini", second / "Veltrane.ini", failed);
        if (failed)
            GTEST_SKIP() << "no hard link was made here: " << failed.message();
        CheckProcess one("RainModeKey=F9", first / "Veltrane.ini");
        CheckProcess other("SkipNIS=1", second / "Veltrane.ini");
        const int firstStatus = one.wait(), secondStatus = other.wait();
        ASSERT_NE(firstStatus, -1) << "veltrane-check did not run";
        ASSERT_NE(secondStatus, -1) << "veltrane-check did not run";
        EXPECT_GE(fs::file_size(first / "Veltrane.ini"), start.size()) << "round " << round << ": cut";
        // Both names still one file (MinGW's hard_link_count says 1 for any file).
        const bool kept = holdsBoth(first / "Veltrane.ini") && holdsBoth(second / "Veltrane.ini");
        both += kept;
        EXPECT_TRUE(kept || firstStatus == UsageError || secondStatus == UsageError)
            << "round " << round << ": an edit was lost";
    }
    EXPECT_GT(both, 0) << "no round saved both edits";
    fs::remove_all(first);
    fs::remove_all(second);
}

// The window's save through the model: a change it did not read is never
// written over unasked (ChangedOnDisk), else both edits are there.
TEST(ConcurrentSaveTest, TheWindowsModelAndACheckProcess)
{
    const fs::path path = testTempPath("race") += ".ini";
    raceRounds(path, [&] {
        SettingsModel model;
        std::string error;
        if (!model.load(path, error) || !model.set("SkipNIS", 1, error))
            return false;
        const SaveOutcome saved = model.save(realFileSteps(), false, error);
        return saved == SaveOutcome::ChangedOnDisk;
    });
    fs::remove(path);
}

} // namespace
} // namespace veltrane
