// The writing half of the rich-text converter: the tables collected from a
// text object, and their rich-text form.
#include "Application/Dialogs/TpRtfConverter.h"

#include "Application/Dialogs/TpRtfCodePages.h"

#include "Components/PaintCore/Layers/LayerTextObj.h"

#include <cmath>
#include <string>

using ktString::IString;

namespace {

std::u16string rtfUnitsOf(const char* utf8) {
    if (!utf8 || !*utf8)
        return std::u16string();
    const IString text(utf8, ktString::UTF8);
    return std::u16string(text.asWChar(), text.length());
}

int32_t rtfByteOf(float component) {
    // Truncated, as the colour table keeps exact bytes.
    const float v = component * 255.0f;
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255 : int32_t(v);
}

int32_t rtfWholePoints(float size) {
    if (!std::isfinite(size))
        return 0;
    if (size >= 1.0e6f)
        return 1000000;
    if (size <= -1.0e6f)
        return -1000000;
    return int32_t(size);
}

/// A control word with its number: the prefix, the value in decimal and
/// what follows it.
void rtfAppendf(std::string& out, const char* prefix, int32_t value, const char* suffix = "") {
    out += prefix;
    out += std::to_string(value);
    out += suffix;
}

void rtfAppendHexByte(std::string& out, int32_t byte) {
    static const char kDigits[] = "0123456789ABCDEF";
    const unsigned v = unsigned(byte) & 0xFF;
    out += "\\'";
    out += kDigits[v >> 4];
    out += kDigits[v & 0xF];
}

/// Where the previous output ended, which decides how text may follow it.
enum class RtfWriterTail {
    Text,          ///< plain characters: text follows directly
    ControlWord,   ///< letters or digits of a control word: a space ends it
    UnicodeEscape, ///< "\uN?": a space right after it would be eaten
};

void rtfWriteRunText(std::string& out, const StringInfo& run, RtfWriterTail& tail) {
    if (run.chars.empty())
        return;
    if (run.isUnicode) {
        for (int32_t c : run.chars) {
            if (c == 10) {
                out += "\\par";
                tail = RtfWriterTail::ControlWord;
            } else {
                rtfAppendf(out, "\\u", c & 0xFFFF, "?");
                tail = RtfWriterTail::UnicodeEscape;
            }
        }
        return;
    }
    const int32_t first = run.chars.front() & 0xFF;
    bool firstDone = false;
    if (first < 0x80 && tail == RtfWriterTail::ControlWord) {
        out += ' ';
    } else if (first == ' ' && tail == RtfWriterTail::UnicodeEscape) {
        rtfAppendHexByte(out, first);
        firstDone = true;
    }
    for (size_t i = firstDone ? 1 : 0; i < run.chars.size(); ++i) {
        const int32_t b = run.chars[i] & 0xFF;
        if (b >= 0x80 || (b < 0x20 && b != '\n' && b != '\t')) {
            // Readers drop raw line ends and other control bytes, so those
            // travel as escapes like the upper half of the code page.
            rtfAppendHexByte(out, b);
        } else if (b == '\n') {
            out += "\\par\n";
        } else {
            if (b == '\\' || b == '{' || b == '}')
                out += '\\';
            out += char(b);
        }
    }
    tail = RtfWriterTail::Text;
}

} // namespace

IString TpRtfConverter::rtfFromTextObject(const LayerTextObj* text) {
    std::vector<StringInfo> runs;
    if (text)
        collectTables(*text, runs);
    const std::string rtf = writeRtf(runs);
    return IString(rtf.c_str(), ktString::UTF8);
}

void TpRtfConverter::collectTables(const LayerTextObj& text, std::vector<StringInfo>& runs) {
    for (int32_t i = 0; i < text.runCount; ++i) {
        const TextRunStyle* style = text.getRunStyle(i);
        addFontIfNew(rtfUnitsOf(style->fontName), style->charset);
        addColorIfNew(style->color);
    }
    for (int32_t i = 0; i < text.runCount; ++i)
        runs.push_back(makeRun(text.getText(i), *text.getRunStyle(i)));
}

void TpRtfConverter::addFontIfNew(const std::u16string& name, int32_t charSet) {
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (fontEntryName(i) == name)
            return;
    RtfFontEntry font;
    // The next number is the count of entries, unless a table read earlier
    // left that number taken.
    font.number = int32_t(fonts_.size());
    while (fontByNumber(font.number))
        ++font.number;
    font.charSet = charSet;
    std::string bytes;
    if (TpRtfCodePages::encode(charSet, name, bytes)) {
        for (char b : bytes)
            font.name.push_back(int32_t(static_cast<signed char>(b)));
    } else {
        // Characters the font's code page lacks are kept as UTF-16 units,
        // so that the name reads back as it was.
        for (size_t i = 0; i < name.size(); ++i) {
            size_t n = 1;
            if (name[i] >= 0xD800 && name[i] <= 0xDBFF && i + 1 < name.size())
                n = 2;
            const std::u16string one = name.substr(i, n);
            if (TpRtfCodePages::encode(charSet, one, bytes)) {
                for (char b : bytes)
                    font.name.push_back(int32_t(static_cast<signed char>(b)));
            } else {
                for (char16_t u : one)
                    font.name.push_back(RtfFontEntry::kUnit + int32_t(u));
            }
            i += n - 1;
        }
    }
    // Stored with its terminator, like a name read from rich text, so that
    // both kinds are written the same way and a name ending in ";" keeps it.
    font.name.push_back(';');
    fonts_.push_back(std::move(font));
}

void TpRtfConverter::addColorIfNew(const ktColor& color) {
    const RtfColorEntry entry{rtfByteOf(color.red), rtfByteOf(color.green), rtfByteOf(color.blue)};
    for (const RtfColorEntry& c : colors_)
        if (c.red == entry.red && c.green == entry.green && c.blue == entry.blue)
            return;
    colors_.push_back(entry);
}

int32_t TpRtfConverter::colorIndexOf(int32_t red, int32_t green, int32_t blue) const {
    for (size_t i = 0; i < colors_.size(); ++i) {
        const RtfColorEntry& c = colors_[i];
        if (std::abs(c.red - red) <= 1 && std::abs(c.green - green) <= 1 &&
            std::abs(c.blue - blue) <= 1)
            return int32_t(i) + 1;
    }
    return 0;
}

StringInfo TpRtfConverter::makeRun(const char* utf8, const TextRunStyle& style) const {
    StringInfo run;
    run.fontNumber = fontNumberByName(rtfUnitsOf(style.fontName));
    const RtfFontEntry* font = fontByNumber(run.fontNumber);
    const int32_t charSet = font ? font->charSet : 0;
    const std::u16string units = rtfUnitsOf(utf8);
    std::string bytes;
    if (TpRtfCodePages::encode(charSet, units, bytes)) {
        run.chars.reserve(bytes.size());
        for (char b : bytes)
            run.chars.push_back(int32_t(static_cast<signed char>(b)));
    } else {
        // One character outside the code page makes the whole run Unicode.
        run.chars.assign(units.begin(), units.end());
        run.isUnicode = 1;
    }
    run.size = rtfWholePoints(style.size);
    run.colorIndex = colorIndexOf(rtfByteOf(style.color.red), rtfByteOf(style.color.green),
                                  rtfByteOf(style.color.blue));
    run.bold = style.bold ? 1 : 0;
    run.italic = style.italic ? 1 : 0;
    run.underline = style.underline ? 1 : 0;
    run.strikeOut = style.strikeOut ? 1 : 0;
    return run;
}

std::string TpRtfConverter::writeRtf(const std::vector<StringInfo>& runs) const {
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl";
    for (const RtfFontEntry& font : fonts_) {
        rtfAppendf(out, "{\\f", font.number);
        rtfAppendf(out, "\\fnil\\fcharset", font.charSet, " ");
        RtfWriterTail tail = RtfWriterTail::Text;
        // The name ends in its ";" terminator, as read names do.
        for (const int32_t c : font.name) {
            if (c >= RtfFontEntry::kUnit) {
                rtfAppendf(out, "\\u", c - RtfFontEntry::kUnit, "?");
                tail = RtfWriterTail::UnicodeEscape;
                continue;
            }
            const int32_t b = c & 0xFF;
            if (b >= 0x80 || b < 0x20 || (b == ' ' && tail == RtfWriterTail::UnicodeEscape)) {
                rtfAppendHexByte(out, b);
            } else {
                if (b == '\\' || b == '{' || b == '}')
                    out += '\\';
                out += char(b);
            }
            tail = RtfWriterTail::Text;
        }
        out += "}";
    }
    out += "}\n{\\colortbl ;";
    for (const RtfColorEntry& c : colors_) {
        rtfAppendf(out, "\\red", c.red);
        rtfAppendf(out, "\\green", c.green);
        rtfAppendf(out, "\\blue", c.blue, ";");
    }
    out += "}\n\\viewkind4\\uc1\\pard";

    RtfWriterTail tail = RtfWriterTail::ControlWord;
    const StringInfo* previous = nullptr;
    for (const StringInfo& run : runs) {
        const size_t before = out.size();
        if (!previous) {
            rtfAppendf(out, "\\cf", run.colorIndex);
            if (run.underline)
                out += "\\ul";
            if (run.bold)
                out += "\\b";
            if (run.italic)
                out += "\\i";
            if (run.strikeOut)
                out += "\\strike";
            rtfAppendf(out, "\\f", run.fontNumber);
            rtfAppendf(out, "\\fs", run.size * 2);
        } else {
            // Only what changed since the run before.
            if (run.colorIndex != previous->colorIndex)
                rtfAppendf(out, "\\cf", run.colorIndex);
            if (run.underline != previous->underline)
                out += run.underline ? "\\ul" : "\\ulnone";
            if (run.bold != previous->bold)
                out += run.bold ? "\\b" : "\\b0";
            if (run.italic != previous->italic)
                out += run.italic ? "\\i" : "\\i0";
            if (run.strikeOut != previous->strikeOut)
                out += run.strikeOut ? "\\strike" : "\\strike0";
            if (run.fontNumber != previous->fontNumber)
                rtfAppendf(out, "\\f", run.fontNumber);
            if (run.size != previous->size)
                rtfAppendf(out, "\\fs", run.size * 2);
        }
        if (out.size() != before)
            tail = RtfWriterTail::ControlWord;
        rtfWriteRunText(out, run, tail);
        previous = &run;
    }
    if (previous) {
        if (previous->underline)
            out += "\\ulnone";
        if (previous->bold)
            out += "\\b0";
        if (previous->italic)
            out += "\\i0";
        if (previous->strikeOut)
            out += "\\strike0";
    }
    out += "}\n";
    return out;
}
