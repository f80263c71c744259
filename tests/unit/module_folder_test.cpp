/*
 * Checks what a player is told when Veltrane.asi could not find the settings file beside it, or
 * when Windows keeps a second copy of that file in the VirtualStore. Hand-made module paths go
 * through moduleFolderFinding first, so its limits are tested without asking the system. Later
 * tests ask the system through the tool functions and follow the findings into SettingsModel and
 * printVerdict; most of that is compiled on Windows alone. The last test writes real files under
 * Program Files and LOCALAPPDATA.
 */
#include "tools/install/module_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/test_paths.h"
#include "tools/check/check_report.h"
#include "tools/model/settings_model.h"
#include "tools/system/console.h"
#include "tools/system/module_view.h"

namespace veltrane {
namespace {

struct FolderCase {
    const char *name;
    std::string modulePath;
    // Passed on as it stands, not worked out from the path, so a row whose path holds question
    // marks must set it too.
    bool lostCharacters;
    const char *saying; ///< words the finding must hold, or nullptr for no finding
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FolderCase. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const FolderCase &c, std::ostream *out)
{
    *out << c.name;
}

// A module path of exactly length characters: a folder, then \Veltrane.asi.
std::string pathOfLength(std::size_t length)
{
    // The drive takes 3 characters and this tail 13, so 259 asks for 243 letters: 3 + 243 + 13. A
    // length below 16 would wrap the unsigned subtraction.
    const std::string file = "\\Veltrane.asi";
    return "C:\\" + std::string(length - 3 - file.size(), 'g') + file;
}

class ModuleFolder : public testing::TestWithParam<FolderCase> {};

TEST_P(ModuleFolder, IsNamedWhenTheModuleCouldNotFindItsFileThere)
{
    const FolderCase &c = GetParam();
    const std::optional<Finding> finding =
        moduleFolderFinding(tool::NarrowModulePath{c.modulePath, c.lostCharacters, 1252});
    // Checks both directions: a row with nullptr must give no finding, any other row must give
    // one. It has to be an ASSERT, because c.saying is searched for below and must not be null
    // there.
    ASSERT_EQ(finding.has_value(), c.saying != nullptr);
    if (!finding)
        return;
    EXPECT_EQ(finding->kind, FindingKind::UnreachableFolder);
    EXPECT_EQ(finding->line, 0u);
    // Both halves are joined with the label between them, so a row can look for words in either
    // half or, with "Fix: " in front, for the start of the fix.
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
    // Where the code page can spell the folder nothing is lost, and the expectations below would
    // fail. The skip leaves the whole test, so the everyday folder and the model go unchecked on
    // such a system too.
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
    // The text itself should give no finding, so the single one expected has to come from the
    // path.
    model.loadBytes(foreign, "[Gameplay]\r\nSkipNIS = 1\r\n", false);
    ASSERT_EQ(model.analysis().findings.size(), 1u);
    EXPECT_EQ(model.analysis().findings.front().kind, FindingKind::UnreachableFolder);
    EXPECT_FALSE(model.refusesToLoad());
#else
    // The module never runs here, and a path here is not the one it would have.
    EXPECT_FALSE(tool::modulePathBeside(plain));
    // Nor is there a VirtualStore to read a copy from.
    EXPECT_FALSE(tool::virtualStoreCopy(plain));
#endif
}

TEST(ModuleFolderTest, AVirtualStoreCopyIsNamedWithItsPathAndTheFix)
{
    const Finding finding = virtualStoreCopyFinding(std::filesystem::u8path(
        "C:\\Users\\Ann\\AppData\\Local\\VirtualStore\\Program Files (x86)\\Game\\Veltrane.ini"));
    EXPECT_EQ(finding.kind, FindingKind::VirtualStoreCopy);
    EXPECT_EQ(finding.line, 0u);
    EXPECT_NE(finding.what.find("without administrator rights"), std::string::npos) << finding.what;
    EXPECT_NE(finding.what.find("VirtualStore\\Program Files (x86)\\Game\\Veltrane.ini"), std::string::npos)
        << finding.what;
    EXPECT_NE(finding.fix.find("delete that copy"), std::string::npos) << finding.fix;
    EXPECT_NE(finding.fix.find("edit that copy instead"), std::string::npos) << finding.fix;
}

#ifdef _WIN32
// veltrane-check's last line speaks of the file Veltrane reads: never "it
// reads this file" where it reads no file from there, or reads a copy.
TEST(ModuleFolderTest, TheVerdictSaysWhichFileVeltraneReads)
{
    struct Case {
        std::optional<Finding> place;
        const char *says;
    };
    const Case cases[] = {
        {moduleFolderFinding(tool::NarrowModulePath{"C:\\Spiele\\?\\Veltrane.asi", true, 1252}),
         "Veltrane will not find this file from its folder and uses every default"},
        {virtualStoreCopyFinding("C:\\Users\\Ann\\AppData\\Local\\VirtualStore\\Game\\Veltrane.ini"),
         "The game reads the copy named above, not this file"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(c.place);
        Analysis analysis;
        analysis.findings.push_back(*c.place);
        std::ostringstream out;
        printVerdict(out, analysis, Installation{});
        // rfind from position 0 can only match at the very start, so the verdict must begin with
        // these words, not merely hold them.
        EXPECT_EQ(out.str().rfind(c.says, 0), 0u) << out.str();
        EXPECT_EQ(out.str().find("reads this file"), std::string::npos) << out.str();
        EXPECT_EQ(out.str().find("module"), std::string::npos) << out.str();
    }
}

// A copy made in the player's VirtualStore, as Windows makes one when a
// program without administrator rights writes under Program Files.
TEST(ModuleFolderTest, TheGameReadsTheVirtualStoreCopyOfAFileUnderProgramFiles)
{
    // getenv returns null for a variable that is not set; that becomes an empty path, which the
    // assertion below catches before a folder is made or removed.
    const auto variable = [](const char *name) {
        const char *value = std::getenv(name);
        return std::filesystem::path(value ? value : "");
    };
    const std::filesystem::path programFiles = variable("ProgramFiles");
    const std::filesystem::path local = variable("LOCALAPPDATA");
    ASSERT_FALSE(programFiles.empty() || local.empty()) << "no Program Files or LOCALAPPDATA to test with";
    const std::string game = testTempPath("game").filename().string();
    const std::filesystem::path ini = programFiles / game / "Veltrane.ini";
    // relative_path drops the root, so C:\Program Files becomes Program Files. Joining the
    // absolute path instead would replace everything before it and make this path equal to ini.
    const std::filesystem::path copy =
        local / "VirtualStore" / programFiles.relative_path() / game / "Veltrane.ini";
    // Run before the files are made as well as at the end, since a failed ASSERT in between
    // returns early and leaves them behind. The error_code overloads keep a failed removal from
    // throwing.
    const auto clear = [&] {
        std::error_code ignored;
        std::filesystem::remove_all(programFiles / game, ignored);
        std::filesystem::remove_all(copy.parent_path(), ignored);
    };
    clear();
    std::filesystem::create_directories(ini.parent_path());
    std::ofstream(ini, std::ios::binary) << "[Gameplay]\r\nSkipNIS = 1\r\n";
    // Keeps only the VirtualStore findings, so other remarks on the file or its folder cannot
    // change the counts.
    const auto findingsOf = [](const std::filesystem::path &path) {
        SettingsModel model;
        std::string error;
        EXPECT_TRUE(model.load(path, error)) << error;
        std::vector<Finding> found;
        for (const Finding &finding : model.analysis().findings)
            if (finding.kind == FindingKind::VirtualStoreCopy)
                found.push_back(finding);
        return found;
    };
    EXPECT_TRUE(findingsOf(ini).empty()) << "no copy yet";

    std::filesystem::create_directories(copy.parent_path());
    std::ofstream(copy, std::ios::binary) << "[Gameplay]\r\nSkipNIS = 0\r\n";
    const std::vector<Finding> found = findingsOf(ini);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].what.find(tool::displayPath(copy)), std::string::npos) << found[0].what;
    EXPECT_EQ(tool::virtualStoreCopy(ini), copy);

    // Elsewhere Windows makes no such copies, whatever lies in the VirtualStore.
    const std::filesystem::path elsewhere = testTempPath("elsewhere") / "Veltrane.ini";
    EXPECT_FALSE(tool::virtualStoreCopy(elsewhere));
    clear();
}
#endif

} // namespace
} // namespace veltrane
