// Any bytes as a Windows executable or DLL: the PE reading never reads past
// the file, never asks for more than a bounded amount whatever the headers
// say, and what it reports agrees with itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/install/pe_file.h"

namespace {

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "contract broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace veltrane;
    const std::string file(reinterpret_cast<const char *>(data), size);
    std::size_t reads = 0, asked = 0;
    const ReadAt read = [&](std::uint64_t offset, std::size_t count, std::string &bytes) {
        check(offset < file.size(), "a read starts past the end of the file");
        ++reads;
        asked += count;
        bytes = file.substr(static_cast<std::size_t>(offset), count);
        return true;
    };
    const PeFile pe = readPeFile(file.size(), read);
    check(reads < 1200, "more than 1200 reads for one file");
    check(asked < (std::size_t(1) << 20), "more than 1 MB asked for one file's headers");
    check(pe.exports.size() <= MaxExports, "more exports listed than the bound");
    check(pe.pe || !pe.problem.empty(), "not a PE file, but no reason given");
    check(!pe.pe || pe.whole || !pe.problem.empty(), "cut short, but no reason given");
    check(pe.size == file.size(), "the size is not the file's");
    fileContains(file.size(), read, {"ASI Loader"}, 1 << 16);
    return 0;
}
