// Temporary paths private to the running test: ctest runs every test in a
// process of its own, in parallel, so shared names would collide.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace veltrane {

/// temp/veltrane_<suite>_<test>, with "/" of parameterised names made "_":
/// the running test's own folder, removed when the test ends (test_paths.cpp).
inline std::filesystem::path testFolderOf(const testing::TestInfo &test)
{
    std::string name = std::string("veltrane_") + test.test_suite_name() + "_" + test.name();
    for (char &c : name)
        if (c == '/' || c == '\\' || c == ':')
            c = '_';
    return std::filesystem::temp_directory_path() / name;
}

/// A path named stem in the running test's own folder, which is made here.
/// Tests run in parallel, and a save's new file beside the file it saves,
/// or the finding that names one, must never meet another test's.
inline std::filesystem::path testTempPath(std::string stem)
{
    for (char &c : stem)
        if (c == '/' || c == '\\' || c == ':')
            c = '_';
    const std::filesystem::path folder = testFolderOf(*testing::UnitTest::GetInstance()->current_test_info());
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder / stem;
}

/// A file of the running test holding the given bytes, removed at the end.
struct TempFile {
    TempFile(const std::string &stem, const std::string &content) : path(testTempPath(stem).string())
    {
        std::ofstream(path, std::ios::binary) << content;
    }
    ~TempFile()
    {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    const std::string path;
};

/// A folder of the running test for the module's file, and the path of the
/// Veltrane.ini that start-up reads beside it. Only "\" separates directories
/// in the module's rules: on Windows the INI is a file in the folder,
/// natively a file beside it whose name holds a backslash. Either way it is
/// exactly the path start-up opens. Both are removed again at the end.
struct ModuleFolder {
    explicit ModuleFolder(const std::string &stem)
        : directory(testTempPath(stem)), modulePath(directory.string() + "\\Veltrane.asi"),
          iniPath(directory.string() + "\\Veltrane.ini")
    {
        clear();
        std::filesystem::create_directories(directory);
    }
    ~ModuleFolder() { clear(); }
    ModuleFolder(const ModuleFolder &) = delete;
    ModuleFolder &operator=(const ModuleFolder &) = delete;

    void writeIni(const std::string &text) const { std::ofstream(iniPath, std::ios::binary) << text; }

    const std::filesystem::path directory;
    const std::string modulePath;
    const std::string iniPath;

  private:
    void clear() const
    {
        std::error_code ignored;
        std::filesystem::remove(iniPath, ignored);
        std::filesystem::remove_all(directory, ignored);
    }
};

} // namespace veltrane
