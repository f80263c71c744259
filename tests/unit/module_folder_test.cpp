#include "tools/common/module_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/unit/test_paths.h"
#include "tools/common/settings_model.h"

namespace veltrane {
namespace {

struct FolderCase {
    const char *name;
    std::string modulePath;
    bool lostCharacters;
    const char *saying; ///< words the finding must hold, or nullptr for no finding
};

void PrintTo(const FolderCase &c, std::ostream *out)
{
    *out << c.name;
}

// A module path of exactly length characters: a folder, then \Veltrane.asi.
std::string pathOfLength(std::size_t length)
{
    const std::string file = "\\Veltrane.asi";
    return "C:\\" + std::string(length - 3 - file.size(), 'g') + file;
}

class ModuleFolder : public testing::TestWithParam<FolderCase> {};

TEST_P(ModuleFolder, IsNamedWhenTheModuleCouldNotFindItsFileThere)
{
    const FolderCase &c = GetParam();
    const std::optional<Finding> finding =
        moduleFolderFinding(tool::NarrowModulePath{c.modulePath, c.lostCharacters, 1252});
    ASSERT_EQ(finding.has_value(), c.saying != nullptr);
    if (!finding)
        return;
    EXPECT_EQ(finding->kind, FindingKind::UnreachableFolder);
    EXPECT_EQ(finding->line, 0u);
    EXPECT_NE((finding->what + " Fix: " + finding->fix).find(c.saying), std::string::npos)
        << finding->what << "\n"
        << finding->fix;
    EXPECT_NE(finding->what.find("runs on every default"), std::string::npos) << finding->what;
}

// clang-format off
const FolderCase folderCases[] = {
    {"an everyday folder", "C:\\Games\\Racing\\Veltrane.asi", false, nullptr},
    {"the longest path the buffer holds", pathOfLength(259), false, nullptr},
    {"one character more", pathOfLength(260), false, "would be 260 characters long, of which it gets only the first 259"},
    {"the fix for a long path", pathOfLength(300), false, "Fix: move Veltrane.asi and this file to a shorter path"},
    {"a name outside the code page", "C:\\??\\Veltrane.asi", true, "code page for programs that are not Unicode (1252)"},
    {"the fix for such a name", "C:\\??\\Veltrane.asi", true, "folder whose name uses only characters of the system's language"},
    {"both at once", pathOfLength(280), true, "\"?\" in their place, and its own path here would be 280 characters"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(ModuleFolderTest, ModuleFolder, testing::ValuesIn(folderCases));

// The system's own answer, through the tools' seam.
TEST(ModuleFolderTest, TheSystemSaysHowTheModuleWouldSeeAFolder)
{
    const std::filesystem::path plain = testTempPath("plain") / "Veltrane.ini";
#ifdef _WIN32
    const std::filesystem::path foreign = testTempPath("foreign") / L"\u6E38\u620F" / "Veltrane.ini";
    const std::optional<tool::NarrowModulePath> module = tool::modulePathBeside(foreign);
    ASSERT_TRUE(module);
    if (module->codePage == 65001 || module->codePage == 936 || module->codePage == 950 ||
        module->codePage == 932)
        GTEST_SKIP() << "the system's code page " << module->codePage << " has these characters";
    EXPECT_TRUE(module->lostCharacters);
    EXPECT_NE(module->text.find("\\??\\Veltrane.asi"), std::string::npos) << module->text;

    const std::optional<tool::NarrowModulePath> everyday = tool::modulePathBeside(plain);
    ASSERT_TRUE(everyday);
    EXPECT_FALSE(everyday->lostCharacters);
    EXPECT_EQ(everyday->text.substr(1, 2), ":\\") << "absolute, as the loader gives it: " << everyday->text;
    EXPECT_EQ(everyday->text.substr(everyday->text.size() - 13), "\\Veltrane.asi");

    // The model names it among the findings of an otherwise clean file.
    SettingsModel model;
    model.loadBytes(foreign, "[Gameplay]\r\nSkipNIS = 1\r\n", false);
    ASSERT_EQ(model.analysis().findings.size(), 1u);
    EXPECT_EQ(model.analysis().findings.front().kind, FindingKind::UnreachableFolder);
    EXPECT_FALSE(model.refusesToLoad());
#else
    // The module never runs here, and a path here is not the one it would have.
    EXPECT_FALSE(tool::modulePathBeside(plain));
#endif
}

} // namespace
} // namespace veltrane
