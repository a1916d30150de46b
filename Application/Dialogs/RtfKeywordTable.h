#pragma once

#include <cstdint>

/// The control words the rich-text reader knows. Matching is exact and
/// case-sensitive; a word that is not here is ignored (or, after "\*",
/// skips its group).
enum class RtfKeywordKind : uint8_t {
    Character,   ///< stands for one character (`index`)
    Destination, ///< switches where the text of the group goes (`index`)
    Property,    ///< sets a formatting property (`index`, an RtfProperty)
    Special,     ///< changes how the next input is read (`index`)
};

/// The properties of `RtfKeywordKind::Property` entries. The page and
/// paragraph layout words are accepted and change nothing in a text layer.
enum RtfProperty : int32_t {
    kRtfPropBold,
    kRtfPropItalic,
    kRtfPropUnderline,
    kRtfPropUnderlineNone,
    kRtfPropStrike,
    kRtfPropFont,
    kRtfPropFontSize,
    kRtfPropFontCharSet,
    kRtfPropColor,
    kRtfPropRed,
    kRtfPropGreen,
    kRtfPropBlue,
    kRtfPropLayout, ///< page, section and paragraph layout: no effect
};

/// The destinations of `RtfKeywordKind::Destination` entries.
enum RtfDestination : int32_t {
    kRtfDestNormal = 0,
    kRtfDestSkip = 1,
    kRtfDestFontTable = 2,
    kRtfDestColorTable = 3,
};

/// The actions of `RtfKeywordKind::Special` entries.
enum RtfSpecial : int32_t {
    kRtfSpecialBinary,
    kRtfSpecialHex,
    kRtfSpecialSkipDestination,
};

struct RtfKeyword {
    const char* keyword;
    /// The parameter when none is given, or always when `useDefault`.
    int32_t defaultValue;
    bool useDefault;
    RtfKeywordKind kind;
    int32_t index;
};

/// The 86 control words in lookup order.
extern const RtfKeyword rtfKeywordTable[];
extern const int32_t rtfKeywordCount;

/// The entry of the keyword (`length` bytes, no terminator needed), or null.
const RtfKeyword* findRtfKeyword(const char* keyword, int32_t length);
