/*
 * Builds repeatable INI text by appending numbered blocks until the requested size is reached,
 * then cutting back to the last line feed within it. One generator, created afresh for each text,
 * is passed by reference through the block and value builders, so each draw shifts the ones after
 * it. Adding, removing or reordering a draw therefore changes the rest of the text and makes
 * timings incomparable with earlier runs.
 */
#include "bench/ini_text.h"

#include <cstdint>

namespace veltrane::bench {
namespace {

// A small linear congruential generator: the texts must not depend on the
// standard library's distributions, which differ between implementations.
class Random {
public:
    std::uint32_t next(std::uint32_t bound)
    {
        // The arithmetic wraps modulo 2^64. The low bits of such a generator repeat after short
        // periods, so the result uses the top 31; bound must not be zero.
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>(state >> 33) % bound;
    }

private:
    std::uint64_t state = 0x5eed;
};

constexpr const char *KeyNames[] = {
    "DriftModeKey", "DebugCameraKey", "HeatDecreaseKey", "HeatIncreaseKey", "RainModeKey",
    "SkipMusicKey", "FogModeKey", "AutoDriveMode", "UnlockAllThings", "ShowAllCarsInFE",
    "SkipNIS", "SkipMovie", "MusicToSkip", "Resolution", "Description", "Path",
};

constexpr const char *Words[] = {
    "race", "canyon", "drift", "heat", "police", "rain", "fog", "camera", "music", "licensed",
    "street", "tuner", "muscle", "exotic", "crew", "territory", "boss", "pursuit", "nitrous",
};

void appendLongValue(std::string &text, Random &random, std::size_t length)
{
    const std::size_t start = text.size();
    while (text.size() - start < length) {
        text += Words[random.next(std::size(Words))];
        text += ' ';
    }
    // Whole words can overshoot, so the value is cut to length. At length 10, "race heat " ends in
    // a space that a parser may trim, so it becomes "race heatx". The length must be above zero.
    text.resize(start + length);
    if (text.back() == ' ')
        text.back() = 'x';
}

void appendBlock(std::string &text, Random &random, std::size_t blockNumber)
{
    const char *lineEnd = blockNumber % 2 ? "\r\n" : "\n";
    text += "; settings block ";
    text += std::to_string(blockNumber);
    text += lineEnd;
    text += "  // generated for the parser benchmark";
    text += lineEnd;
    text += "[Section";
    text += std::to_string(blockNumber);
    text += "]";
    text += blockNumber % 3 ? lineEnd : "   ; with a comment after the header\n";
    // Gives 8 to 15 keys, which stays inside the 16 entries of KeyNames and repeats no name within
    // a section.
    const std::uint32_t keys = 8 + random.next(8);
    for (std::uint32_t k = 0; k < keys; ++k) {
        text += KeyNames[k];
        switch (random.next(6)) {
        case 0:
            text += " = 0x";
            text += "0123456789ABCDEF"[random.next(16)];
            text += "0123456789ABCDEF"[random.next(16)];
            text += " // hexadecimal";
            break;
        case 1:
            text += "=";
            text += std::to_string(random.next(256));
            break;
        case 2:
            text += " = ";
            // The longest line comes from here: a 15-character key, " = ", 169 characters of value
            // and CRLF make 189 bytes.
            appendLongValue(text, random, 60 + random.next(110));
            break;
        case 3:
            text += "\t=\t\"";
            appendLongValue(text, random, 10 + random.next(30));
            text += "\" ; quoted";
            break;
        default:
            text += " = ";
            text += std::to_string(random.next(1000));
            text += "      ; ";
            appendLongValue(text, random, 20 + random.next(40));
        }
        text += lineEnd;
    }
    if (blockNumber % 4 == 0) {
        text += "EnableEverything";
        text += lineEnd;
    }
    text += lineEnd;
}

} // namespace

std::string generateIniText(std::size_t size)
{
    std::string text;
    // The last block overshoots by at most 15 key lines of up to 189 bytes and a few short ones,
    // so 4096 spare bytes avoid a reallocation.
    text.reserve(size + 4096);
    Random random;
    for (std::size_t block = 0; text.size() < size; ++block)
        appendBlock(text, random, block);
    // End on the last whole line within the size, so a small text is small.
    if (const std::size_t lastLineEnd = text.rfind('\n', size - 1); lastLineEnd != std::string::npos)
        text.resize(lastLineEnd + 1);
    return text;
}

} // namespace veltrane::bench
