// Temporary paths private to the running test: ctest runs every test in a
// process of its own, in parallel, so shared names would collide.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace veltrane {

/// temp/veltrane_<stem>_<suite>_<test>, with "/" of parameterised names made "_".
inline std::filesystem::path testTempPath(const std::string &stem)
{
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "veltrane_" + stem + "_" + test->test_suite_name() + "_" + test->name();
    for (char &c : name)
        if (c == '/' || c == '\\' || c == ':')
            c = '_';
    return std::filesystem::temp_directory_path() / name;
}

} // namespace veltrane
