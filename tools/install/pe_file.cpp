/*
 * Reads a PE file through a caller's read function and fills a PeFile step by step: DOS header, PE
 * header, section table, then exports and version strings. The first steps use plain file offsets;
 * the later ones follow relative addresses, which Image can translate only once readPeFile has
 * given it the header size and the sections. A failure in the early steps ends the reading with a
 * problem text, while missing exports or version strings just leave their fields empty. The byte
 * search at the end works on its own, without any headers.
 */
#include "tools/install/pe_file.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace veltrane {
namespace {

constexpr std::size_t MaxSections = 96;          // the PE format's own limit
constexpr std::size_t MaxVersionBytes = 1 << 16; // a version resource is a few KB
constexpr std::size_t MaxNameBytes = 256;
constexpr int MaxResourceDepth = 3; // type, name, language

// Little-endian, so the bytes 4C 01 give 0x14C. A read past the end gives 0 instead of failing, so
// callers for whom 0 would be misleading check the length first.
std::uint32_t u16(std::string_view bytes, std::size_t at)
{
    if (at + 2 > bytes.size())
        return 0;
    // The cast to an unsigned byte comes first because char may be signed, and a byte such as 0x8B
    // would otherwise spread its sign over the upper bits.
    return static_cast<std::uint8_t>(bytes[at]) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8;
}

std::uint32_t u32(std::string_view bytes, std::size_t at)
{
    if (at + 4 > bytes.size())
        return 0;
    return u16(bytes, at) | u16(bytes, at + 2) << 16;
}

struct Section {
    std::uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

// The image as its headers map it: relative addresses to file offsets.
class Image {
  public:
    // Keeps a reference to the read function, not a copy, so the function must outlive the Image.
    Image(std::uint64_t size, const ReadAt &read) : fileSize(size), reader(read) {}

    // Success does not mean count bytes came back: near the end of the file there may be fewer.
    // Callers that need a whole structure compare the size afterwards.
    bool read(std::uint64_t offset, std::size_t count, std::string &bytes) const
    {
        bytes.clear();
        if (offset >= fileSize)
            return false;
        return reader(offset, count, bytes);
    }

    // The file offset of a relative address, when some section holds it in the file.
    bool offsetOf(std::uint32_t rva, std::uint64_t &offset) const
    {
        for (const Section &s : sections) {
            const std::uint32_t span = std::max(s.virtualSize, s.rawSize);
            // A section can be larger in memory than in the file, and an address in that extra
            // tail has no bytes to read, hence the test against rawSize.
            if (rva >= s.virtualAddress && rva - s.virtualAddress < span &&
                rva - s.virtualAddress < s.rawSize) {
                // With a section at address 0x1000 and file offset 0x400, the address 0x1010
                // becomes offset 0x410. The sum is taken in 64 bits so that it cannot wrap.
                offset = static_cast<std::uint64_t>(s.rawOffset) + (rva - s.virtualAddress);
                return offset < fileSize;
            }
        }
        // The headers are mapped at the image's start just as they lie in the file, so there the
        // address is the offset.
        if (rva < headersSize) {
            offset = rva;
            return offset < fileSize;
        }
        return false;
    }

    bool readRva(std::uint32_t rva, std::size_t count, std::string &bytes) const
    {
        std::uint64_t offset = 0;
        return offsetOf(rva, offset) && read(offset, count, bytes);
    }

    std::string nameAt(std::uint32_t rva) const
    {
        std::string bytes;
        if (!readRva(rva, MaxNameBytes, bytes))
            return {};
        // Without a NUL in the bytes read, find gives npos and the whole piece is kept, so a
        // longer name is cut at MaxNameBytes.
        return bytes.substr(0, bytes.find('\0'));
    }

    std::uint64_t fileSize;
    const ReadAt &reader;
    std::vector<Section> sections;
    std::uint32_t headersSize = 0;
};

// The first data entry under a resource directory: the first entry at each
// level (type given at the top, then any name, any language).
// budget bounds the directories visited, so a tree of directories pointing
// at each other costs no more than a real file's.
bool firstResource(const Image &image, std::uint32_t base, std::uint32_t directory, int depth,
                   std::uint32_t type, std::uint32_t &dataRva, std::uint32_t &dataSize, int &budget)
{
    // The budget is one counter shared by the whole search, not one per branch, so wide trees are
    // bounded as well as deep ones.
    if (depth > MaxResourceDepth || --budget < 0)
        return false;
    std::string header;
    if (!image.readRva(base + directory, 16, header) || header.size() < 16)
        return false;
    // The two counts are the named and the numbered entries, which follow each other in one table
    // of 8-byte rows.
    const std::uint32_t entries = std::min<std::uint32_t>(u16(header, 12) + u16(header, 14), 4096);
    std::string table;
    if (!image.readRva(base + directory + 16, entries * 8, table))
        return false;
    for (std::uint32_t i = 0; i * 8 + 8 <= table.size(); ++i) {
        const std::uint32_t id = u32(table, i * 8);
        const std::uint32_t target = u32(table, i * 8 + 4);
        // Only the top level is filtered. Named entries have the high bit set in their id, so they
        // never equal a small type number.
        if (depth == 0 && id != type)
            continue;
        // The high bit marks a subdirectory and the other 31 bits its offset from the resource
        // base. A subdirectory that yields nothing is passed over for the next entry.
        if (target & 0x80000000u) {
            const std::uint32_t sub = target & 0x7FFFFFFFu;
            if (sub != directory &&
                firstResource(image, base, sub, depth + 1, type, dataRva, dataSize, budget))
                return true;
            continue;
        }
        std::string entry;
        if (!image.readRva(base + target, 8, entry) || entry.size() < 8)
            return false;
        // The entry itself was found by an offset from the resource base, but the data address
        // inside it is relative to the image, so the caller passes it to readRva without adding
        // base.
        dataRva = u32(entry, 0);
        dataSize = u32(entry, 4);
        return true;
    }
    return false;
}

std::string asciiOfUtf16(std::string_view bytes, std::size_t at, std::size_t end)
{
    std::string text;
    for (; at + 2 <= end; at += 2) {
        const std::uint32_t c = u16(bytes, at);
        if (c == 0)
            break;
        // Each 16-bit unit gives exactly one character, "?" outside ASCII. walkVersion relies on
        // that when it works out the key's length in bytes from key.size().
        text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return text;
}

// Walks a version block (length, value length, type, key, value, children),
// picking the strings wanted; depth-bounded, each child inside its parent.
void walkVersion(std::string_view block, std::size_t at, std::size_t end, int depth, PeFile &file)
{
    while (depth <= 4 && at + 6 <= end) {
        const std::size_t length = u16(block, at);
        // A length below the 6-byte block header would let the loop stand still or creep, and one
        // past end would let a child leave its parent.
        if (length < 6 || at + length > end)
            return;
        const std::size_t valueLength = u16(block, at + 2);
        const bool text = u16(block, at + 4) == 1;
        const std::string key = asciiOfUtf16(block, at + 6, at + length);
        std::size_t value = at + 6 + (key.size() + 1) * 2;
        // Values start on a 4-byte boundary counted from the start of the resource. The key
        // "VS_VERSION_INFO" at offset 0 takes 6 + 32 bytes, so 38 is rounded up to 40.
        value = (value + 3) & ~std::size_t(3);
        // Text values give their length in 16-bit units, binary ones in bytes.
        const std::size_t valueBytes = text ? valueLength * 2 : valueLength;
        // The strings lie at the fourth level, below the root, the string block and a language
        // table. With several language tables the last one read wins.
        if (depth == 3 && text && value < at + length) {
            const std::string got = asciiOfUtf16(block, value, std::min(at + length, value + valueBytes));
            if (key == "ProductName")
                file.productName = got;
            else if (key == "FileDescription")
                file.fileDescription = got;
        }
        // Children follow the value, aligned again: a 52-byte value at 40 puts them at 92. If that
        // lies past the block's end, the nested walk stops at once.
        std::size_t children = (value + valueBytes + 3) & ~std::size_t(3);
        if (depth == 0 || depth == 1 || depth == 2)
            walkVersion(block, children, at + length, depth + 1, file);
        at = (at + length + 3) & ~std::size_t(3);
    }
}

void readVersion(const Image &image, std::uint32_t resourceRva, PeFile &file)
{
    std::uint32_t dataRva = 0, dataSize = 0;
    int budget = 32;
    // 16 is the resource type of version information, and directory 0 is the root, as directories
    // are given by their offset from the resource base.
    if (!firstResource(image, resourceRva, 0, 0, 16, dataRva, dataSize, budget))
        return;
    std::string block;
    if (!image.readRva(dataRva, std::min<std::size_t>(dataSize, MaxVersionBytes), block))
        return;
    walkVersion(block, 0, block.size(), 0, file);
}

void readExports(const Image &image, std::uint32_t exportRva, PeFile &file)
{
    std::string directory;
    if (!image.readRva(exportRva, 40, directory) || directory.size() < 40)
        return;
    // Offset 24 holds the number of names and offset 32 the address of a table of 4-byte name
    // addresses. Exports by ordinal alone have no name and do not appear.
    const std::uint32_t count = std::min<std::uint32_t>(u32(directory, 24), MaxExports);
    std::string names;
    if (!image.readRva(u32(directory, 32), count * 4, names))
        return;
    // The loop runs over the bytes that arrived, not over count, so a table cut by the file's end
    // still gives its first names.
    for (std::size_t i = 0; i * 4 + 4 <= names.size(); ++i)
        if (std::string name = image.nameAt(u32(names, i * 4)); !name.empty())
            file.exports.push_back(std::move(name));
}

} // namespace

PeFile readPeFile(std::uint64_t size, const ReadAt &read)
{
    PeFile file;
    file.size = size;
    Image image(size, read);
    std::string dos;
    if (size < 64 || !image.read(0, 64, dos) || dos.size() < 64 || dos[0] != 'M' || dos[1] != 'Z') {
        file.problem = size == 0 ? "the file is empty" : "it is not a Windows program or DLL (no MZ header)";
        return file;
    }
    const std::uint32_t peAt = u32(dos, 0x3C);
    std::string header;
    // 24 bytes are the signature and file header, and 240 the 64-bit optional header with 16
    // directories. A smaller file may return less, so only the first 24 are required here.
    if (!image.read(peAt, 24 + 240, header) || header.size() < 24 ||
        header.compare(0, 4, std::string("PE\0\0", 4)) != 0) {
        file.problem = "its PE header is missing or lies past the end of the file (it may be cut short)";
        return file;
    }
    file.machine = static_cast<std::uint16_t>(u16(header, 4));
    const std::uint32_t sectionCount = u16(header, 6);
    const std::uint32_t optionalSize = u16(header, 20);
    file.dll = (u16(header, 22) & 0x2000) != 0;
    const std::size_t optional = 24;
    const std::uint32_t magic = u16(header, optional);
    // 0x10B marks the 32-bit layout and 0x20B the 64-bit one. The size test makes sure the entry
    // point's four bytes are present, as u32 would otherwise report a missing one as 0.
    if (header.size() < optional + 4 + 0x10 || (magic != 0x10B && magic != 0x20B)) {
        file.problem = "its optional header is missing or cut short";
        return file;
    }
    file.pe = true;
    file.entryPoint = u32(header, optional + 0x10);
    // The data directories follow the fields of the header's width.
    const std::size_t directories = optional + (magic == 0x10B ? 96 : 112);
    // The directory count is the last field before the directories. A header cut before it reads
    // as 0, so every directory then counts as absent.
    const std::uint32_t directoryCount = u32(header, directories - 4);
    image.headersSize = u32(header, optional + 60);
    const auto directory = [&](std::uint32_t index) {
        return index < directoryCount ? u32(header, directories + index * 8) : 0;
    };
    std::string table;
    // The table's place depends on the optional header size the file states, not on the layout.
    // The 64-bit sum keeps a huge peAt from wrapping round to a valid offset.
    const std::uint64_t tableAt = static_cast<std::uint64_t>(peAt) + 24 + optionalSize;
    const std::uint32_t wanted = std::min<std::uint32_t>(sectionCount, MaxSections);
    if (!image.read(tableAt, wanted * 40, table) || table.size() < wanted * 40) {
        file.problem = "its section table lies past the end of the file (it may be cut short)";
        return file;
    }
    std::uint64_t end = 0;
    for (std::uint32_t i = 0; i < wanted; ++i) {
        // The struct's order differs from the file's, where the virtual size comes before the
        // address and the raw size before the raw offset.
        const Section s{u32(table, i * 40 + 12), u32(table, i * 40 + 8), u32(table, i * 40 + 20),
                        u32(table, i * 40 + 16)};
        image.sections.push_back(s);
        // Sections without file bytes, such as zero-filled data, are left out because their offset
        // means nothing.
        if (s.rawSize)
            end = std::max(end, static_cast<std::uint64_t>(s.rawOffset) + s.rawSize);
    }
    // Data after the last section does no harm. Sections ending at 0x600 fit a file of 0x700 bytes
    // but not one of 0x500.
    file.whole = end <= size && sectionCount <= MaxSections;
    if (!file.whole)
        file.problem = "it is cut short, as its sections need " + std::to_string(end) + " bytes and the file has " +
                       std::to_string(size);
    // Read even when the file is not whole, so a cut file still tells what its remaining bytes
    // hold.
    if (const std::uint32_t exports = directory(0))
        readExports(image, exports, file);
    if (const std::uint32_t resources = directory(2))
        readVersion(image, resources, file);
    return file;
}

bool fileContains(std::uint64_t size, const ReadAt &read, const std::vector<std::string> &needles,
                  std::uint64_t limit)
{
    constexpr std::size_t Piece = 1 << 20;
    std::size_t longest = 0;
    for (const std::string &needle : needles)
        longest = std::max(longest, needle.size());
    std::string bytes;
    // Each piece starts a needle's length early, so none is missed across a border.
    for (std::uint64_t at = 0; at < std::min(size, limit); at += Piece) {
        // With a longest needle of 10 bytes the second piece starts at 1048566 instead of 1048576,
        // so a needle lying across the border is whole in it.
        const std::uint64_t from = at >= longest ? at - longest : 0;
        // A failed read gives the same answer as a search that found nothing.
        if (!read(from, Piece + (at - from), bytes))
            return false;
        for (const std::string &needle : needles)
            if (bytes.find(needle) != std::string::npos)
                return true;
    }
    return false;
}

std::string machineName(const PeFile &file)
{
    if (file.is32Bit())
        return "32-bit";
    if (file.is64Bit())
        return "64-bit";
    char text[32];
    std::snprintf(text, sizeof text, "machine 0x%X", static_cast<unsigned>(file.machine));
    return text;
}

} // namespace veltrane
