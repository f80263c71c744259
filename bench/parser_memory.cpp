// Peak memory of one parse, run as its own process per parser so that the
// two figures do not share a heap:
//   veltrane_parser_memory veltrane|inireader <bytes>
// prints "heap_peak_bytes=N max_rss_kb=M". The heap peak counts what the
// parse itself holds at its worst beyond the input text both parsers are
// given; the maximum resident set is the whole process's, input included.
#include <INIReader.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/resource.h>

#include "bench/allocation_counter.h"
#include "bench/ini_text.h"
#include "config/ini_document.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s veltrane|inireader <bytes>\n", argv[0]);
        return 2;
    }
    const std::string_view parser = argv[1];
    std::string text = veltrane::bench::generateIniText(std::strtoull(argv[2], nullptr, 10));
    const std::size_t textBytes = text.size();
    std::size_t heapPeak = 0;
    std::size_t entries = 0;
    if (parser == "veltrane") {
        // The text moves into the stream, as ConfigFile's stream holds the file.
        std::stringstream stream(std::move(text));
        veltrane::bench::resetPeak();
        const std::size_t before = veltrane::bench::liveBytes();
        veltrane::IniDocument document;
        document.parse(stream);
        heapPeak = veltrane::bench::peakBytes() - before;
        for (const auto &section : document.sections)
            entries += section.second.size();
    } else if (parser == "inireader") {
        // The first stream sets up the process's locale and stream state;
        // pay it here too so the resident-set figures differ by the parse only.
        std::stringstream().str();
        veltrane::bench::resetPeak();
        const std::size_t before = veltrane::bench::liveBytes();
        INIReader reader(text.data(), text.size());
        heapPeak = veltrane::bench::peakBytes() - before;
        entries = reader.ParseError() >= 0 ? 1 : 0;
    } else {
        std::fprintf(stderr, "unknown parser %s\n", argv[1]);
        return 2;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("text_bytes=%zu heap_peak_bytes=%zu max_rss_kb=%ld entries=%zu\n", textBytes, heapPeak,
                usage.ru_maxrss, entries);
    return 0;
}
