/*
 * Holds the fixed table of control words and the search over it. An entry's kind says how its
 * index is to be read: as a character code, a destination, a property or a special action. The
 * reader looks a word up by its bytes and length, then acts on the entry it gets, taking the
 * default value when no parameter was given or when the entry insists on it. Nothing here changes
 * at run time, so lookups share no mutable state.
 */
#include "Application/Dialogs/RtfKeywordTable.h"

#include <cstring>

namespace {
// Short aliases that keep each table row on one line. For this kind the index is the character
// itself, so several words may give the same one: "par" and an escaped line break both yield a
// newline.
constexpr RtfKeywordKind kChr = RtfKeywordKind::Character;
// Most destination words lead to kRtfDestSkip; only the font and colour tables have destinations
// of their own.
constexpr RtfKeywordKind kDst = RtfKeywordKind::Destination;
// Many words share kRtfPropLayout, so the index alone does not tell which of them was read.
constexpr RtfKeywordKind kPrp = RtfKeywordKind::Property;
constexpr RtfKeywordKind kSpc = RtfKeywordKind::Special;
} // namespace

// Layout words whose default is their whole meaning (a section break kind,
// a page number format, an alignment) take it whatever parameter follows.
const RtfKeyword rtfKeywordTable[] = {
    {"b", 1, false, kPrp, kRtfPropBold},
    {"cf", 0, false, kPrp, kRtfPropColor},
    {"f", 0, false, kPrp, kRtfPropFont},
    {"fs", 0, false, kPrp, kRtfPropFontSize},
    {"fcharset", 0, false, kPrp, kRtfPropFontCharSet},
    {"ul", 1, false, kPrp, kRtfPropUnderline},
    {"ulnone", 0, false, kPrp, kRtfPropUnderlineNone},
    {"i", 1, false, kPrp, kRtfPropItalic},
    {"strike", 1, false, kPrp, kRtfPropStrike},
    {"li", 0, false, kPrp, kRtfPropLayout},
    {"ri", 0, false, kPrp, kRtfPropLayout},
    {"fi", 0, false, kPrp, kRtfPropLayout},
    {"cols", 1, false, kPrp, kRtfPropLayout},
    {"sbknone", 0, true, kPrp, kRtfPropLayout},
    {"sbkcol", 1, true, kPrp, kRtfPropLayout},
    {"sbkeven", 2, true, kPrp, kRtfPropLayout},
    {"sbkodd", 3, true, kPrp, kRtfPropLayout},
    {"sbkpage", 4, true, kPrp, kRtfPropLayout},
    {"pgnx", 0, false, kPrp, kRtfPropLayout},
    {"pgny", 0, false, kPrp, kRtfPropLayout},
    {"pgndec", 0, true, kPrp, kRtfPropLayout},
    {"pgnucrm", 1, true, kPrp, kRtfPropLayout},
    {"pgnlcrm", 2, true, kPrp, kRtfPropLayout},
    {"pgnucltr", 3, true, kPrp, kRtfPropLayout},
    {"pgnlcltr", 4, true, kPrp, kRtfPropLayout},
    {"qc", 1, true, kPrp, kRtfPropLayout},
    {"ql", 0, true, kPrp, kRtfPropLayout},
    {"qr", 2, true, kPrp, kRtfPropLayout},
    {"qj", 3, true, kPrp, kRtfPropLayout},
    {"paperw", 12240, false, kPrp, kRtfPropLayout},
    {"paperh", 15480, false, kPrp, kRtfPropLayout},
    {"margl", 1800, false, kPrp, kRtfPropLayout},
    {"margr", 1800, false, kPrp, kRtfPropLayout},
    {"margt", 1440, false, kPrp, kRtfPropLayout},
    {"margb", 1440, false, kPrp, kRtfPropLayout},
    {"pgnstart", 1, true, kPrp, kRtfPropLayout},
    {"facingp", 1, true, kPrp, kRtfPropLayout},
    {"landscape", 1, true, kPrp, kRtfPropLayout},
    {"par", 0, false, kChr, '\n'},
    {"\n", 0, false, kChr, '\n'},
    {"\r", 0, false, kChr, '\n'},
    {"tab", 0, false, kChr, '\t'},
    {"ldblquote", 0, false, kChr, '"'},
    {"rdblquote", 0, false, kChr, '"'},
    {"bin", 0, false, kSpc, kRtfSpecialBinary},
    {"*", 0, false, kSpc, kRtfSpecialSkipDestination},
    {"'", 0, false, kSpc, kRtfSpecialHex},
    {"author", 0, false, kDst, kRtfDestSkip},
    {"buptim", 0, false, kDst, kRtfDestSkip},
    {"colortbl", 0, false, kDst, kRtfDestColorTable},
    {"comment", 0, false, kDst, kRtfDestSkip},
    {"creatim", 0, false, kDst, kRtfDestSkip},
    {"doccomm", 0, false, kDst, kRtfDestSkip},
    {"fonttbl", 0, false, kDst, kRtfDestFontTable},
    {"footer", 0, false, kDst, kRtfDestSkip},
    {"footerf", 0, false, kDst, kRtfDestSkip},
    {"footerl", 0, false, kDst, kRtfDestSkip},
    {"footerr", 0, false, kDst, kRtfDestSkip},
    {"footnote", 0, false, kDst, kRtfDestSkip},
    {"ftncn", 0, false, kDst, kRtfDestSkip},
    {"ftnsep", 0, false, kDst, kRtfDestSkip},
    {"ftnsepc", 0, false, kDst, kRtfDestSkip},
    {"header", 0, false, kDst, kRtfDestSkip},
    {"headerf", 0, false, kDst, kRtfDestSkip},
    {"headerl", 0, false, kDst, kRtfDestSkip},
    {"headerr", 0, false, kDst, kRtfDestSkip},
    {"info", 0, false, kDst, kRtfDestSkip},
    {"keywords", 0, false, kDst, kRtfDestSkip},
    {"operator", 0, false, kDst, kRtfDestSkip},
    {"pict", 0, false, kDst, kRtfDestSkip},
    {"printim", 0, false, kDst, kRtfDestSkip},
    {"private1", 0, false, kDst, kRtfDestSkip},
    {"revtim", 0, false, kDst, kRtfDestSkip},
    {"rxe", 0, false, kDst, kRtfDestSkip},
    {"stylesheet", 0, false, kDst, kRtfDestSkip},
    {"subject", 0, false, kDst, kRtfDestSkip},
    {"tc", 0, false, kDst, kRtfDestSkip},
    {"title", 0, false, kDst, kRtfDestSkip},
    {"txe", 0, false, kDst, kRtfDestSkip},
    {"xe", 0, false, kDst, kRtfDestSkip},
    {"red", 0, false, kPrp, kRtfPropRed},
    {"green", 0, false, kPrp, kRtfPropGreen},
    {"blue", 0, false, kPrp, kRtfPropBlue},
    {"{", 0, false, kChr, '{'},
    {"}", 0, false, kChr, '}'},
    {"\\", 0, false, kChr, '\\'},
};

// Computed here because the header declares the array without a bound, so sizeof works only where
// the initialiser is visible. It follows the table when rows are added or removed.
const int32_t rtfKeywordCount = int32_t(sizeof(rtfKeywordTable) / sizeof(rtfKeywordTable[0]));

// A linear search in table order; no word occurs twice, so the order affects only the speed. The
// result points into the constant table, stays valid for the whole run and must not be freed.
const RtfKeyword* findRtfKeyword(const char* keyword, int32_t length) {
    for (int32_t i = 0; i < rtfKeywordCount; ++i) {
        const char* k = rtfKeywordTable[i].keyword;
        // Comparing lengths first keeps a prefix from matching: "fs" with length 2 passes over "f"
        // and finds the font size entry. It also bounds memcmp, which reads exactly the given
        // bytes, so in "fs24" the digits are left alone. A length of 0 matches nothing, as no
        // entry is empty.
        if (std::strlen(k) == size_t(length) && std::memcmp(k, keyword, size_t(length)) == 0)
            return &rtfKeywordTable[i];
    }
    // Null is an ordinary result for an unknown word, so callers must test for it.
    return nullptr;
}
