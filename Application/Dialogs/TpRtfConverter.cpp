/*
 * Turns rich text into the text object of a layer. A read empties the tables and hands the
 * converter to a reader, the builder methods collect fonts, colours and runs, and buildTextObject
 * resolves each run's font number and colour index at the end. Until then names and text stay as
 * undecoded bytes or UTF-16 units, so a character set set after the name still governs its
 * decoding. The builders share two pieces of state: currentFontNumber_ selects the font entry
 * being filled, and runPending_ records that text has arrived since the last attribute change.
 */
#include "Application/Dialogs/TpRtfConverter.h"

#include "Application/Dialogs/TpRtfCodePages.h"
#include "Application/Dialogs/TpRtfReader.h"

#include "Components/PaintCore/Layers/LayerTextObj.h"

#include <cstdio>
#include <cstring>

using ktString::IString;

namespace {

std::string rtfUtf8Of(const std::u16string& units) {
    if (units.empty())
        return std::string();
    const IString text(units.data(), uint32_t(units.size()));
    return text.asUTF8();
}

/// At most `limit` bytes of UTF-8 text, never cutting a character in two.
std::string rtfCutUtf8(std::string text, size_t limit) {
    if (text.size() <= limit)
        return text;
    size_t end = limit;
    // text[end] is the first byte to be dropped. While it is a continuation byte the cut would
    // split a character, so it moves back to the lead byte: "aé" is three bytes, and with limit 2
    // end goes from 2 to 1, leaving "a".
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

} // namespace

TpRtfConverter::TpRtfConverter() = default;

TpRtfConverter* getRtfConverter() {
    // Never deleted, so it stays usable while other statics are destroyed at exit.
    static TpRtfConverter* converter = new TpRtfConverter;
    return converter;
}

// Tables ------------------------------------------------------------------------------

void TpRtfConverter::clearTables() {
    fonts_.clear();
    runs_.clear();
    colors_.clear();
    currentFontNumber_ = 0;
    runPending_ = false;
}

const char* TpRtfConverter::codePageName(int32_t charSet) {
    return TpRtfCodePages::codePageName(charSet);
}

// The result points into fonts_ and holds only until an entry is added or the table is cleared.
const RtfFontEntry* TpRtfConverter::fontByNumber(int32_t number) const {
    for (const RtfFontEntry& font : fonts_)
        if (font.number == number)
            return &font;
    return nullptr;
}

std::u16string TpRtfConverter::fontEntryName(size_t index) const {
    std::u16string name;
    if (index >= fonts_.size())
        return name;
    const RtfFontEntry& font = fonts_[index];
    // Bytes are decoded in the font's code page a stretch at a time; units
    // (characters the code page lacks) go in as they are.
    std::string bytes;
    for (int32_t c : font.name) {
        if (c >= RtfFontEntry::kUnit) {
            // The bytes gathered so far must be decoded before the unit is added, or the name
            // would come out in the wrong order.
            name += TpRtfCodePages::decode(font.charSet, bytes);
            bytes.clear();
            name += char16_t(c - RtfFontEntry::kUnit);
        } else {
            bytes += char(c);
        }
    }
    name += TpRtfCodePages::decode(font.charSet, bytes);
    // Tested after decoding, so it compares a whole character and not a raw byte. Just one is
    // removed: "Arial;;" becomes "Arial;".
    if (!name.empty() && name.back() == u';')
        name.pop_back();
    return name;
}

int32_t TpRtfConverter::fontNumberByName(const std::u16string& name) const {
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (fontEntryName(i) == name)
            return fonts_[i].number;
    return -1;
}

// Run building ---------------------------------------------------------------------------

void TpRtfConverter::newRun() {
    StringInfo run;
    if (!runs_.empty()) {
        // This reference points into runs_, so the fields are copied before push_back, which may
        // move the elements. Only formatting is carried over, not the characters or their kind.
        const StringInfo& last = runs_.back();
        run.fontNumber = last.fontNumber;
        run.size = last.size;
        run.colorIndex = last.colorIndex;
        run.bold = last.bold;
        run.italic = last.italic;
        run.underline = last.underline;
        run.strikeOut = last.strikeOut;
    }
    runs_.push_back(std::move(run));
}

StringInfo* TpRtfConverter::lastRun() {
    return runs_.empty() ? nullptr : &runs_.back();
}

StringInfo& TpRtfConverter::runToChange() {
    // Attributes given before any text, or several in a row after text, all
    // go to one new run.
    if (runs_.empty() || runPending_)
        newRun();
    runPending_ = false;
    return runs_.back();
}

void TpRtfConverter::setRunBold(bool on) {
    runToChange().bold = on ? 1 : 0;
}
void TpRtfConverter::setRunItalic(bool on) {
    runToChange().italic = on ? 1 : 0;
}
void TpRtfConverter::setRunUnderline(bool on) {
    runToChange().underline = on ? 1 : 0;
}
void TpRtfConverter::setRunStrikeOut(bool on) {
    runToChange().strikeOut = on ? 1 : 0;
}
void TpRtfConverter::setRunFont(int32_t number) {
    runToChange().fontNumber = number;
}
void TpRtfConverter::setRunSize(int32_t points) {
    runToChange().size = points;
}
void TpRtfConverter::setRunColor(int32_t index) {
    runToChange().colorIndex = index;
}

void TpRtfConverter::appendChar(int32_t c, bool isUnicode) {
    // A text layer keeps each run as a C string, so a NUL would cut the run
    // short there and the text read would not be the text kept; NUL means
    // nothing in rich text, and it is dropped as it is read.
    if ((c & (isUnicode ? 0xFFFF : 0xFF)) == 0)
        return;
    runPending_ = true;
    const uint8_t mark = isUnicode ? 1 : 0;
    if (runs_.empty()) {
        newRun();
        runs_.back().isUnicode = mark;
    } else if (runs_.back().isUnicode != mark) {
        // A run holds one kind only, because runText converts it as a whole. A run still without
        // text just switches kind, which keeps the attributes set ahead of its text.
        if (!runs_.back().chars.empty())
            newRun();
        runs_.back().isUnicode = mark;
    }
    runs_.back().chars.push_back(c);
}

bool TpRtfConverter::lastRunIsUnicode() const {
    return !runs_.empty() && runs_.back().isUnicode != 0;
}

void TpRtfConverter::addFontEntry(int32_t number) {
    if (fontByNumber(number))
        return;
    RtfFontEntry font;
    font.number = number;
    fonts_.push_back(std::move(font));
    // The calls that fill the entry look it up by number, which stays valid when fonts_ grows and
    // moves its elements.
    currentFontNumber_ = number;
}

void TpRtfConverter::appendFontNameChar(int32_t byte) {
    // A face name is a C string too: NULs are dropped as in text.
    if ((byte & 0xFF) == 0)
        return;
    for (RtfFontEntry& font : fonts_)
        if (font.number == currentFontNumber_) {
            // Stored with its sign, so byte 0xE9 becomes -23; the char cast in fontEntryName gives
            // the same byte back.
            font.name.push_back(int32_t(static_cast<signed char>(byte)));
            return;
        }
}

void TpRtfConverter::appendFontNameUnit(char16_t unit) {
    if (unit == 0)
        return;
    for (RtfFontEntry& font : fonts_)
        if (font.number == currentFontNumber_) {
            // The offset marks the value as a unit; fontEntryName subtracts it again.
            font.name.push_back(RtfFontEntry::kUnit + int32_t(unit));
            return;
        }
}

void TpRtfConverter::setCurrentFontCharSet(int32_t charSet) {
    for (RtfFontEntry& font : fonts_)
        if (font.number == currentFontNumber_) {
            font.charSet = charSet;
            return;
        }
}

void TpRtfConverter::addColor(int32_t red) {
    // Red opens the entry and the green and blue setters complete the last one, so red must come
    // first; a component never given stays 0.
    colors_.push_back({red, 0, 0});
}

void TpRtfConverter::setLastColorGreen(int32_t green) {
    if (!colors_.empty())
        colors_.back().green = green;
}

void TpRtfConverter::setLastColorBlue(int32_t blue) {
    if (!colors_.empty())
        colors_.back().blue = blue;
}

void TpRtfConverter::dropTrailingBreakRun() {
    if (runs_.empty())
        return;
    const std::vector<int32_t>& chars = runs_.back().chars;
    // Only the last run is examined. A break that shares its run with other text stays, and so
    // does a run of CR and LF together.
    if (chars.empty() || (chars.size() == 1 && (chars[0] == 13 || chars[0] == 10)))
        runs_.pop_back();
}

// Run queries ------------------------------------------------------------------------------

std::u16string TpRtfConverter::runText(size_t index) const {
    std::u16string text;
    if (index >= runs_.size())
        return text;
    const StringInfo& run = runs_[index];
    const RtfFontEntry* font = fontByNumber(run.fontNumber);
    // A run whose font number has no entry reads as empty text, whether it holds bytes or units.
    if (!font || run.chars.empty())
        return text;
    if (run.isUnicode) {
        for (int32_t c : run.chars)
            text += char16_t(c & 0xFFFF);
        return text;
    }
    std::string bytes;
    bytes.reserve(run.chars.size());
    for (int32_t c : run.chars)
        bytes += char(c & 0xFF);
    // The run is decoded in one piece because a character may span two bytes: in set 128, 0x82
    // 0xA0 together give U+3042.
    return TpRtfCodePages::decode(font->charSet, bytes);
}

std::u16string TpRtfConverter::runFontName(size_t index) const {
    if (index >= runs_.size())
        return std::u16string();
    const int32_t number = runs_[index].fontNumber;
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i].number == number)
            return fontEntryName(i);
    return std::u16string();
}

int32_t TpRtfConverter::runCharSet(size_t index) const {
    if (index >= runs_.size())
        return 0;
    const RtfFontEntry* font = fontByNumber(runs_[index].fontNumber);
    return font ? font->charSet : 0;
}

ktColor TpRtfConverter::runColor(size_t index) const {
    // The automatic colour, and an index past the colour table, are black.
    if (index >= runs_.size())
        return ktColor(0, 0, 0, 1);
    const int32_t colorIndex = runs_[index].colorIndex;
    if (colorIndex < 1 || size_t(colorIndex) > colors_.size())
        return ktColor(0, 0, 0, 1);
    // Colour numbers count from 1, so index 1 is colors_[0]; components of 255, 128, 0 become 1.0,
    // about 0.502 and 0.
    const RtfColorEntry& entry = colors_[size_t(colorIndex) - 1];
    return ktColor(float(entry.red) / 255.0f, float(entry.green) / 255.0f,
                   float(entry.blue) / 255.0f, 1.0f);
}

// Reading ---------------------------------------------------------------------------------

LayerTextObj* TpRtfConverter::textObjectFromRtf(const IString& rtf, int32_t* parseError) {
    const char* bytes = rtf.asUTF8();
    // This overload stops at the first NUL, since the length comes from strlen; the other passes
    // on the size it is given.
    return textObjectFromRtf(bytes, std::strlen(bytes), parseError);
}

LayerTextObj* TpRtfConverter::textObjectFromRtf(const char* bytes, size_t size,
                                                int32_t* parseError) {
    // The tables are emptied before the read, not after it, so fonts(), colors() and runs() can
    // still be queried once the object is returned.
    clearTables();
    TpRtfReader reader(*this, bytes, size);
    const int32_t result = reader.parse();
    // Only failures are worth a console line; a text layer is read at every
    // edit and every playback step.
    if (result != kParsedOk)
        std::printf("error %d parsing rtf\n", int(result));
    if (parseError)
        *parseError = result;
    // Everything read before an error counts.
    return buildTextObject();
}

LayerTextObj* TpRtfConverter::buildTextObject() {
    // Must come before the runs are counted: "Hi" followed by a run holding only a CR gives one
    // run. It changes runs_, so a second call could drop another such run.
    dropTrailingBreakRun();
    if (runs_.empty())
        return new LayerTextObj;
    const size_t count = runs_.size();
    // Sized once and never grown, because textPointers keeps addresses inside these strings and
    // moving them could leave the pointers dangling. The arrays are locals, so the pointers end
    // with this function.
    std::vector<std::string> texts(count);
    std::vector<char*> textPointers(count);
    std::vector<TextRunStyle> styles(count);
    for (size_t i = 0; i < count; ++i) {
        texts[i] = rtfUtf8Of(runText(i));
        textPointers[i] = texts[i].data();
        TextRunStyle& style = styles[i];
        // One byte is kept back for the terminator, which the copy below includes through size() +
        // 1. A longer name is shortened at a character boundary, so it remains valid UTF-8.
        const std::string name = rtfCutUtf8(rtfUtf8Of(runFontName(i)), sizeof(style.fontName) - 1);
        std::memcpy(style.fontName, name.c_str(), name.size() + 1);
        const StringInfo& run = runs_[i];
        style.size = float(run.size);
        style.color = runColor(i);
        style.bold = run.bold;
        style.italic = run.italic;
        style.underline = run.underline;
        style.strikeOut = run.strikeOut;
        style.charset = runCharSet(i);
    }
    const float position[2] = {0.0f, 0.0f};
    return new LayerTextObj(textPointers.data(), styles.data(), int32_t(count), 1.0f, 1.0f, 0.0f,
                            position);
}
