#pragma once

#include <cstdint>
#include <vector>

/// The three tables of the rich-text converter: fonts, colours and text
/// runs. The writer fills them from a text object and prints them; the
/// reader fills them from rich text and builds a text object from them.

/// One font of the font table.
struct RtfFontEntry {
    /// The number the text refers to it by ("\f3").
    int32_t number = 0;
    /// The face name: one element per byte in the code page of `charSet`
    /// (a signed char value), or, for a character that code page lacks, its
    /// UTF-16 unit plus `kUnit`; it ends in the ";" that closes it in the
    /// font table (unless the rich text it was read from left it out).
    std::vector<int32_t> name;
    /// Windows character-set number of the font.
    int32_t charSet = 0;

    static constexpr int32_t kUnit = 0x10000;
};

/// One colour of the colour table, components 0..255.
struct RtfColorEntry {
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
};

/// One run of text with its character formatting.
struct StringInfo {
    /// Bytes in the code page of the run's font, or UTF-16 units when
    /// `isUnicode` is set.
    std::vector<int32_t> chars;
    int32_t fontNumber = 0;
    /// Whole points.
    int32_t size = 0;
    /// 0 is the automatic colour (black), N the N-th colour-table entry.
    int32_t colorIndex = 0;
    uint8_t bold = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t isUnicode = 0;
};
