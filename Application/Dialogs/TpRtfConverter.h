#pragma once

#include "Application/Dialogs/TpRtfTables.h"

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class LayerTextObj;
struct TextRunStyle;

/// Converts the text object of a text layer to rich text (RTF 1, the small
/// subset the rich edit control exchanges: one font table, one colour
/// table, character formatting and the characters) and back, in memory.
///
/// The font and colour tables persist between calls: the writer appends the
/// fonts and colours of each text object to what earlier calls left, so a
/// written document may list fonts and colours it does not use (still valid
/// rich text, and it keeps font and colour numbers stable across a series
/// of writes); reading empties all three tables first.
///
/// Threads: UI thread only; one conversion at a time.
class TpRtfConverter {
public:
    /// What a read stopped at (0 read to the end).
    enum ParseError : int32_t {
        kParsedOk = 0,
        kUnbalancedClose = 1,    ///< a "}" with no open group
        kNoGroupMemory = 2,      ///< no memory to open a group
        kGroupsLeftOpen = 3,     ///< groups still open at the end
        kBadHexDigit = 4,        ///< not a hexadecimal digit after "\'"
        kBadKeywordKind = 5,     ///< a keyword-table entry of unknown kind
        kBadInputState = 6,      ///< the hexadecimal branch in another state
        kEndInControlWord = 7,   ///< the input ends after "\" or its "-"
        kControlWordTooLong = 8, ///< a keyword of 30 or more letters or a
                                 ///< parameter of 20 or more digits
    };

    TpRtfConverter();

    // The two directions ------------------------------------------------------
    /// The text object as rich text with single line feeds.
    ktString::IString rtfFromTextObject(const LayerTextObj* text);
    /// A new text object (nobody holds it yet) from the runs of the rich
    /// text; after a parse error, from the runs read before it. Never null.
    /// `parseError` receives the reader's result.
    LayerTextObj* textObjectFromRtf(const ktString::IString& rtf, int32_t* parseError = nullptr);
    LayerTextObj* textObjectFromRtf(const char* bytes, size_t size, int32_t* parseError = nullptr);

    /// A new text object from the run table (a trailing break run dropped).
    LayerTextObj* buildTextObject();

    // Tables ---------------------------------------------------------------------
    void clearTables();
    /// The Windows locale name of the set's code page, null without one.
    static const char* codePageName(int32_t charSet);
    /// The number of the first font entry whose name is exactly `name`, -1
    /// when none.
    int32_t fontNumberByName(const std::u16string& name) const;
    /// The name of entry `index` (0-based), a trailing ";" removed.
    std::u16string fontEntryName(size_t index) const;

    const std::vector<RtfFontEntry>& fonts() const { return fonts_; }
    const std::vector<RtfColorEntry>& colors() const { return colors_; }
    const std::vector<StringInfo>& runs() const { return runs_; }

    // Run building (the reader) ---------------------------------------------------
    // Each attribute setter starts a new run (with the attributes of the
    // last) when there is none or text was added since the last change.
    void setRunBold(bool on);
    void setRunItalic(bool on);
    void setRunUnderline(bool on);
    void setRunStrikeOut(bool on);
    void setRunFont(int32_t number);
    void setRunSize(int32_t points);
    void setRunColor(int32_t index);
    /// A byte, or a UTF-16 unit when `isUnicode`; a change between the two
    /// starts a new run. A NUL is dropped: runs are kept as C strings.
    void appendChar(int32_t c, bool isUnicode);
    /// Whether the run text is being added to holds UTF-16 units.
    bool lastRunIsUnicode() const;
    /// A font-table entry, unless one with the number exists.
    void addFontEntry(int32_t number);
    /// A byte, resp. a UTF-16 unit, of the current font entry's name; a NUL
    /// is dropped.
    void appendFontNameChar(int32_t byte);
    void appendFontNameUnit(char16_t unit);
    void setCurrentFontCharSet(int32_t charSet);
    void addColor(int32_t red);
    void setLastColorGreen(int32_t green);
    void setLastColorBlue(int32_t blue);
    void newRun();
    StringInfo* lastRun();
    void dropTrailingBreakRun();

    // Run queries ---------------------------------------------------------------------
    std::u16string runText(size_t index) const;
    std::u16string runFontName(size_t index) const;
    int32_t runCharSet(size_t index) const;
    ktColor runColor(size_t index) const;

private:
    const RtfFontEntry* fontByNumber(int32_t number) const;
    StringInfo& runToChange();
    // The writer's steps.
    void collectTables(const LayerTextObj& text, std::vector<StringInfo>& runs);
    void addFontIfNew(const std::u16string& name, int32_t charSet);
    void addColorIfNew(const ktColor& color);
    StringInfo makeRun(const char* utf8, const TextRunStyle& style) const;
    int32_t colorIndexOf(int32_t red, int32_t green, int32_t blue) const;
    std::string writeRtf(const std::vector<StringInfo>& runs) const;

    int32_t currentFontNumber_ = 0;
    bool runPending_ = false;
    std::vector<RtfFontEntry> fonts_;
    std::vector<StringInfo> runs_;
    std::vector<RtfColorEntry> colors_;
};

/// The process-wide converter, made on the first call.
TpRtfConverter* getRtfConverter();
