// The manifest each shipped program carries, read as Windows reads it: the
// RT_MANIFEST resource 1 of the built file.
#include <gtest/gtest.h>

#include <string>

#include "platform/windows/windows_header.h"

namespace veltrane {
namespace {

/// The text of the program's manifest; empty when it has none.
std::string manifestOf(const char *program)
{
    HMODULE image =
        LoadLibraryExA(program, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!image)
        return "cannot open " + std::string(program);
    std::string text;
    if (HRSRC found = FindResourceA(image, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)))
        if (HGLOBAL loaded = LoadResource(image, found))
            text.assign(static_cast<const char *>(LockResource(loaded)), SizeofResource(image, found));
    FreeLibrary(image);
    return text;
}

struct ProgramCase {
    const char *name;
    const char *path;
};

class ProgramManifestTest : public testing::TestWithParam<ProgramCase> {};

// asInvoker keeps a 32-bit program out of UAC file virtualisation, so a save
// under Program Files is refused rather than redirected; the supported OS
// list (Windows 10 and 11 share an id) gives it the system's own behaviour
// rather than a compatibility mode's; no program of the two may set the
// process code page to UTF-8, which would hide the characters the module
// loses in its path.
TEST_P(ProgramManifestTest, RunsAsInvokerWithoutVirtualisation)
{
    const std::string manifest = manifestOf(GetParam().path);
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"),
              std::string::npos)
        << manifest;
    EXPECT_NE(manifest.find("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"),
              std::string::npos)
        << manifest;
    EXPECT_EQ(manifest.find("activeCodePage"), std::string::npos) << manifest;
}

INSTANTIATE_TEST_SUITE_P(ShippedPrograms, ProgramManifestTest,
                         testing::Values(ProgramCase{"check", VELTRANE_CHECK_EXE},
                                         ProgramCase{"settings", VELTRANE_SETTINGS_EXE}),
                         [](const testing::TestParamInfo<ProgramCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace veltrane
