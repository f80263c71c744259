// Small PE files made by the tests themselves: headers of the width asked,
// one section with the bytes asked, and a version resource when a product
// name is given, laid out as a resource compiler lays them out.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace veltrane::test {

/// What a made PE file holds.
struct PeShape {
    std::uint16_t machine = 0x14C; ///< 0x14C 32-bit, 0x8664 64-bit
    bool dll = true;
    std::uint32_t entryPoint = 0x1000;
    std::string productName;   ///< a version resource with this ProductName; none when empty
    std::string text;          ///< bytes put into the section (a text the file carries)
    std::size_t keepBytes = 0; ///< cut the file after this many bytes; 0 keeps it whole
};

inline void put16(std::string &bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

inline void put32(std::string &bytes, std::size_t at, std::uint32_t value)
{
    put16(bytes, at, value & 0xFFFF);
    put16(bytes, at + 2, value >> 16);
}

inline std::string utf16(const std::string &text)
{
    std::string wide;
    for (const char c : text)
        wide += std::string{c, '\0'};
    return wide + std::string(2, '\0');
}

inline void padTo4(std::string &bytes)
{
    while (bytes.size() % 4)
        bytes += '\0';
}

/// One node of a version block: length, value length, type, key, value, children.
inline std::string versionNode(const std::string &key, const std::string &value, std::uint32_t valueLength,
                               bool text, const std::string &children)
{
    std::string node(6, '\0');
    node += utf16(key);
    padTo4(node);
    node += value;
    if (!children.empty())
        padTo4(node);
    node += children;
    put16(node, 0, static_cast<std::uint32_t>(node.size()));
    put16(node, 2, valueLength);
    put16(node, 4, text ? 1 : 0);
    return node;
}

inline std::string versionResource(const std::string &productName, const std::string &fileDescription = "")
{
    std::string string;
    for (const auto &[key, value] : {std::pair{"ProductName", productName}, {"FileDescription", fileDescription}}) {
        if (value.empty())
            continue;
        string += versionNode(key, utf16(value), static_cast<std::uint32_t>(value.size() + 1), true, "");
        padTo4(string);
    }
    std::string table = versionNode("040904B0", "", 0, true, string);
    padTo4(table);
    const std::string fileInfo = versionNode("StringFileInfo", "", 0, true, table);
    std::string fixed(52, '\0');
    put32(fixed, 0, 0xFEEF04BD);
    return versionNode("VS_VERSION_INFO", fixed, 52, false, fileInfo);
}

/// The bytes of a PE file of that shape; with fileDescription, its version
/// resource says that too; with exportName, it exports that one name.
inline std::string makePe(const PeShape &shape, const std::string &fileDescription = "",
                          const std::string &exportName = "")
{
    const bool wide = shape.machine == 0x8664;
    const std::uint32_t optionalSize = wide ? 0xF0 : 0xE0;
    std::string section;
    const bool versioned = !shape.productName.empty() || !fileDescription.empty();
    if (versioned) {
        // Type 16 (version) -> id 1 -> language 0x409 -> the data entry -> the block.
        section.assign(0x58, '\0');
        put16(section, 14, 1);
        put32(section, 16, 16);
        put32(section, 20, 0x80000018);
        put16(section, 0x18 + 14, 1);
        put32(section, 0x18 + 16, 1);
        put32(section, 0x18 + 20, 0x80000030);
        put16(section, 0x30 + 14, 1);
        put32(section, 0x30 + 16, 0x409);
        put32(section, 0x30 + 20, 0x48);
        const std::string block = versionResource(shape.productName, fileDescription);
        put32(section, 0x48, 0x1000 + 0x58);
        put32(section, 0x48 + 4, static_cast<std::uint32_t>(block.size()));
        section += block;
    }
    std::uint32_t exportsAt = 0, exportsSize = 0;
    if (!exportName.empty()) {
        // The export directory, one name-pointer and the name, after the resource.
        padTo4(section);
        exportsAt = static_cast<std::uint32_t>(section.size());
        std::string directory(40, '\0');
        put32(directory, 24, 1);
        put32(directory, 32, 0x1000 + exportsAt + 40);
        directory += std::string(4, '\0');
        put32(directory, 40, 0x1000 + exportsAt + 44);
        directory += exportName + '\0';
        exportsSize = static_cast<std::uint32_t>(directory.size());
        section += directory;
    }
    section += shape.text;
    while (section.size() % 0x200)
        section += '\0';
    std::string file(0x200, '\0');
    file[0] = 'M';
    file[1] = 'Z';
    put32(file, 0x3C, 0x80);
    file.replace(0x80, 4, std::string("PE\0\0", 4));
    put16(file, 0x84, shape.machine);
    put16(file, 0x86, 1);
    put16(file, 0x94, optionalSize);
    put16(file, 0x96, shape.dll ? 0x2102 : 0x0102);
    const std::size_t optional = 0x98;
    put16(file, optional, wide ? 0x20B : 0x10B);
    put32(file, optional + 0x10, shape.entryPoint);
    put32(file, optional + 60, 0x200);
    const std::size_t directories = optional + (wide ? 112 : 96);
    put32(file, directories - 4, 16);
    if (exportsSize) {
        put32(file, directories, 0x1000 + exportsAt);
        put32(file, directories + 4, exportsSize);
    }
    if (versioned) {
        put32(file, directories + 2 * 8, 0x1000);
        put32(file, directories + 2 * 8 + 4, static_cast<std::uint32_t>(section.size()));
    }
    const std::size_t table = optional + optionalSize;
    file.replace(table, 5, ".data");
    put32(file, table + 8, static_cast<std::uint32_t>(section.size()));
    put32(file, table + 12, 0x1000);
    put32(file, table + 16, static_cast<std::uint32_t>(section.size()));
    put32(file, table + 20, 0x200);
    file += section;
    if (shape.keepBytes)
        file.resize(shape.keepBytes);
    return file;
}

} // namespace veltrane::test
