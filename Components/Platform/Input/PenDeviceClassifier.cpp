/*
 * Decides whether a display device is a pen, an eraser or neither, from its name and the labels of
 * its valuators. loadOverrides reads the user's file and parseOverrides turns its text into rules,
 * which the caller keeps and hands to classify. There the rules are tried in file order before the
 * built-in table, and in both the first match wins. A line that cannot be read costs only itself.
 */
#include "Components/Platform/Input/PenDevicesPrivate.h"

#include "Components/Platform/Shell/UserFolders.h"

#include <algorithm>
#include <cstdio>
#include <fnmatch.h>

namespace PlatPen {

namespace {

// Bits, so that a row can ask for several at once and classify can test them with one mask.
constexpr unsigned kNeedsPressure = 0x1;
constexpr unsigned kNeedsTilt = 0x2;

// A row applies when the pattern matches and all bits in needs are present; otherwise the search
// goes on to the next row.
struct ClassRow {
    const char* namePattern;
    unsigned needs;
    Kind kind;
};

// Drivers name a tablet's tools after what they are ("... Pen stylus",
// "... Pen eraser", "... Pen Pen (0x...)", "... Pen Eraser (0x...)"), and
// the parts of a tablet that are not pens just as plainly (pucks, the pad
// with its keys, the touch surface). Names come first because a pad or a
// puck may carry pressure-like valuators; the valuators decide for pens
// with names of their own.
const ClassRow kClassTable[] = {
    {"*eraser*", 0, Kind::Eraser},
    {"*cursor*", 0, Kind::Other},
    {"*pad*", 0, Kind::Other},
    {"*finger*", 0, Kind::Other},
    {"*touch*", 0, Kind::Other},
    {"*stylus*", 0, Kind::Pen},
    {"*pen*", kNeedsPressure, Kind::Pen},
    {"*", kNeedsPressure | kNeedsTilt, Kind::Pen},
};

bool globMatches(const std::string& pattern, const std::string& name) {
    // Without FNM_PATHNAME or FNM_PERIOD a star also matches slashes and leading dots. c_str ends
    // at the first NUL, which is why parseOverrides refuses lines that hold one.
    return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        // Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 text stay as they
        // are.
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return out;
}

std::string_view trim(std::string_view text) {
    // The carriage return is included so that files with CRLF line ends read the same.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

unsigned valuatorsOf(const DeviceDescription& device) {
    unsigned have = 0;
    for (const std::string& label : device.valuators) {
        std::string l = lower(label);
        if (l == "abs pressure")
            have |= kNeedsPressure;
        else if (l == "abs tilt x" || l == "abs tilt y")
            have |= kNeedsTilt;
    }
    return have;
}

} // namespace

const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::Pen:
        return "pen";
    case Kind::Eraser:
        return "eraser";
    default:
        return "other";
    }
}

Kind classify(const DeviceDescription& device, const std::vector<OverrideRule>& overrides) {
    // Comes before the pointer test, so a rule can also name a device that the display does not
    // call a pointer.
    for (const OverrideRule& rule : overrides)
        if (globMatches(rule.pattern, device.name))
            return rule.kind;
    if (!device.pointer)
        return Kind::Other;
    const unsigned have = valuatorsOf(device);
    // Row order matters: "X Pen Eraser" matches "*eraser*" before "*pen*" is reached. "X Pen"
    // without pressure fails the "*pen*" row and then the last one, which also needs pressure, and
    // ends as Other.
    for (const ClassRow& row : kClassTable)
        if (globMatches(row.namePattern, device.name) && (have & row.needs) == row.needs)
            return row.kind;
    return Kind::Other;
}

std::vector<OverrideRule> parseOverrides(std::string_view text,
                                         std::vector<std::string>* problems) {
    std::vector<OverrideRule> rules;
    auto complain = [&](size_t line, const char* what) {
        if (problems)
            problems->push_back("line " + std::to_string(line) + ": " + what);
    };
    size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        // Always shortens text, which ends the loop: past the newline or, on a last line without
        // one, to nothing.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.find('\0') != std::string_view::npos) {
            complain(lineNumber, "holds a NUL byte");
            continue;
        }
        // The last '=' splits, so "a=b = pen" gives the pattern "a=b" and the kind "pen".
        size_t equals = line.rfind('=');
        if (equals == std::string_view::npos) {
            complain(lineNumber, "has no '='");
            continue;
        }
        std::string_view pattern = trim(line.substr(0, equals));
        std::string kind = lower(trim(line.substr(equals + 1)));
        if (pattern.empty()) {
            complain(lineNumber, "has no name pattern");
            continue;
        }
        OverrideRule rule;
        rule.pattern = std::string(pattern);
        if (kind == "pen")
            rule.kind = Kind::Pen;
        else if (kind == "eraser")
            rule.kind = Kind::Eraser;
        else if (kind == "other")
            rule.kind = Kind::Other;
        else {
            complain(lineNumber, "names no kind (pen, eraser or other)");
            continue;
        }
        rules.push_back(std::move(rule));
    }
    return rules;
}

// Empty when no configuration folder is known, which loadOverrides takes as no rules.
std::string overridePath() {
    std::string base = platConfigHome();
    return base.empty() ? std::string() : base + "/Quillmere/pen-devices";
}

std::vector<OverrideRule> loadOverrides() {
    const std::string path = overridePath();
    if (path.empty())
        return {};
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    constexpr size_t kLimit = 64 * 1024;
    std::string text(kLimit, '\0');
    size_t got = std::fread(text.data(), 1, kLimit, file);
    std::fclose(file);
    text.resize(got);
    if (got == kLimit) {
        // A line cut at the limit could read as another rule: it is dropped.
        size_t lastLine = text.rfind('\n');
        // Keeps everything up to and including the last newline; a single line that fills the
        // whole buffer leaves nothing.
        text.resize(lastLine == std::string::npos ? 0 : lastLine + 1);
        std::fprintf(stderr, "platform: %s is longer than %zu bytes; the rest is ignored\n",
                     path.c_str(), kLimit);
    }
    std::vector<std::string> problems;
    std::vector<OverrideRule> rules = parseOverrides(text, &problems);
    for (const std::string& p : problems)
        std::fprintf(stderr, "platform: %s, %s (skipped)\n", path.c_str(), p.c_str());
    return rules;
}

} // namespace PlatPen
