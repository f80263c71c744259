// Any bytes as a Veltrane.ini, analysed and printed as veltrane-check does:
// every finding quotes the line at its number (counted as an editor counts,
// with the module's own line beside it), and everything printed is text a
// terminal shows as it is, in lines of at most 80 characters.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/check/check_report.h"
#include "tools/ini/ini_findings.h"
#include "tools/ini/ini_text.h" // the documents only: the quotes are checked apart from its escaping

namespace {

using namespace veltrane;

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "contract broken: %s\n", what);
        std::abort();
    }
}

// The file's lines split as the module splits them (at LF only) and as an
// editor does (at CR LF, LF and a lone CR), with where each module line
// starts in the editor's count.
struct Lines {
    std::vector<std::string_view> module;
    std::vector<std::size_t> moduleStartsAt; // editor line of each module line
    std::vector<std::string_view> editor;
};

Lines linesOf(std::string_view bytes)
{
    Lines lines;
    std::size_t start = 0;
    lines.moduleStartsAt.push_back(1);
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        if (i == bytes.size()) {
            lines.editor.push_back(bytes.substr(start, i - start));
            break;
        }
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue; // the CR of a CR LF: the LF ends the line
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        const std::size_t end = i > 0 && bytes[i] == '\n' && bytes[i - 1] == '\r' ? i - 1 : i;
        lines.editor.push_back(bytes.substr(start, end - start));
        start = i + 1;
        if (bytes[i] == '\n')
            lines.moduleStartsAt.push_back(lines.editor.size() + 1);
    }
    for (std::size_t from = 0;;) {
        const std::size_t feed = bytes.find('\n', from);
        lines.module.push_back(bytes.substr(from, feed == std::string_view::npos ? feed : feed - from));
        if (feed == std::string_view::npos)
            break;
        from = feed + 1;
    }
    return lines;
}

// Whether the UTF-8 character at text[at] is one a terminal shows as it is;
// its length, or 0. Written apart from the tools' own escaping.
std::size_t shownAsItIs(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return lead >= 0x20 && lead != 0x7F ? 1 : 0;
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if (next < 0x80 || next > 0xBF)
            return 0;
        code = code << 6 | (next & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    // C1 controls; the marks that turn text around (U+061C, U+200E, U+200F,
    // U+202A-U+202E, U+2066-U+2069); the line and paragraph separators; and
    // the byte order mark, a character no one sees.
    if (code < 0xA0 || code == 0x061C || code == 0x200E || code == 0x200F ||
        (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0xFEFF)
        return 0;
    return length;
}

// A line of the file as a finding must quote it: without a final CR, every
// character the terminal shows as it is kept (but the quote's own '"' and
// '\\'), every other byte as \xHH, counted as four; cut after 60 with "...".
std::string expectedQuote(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::string quote;
    std::size_t characters = 0, at = 0;
    for (; at < line.size() && characters < 60; ++characters) {
        const std::size_t length = line[at] == '"' || line[at] == '\\' ? 0 : shownAsItIs(line, at);
        if (length > 0) {
            quote.append(line.substr(at, length));
            at += length;
            continue;
        }
        static const char hex[] = "0123456789ABCDEF";
        const auto byte = static_cast<unsigned char>(line[at++]);
        quote += {'\\', 'x', hex[byte >> 4], hex[byte & 15]};
        characters += 3;
    }
    return at < line.size() ? quote + "..." : quote;
}

void checkPrintable(std::string_view output)
{
    std::size_t column = 0;
    for (std::size_t at = 0; at < output.size();) {
        if (output[at] == '\n') {
            column = 0;
            ++at;
            continue;
        }
        const std::size_t length = shownAsItIs(output, at);
        check(length > 0, "nothing printed is a control or a byte of no whole character");
        at += length;
        check(++column <= 80, "no printed line is longer than 80 characters");
    }
}

bool sameFindings(const Analysis &a, const Analysis &b)
{
    if (a.findings.size() != b.findings.size() || a.unlisted != b.unlisted ||
        a.refusesToLoad != b.refusesToLoad)
        return false;
    for (std::size_t i = 0; i < a.findings.size(); ++i) {
        const Finding &x = a.findings[i], &y = b.findings[i];
        if (x.kind != y.kind || x.line != y.line || x.moduleLine != y.moduleLine || x.shown != y.shown ||
            x.what != y.what || x.fix != y.fix || x.ignoredBlock != y.ignoredBlock ||
            x.setting != y.setting || x.acting != y.acting || x.suggested != y.suggested)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const IniDocument document = moduleDocument(bytes);
    const Analysis analysis = analyseIni(bytes, document);
    // The tools keep only the settings' part of the document: it must answer as the whole one.
    const IniDocument settingsOnly = settingsDocument(bytes);
    for (const SettingLookup &lookup : settingLookups)
        check(settingsOnly.get(lookup.section, lookup.key, "\n") ==
                  document.get(lookup.section, lookup.key, "\n"),
              "the settings' part of the document holds each setting's value");
    check(sameFindings(analyseIni(bytes, settingsOnly), analysis),
          "the settings' part of the document gives the same analysis");
    const Lines lines = linesOf(bytes);
    for (const Finding &finding : analysis.findings) {
        check((finding.line == 0) == (finding.moduleLine == 0), "a finding has both line numbers or neither");
        if (finding.line == 0) {
            check(finding.shown.empty(), "a finding on the whole file quotes no line");
            continue;
        }
        check(finding.moduleLine <= lines.module.size(), "the module's line exists");
        check(finding.line <= lines.editor.size(), "the editor's line exists");
        if (finding.kind == FindingKind::EditorLineBreak) {
            check(finding.shown == expectedQuote(lines.editor[finding.line - 1]),
                  "the quote is the editor's line");
            check(finding.line >= lines.moduleStartsAt[finding.moduleLine - 1] &&
                      (finding.moduleLine == lines.module.size() ||
                       finding.line < lines.moduleStartsAt[finding.moduleLine]),
                  "the line lies in the module's");
        } else {
            check(finding.shown == expectedQuote(lines.module[finding.moduleLine - 1]),
                  "the quote is the module's line");
            check(finding.line == lines.moduleStartsAt[finding.moduleLine - 1],
                  "the line is where the editor shows it");
        }
    }
    std::ostringstream out;
    printFindings(out, analysis);
    printSettings(out, document);
    printVerdict(out, analysis, Installation{});
    const std::string printed = out.str();
    checkPrintable(printed);
    check(printed.size() <= 4096 + 1024 * analysis.findings.size(),
          "output stays bounded whatever the file holds");
    return 0;
}
