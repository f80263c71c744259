// Removes each test's own folder (testTempPath) when the test ends, with
// whatever a failing test left in it.
#include "tests/unit/test_paths.h"

namespace {

class FolderSweep : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo &test) override
    {
        std::error_code ignored;
        std::filesystem::remove_all(veltrane::testFolderOf(test), ignored);
    }
};

[[maybe_unused]] const bool appended = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FolderSweep);
    return true;
}();

} // namespace
