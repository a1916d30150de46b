// The rich text a rich edit streams in and out: font and colour tables,
// character formatting (face, size, colour, bold, italic, underline,
// strike-out) and characters, with "\uN" for those outside ASCII.
#include "Components/Platform/Dialogs/RichEditPrivate.h"

#include "Components/Platform/Dialogs/Controls.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <utility>

namespace PlatDlg {

namespace {

// No delimiter follows the digits, so whatever comes next must not be a digit or a space that
// belongs to the text; appendChar sees to that through wordOpen.
void appendNumber(std::string& out, const char* word, long value) {
    out += word;
    out += std::to_string(value);
}

// One character of text or a font name; ends a control word cleanly.
void appendChar(std::string& out, char16_t c, bool& wordOpen) {
    if (c >= 0x20 && c < 0x7F) {
        // The reader swallows one space after a control word. Without it, "\fs20" followed by the
        // text "5" would read back as "\fs205", and a leading space of the text would be lost.
        if (wordOpen)
            out += ' ';
        if (c == u'\\' || c == u'{' || c == u'}')
            out += '\\';
        out += static_cast<char>(c);
        wordOpen = false;
        return;
    }
    // "\uN" with a "?" for readers without Unicode; the "?" ends the word.
    appendNumber(out, "\\u", static_cast<int16_t>(c));
    out += '?';
    wordOpen = false;
}

} // namespace

// Works in two passes: the first gathers the distinct fonts and colours, the second writes each
// character preceded only by the properties that differ from the character before. `formats` needs
// at least as many entries as `text` has characters, as it is indexed without a check.
std::string richTextFromContent(const RichContent& content) {
    // A font entry is a face in a character set: one face in two sets is
    // two entries, or the second set would read back as the first.
    using Font = std::pair<std::u16string, BYTE>;
    // Kept in order of first use; an entry's position is the number that "\f" refers to.
    std::vector<Font> fonts;
    std::vector<COLORREF> colors;
    for (const RichFormat& f : content.formats) {
        if (std::find(fonts.begin(), fonts.end(), Font{f.face, f.charSet}) == fonts.end())
            fonts.emplace_back(f.face, f.charSet);
        if (std::find(colors.begin(), colors.end(), f.color) == colors.end())
            colors.push_back(f.color);
    }
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (size_t i = 0; i < fonts.size(); ++i) {
        appendNumber(out, "{\\f", static_cast<long>(i));
        appendNumber(out, "\\fnil\\fcharset", fonts[i].second);
        // "\fcharset" and its number have just been written, so the name needs a separating space,
        // as in "\fcharset0 Arial".
        bool wordOpen = true;
        for (char16_t c : fonts[i].first)
            appendChar(out, c, wordOpen);
        out += ";}";
    }
    // The lone ";" takes entry 0, so the collected colours count from 1, which is why "\cf" adds 1
    // to the position found.
    out += "}\n{\\colortbl ;";
    for (COLORREF c : colors) {
        appendNumber(out, "\\red", GetRValue(c));
        appendNumber(out, "\\green", GetGValue(c));
        appendNumber(out, "\\blue", GetBValue(c));
        out += ';';
    }
    out += "}\n\\viewkind4\\uc1\\pard";
    bool wordOpen = true;
    const RichFormat* last = nullptr;
    for (size_t i = 0; i < content.text.size(); ++i) {
        const RichFormat& f = content.formats[i];
        const size_t before = out.size();
        // With no previous character everything counts as changed, so the first one states its
        // colour, font and size in full.
        auto changed = [&](auto pick) { return !last || pick(*last) != pick(f); };
        if (changed([](const RichFormat& r) { return r.color; }))
            appendNumber(out, "\\cf",
                         static_cast<long>(std::find(colors.begin(), colors.end(), f.color) -
                                           colors.begin() + 1));
        struct Effect {
            DWORD bit;
            const char* on;
            const char* off;
        };
        // An off word is written only when an earlier character had the effect: bold "a" followed
        // by plain "b" gives "\b", "a", "\b0", "b", while a plain first character gets no effect
        // words.
        for (const Effect& e : {Effect{CFE_BOLD, "\\b", "\\b0"}, Effect{CFE_ITALIC, "\\i", "\\i0"},
                                Effect{CFE_UNDERLINE, "\\ul", "\\ulnone"},
                                Effect{CFE_STRIKEOUT, "\\strike", "\\strike0"}})
            if (changed([&](const RichFormat& r) { return r.effects & e.bit; }))
                out += (f.effects & e.bit) ? e.on : (last ? e.off : "");
        if (changed([](const RichFormat& r) { return Font{r.face, r.charSet}; }))
            appendNumber(out, "\\f",
                         static_cast<long>(std::find(fonts.begin(), fonts.end(),
                                                     Font{f.face, f.charSet}) -
                                           fonts.begin()));
        // "\fs" counts half-points, of which each is 10 twips: 200 twips become "\fs20". The
        // division drops a remainder, so 205 twips also give "\fs20".
        if (changed([](const RichFormat& r) { return r.twips; }))
            appendNumber(out, "\\fs", f.twips / 10);
        if (out.size() != before)
            wordOpen = true;
        last = &f;
        // Tested after the format words, so a paragraph mark carries its own format too. The
        // newline after "\par" ends the word, and the reader ignores it, so no space is needed
        // before the next character.
        if (content.text[i] == u'\r') {
            out += "\\par\n";
            wordOpen = false;
            continue;
        }
        appendChar(out, content.text[i], wordOpen);
    }
    // The text has no paragraph mark after its last character: nothing
    // closes the last paragraph.
    out += "}\n";
    return out;
}

namespace {

// Decides what becomes of a character in the current group: content, part of a font name, a colour
// separator, or nothing.
enum class Destination { Text, FontTable, ColorTable, Skip };

// Everything a "{" saves and its "}" brings back, so formatting set inside a group ends with it.
struct GroupState {
    RichFormat format;
    Destination destination = Destination::Text;
    int skipAfterUnicode = 1;
};

struct FontEntry {
    // The number given by "\f", which need not be the entry's position in the table.
    long number = 0;
    std::u16string name;
    BYTE charSet = 0;
};

// Reads the text once, front to back. It keeps a reference to the text and a pointer to the
// output, so both must outlive it, and it only appends to the output.
class Reader {
public:
    Reader(const std::string& rtf, const RichFormat& base, RichContent* out)
        : rtf_(rtf), out_(out) {
        state_.format = base;
    }

    bool run() {
        if (rtf_.compare(0, 5, "{\\rtf") != 0)
            return false;
        while (pos_ < rtf_.size()) {
            const char c = rtf_[pos_++];
            if (c == '{') {
                // The nested group starts with a copy of the outer state, destination included.
                // Inside the font table, a brace also begins a new entry.
                stack_.push_back(state_);
                if (state_.destination == Destination::FontTable) {
                    fonts_.push_back(FontEntry{});
                    fontOpen_ = true;
                }
            } else if (c == '}') {
                // A closing brace without a partner ends the reading; what was read so far still
                // counts as a success.
                if (stack_.empty())
                    break;
                state_ = stack_.back();
                stack_.pop_back();
            } else if (c == '\\') {
                controlWord();
            } else if (c == '\r' || c == '\n') {
                // Raw line breaks are only layout; paragraphs come from "\par".
                continue;
            } else {
                // Without the unsigned cast, a byte such as 0xE9 could be sign-extended to 0xFFE9
                // instead of becoming U+00E9.
                character(static_cast<unsigned char>(c));
            }
        }
        return true;
    }

private:
    void character(char16_t c) {
        switch (state_.destination) {
        case Destination::Skip:
            return;
        case Destination::FontTable:
            // Covers tables that list their fonts without a group around each.
            if (!fontOpen_) {
                fonts_.push_back(FontEntry{});
                fontOpen_ = true;
            }
            if (c == u';')
                fontOpen_ = false;
            else
                fonts_.back().name.push_back(c);
            return;
        case Destination::ColorTable:
            // Colour words only fill in the components; the ";" stores them. A leading ";" thus
            // stores black as entry 0, and the reset keeps components from leaking into the next
            // entry.
            if (c == u';') {
                colors_.push_back(RGB(red_, green_, blue_));
                red_ = green_ = blue_ = 0;
            }
            return;
        case Destination::Text:
            // Both grow together, which keeps one format for each character.
            out_->text.push_back(c);
            out_->formats.push_back(state_.format);
            return;
        }
    }

    void controlWord() {
        if (pos_ >= rtf_.size())
            return;
        const char first = rtf_[pos_];
        // A backslash with a non-letter is a complete symbol: it takes no number, and a space
        // after it is text.
        if (!std::isalpha(static_cast<unsigned char>(first))) {
            ++pos_;
            if (first == '\'') {
                // A byte of the code page; the upper half as Windows-1252's
                // Latin-1 part.
                const std::string hex = rtf_.substr(pos_, 2);
                pos_ = std::min(rtf_.size(), pos_ + 2);
                character(static_cast<char16_t>(std::strtol(hex.c_str(), nullptr, 16) & 0xFF));
            } else if (first == '*') {
                // Changes only the current group's state, so the closing brace restores the outer
                // destination.
                state_.destination = Destination::Skip;
            } else if (first == '\\' || first == '{' || first == '}') {
                character(static_cast<char16_t>(first));
            } else if (first == '~') {
                character(u' ');
            }
            return;
        }
        std::string word;
        while (pos_ < rtf_.size() && std::isalpha(static_cast<unsigned char>(rtf_[pos_])))
            word += rtf_[pos_++];
        // Tells "\b" from "\b0", as the value is 0 in both.
        bool hasValue = false;
        long value = 0;
        if (pos_ < rtf_.size() &&
            (rtf_[pos_] == '-' || std::isdigit(static_cast<unsigned char>(rtf_[pos_])))) {
            const size_t start = pos_++;
            while (pos_ < rtf_.size() && std::isdigit(static_cast<unsigned char>(rtf_[pos_])))
                ++pos_;
            value = std::strtol(rtf_.substr(start, pos_ - start).c_str(), nullptr, 10);
            hasValue = true;
        }
        // Only one space belongs to the word; a second one is text.
        if (pos_ < rtf_.size() && rtf_[pos_] == ' ')
            ++pos_;
        apply(word, hasValue, value);
    }

    void apply(const std::string& word, bool hasValue, long value) {
        RichFormat& f = state_.format;
        auto effect = [&](DWORD bit) {
            if (hasValue && value == 0)
                f.effects &= ~bit;
            else
                f.effects |= bit;
        };
        if (word == "fonttbl") {
            state_.destination = Destination::FontTable;
            fontOpen_ = false;
        } else if (word == "colortbl") {
            state_.destination = Destination::ColorTable;
        } else if (word == "stylesheet" || word == "info" || word == "pict" || word == "header" ||
                   word == "footer") {
            state_.destination = Destination::Skip;
        } else if (state_.destination == Destination::FontTable) {
            if (word == "f") {
                if (!fontOpen_) {
                    fonts_.push_back(FontEntry{});
                    fontOpen_ = true;
                }
                fonts_.back().number = value;
            } else if (word == "fcharset" && fontOpen_) {
                fonts_.back().charSet = static_cast<BYTE>(value);
            } else if (word == "u" && fontOpen_) {
                fonts_.back().name.push_back(static_cast<char16_t>(value));
                skipFallback();
            }
        } else if (state_.destination == Destination::ColorTable) {
            const int v = static_cast<int>(std::clamp<long>(value, 0, 255));
            if (word == "red")
                red_ = v;
            else if (word == "green")
                green_ = v;
            else if (word == "blue")
                blue_ = v;
        } else if (word == "f") {
            // The first entry with the number wins; an unknown number leaves the font as it was.
            for (const FontEntry& e : fonts_)
                if (e.number == value) {
                    f.face = e.name;
                    f.charSet = e.charSet;
                    break;
                }
        } else if (word == "fs") {
            // Half-points; a size past what the twips field holds becomes
            // the largest it holds, which writes and reads back the same.
            constexpr long kLargestHalfPoints = std::numeric_limits<LONG>::max() / 10;
            // A missing, zero or negative size keeps the current one. The limit is applied before
            // multiplying, so the product cannot overflow.
            if (hasValue && value > 0)
                f.twips = static_cast<LONG>(std::min(value, kLargestHalfPoints) * 10);
        } else if (word == "cf") {
            // Entry 0 is the automatic colour, whose ";" stands first.
            f.color = value >= 1 && static_cast<size_t>(value) < colors_.size()
                          ? colors_[static_cast<size_t>(value)]
                          : 0;
        } else if (word == "b") {
            effect(CFE_BOLD);
        } else if (word == "i") {
            effect(CFE_ITALIC);
        } else if (word == "ul") {
            effect(CFE_UNDERLINE);
        } else if (word == "ulnone") {
            f.effects &= ~CFE_UNDERLINE;
        } else if (word == "strike") {
            effect(CFE_STRIKEOUT);
        } else if (word == "plain") {
            // Clears the effects only; face, size and colour stay.
            f.effects = 0;
        } else if (word == "par" || word == "line") {
            // A line break within a paragraph is read as a paragraph end too.
            character(u'\r');
        } else if (word == "tab") {
            character(u'\t');
        } else if (word == "uc") {
            state_.skipAfterUnicode = static_cast<int>(std::clamp<long>(value, 0, 8));
        } else if (word == "u") {
            // The mask undoes the signed form: -3 becomes 0xFFFD.
            character(static_cast<char16_t>(value & 0xFFFF));
            skipFallback();
        }
    }

    // The characters standing in for a "\uN" for readers without Unicode.
    void skipFallback() {
        // A "\'xx" counts as one character though it spans four bytes. A brace or any other
        // backslash stops the skipping early, so group nesting and control words survive a short
        // fallback.
        for (int n = 0; n < state_.skipAfterUnicode && pos_ < rtf_.size(); ++n) {
            if (rtf_[pos_] == '\\' && pos_ + 1 < rtf_.size() && rtf_[pos_ + 1] == '\'')
                pos_ = std::min(rtf_.size(), pos_ + 4);
            else if (rtf_[pos_] == '{' || rtf_[pos_] == '}' || rtf_[pos_] == '\\')
                return;
            else
                ++pos_;
        }
    }

    const std::string& rtf_;
    RichContent* out_;
    size_t pos_ = 0;
    GroupState state_;
    std::vector<GroupState> stack_;
    std::vector<FontEntry> fonts_;
    // True while the last entry of fonts_ is still taking its name; that entry is touched only
    // then.
    bool fontOpen_ = false;
    std::vector<COLORREF> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
};

} // namespace

// Reads into a local first, so `out` is left untouched when the text is refused.
bool contentFromRichText(const std::string& rtf, const RichFormat& base, RichContent* out) {
    RichContent read;
    Reader reader(rtf, base, &read);
    if (!reader.run())
        return false;
    *out = std::move(read);
    return true;
}

} // namespace PlatDlg
