// The scan behind analyseIni, shared by its two source files: one for the
// file and its lines, one for the values of the thirteen settings. Not for
// use outside them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "tools/ini/ini_findings.h"

namespace veltrane::scan {

/// The first time a setting appears in the block the module reads.
struct Occurrence {
    std::size_t line = 0;
    std::string shown;
    std::string value;
    bool hasEquals = false;
};

/// A section whose name differs from the one read only in letter case.
struct Shadowed {
    std::size_t headerLine = 0;
    std::string_view header;
    std::vector<std::size_t> keyLines; // the first few
    std::size_t keyCount = 0;
};

/// The setting a key line names exactly, as the module looks keys up; null for none.
const SettingLookup *settingNamed(std::string_view key);

/// Findings by kind.
using FindingCounts = std::array<std::size_t, FindingKinds>;

/// One analysis: the file and its lines first, then the settings.
class Scan {
  public:
    Scan(std::string_view bytes, const IniDocument &document) : bytes(bytes), document(document) {}

    Analysis run();

  private:
    void add(FindingKind kind, std::size_t line, std::string shown, std::string what, std::string fix);

    // Whether a finding of this kind would still be listed: suggestions cost
    // more than counting, and a file of a million mistakes lists only a few.
    bool listing(FindingKind kind) const { return listed[static_cast<std::size_t>(kind)] < ListedPerKind; }

    // Counts a finding past the listed ones; true when it was only counted.
    bool counted(FindingKind kind);

    // Whether some byte other than whitespace or 0x1A follows at.
    bool textFollows(std::size_t at) const;

    // The 1-based number of the line holding the byte at offset.
    std::size_t lineOf(std::size_t offset) const;

    // The whole line holding the byte at offset, without its line feed.
    std::string_view lineAt(std::size_t offset) const;

    // The line a player's editor shows for the start of the module's line number.
    std::size_t editorLine(std::size_t moduleLine) const;
    // The line a player's editor shows for the byte at offset.
    std::size_t editorLineOf(std::size_t offset) const;
    // Finds the lone CRs once, for editorLine.
    void countLoneCrs();
    // A module line that an editor shows as several: what the module never reads.
    void checkLineBreaks(std::size_t number, std::string_view raw);

    void checkFile();
    void scanLines();
    void keyLine(std::size_t number, std::string_view raw, const IniLine &line);
    // A key line that sets no setting of its section: wrong section, no key at all.
    void otherKeyLine(std::size_t number, std::string_view raw, const IniLine &line,
                      const SettingLookup *setting);
    void ignoredKeyLine(std::size_t number, std::string_view raw, const IniLine &line,
                        const SettingLookup *setting);
    // Marks the findings from index from on as lying in an ignored block.
    void markIgnored(std::size_t from);
    void reportShadowed();
    void checkSettings();
    void checkValue(const SettingLookup &lookup, const Occurrence &at, std::int32_t value);
    void checkSharedCodes(const std::map<std::string_view, std::int32_t> &codes);
    void reportUnreadable(const SettingLookup &lookup, const Occurrence *at, bool outOfRange,
                          bool ignored = false);
    void reportIgnoredSettings();
    void reportIgnoredLine(std::size_t number, std::string_view raw, const IniLine &line,
                           const SettingLookup &lookup);
    // The hotkeys' codes as the module reads them, known from the document alone.
    void readHotkeyCodes();
    // What an ignored setting's line with this value gives, by kind: what
    // reportIgnoredLine reports of it, known as soon as the line is read.
    FindingCounts ignoredLineGives(const SettingLookup &lookup, std::string_view value) const;
    // The first other hotkey the module reads with this code, if any.
    const SettingLookup *sharingCode(const SettingLookup &lookup, std::int32_t value) const;
    // An ignored hotkey line on a key another hotkey uses: merged, one would never act.
    void checkIgnoredSharedCode(const SettingLookup &lookup, const Occurrence &at, std::int32_t value);
    // What the module takes for a setting instead of an ignored line's value.
    std::string usedInstead(const SettingLookup &lookup) const;

    std::string_view bytes;
    const IniDocument &document;
    Analysis result;
    std::array<std::size_t, FindingKinds> listed{};
    bool isUtf16 = false;
    std::size_t scanned = 0; // bytes before the first 0x1A
    // (module line, lone CRs in it and every line before) for each line holding one.
    std::vector<std::pair<std::size_t, std::size_t>> loneCrs;

    enum class SectionState { Unknown, Read, Shadowed };
    bool sawHeader = false;
    std::string_view current; // the section's name, in bytes
    std::string currentFold;  // folded, for a section the module reads or shadows
    SectionState currentState = SectionState::Unknown;
    std::map<std::string, std::string> readName;       // folded known section -> name the module reads
    std::map<std::string, std::size_t> readHeaderLine; // folded known section -> first header read
    std::map<std::string, Shadowed> shadowed;          // exact name -> its lines
    Shadowed *currentBlock = nullptr;                  // of the section now, when shadowed
    std::map<std::string_view, Occurrence> first;      // setting -> where the module reads it
    // The settings' lines in blocks the module never reads, reported once
    // the lines the module does read are known. Their findings come after
    // every other, so a line is kept only while fewer than ListedPerKind
    // lines kept before it give one of its kinds: past that, each of its
    // findings would only be counted, and is counted at once. However many
    // lines such a block has, at most ListedPerKind for each kind are kept.
    struct IgnoredSetting {
        std::string_view raw;
        std::size_t number; // its module line
    };
    std::vector<IgnoredSetting> ignoredSettings;
    FindingCounts ignoredKept{};    // the findings the kept lines give, by kind
    FindingCounts ignoredCounted{}; // those of the lines not kept
    // The last ignored setting's line read, and what it gives.
    struct {
        const SettingLookup *setting = nullptr;
        std::string_view value;
        FindingCounts gives{};
    } lastIgnored;
    std::map<std::string_view, std::int32_t> readCodes; // hotkey -> the code the module reads
};

} // namespace veltrane::scan
