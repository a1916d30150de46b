/*
 * Walks rich text byte by byte and turns it into calls on the converter, which receives the fonts,
 * colours and runs. parse picks a handler from the input state and the character; a backslash
 * leads through readControlWord to dispatchKeyword, which looks the word up and acts on its kind.
 * destination_ decides where characters end up, and braces save and restore it through
 * groupStack_. Handlers return 0 to go on; any other value ends parse at once, and nothing already
 * handed to the converter is undone. A reader serves one parse, since its position and state are
 * not reset.
 */
#include "Application/Dialogs/TpRtfReader.h"

#include "Application/Dialogs/RtfKeywordTable.h"
#include "Application/Dialogs/TpRtfConverter.h"

#include <climits>
#include <new>

namespace {

// Longer words and numbers than any writer produces: 29 letters and 19
// digits. Anything longer ends the read.
constexpr int32_t kRtfMaxKeywordLetters = 29;
constexpr int32_t kRtfMaxParameterDigits = 19;
// Bytes are read as unsigned, 0 to 255, so -1 cannot be mistaken for a byte such as 0xFF.
constexpr int kRtfEnd = -1;

bool isRtfLetter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isRtfDigit(int c) {
    return c >= '0' && c <= '9';
}

// Saturates, since plain narrowing would turn 5000000000 into 705032704; here it becomes
// 2147483647.
int32_t clampRtfParameter(int64_t value) {
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

} // namespace

TpRtfReader::TpRtfReader(TpRtfConverter& converter, const char* bytes, size_t size)
    : converter_(converter), bytes_(reinterpret_cast<const unsigned char*>(bytes)), size_(size) {}

// At the end pos_ stays where it is, so putBack after kRtfEnd would hand out the last byte again;
// callers test for the end before stepping back.
int TpRtfReader::nextChar() {
    return pos_ < size_ ? bytes_[pos_++] : kRtfEnd;
}

int32_t TpRtfReader::parse() {
    for (int c = nextChar(); c != kRtfEnd; c = nextChar()) {
        if (groupDepth_ < 0)
            return TpRtfConverter::kUnbalancedClose;
        int32_t result = 0;
        // Tested before the braces and the backslash, because binary data may hold those bytes and
        // they must not open groups or start words.
        if (inputState_ == kInputBinary) {
            result = handleChar(c, false);
        } else if (c == '{') {
            result = pushGroup();
        } else if (c == '}') {
            result = popGroup();
        } else if (c == '\\') {
            result = readControlWord();
        } else if (c == '\r' || c == '\n') {
            // Line ends in rich text are layout only.
        } else if (inputState_ == kInputNormal) {
            result = handleChar(c, false);
        } else if (inputState_ == kInputHex) {
            int digit = 0;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return TpRtfConverter::kBadHexDigit;
            // The first digit is the high one: "e9" gives 14, then 14 * 16 + 9 = 233.
            hexValue_ = hexValue_ * 16 + digit;
            if (++hexDigits_ == 2) {
                inputState_ = kInputNormal;
                result = handleChar(hexValue_, false);
            }
        } else {
            return TpRtfConverter::kBadInputState;
        }
        if (result != 0)
            return result;
    }
    if (groupDepth_ < 0)
        return TpRtfConverter::kUnbalancedClose;
    if (groupDepth_ > 0)
        return TpRtfConverter::kGroupsLeftOpen;
    return TpRtfConverter::kParsedOk;
}

// The new group keeps the destination of the one around it, so groups nested in skipped text are
// skipped too; popGroup brings the outer destination back.
int32_t TpRtfReader::pushGroup() {
    try {
        groupStack_.push_back({destination_, inputState_});
    } catch (const std::bad_alloc&) {
        return TpRtfConverter::kNoGroupMemory;
    }
    inputState_ = kInputNormal;
    ++groupDepth_;
    return 0;
}

int32_t TpRtfReader::popGroup() {
    if (groupStack_.empty())
        return TpRtfConverter::kUnbalancedClose;
    // Character formatting is not part of a group's saved state: a group
    // that turns bold on leaves the text after it bold.
    const SavedGroup saved = groupStack_.back();
    groupStack_.pop_back();
    destination_ = saved.destination;
    inputState_ = saved.inputState;
    --groupDepth_;
    return 0;
}

int32_t TpRtfReader::readControlWord() {
    int c = nextChar();
    if (c == kRtfEnd)
        return TpRtfConverter::kEndInControlWord;
    if (!isRtfLetter(c)) {
        // A control symbol: the character alone, no parameter.
        const char symbol = char(c);
        return dispatchKeyword(&symbol, 1, 0, false);
    }
    char keyword[kRtfMaxKeywordLetters];
    int32_t length = 0;
    for (; isRtfLetter(c); c = nextChar()) {
        if (length == kRtfMaxKeywordLetters)
            return TpRtfConverter::kControlWordTooLong;
        keyword[length++] = char(c);
    }
    bool negative = false;
    if (c == '-') {
        negative = true;
        c = nextChar();
        if (c == kRtfEnd)
            return TpRtfConverter::kEndInControlWord;
    }
    bool hasParameter = false;
    int32_t digits = 0;
    uint64_t value = 0;
    for (; isRtfDigit(c); c = nextChar()) {
        // Checked before the digit is added: 19 nines stay below 2^64, so value cannot wrap.
        // Leading zeros count towards the limit.
        if (digits == kRtfMaxParameterDigits)
            return TpRtfConverter::kControlWordTooLong;
        ++digits;
        hasParameter = true;
        value = value * 10 + uint64_t(c - '0');
    }
    if (hasParameter)
        digitsValue_ = int64_t(value); // 19 digits fit
    const int64_t signedValue = negative ? -int64_t(value) : int64_t(value);

    if (length == 1 && keyword[0] == 'u') {
        // The unit's low 16 bits, then the one fallback character "?"
        // (and a space after it) that stands in for readers without
        // Unicode.
        if (c == '?') {
            c = nextChar();
            if (c != ' ' && c != kRtfEnd)
                putBack();
        } else if (c != kRtfEnd) {
            putBack();
        }
        // Negative numbers wrap to the unit they stand for: -10179 becomes 55357, which is 0xD83D,
        // the first half of a surrogate pair.
        handleUnicode(char16_t(uint64_t(signedValue) & 0xFFFF));
        return 0;
    }
    // A space ends the word; any other character belongs to what follows.
    if (c != ' ' && c != kRtfEnd)
        putBack();
    return dispatchKeyword(keyword, length, clampRtfParameter(signedValue), hasParameter);
}

// The meaning of the entry's index depends on its kind: a character code, a destination, a
// property or a special action.
int32_t TpRtfReader::dispatchKeyword(const char* keyword, int32_t length, int32_t parameter,
                                     bool hasParameter) {
    const RtfKeyword* entry = findRtfKeyword(keyword, length);
    if (!entry) {
        // An unknown word after "\*" makes its whole group skipped.
        if (skipIfUnknown_)
            destination_ = kRtfDestSkip;
        skipIfUnknown_ = false;
        return 0;
    }
    // Cleared before the switch, because handleSpecialKeyword may set it again for the word that
    // follows.
    skipIfUnknown_ = false;
    switch (entry->kind) {
    case RtfKeywordKind::Character:
        return handleChar(entry->index, true);
    case RtfKeywordKind::Destination:
        enterDestination(entry->index);
        return 0;
    case RtfKeywordKind::Property:
        // A word without digits takes the table's default, and an entry with useDefault takes it
        // even when a number was given.
        if (entry->useDefault || !hasParameter)
            parameter = entry->defaultValue;
        if (destination_ != kRtfDestSkip)
            applyProperty(entry->index, parameter);
        return 0;
    case RtfKeywordKind::Special:
        return handleSpecialKeyword(entry->index);
    }
    return TpRtfConverter::kBadKeywordKind;
}

int32_t TpRtfReader::handleChar(int32_t c, bool fromKeyword) {
    // Counts before the destination is looked at, so bytes in skipped groups are counted too. With
    // a count of 3 the state returns to normal on the third byte, which still goes to the
    // destination.
    if (inputState_ == kInputBinary && --binaryCount_ <= 0)
        inputState_ = kInputNormal;
    switch (destination_) {
    case kRtfDestNormal:
        // Characters named by keywords (line breaks, tabs, quotes, braces)
        // are ASCII in every code page and in UTF-16: they join the run
        // being written, so "\par" inside Unicode text does not split it.
        converter_.appendChar(c, fromKeyword && converter_.lastRunIsUnicode());
        break;
    case kRtfDestFontTable:
        converter_.appendFontNameChar(c);
        break;
    default:
        break; // skipped text, and the colour table's ";" separators
    }
    return 0;
}

void TpRtfReader::handleUnicode(char16_t unit) {
    // Only text and font names take Unicode characters; in skipped groups
    // and the colour table they mean nothing.
    if (destination_ == kRtfDestNormal)
        converter_.appendChar(unit, true);
    else if (destination_ == kRtfDestFontTable)
        converter_.appendFontNameUnit(unit);
}

// A skipped group stays skipped whatever words it holds, and a destination other than the two
// tables is skipped as well; only closing the group ends that.
void TpRtfReader::enterDestination(int32_t destination) {
    if (destination_ == kRtfDestSkip)
        return;
    if (destination == kRtfDestFontTable || destination == kRtfDestColorTable)
        destination_ = destination;
    else
        destination_ = kRtfDestSkip;
}

int32_t TpRtfReader::handleSpecialKeyword(int32_t index) {
    // Binary data is honoured even in skipped groups: its bytes could hold braces, which would
    // upset the group count if read as markup.
    if (destination_ == kRtfDestSkip && index != kRtfSpecialBinary)
        return 0;
    switch (index) {
    case kRtfSpecialBinary:
        inputState_ = kInputBinary;
        binaryCount_ = digitsValue_;
        break;
    case kRtfSpecialHex:
        inputState_ = kInputHex;
        hexDigits_ = 0;
        hexValue_ = 0;
        break;
    case kRtfSpecialSkipDestination:
        skipIfUnknown_ = true;
        break;
    default:
        return TpRtfConverter::kBadKeywordKind;
    }
    return 0;
}

void TpRtfReader::applyProperty(int32_t property, int32_t value) {
    TpRtfConverter& c = converter_;
    const bool fontTable = destination_ == kRtfDestFontTable;
    switch (property) {
    case kRtfPropBold:
        c.setRunBold(value != 0);
        break;
    case kRtfPropItalic:
        c.setRunItalic(value != 0);
        break;
    case kRtfPropUnderline:
        c.setRunUnderline(value != 0);
        break;
    case kRtfPropUnderlineNone:
        c.setRunUnderline(false);
        break;
    case kRtfPropStrike:
        c.setRunStrikeOut(value != 0);
        break;
    case kRtfPropFont:
        // The same word declares a font inside the font table and selects one for the text
        // elsewhere.
        if (fontTable)
            c.addFontEntry(value);
        else
            c.setRunFont(value);
        break;
    case kRtfPropFontSize:
        // Rich text gives sizes in half points, and the division truncates: 25 gives 12.
        c.setRunSize(value / 2);
        break;
    case kRtfPropFontCharSet:
        if (fontTable)
            c.setCurrentFontCharSet(value);
        break;
    case kRtfPropColor:
        c.setRunColor(value);
        break;
    case kRtfPropRed:
        // Only red calls addColor; green and blue go to the setLastColor calls, so red has to come
        // first, as writeRtf prints it.
        c.addColor(value);
        break;
    case kRtfPropGreen:
        c.setLastColorGreen(value);
        break;
    case kRtfPropBlue:
        c.setLastColorBlue(value);
        break;
    default:
        break; // page and paragraph layout
    }
}
