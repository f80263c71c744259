// Every skipped test said with its reason, and one closing line for the
// program's run, which tests/ctest_account.sh reads: under Wine ctest sees
// the whole unit suite as one test, so a skip inside it would reach no count.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

/// The reason a test gave for its skip, on one line.
std::string skipReason(const testing::TestResult &result)
{
    std::string reason;
    for (int i = 0; i < result.total_part_count(); ++i) {
        const testing::TestPartResult &part = result.GetTestPartResult(i);
        if (part.skipped())
            reason += part.message();
    }
    // The trace of a SCOPED_TRACE follows the message: the reason is before it.
    reason = reason.substr(0, reason.find("\nGoogle Test trace:"));
    for (char &c : reason)
        if (c == '\n' || c == '\r')
            c = ' ';
    return reason.empty() ? "no reason given" : reason;
}

/// Prints each skip as it happens and the program's count at its end.
class SkipAccount : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo &test) override
    {
        if (test.result()->Skipped())
            std::printf("Skipped test %s.%s: %s\n", test.test_suite_name(), test.name(),
                        skipReason(*test.result()).c_str());
    }
    void OnTestProgramEnd(const testing::UnitTest &unit) override
    {
        std::printf("Test account: %d ran, %d skipped\n",
                    unit.test_to_run_count() - unit.skipped_test_count(), unit.skipped_test_count());
        std::fflush(stdout);
    }
};

[[maybe_unused]] const bool appended = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new SkipAccount);
    return true;
}();

} // namespace
