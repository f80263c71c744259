// Makes a game folder for veltrane-check's tests from small PE headers of
// its own: make_game_folder FOLDER SCENARIO INI.
//   new_player   an unsupported nfsc.exe, no loader, three copies of Veltrane
//   same_name    the supported nfsc.exe, the loader, Veltrane.asi in the game
//                folder and in scripts\: the loader loads the name once, the
//                game folder's
//   two_names    the same with Veltrane - Copy.asi in the game folder: both load
//   one_copy     the supported nfsc.exe, the loader, scripts\Veltrane.asi
// Every scenario has scripts\Veltrane.ini, a copy of INI. The loader,
// dinput8.dll, has what the loader's 2016 build is known by: a 32-bit DLL
// with its texts and no version resource.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "config/supported_host.h"
#include "tests/unit/pe_maker.h"

namespace {

void write(const std::filesystem::path &path, const std::string &bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

int main(int argc, char **argv)
{
    using veltrane::test::makePe;
    if (argc != 4) {
        std::cerr << "usage: make_game_folder FOLDER SCENARIO INI\n";
        return 2;
    }
    const std::filesystem::path game = argv[1];
    const std::string scenario = argv[2];
    const std::string module = makePe({0x14C, true, 0x1000, "Veltrane", "", 0});
    std::filesystem::create_directories(game / "scripts");
    std::filesystem::copy_file(argv[3], game / "scripts" / "Veltrane.ini");
    write(game / "scripts" / "Veltrane.asi", module);
    if (scenario == "new_player") {
        write(game / "nfsc.exe", makePe({0x14C, false, 0x401000, "", "", 0}));
        write(game / "Veltrane.asi", module);
        write(game / "scripts" / "Veltrane - Copy.asi", module);
        return 0;
    }
    write(game / "nfsc.exe", makePe({0x14C, false, veltrane::SupportedEntryPoint, "", "", 0}));
    write(game / "dinput8.dll",
          makePe({0x14C, true, 0x1000, "", std::string("x86 ASI Loader") + '\0' + "This library isn't supported.", 0}));
    if (scenario == "same_name")
        write(game / "Veltrane.asi", module);
    else if (scenario == "two_names")
        write(game / "Veltrane - Copy.asi", module);
    else if (scenario != "one_copy")
        return 2;
    return 0;
}
