/*
 * Turns the bytes of an ini file, and the document the module makes of them, into findings for the
 * player. One Scan does it: run() maps the lone CRs and checks the file as a whole, then walks the
 * lines once, remembering the section each header opens for the key lines below it, and reports
 * afterwards what only the whole file can tell. Findings go through add() with line numbers that
 * count line feeds, as the module does; run() turns them into the editor's once all are made. A
 * limit on each kind keeps a big broken file from filling the list.
 */
#include "tools/ini/ini_findings.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "tools/ini/ini_scan.h"

namespace veltrane {
namespace scan {

// Matches letter case exactly, as the module does: "rainmodekey" gives null here and gets its
// advice about letter case in otherKeyLine. The pointer returned is into settingLookups, so
// callers may keep it and compare it.
const SettingLookup *settingNamed(std::string_view key)
{
    // Measured once: asked for every key line, the names' lengths added up.
    static const auto names = [] {
        std::array<std::string_view, settingLookups.size()> all;
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = settingLookups[i].key;
        return all;
    }();
    // names has the order of settingLookups, so one index serves both.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (key == names[i])
            return &settingLookups[i];
    return nullptr;
}

namespace {

// Whether name, letter case folded as the module folds it, is folded: a
// comparison per line that makes no string.
bool isFoldedName(std::string_view name, std::string_view folded)
{
    // Only name is folded here; folded must come in lower case already. The sizes are compared
    // first because std::equal reads as many characters of folded as name has.
    return name.size() == folded.size() && std::equal(name.begin(), name.end(), folded.begin(),
                                                      [](char a, char b) { return foldIniCase(a) == b; });
}

// section must be spelled as in settingLookups, so callers pass "Gameplay" or "KeysConfig" and not
// the file's own spelling.
std::string keysOf(std::string_view section)
{
    std::string list;
    for (const SettingLookup &lookup : settingLookups)
        if (section == lookup.section)
            list += (list.empty() ? "" : ", ") + std::string(lookup.key);
    return list;
}

} // namespace

// The order matters: editorLine needs the table countLoneCrs makes, scanLines stops at the offset
// checkFile finds, and reportShadowed needs the blocks scanLines gathers. UTF-16 text skips the
// line walk but still goes through the checks of settings.
Analysis Scan::run()
{
    countLoneCrs();
    readHotkeyCodes();
    checkFile();
    if (!isUtf16) {
        scanLines();
        reportShadowed();
    }
    checkSettings();
    reportIgnoredSettings();
    // Findings are made with the module's line numbers; the player sees the editor's.
    for (Finding &finding : result.findings)
        if (finding.moduleLine == 0 && finding.line != 0) {
            finding.moduleLine = finding.line;
            finding.line = editorLine(finding.line);
        }
    // The line a byte 0x1A cuts short is read up to it, but quoted whole, as the player sees it.
    if (scanned < bytes.size() && !isUtf16) {
        // EditorLineBreak findings are left out because they quote one line of the editor's, which
        // may be only a part of this module line.
        const std::size_t cutLine = lineOf(scanned);
        for (Finding &finding : result.findings)
            if (finding.moduleLine == cutLine && finding.kind != FindingKind::EditorLineBreak)
                finding.shown = escapedLine(lineAt(scanned));
    }
    std::stable_sort(result.findings.begin(), result.findings.end(),
                     [](const Finding &a, const Finding &b) { return a.line < b.line; });
    // result is a member, which a plain return would copy. The move empties it, so a Scan is good
    // for one run.
    return std::move(result);
}

// Spaces and further 0x1A bytes do not count as text: a file that merely ends in Ctrl+Z hides
// nothing from the module.
bool Scan::textFollows(std::size_t at) const
{
    for (; at < bytes.size(); ++at)
        if (!isIniSpace(bytes[at]) && bytes[at] != '\x1A')
            return true;
    return false;
}

// Lines count from 1, and an offset on a line feed belongs to the line it ends. Each call counts
// from the start of the file, so this is for single findings; scanLines keeps its own number
// instead.
std::size_t Scan::lineOf(std::size_t offset) const
{
    return static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + offset, '\n')) + 1;
}

std::string_view Scan::lineAt(std::size_t offset) const
{
    // The search goes back from offset - 1, so an offset on a line feed finds the start of the
    // line it ends. In "a\nbc\n", offsets 2 to 4 all give "bc". Offset 0 is handled apart, as
    // there is nothing before it and the byte there may itself be a line feed.
    const std::size_t start = bytes.rfind('\n', offset == 0 ? 0 : offset - 1);
    const std::size_t from = (start == std::string_view::npos || offset == 0) ? 0 : start + 1;
    return bytes.substr(from, bytes.find('\n', offset) - from);
}

// Fills loneCrs with pairs of a module line and the number of lone CRs up to and including that
// line, in rising order. "a\rb\rc\nd\re\n" gives (1, 2) and (2, 3). A line without a lone CR has
// no entry, so a file with ordinary line ends leaves the table empty.
void Scan::countLoneCrs()
{
    std::size_t line = 1, counted = 0, from = 0;
    for (std::size_t cr = bytes.find('\r'); cr != std::string_view::npos; cr = bytes.find('\r', cr + 1)) {
        if (cr + 1 < bytes.size() && bytes[cr + 1] == '\n')
            continue;
        // Counts line feeds only from the last lone CR on, so that all the counts together pass
        // over the file once, however many CRs it has.
        line += static_cast<std::size_t>(std::count(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                                    bytes.begin() + static_cast<std::ptrdiff_t>(cr), '\n'));
        from = cr;
        ++counted;
        if (!loneCrs.empty() && loneCrs.back().first == line)
            loneCrs.back().second = counted;
        else
            loneCrs.emplace_back(line, counted);
    }
}

std::size_t Scan::editorLine(std::size_t moduleLine) const
{
    if (moduleLine == 0)
        return 0;
    const auto after =
        std::lower_bound(loneCrs.begin(), loneCrs.end(), std::make_pair(moduleLine, std::size_t{0}));
    return moduleLine + (after == loneCrs.begin() ? 0 : std::prev(after)->second);
}

std::size_t Scan::editorLineOf(std::size_t offset) const
{
    const std::string_view line = lineAt(offset);
    const std::size_t start = static_cast<std::size_t>(line.data() - bytes.data());
    std::size_t breaks = 0;
    for (std::size_t at = start; at < offset; ++at)
        breaks += bytes[at] == '\r' && !(at + 1 < bytes.size() && bytes[at + 1] == '\n');
    return editorLine(lineOf(offset)) + breaks;
}

// Past ListedPerKind a finding is only counted in unlisted, so the texts passed in are dropped.
// Where a kind can come up on very many lines, callers ask counted() first and save making them.
void Scan::add(FindingKind kind, std::size_t line, std::string shown, std::string what, std::string fix)
{
    const auto index = static_cast<std::size_t>(kind);
    if (listed[index] == ListedPerKind) {
        ++result.unlisted[index];
        return;
    }
    ++listed[index];
    result.findings.push_back({kind, line, std::move(shown), std::move(what), std::move(fix)});
}

// Asked before the texts of a finding are made. True means that the finding is already counted and
// the caller must leave it there: calling add() as well would count it twice. False changes
// nothing, and the caller goes on to add().
bool Scan::counted(FindingKind kind)
{
    if (listing(kind))
        return false;
    ++result.unlisted[static_cast<std::size_t>(kind)];
    return true;
}

// Sets isUtf16 and scanned, on which the line walk depends. A huge file is reported and still read
// to the end, since the module reads it too.
void Scan::checkFile()
{
    if (bytes.size() > HugeFileBytes) {
        char size[32];
        std::snprintf(size, sizeof size, "%.1f MB", static_cast<double>(bytes.size()) / (1024.0 * 1024.0));
        add(FindingKind::HugeFile, 0, "",
            std::string("The file is ") + size +
                "; a Veltrane.ini written by hand is a few KB. The module reads all of it at every start of "
                "the game.",
            "check that this is the right file, or start again from the Veltrane.ini that comes with Veltrane.");
    }
    if (looksLikeUtf16(bytes)) {
        isUtf16 = true;
        add(FindingKind::Utf16, 1, escapedLine(lineAt(0)),
            "The file is saved as UTF-16 (\"Unicode\" in Notepad). The module reads it byte by byte, finds "
            "no setting in it and uses every default.",
            "save it again as ANSI or UTF-8 (in Notepad, File, Save As, then Encoding).");
        // Leaves before scanned is set and before the search for NUL bytes, which UTF-16 text is
        // full of: each plain ASCII letter has one.
        return;
    }
    // find gives npos when there is no such byte, and the minimum turns that into the file's size.
    // From here on, bytes before scanned are what the module reads.
    scanned = std::min(bytes.find('\x1A'), bytes.size());
    if (scanned < bytes.size() && textFollows(scanned + 1)) {
        const std::size_t line = lineOf(scanned);
        const std::size_t lineEnd = bytes.find('\n', scanned);
        const bool restOfLine =
            lineEnd == std::string_view::npos
                ? textFollows(scanned + 1)
                : !trimView(bytes.substr(scanned + 1, lineEnd - scanned - 1), true, true).empty();
        // The line with the byte is read up to it, so the first line wholly unseen is the next
        // one, in the editor's count. This number goes into the text, where run() cannot turn it
        // later.
        const std::size_t unseen = editorLineOf(scanned) + 1;
        add(FindingKind::EndOfFileByte, line, escapedLine(lineAt(scanned)),
            "This line holds the byte 0x1A (Ctrl+Z). On Windows the module stops reading the file there: it "
            "never sees " +
                std::string(restOfLine ? "the rest of this line and " : "") + "anything from line " +
                std::to_string(unseen) + " on.",
            "remove that byte (it shows as a small arrow or box in some editors).");
    }
    // Looks only at the part the module reads. One finding serves for all the NUL bytes: it stands
    // at the first and gives their number.
    const std::size_t nul = bytes.substr(0, scanned).find('\0');
    if (nul != std::string_view::npos) {
        const auto count =
            std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(scanned), '\0');
        add(FindingKind::NulBytes, lineOf(nul), escapedLine(lineAt(nul)),
            "This line holds a NUL byte (" + std::to_string(count) +
                " in the file). A file written by hand has none: the module takes it as an ordinary "
                "character, so a key holding one matches no setting and a number stops at it.",
            "save the file as plain text, or start again from the Veltrane.ini that comes with Veltrane.");
    }
}

void Scan::scanLines()
{
    // readName maps a folded section name to the spelling the module reads. It is filled from
    // document before the walk, because the spelling read need not be the one whose header comes
    // first in the file.
    for (const std::string_view known : {"KeysConfig", "Gameplay"})
        for (const auto &[name, entries] : document.sections)
            if (foldedIniName(name) == foldedIniName(known)) {
                readName[foldedIniName(known)] = name;
                break;
            }

    std::string_view rest = bytes.substr(0, scanned);
    bool reportedLong = false;
    // number counts the module's lines from 1. The loop ends when rest is empty, so a final line
    // feed starts no further line.
    for (std::size_t number = 1; !rest.empty(); ++number) {
        const std::size_t lineFeed = rest.find('\n');
        const std::string_view raw = rest.substr(0, lineFeed);
        rest.remove_prefix(lineFeed == std::string_view::npos ? rest.size() : lineFeed + 1);

        checkLineBreaks(number, raw);
        if (raw.size() > LongLineBytes && !reportedLong) {
            reportedLong = true;
            add(FindingKind::LongLine, number, escapedLine(raw),
                "This line is " + std::to_string(raw.size()) +
                    " bytes long; no setting needs more than a few. The file is surely not one written by "
                    "hand.",
                "check that this is the right file, or start again from the Veltrane.ini that comes with Veltrane.");
        }
        const IniLine line = readIniLine(raw);
        if (line.kind == IniLine::Kind::Header) {
            sawHeader = true;
            current = line.name;
            // Most of a file of many sections is only counted: its names are never copied.
            if (!isFoldedName(current, "keysconfig") && !isFoldedName(current, "gameplay")) {
                // Set before counted() can leave the iteration, so the key lines below are skipped
                // whether or not this header is listed. currentFold keeps its old value here,
                // which does no harm as keyLine returns on Unknown before using it.
                currentState = SectionState::Unknown;
                if (counted(FindingKind::UnknownSection))
                    continue;
                const std::string fold = foldedIniName(current);
                // A name over 40 characters can be no slip of the pen for either section, and the
                // distance to it would cost time for nothing; 99 puts it beyond the limit of 3.
                const std::size_t toKeys = fold.size() > 40 ? 99 : editDistance(fold, "keysconfig");
                const std::size_t toGameplay = fold.size() > 40 ? 99 : editDistance(fold, "gameplay");
                // An empty name must be ruled out, as every string starts with the empty one.
                // Prefixes catch what the distance misses: "key" is seven letters short of
                // "keysconfig" and still gets [KeysConfig] as its guess. "gamplay" passes by
                // distance alone, one letter from "gameplay".
                const bool keysPrefix = !fold.empty() && (fold.starts_with("keys") ||
                                                          std::string_view("keysconfig").starts_with(fold));
                const bool gamePrefix = !fold.empty() && (fold.starts_with("game") ||
                                                          std::string_view("gameplay").starts_with(fold));
                const bool near = std::min(toKeys, toGameplay) <= 3 || keysPrefix || gamePrefix;
                const char *guess =
                    (keysPrefix || (!gamePrefix && toKeys <= toGameplay)) ? "[KeysConfig]" : "[Gameplay]";
                add(FindingKind::UnknownSection, number, escapedLine(raw),
                    "The module reads only the sections [KeysConfig] and [Gameplay]; every line under [" +
                        escapedName(current) + "] is ignored.",
                    near ? "write " + std::string(guess) + " in its place if that is the section meant."
                         : "move its lines under [KeysConfig] or [Gameplay].");
                continue;
            }
            currentFold = foldedIniName(current);
            const std::string &fold = currentFold;
            // A section that document does not hold has no spelling yet; the first header met
            // supplies it, and later ones in another letter case count as shadowed.
            if (!readName.count(fold))
                readName[fold] = current;
            currentState = readName[fold] == current ? SectionState::Read : SectionState::Shadowed;
            // A section may be opened more than once. emplace keeps the line of its first header,
            // and try_emplace adds to the block already begun for that spelling.
            if (currentState == SectionState::Read)
                readHeaderLine.emplace(fold, number);
            else
                currentBlock =
                    &shadowed.try_emplace(std::string(current), Shadowed{number, raw, {}, 0}).first->second;
            continue;
        }
        if (line.kind == IniLine::Kind::Key)
            keyLine(number, raw, line);
    }
}

void Scan::checkLineBreaks(std::size_t number, std::string_view raw)
{
    // A CR at the very end is half of a CR LF, or the file's end: it hides nothing.
    const std::string_view body = !raw.empty() && raw.back() == '\r' ? raw.substr(0, raw.size() - 1) : raw;
    const std::size_t firstCr = body.find('\r');
    if (firstCr == std::string_view::npos || counted(FindingKind::EditorLineBreak))
        return;
    // What the editor shows after each lone CR: the lines the module reads as part of this one.
    const IniLine whole = readIniLine(raw);
    const IniLine alone = readIniLine(body.substr(0, firstCr));
    // Even when the parts after the CR are all blank or comments, the lone CR matters if they
    // change how the first part is read.
    const bool readOtherwise =
        whole.kind != alone.kind || whole.name != alone.name || whole.value != alone.value;
    std::size_t parts = 0, firstHidden = 0;
    std::string_view hiddenRaw;
    std::string names;
    std::size_t named = 0;
    // parts is the index of the part at hand, and the loop is left before it is raised, so it ends
    // one below their number. That is why the span below adds 1.
    for (std::size_t from = firstCr + 1;; ++parts) {
        const std::size_t cr = body.find('\r', from);
        const std::string_view part = body.substr(from, cr == std::string_view::npos ? cr : cr - from);
        const IniLine read = readIniLine(part);
        if (read.kind != IniLine::Kind::Blank && firstHidden == 0) {
            firstHidden = parts + 1;
            hiddenRaw = part;
        }
        const SettingLookup *setting = read.kind == IniLine::Kind::Key ? settingNamed(read.name) : nullptr;
        if (read.kind == IniLine::Kind::Header || setting) {
            // Only six names are written out, but named goes on counting, so nine of them end in
            // "and 3 more".
            if (named < 6)
                names += (named ? ", " : "") +
                         (setting ? std::string(setting->key) : "[" + escapedName(read.name) + "]");
            ++named;
        }
        if (cr == std::string_view::npos)
            break;
        from = cr + 1;
    }
    if (firstHidden == 0 && !readOtherwise)
        return;
    if (named > 6)
        names += " and " + std::to_string(named - 6) + " more";
    const std::size_t start = editorLine(number);
    const std::string span = "lines " + std::to_string(start) + " to " + std::to_string(start + parts + 1) +
                             " are one line to it (its line " + std::to_string(number) + ")";
    const std::string what =
        firstHidden ? "Notepad shows this on a line of its own, but a lone CR (a line break without a line "
                      "feed) comes "
                      "before it, and the module breaks lines only at line feeds: " +
                          span + ", so it never reads " + (named ? names : std::string("this line")) + "."
                    : "This line ends in a lone CR (a line break without a line feed), and the module breaks "
                      "lines only "
                      "at line feeds: " +
                          span + ", which it reads otherwise than line " + std::to_string(start) + " looks.";
    // Quoted as the editor shows the line, whole, even past a byte 0x1A.
    const std::size_t quoteStart =
        static_cast<std::size_t>((firstHidden ? hiddenRaw.data() : raw.data()) - bytes.data());
    const std::size_t quoteEnd = std::min(bytes.find_first_of("\r\n", quoteStart), bytes.size());
    add(FindingKind::EditorLineBreak, number, escapedLine(bytes.substr(quoteStart, quoteEnd - quoteStart)),
        what,
        "save the file with Windows line ends (CR LF); most editors offer it as \"line endings\" or \"EOL "
        "conversion\".");
    // back() is surely this finding: counted() returned false above, so add() had room for it.
    // Otherwise this would overwrite the lines of another one. Setting moduleLine here keeps run()
    // from turning the line again.
    Finding &made = result.findings.back();
    made.moduleLine = number;
    made.line = start + firstHidden;
}

// Sorts a key line by where it stands, and the order of the tests matters: before any header there
// is no section to speak of, and a shadowed block must be left before first is touched, or an
// ignored line would pass for the one the module uses.
void Scan::keyLine(std::size_t number, std::string_view raw, const IniLine &line)
{
    const SettingLookup *setting = settingNamed(line.name);
    if (!sawHeader) {
        if (counted(FindingKind::BeforeAnyHeader))
            return;
        add(FindingKind::BeforeAnyHeader, number, escapedLine(raw),
            "This line comes before any [section] header, so the module never reads it.",
            setting
                ? "move it under [" + std::string(setting->section) + "]."
                : std::string("move it under [KeysConfig] or [Gameplay], or make it a comment with \";\"."));
        return;
    }
    if (currentState == SectionState::Unknown)
        return; // told once, at the header
    if (currentState == SectionState::Shadowed) {
        Shadowed &block = *currentBlock;
        // Eight line numbers are enough for the report; keyCount goes on for the rest, so a block
        // of a million lines takes no more memory here.
        if (block.keyLines.size() < 8)
            block.keyLines.push_back(number);
        ++block.keyCount;
        ignoredKeyLine(number, raw, line, setting);
        return;
    }
    if (setting && isFoldedName(setting->section, currentFold)) {
        // The first line of a setting wins, as in the module. try_emplace leaves an entry that is
        // already there alone, so every later line is a duplicate of the one in place.
        const auto [place, isFirst] = first.try_emplace(setting->key);
        if (isFirst) {
            place->second = {number, escapedLine(raw), std::string(line.value), line.hasEquals};
            return;
        }
        if (counted(FindingKind::DuplicateKey))
            return;
        add(FindingKind::DuplicateKey, number, escapedLine(raw),
            std::string(setting->key) + " is set twice in [" + escapedName(current) +
                "]: the module takes the first (line " + std::to_string(editorLine(place->second.line)) +
                ") and ignores this one.",
            "remove one of the two lines.");
        return;
    }
    otherKeyLine(number, raw, line, setting);
}

void Scan::ignoredKeyLine(std::size_t number, std::string_view raw, const IniLine &line,
                          const SettingLookup *setting)
{
    // Whether the module uses something else is known only once every line is read.
    if (setting && isFoldedName(setting->section, currentFold)) {
        // A block of one line repeated gives the same for every line: worked out once.
        if (setting != lastIgnored.setting || line.value != lastIgnored.value)
            lastIgnored = {setting, line.value, ignoredLineGives(*setting, line.value)};
        const FindingCounts &gives = lastIgnored.gives;
        bool keep = false;
        // A line is kept for reportIgnoredSettings if at least one kind of finding it gives is
        // still short of its limit. All its counts then go to ignoredKept, those of full kinds
        // too, which may so pass the limit. A line that gives nothing is dropped.
        for (std::size_t kind = 0; kind < FindingKinds; ++kind)
            keep = keep || (gives[kind] && ignoredKept[kind] < ListedPerKind);
        FindingCounts &counts = keep ? ignoredKept : ignoredCounted;
        for (std::size_t kind = 0; kind < FindingKinds; ++kind)
            counts[kind] += gives[kind];
        if (keep)
            ignoredSettings.push_back({raw, number});
        return;
    }
    // Marks the end of the list before the call, so that only what otherKeyLine adds is flagged.
    // When it merely counts, nothing is added and nothing is flagged.
    const std::size_t from = result.findings.size();
    otherKeyLine(number, raw, line, setting);
    markIgnored(from);
}

void Scan::markIgnored(std::size_t from)
{
    for (std::size_t i = from; i < result.findings.size(); ++i)
        result.findings[i].ignoredBlock = true;
}

void Scan::otherKeyLine(std::size_t number, std::string_view raw, const IniLine &line,
                        const SettingLookup *setting)
{
    const std::string &fold = currentFold;
    // Both callers have already dealt with a setting in its own section, so one that gets here is
    // in the wrong one.
    if (setting) {
        if (counted(FindingKind::WrongSection))
            return;
        add(FindingKind::WrongSection, number, escapedLine(raw),
            std::string(setting->key) + " belongs under [" + setting->section +
                "]; the module never looks for it under [" + escapedName(current) +
                "], so this line is ignored.",
            "move this line under [" + std::string(setting->section) + "].");
        return;
    }
    // Tested before the missing "=", since text such as "[Gameplay] x" has none either and would
    // be told to become NAME = VALUE.
    if (!line.name.empty() && line.name.front() == '[') {
        if (counted(FindingKind::UnknownKey))
            return;
        add(FindingKind::UnknownKey, number, escapedLine(raw),
            "This is no section header: a header stands alone on its line, in square brackets. The module "
            "ignores the line, and the lines below still belong to [" +
                escapedName(current) + "].",
            "put the header on a line of its own, with any comment after a \";\".");
        return;
    }
    if (!line.hasEquals) {
        if (counted(FindingKind::NoEquals))
            return;
        add(FindingKind::NoEquals, number, escapedLine(raw),
            "This line has no \"=\": the module takes it all as the name of a key it does not know, and "
            "ignores it.",
            "write it as NAME = VALUE, or put \";\" in front to make it a comment.");
        return;
    }
    if (counted(FindingKind::UnknownKey))
        return;
    std::string nearSection;
    const std::string near = nearestSettingName(line.name, nearSection);
    std::string fix = "the keys of [" + escapedName(current) + "] are " +
                      keysOf(fold == "gameplay" ? "Gameplay" : "KeysConfig") + ".";
    // The most exact advice wins: a name that differs only in letter case, then a near name, with
    // its section if that is another one, and the list of keys when nothing is near.
    if (!near.empty() && foldedIniName(near) == foldedIniName(line.name))
        fix = "key names must match letter case exactly, so write " + near + ".";
    else if (!near.empty())
        fix = "write " + near + (foldedIniName(nearSection) == fold ? "" : " under [" + nearSection + "]") +
              " if that is the setting meant.";
    add(FindingKind::UnknownKey, number, escapedLine(raw),
        "The module knows no key named " + escapedName(line.name) + " and ignores this line.", fix);
}

// Runs after the walk because a block can be opened again further down, and its lines are told in
// one finding. Line numbers inside the text go through editorLine here, while headerLine stays the
// module's until run() turns it.
void Scan::reportShadowed()
{
    for (const auto &[name, block] : shadowed) {
        // A header in another letter case with no key lines under it hides nothing, so it is
        // passed over.
        if (block.keyLines.empty())
            continue;
        const std::string fold = foldedIniName(name);
        const std::string &read = readName[fold];
        std::string lines;
        for (std::size_t i = 0; i < block.keyLines.size(); ++i)
            lines += (i ? ", " : "") + std::to_string(editorLine(block.keyLines[i]));
        if (block.keyCount > block.keyLines.size())
            lines += " and " + std::to_string(block.keyCount - block.keyLines.size()) + " more";
        const auto header = readHeaderLine.find(fold);
        add(FindingKind::ShadowedSection, block.headerLine, escapedLine(block.header),
            "[" + escapedName(name) + "] and [" + escapedName(read) +
                "] differ only in letter case. The module reads only [" + escapedName(read) + "]" +
                (header != readHeaderLine.end() ? " (line " + std::to_string(editorLine(header->second)) + ")"
                                                : "") +
                " and ignores this block: line" + (block.keyCount > 1 ? "s " : " ") + lines +
                (block.keyCount > 1 ? " are" : " is") + " never read.",
            "merge the two into one [" + escapedName(read) + "] section.");
    }
}

} // namespace scan

// Counts findings past the limit of their kind too, so this can be more than findings.size().
std::size_t Analysis::total() const
{
    std::size_t count = findings.size();
    for (std::size_t more : unlisted)
        count += more;
    return count;
}

// asModuleReads must be the reading of these same bytes: the spelling of the sections that count
// is taken from it, and the lines are then judged by it.
Analysis analyseIni(std::string_view bytes, const IniDocument &asModuleReads)
{
    return scan::Scan(bytes, asModuleReads).run();
}

} // namespace veltrane
