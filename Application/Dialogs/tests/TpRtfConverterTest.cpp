// The rich-text converter of text layers: the exact text the writer
// produces, what the reader makes of hand-written rich text (including
// every error it reports), and round trips of styled text in the code
// pages of the listed character sets.

#include "Application/Dialogs/RtfKeywordTable.h"
#include "Application/Dialogs/TpRtfConverter.h"

#include "Components/PaintCore/Layers/LayerTextObj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using ktString::IString;
using namespace std::string_literals;

namespace {

// The defaults stand for an ordinary black run of 36 points in a font of character set 0, so a
// test names just what it changes. Expected runs are compared on these fields too, and an
// expectation that leaves the size alone therefore demands 36.
struct RunSpec {
    std::string text;
    std::string font = "Arial";
    float size = 36.0f;
    int red = 0, green = 0, blue = 0;
    bool bold = false, italic = false, underline = false, strike = false;
    int charSet = 0;
};

/// A text object of the runs, holding one reference.
ResourceRef<LayerTextObj> makeText(const std::vector<RunSpec>& runs) {
    std::vector<std::string> texts;
    std::vector<char*> pointers;
    std::vector<TextRunStyle> styles(runs.size());
    for (const RunSpec& r : runs)
        texts.push_back(r.text);
    // The pointers are taken in a second loop, once texts has stopped growing. Taken while strings
    // were still being pushed, they could dangle when the vector reallocated, since short strings
    // usually hold their characters inside the string object that moves.
    for (size_t i = 0; i < runs.size(); ++i) {
        pointers.push_back(texts[i].data());
        TextRunStyle& s = styles[i];
        // At most one byte less than the array is copied, so a longer name is cut and the last
        // byte keeps the value the style was created with.
        std::strncpy(s.fontName, runs[i].font.c_str(), sizeof s.fontName - 1);
        s.size = runs[i].size;
        s.color.setBytes(runs[i].red, runs[i].green, runs[i].blue, 255);
        s.bold = runs[i].bold;
        s.italic = runs[i].italic;
        s.underline = runs[i].underline;
        s.strikeOut = runs[i].strike;
        s.charset = runs[i].charSet;
    }
    const float position[2] = {0, 0};
    return ResourceRef<LayerTextObj>(
        new LayerTextObj(pointers.data(), styles.data(), int32_t(runs.size()), 1, 1, 0, position));
}

// The converter comes from the caller because it keeps its font and colour tables from one write
// to the next; tests that expect exact numbers start with a fresh one.
std::string writeRtf(TpRtfConverter& converter, const std::vector<RunSpec>& runs) {
    ResourceRef<LayerTextObj> text = makeText(runs);
    return converter.rtfFromTextObject(text.get()).asUTF8();
}

struct Read {
    ResourceRef<LayerTextObj> text;
    // Starts at -1 rather than 0, so a reader that stored no code would fail the checks for
    // success.
    int32_t error = -1;
};

Read readRtf(TpRtfConverter& converter, const std::string& rtf) {
    Read r;
    // The length goes along with the pointer, so a NUL in the middle of the input reaches the
    // reader instead of ending it. The text is kept even when an error is set, since tests check
    // what was read before the stop.
    r.text =
        ResourceRef<LayerTextObj>(converter.textObjectFromRtf(rtf.data(), rtf.size(), &r.error));
    return r;
}

int colorByte(float c) {
    // A byte stored as a fraction may come back a hair under its value, and cutting off the
    // decimals would then turn 100 into 99; rounding restores the byte.
    return int(std::lround(c * 255.0f));
}

/// The runs as the test tables write them.
std::vector<RunSpec> runsOf(const LayerTextObj& text) {
    std::vector<RunSpec> runs;
    for (int32_t i = 0; i < text.runCount; ++i) {
        const TextRunStyle& s = *text.getRunStyle(i);
        RunSpec r;
        // A run may answer null for its text, and a std::string must not be built from a null
        // pointer, so null becomes the empty string.
        r.text = text.getText(i) ? text.getText(i) : "";
        r.font = s.fontName;
        r.size = s.size;
        r.red = colorByte(s.color.red);
        r.green = colorByte(s.color.green);
        r.blue = colorByte(s.color.blue);
        r.bold = s.bold;
        r.italic = s.italic;
        r.underline = s.underline;
        r.strike = s.strikeOut;
        r.charSet = s.charset;
        runs.push_back(r);
    }
    return runs;
}

/// The runs with neighbours of one style joined: where a run is split (a
/// change between code-page bytes and Unicode) is the reader's own affair.
std::vector<RunSpec> styleSpansOf(const LayerTextObj& text) {
    std::vector<RunSpec> spans;
    // The temporary vector lives until the loop ends, so its runs can be taken by reference and
    // moved into the spans.
    for (RunSpec& r : runsOf(text)) {
        if (!spans.empty()) {
            RunSpec& last = spans.back();
            // Comparing with the last span, not the previous run, lets several pieces grow into
            // one: "a", "b" and "c" of one style become "abc".
            if (last.font == r.font && last.size == r.size && last.red == r.red &&
                last.green == r.green && last.blue == r.blue && last.bold == r.bold &&
                last.italic == r.italic && last.underline == r.underline &&
                last.strike == r.strike && last.charSet == r.charSet) {
                last.text += r.text;
                continue;
            }
        }
        spans.push_back(std::move(r));
    }
    return spans;
}

void expectRuns(const std::vector<RunSpec>& got, const std::vector<RunSpec>& want) {
    // A different count ends this helper at once, because the loop would otherwise index past a
    // shorter list. It ends the helper alone: the calling test goes on with its next case.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        EXPECT_EQ(got[i].text, want[i].text);
        EXPECT_EQ(got[i].font, want[i].font);
        EXPECT_EQ(got[i].size, want[i].size);
        EXPECT_EQ(got[i].red, want[i].red);
        EXPECT_EQ(got[i].green, want[i].green);
        EXPECT_EQ(got[i].blue, want[i].blue);
        EXPECT_EQ(got[i].bold, want[i].bold);
        EXPECT_EQ(got[i].italic, want[i].italic);
        EXPECT_EQ(got[i].underline, want[i].underline);
        EXPECT_EQ(got[i].strike, want[i].strike);
        EXPECT_EQ(got[i].charSet, want[i].charSet);
    }
}

// Ends inside the open font table group, so an expected text goes on with the font entries, or
// with the closing brace when there are none.
const char* const kHeader = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl";

} // namespace

// ---------------------------------------------------------------------------- writer

TEST(TpRtfConverter, WritesTheOneRunExampleExactly) {
    TpRtfConverter converter;
    RunSpec hi;
    hi.text = "Hi";
    hi.bold = true;
    // The size is written in half points, 36 giving \fs72, and black is \cf1 because the empty
    // entry before the first semicolon takes index 0. Bold is switched off again before the
    // closing brace.
    EXPECT_EQ(writeRtf(converter, {hi}), std::string(kHeader) +
                                             "{\\f0\\fnil\\fcharset0 Arial;}}\n"
                                             "{\\colortbl ;\\red0\\green0\\blue0;}\n"
                                             "\\viewkind4\\uc1\\pard\\cf1\\b\\f0\\fs72 Hi\\b0}\n");
}

TEST(TpRtfConverter, WritesAnEmptyTextAsTheBareFrame) {
    TpRtfConverter converter;
    // With no runs, neither table gets an entry. A null object must give the same frame, and
    // asking the same converter again shows that the first write added nothing to the tables.
    EXPECT_EQ(writeRtf(converter, {}),
              std::string(kHeader) + "}\n{\\colortbl ;}\n\\viewkind4\\uc1\\pard}\n");
    EXPECT_EQ(converter.rtfFromTextObject(nullptr).asUTF8(),
              std::string(kHeader) + "}\n{\\colortbl ;}\n\\viewkind4\\uc1\\pard}\n");
}

TEST(TpRtfConverter, WritesTheBodyOfStyledRuns) {
    RunSpec plain;
    plain.text = "ab";
    RunSpec bold = plain;
    bold.bold = true;
    RunSpec everything = plain;
    everything.underline = everything.bold = everything.italic = everything.strike = true;
    RunSpec fraction = plain;
    // The size loses its fraction before it is doubled: 12.5 becomes 12 and is written as \fs24,
    // where doubling first would have given \fs25.
    fraction.size = 12.5f;
    RunSpec grey = plain;
    grey.red = grey.green = grey.blue = 100;
    RunSpec nearGrey = plain;
    // One step away from grey in red and in blue. Both colours get an entry in the table, yet the
    // second run is matched to the first entry, so no \cf2 is written and the two texts join as
    // abab.
    nearGrey.red = 101;
    nearGrey.green = 100;
    nearGrey.blue = 99;
    RunSpec japanese = plain;
    // Neither character exists in code page 1252, so each is written as its decimal code, U+65E5
    // as 26085 and U+672C as 26412, followed by a question mark for readers that know no Unicode.
    // The line feed between them becomes \par, which needs no delimiter because the next backslash
    // ends it.
    japanese.text = "\xE6\x97\xA5\n\xE6\x9C\xAC"; // 日, line feed, 本
    RunSpec accents = plain;
    // The é is byte E9 of code page 1252 and is written as a hexadecimal escape, while the braces
    // and the backslash get a backslash before them. The \par needs a line end after it here, or
    // the x that follows would be read as part of the keyword.
    accents.text = "caf\xC3\xA9 {\\}\nx"; // café, braces, backslash, line feed
    RunSpec space = plain;
    // Starts with a space so that it can follow the question mark of a Unicode escape; there the
    // writer spells the space as \'20 and leaves the c as it is.
    space.text = " c";

    struct Case {
        const char* name;
        std::vector<RunSpec> runs;
        std::string colors; ///< the colour table after the leading ";"
        std::string body;   ///< after "\viewkind4\uc1\pard", before "}\n"
    };
    const std::vector<Case> cases = {
        {"bold then plain",
         {bold, plain},
         "\\red0\\green0\\blue0;",
         "\\cf1\\b\\f0\\fs72 ab\\b0 ab"},
        {"all styles closed at the end",
         {everything},
         "\\red0\\green0\\blue0;",
         "\\cf1\\ul\\b\\i\\strike\\f0\\fs72 ab\\ulnone\\b0\\i0\\strike0"},
        {"fraction of a point truncated",
         {fraction},
         "\\red0\\green0\\blue0;",
         "\\cf1\\f0\\fs24 ab"},
        {"two near colours, one index",
         {grey, nearGrey},
         "\\red100\\green100\\blue100;\\red101\\green100\\blue99;",
         "\\cf1\\f0\\fs72 abab"},
        {"characters outside the code page",
         {japanese},
         "\\red0\\green0\\blue0;",
         "\\cf1\\f0\\fs72\\u26085?\\par\\u26412?"},
        {"bytes, escapes and line feeds",
         {accents},
         "\\red0\\green0\\blue0;",
         "\\cf1\\f0\\fs72 caf\\'E9 \\{\\\\\\}\\par\nx"},
        {"a space after a Unicode escape",
         {japanese, space},
         "\\red0\\green0\\blue0;",
         "\\cf1\\f0\\fs72\\u26085?\\par\\u26412?\\'20c"},
        {"no delimiter between runs of one style",
         {plain, plain},
         "\\red0\\green0\\blue0;",
         "\\cf1\\f0\\fs72 abab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new converter for each case, as fonts and colours left from an earlier one would shift
        // the \f and \cf numbers expected here.
        TpRtfConverter converter;
        EXPECT_EQ(writeRtf(converter, c.runs),
                  std::string(kHeader) + "{\\f0\\fnil\\fcharset0 Arial;}}\n{\\colortbl ;" +
                      c.colors + "}\n\\viewkind4\\uc1\\pard" + c.body + "}\n");
    }
}

TEST(TpRtfConverter, KeepsTheFontsAndColoursOfEarlierWritesUntilARead) {
    TpRtfConverter converter;
    RunSpec first;
    first.text = "a";
    RunSpec second;
    second.text = "b";
    second.font = "DejaVu Sans";
    second.charSet = 204;
    second.red = 255;
    (void)writeRtf(converter, {first});
    // The first write took font 0 and colour 1, so this one gets font 1 and colour 2, and its
    // tables still list Arial and black although its only run uses neither.
    const std::string rtf = writeRtf(converter, {second});
    EXPECT_NE(rtf.find("{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset204 DejaVu Sans;}"),
              std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find("{\\colortbl ;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}"),
              std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find("\\cf2\\f1\\fs72 b}"), std::string::npos) << rtf;

    // A read empties the tables; a font number it left is not given twice.
    Read r = readRtf(converter, "{\\rtf1{\\fonttbl{\\f1 Serif;}}\\f1 x}");
    ASSERT_EQ(r.error, 0);
    // Arial is no longer font 0; the read left just Serif, under number 1. Arial is therefore
    // added anew and gets 2, because giving out 1 again would make \f1 mean two fonts.
    const std::string after = writeRtf(converter, {first});
    EXPECT_NE(after.find("{\\f1\\fnil\\fcharset0 Serif;}{\\f2\\fnil\\fcharset0 Arial;}"),
              std::string::npos)
        << after;
    EXPECT_NE(after.find("\\f2\\fs72 a}"), std::string::npos) << after;
}

// ---------------------------------------------------------------------------- reader

TEST(TpRtfConverter, TheKeywordTableHoldsEveryWordOnce) {
    EXPECT_EQ(rtfKeywordCount, 86);
    for (int32_t i = 0; i < rtfKeywordCount; ++i) {
        const RtfKeyword& k = rtfKeywordTable[i];
        SCOPED_TRACE(k.keyword);
        // Compares addresses, not spelling: if a word stood in the table twice, the lookup would
        // return one entry for both and the check would fail for the other.
        EXPECT_EQ(findRtfKeyword(k.keyword, int32_t(std::strlen(k.keyword))), &k);
    }
    EXPECT_EQ(findRtfKeyword("B", 1), nullptr); // case matters
    // Begins like the bold keyword but is longer, so a lookup that compared only the start would
    // wrongly match it.
    EXPECT_EQ(findRtfKeyword("bo", 2), nullptr);
}

TEST(TpRtfConverter, ReadsRunsFromHandWrittenRichText) {
    // Leaves the outermost group open, so a case built on it brings the closing brace itself or
    // omits it to provoke an error.
    const std::string arial = "{\\rtf1{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}";
    // Sizes here are in points while the input gives half points: \fs48 is 24. Text read before
    // any \fs has size 0, which is why many cases pass 0.
    auto run = [](std::string text, float size = 24, bool bold = false) {
        RunSpec r;
        r.text = std::move(text);
        r.size = size;
        r.bold = bold;
        return r;
    };
    RunSpec times = run("x", 10);
    times.font = "Times";
    // Byte E9 is é in the Western code page and й in the Cyrillic one, so the character set of the
    // font must steer the decoding.
    RunSpec cyrillic = run("\xD0\xB9", 0); // й
    cyrillic.font = "Cyr";
    cyrillic.charSet = 204;
    // The bytes 93 FA make one Shift-JIS character but arrive as two separate escapes, so the
    // reader cannot decode the first before it has the second.
    RunSpec shiftJis = run("\xE6\x97\xA5", 0); // 日
    shiftJis.font = "Mincho";
    shiftJis.charSet = 128;
    RunSpec styled = run("s", 0);
    styled.italic = styled.underline = styled.strike = true;
    RunSpec red = run("r", 0);
    red.red = 255;
    RunSpec blue = run("b", 0);
    blue.blue = 255;

    struct Case {
        const char* name;
        // Inputs holding a NUL are written with the s suffix, which keeps the full length of the
        // literal; a string made from a plain literal would end at the first NUL.
        std::string rtf;
        std::vector<RunSpec> runs;
        // Cases that stop early name the code they expect, and their runs list the text gathered
        // up to that point.
        int32_t error = 0;
    };
    // A new style shows only once text follows it: of \fs48\b\b0\fs10 just the last size, 5
    // points, is left. A \par that would form a final run of its own is dropped, but one that
    // joins the text before it stays. A negative Unicode value has 65536 added, so -4064 means
    // 61472, which is U+F020. Keywords may have 29 letters and parameters 19 digits; one more of
    // either stops the read.
    const std::vector<Case> cases = {
        {"bold on and off split runs",
         arial + "\\f0\\fs48 A\\b B\\b0 C}",
         {run("A"), run("B", 24, true), run("C")}},
        {"font and size switches split runs",
         "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Times;}}\\f0\\fs48 a\\f1\\fs20 x\\fs48\\f0 b}",
         {run("a"), times, run("b")}},
        {"attributes in a row make one run",
         arial + "\\f0 a\\fs48\\b\\b0\\fs10 b}",
         {run("a", 0), run("b", 5)}},
        {"the generator group of the rich edit control is skipped",
         arial + "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1\\pard\\f0\\fs20 hi\\par\n}",
         {run("hi\n", 10)}},
        {"unknown destinations are skipped",
         arial + "{\\info{\\title T}{\\author A}}{\\*\\unknowndest z}\\f0 ok{\\footer f}}",
         {run("ok", 0)}},
        {"a Unicode escape with a negative value",
         arial + "\\f0\\u-4064?}",
         {run("\xEF\x80\xA0", 0)}},
        {"the question mark after a Unicode escape is skipped",
         arial + "\\f0\\u8364?x}",
         {run("\xE2\x82\xAC", 0), run("x", 0)}},
        {"a space before the question mark is text",
         arial + "\\f0\\u8364 ?}",
         {run("\xE2\x82\xAC", 0), run(" ?", 0)}},
        {"a hexadecimal byte in the Western code page",
         arial + "\\f0 caf\\'e9}",
         {run("caf\xC3\xA9", 0)}},
        {"a hexadecimal byte in the Cyrillic code page",
         "{\\rtf1{\\fonttbl{\\f0\\fcharset204 Cyr;}}\\f0\\'e9}",
         {cyrillic}},
        {"two hexadecimal bytes of Shift-JIS",
         "{\\rtf1{\\fonttbl{\\f0\\fcharset128 Mincho;}}\\f0\\'93\\'fa}",
         {shiftJis}},
        {"a final paragraph alone is dropped", arial + "\\f0\\b a\\b0\\par}", {run("a", 0, true)}},
        {"a paragraph ending a longer run stays", arial + "\\f0 a\\par}", {run("a\n", 0)}},
        {"a backslash before a line end is a paragraph", arial + "\\f0 a\\\nb}", {run("a\nb", 0)}},
        {"tab, quotes and escaped braces",
         arial + "\\f0 a\\tab\\ldblquote\\{\\}\\\\\\rdblquote}",
         {run("a\t\"{}\\\"", 0)}},
        {"closing a group does not end bold",
         arial + "\\f0{\\b bold} more}",
         {run("bold more", 0, true)}},
        {"other styles and colours",
         "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0"
         "\\blue255;}\\f0\\i\\ul\\strike s\\i0\\ulnone\\strike0\\cf1 r\\cf2 b}",
         {styled, red, blue}},
        {"a colour index past the table is black",
         "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}\\f0\\cf7 k}",
         {run("k", 0)}},
        {"binary characters are text", arial + "\\f0\\bin2 {}x}", {run("{}x", 0)}},
        {"NULs in text are dropped, raw, escaped or Unicode",
         arial + "\\f0 a\0b\\'00c\\u0?d}"s,
         {run("abcd", 0)}},
        {"a NUL in a font name is dropped",
         "{\\rtf1{\\fonttbl{\\f0 Ar\\'00i\0al;}}\\f0 x}"s,
         {[] {
             RunSpec r;
             r.text = "x";
             // The input has no \fs, so the size must be 0 and not the default of 36.
             r.size = 0;
             return r;
         }()}},
        {"layout words change nothing", arial + "\\f0\\qc\\li720\\paperw100 c}", {run("c", 0)}},
        {"no font table, no text", "{\\rtf1\\fs20 abc}", {[] {
             RunSpec r;
             // Without a font table the letters abc are lost, but a run still comes back, with
             // empty text, an empty font name and the size from \fs20.
             r.text = "";
             r.font = "";
             r.size = 10;
             return r;
         }()}},
        {"an empty input", "", {}},
        {"groups left open", arial + "abc", {run("abc", 0)}, TpRtfConverter::kGroupsLeftOpen},
        {"a close with no open group",
         arial + "a}}",
         {run("a", 0)},
         TpRtfConverter::kUnbalancedClose},
        {"a lone close", "}", {}, TpRtfConverter::kUnbalancedClose},
        {"not a hexadecimal digit", arial + "a\\'zz}", {run("a", 0)}, TpRtfConverter::kBadHexDigit},
        {"the end after a backslash",
         arial + "a\\",
         {run("a", 0)},
         TpRtfConverter::kEndInControlWord},
        {"the end after a minus",
         arial + "a\\fs-",
         {run("a", 0)},
         TpRtfConverter::kEndInControlWord},
        {"a keyword of 30 letters",
         arial + "a\\" + std::string(30, 'k') + " b}",
         {run("a", 0)},
         TpRtfConverter::kControlWordTooLong},
        {"a keyword of 29 letters is read",
         arial + "a\\" + std::string(29, 'k') + " b}",
         {run("ab", 0)}},
        {"a parameter of 20 digits",
         arial + "a\\fs" + std::string(20, '9') + " b}",
         {run("a", 0)},
         TpRtfConverter::kControlWordTooLong},
        {"a parameter of 19 digits is read",
         arial + "a\\li" + std::string(19, '9') + " b}",
         {run("ab", 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TpRtfConverter converter;
        Read r = readRtf(converter, c.rtf);
        EXPECT_EQ(r.error, c.error);
        // Even empty input and a lone brace yield a text object, one without runs, so the pointer
        // is required in the failing cases too.
        ASSERT_TRUE(r.text);
        expectRuns(runsOf(*r.text.get()), c.runs);
    }
}

TEST(TpRtfConverter, AReadThatStoppedLeavesNothingForTheNext) {
    TpRtfConverter converter;
    // Stops inside a skipped group, in the hexadecimal state, two groups deep.
    Read bad = readRtf(converter, "{\\rtf1{\\*\\x{\\'4");
    // The open groups are what gets reported, although the input also ends between the two digits
    // of a hexadecimal escape.
    EXPECT_EQ(bad.error, TpRtfConverter::kGroupsLeftOpen);
    // Must use the same converter. A group count left over would report open groups again, a skip
    // left on would lose the text, and a half-read escape would take the opening brace for a
    // digit.
    Read good = readRtf(converter, "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ok}");
    EXPECT_EQ(good.error, 0);
    ASSERT_EQ(good.text->runCount, 1);
    EXPECT_STREQ(good.text->getText(0), "ok");
}

TEST(TpRtfConverter, ReadsBackWhatItWrote) {
    auto run = [](std::string text, std::string font, int charSet) {
        RunSpec r;
        r.text = std::move(text);
        r.font = std::move(font);
        r.charSet = charSet;
        r.size = 20;
        return r;
    };
    RunSpec styled = run("Styled ", "DejaVu Sans", 0);
    styled.bold = styled.italic = true;
    styled.size = 48;
    styled.red = 200;
    styled.green = 30;
    styled.blue = 40;
    RunSpec under = run("under\nline", "Liberation Serif", 0);
    under.underline = under.strike = true;
    under.blue = 255;
    // Holds characters that rich text gives a meaning of its own, both braces and the backslash,
    // and a tab inside the text.
    RunSpec braces = run("{a\\b}\tc", "Arial", 0);
    braces.size = 7;

    struct Case {
        const char* name;
        std::vector<RunSpec> runs;
    };
    // Runs must come back split exactly as given. The Japanese text and the Latin text after it
    // share one style but stay two runs, because the reader starts a new run where Unicode escapes
    // give way to code-page bytes. The Western case stays one run, as é, è and € have bytes in
    // code page 1252. The Turkish literal is broken before the e because a hexadecimal escape
    // would swallow that letter as another digit.
    const std::vector<Case> cases = {
        {"styled Latin runs", {styled, under, braces}},
        {"Western", {run("Caf\xC3\xA9 cr\xC3\xA8me \xE2\x82\xAC", "Arial", 0)}},
        {"Japanese in a Western font",
         {run("\xE6\x97\xA5\xE6\x9C\xAC\n\xE8\xAA\x9E", "Arial", 0), run(" and more", "Arial", 0)}},
        {"Central European", {run("Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87", "Arial CE", 238)}},
        {"Cyrillic", {run("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "Arial Cyr", 204)}},
        {"Greek", {run("\xCE\x93\xCE\xB5\xCE\xB9\xCE\xAC", "Arial Greek", 161)}},
        {"Turkish",
         {run("T\xC3\xBCrk\xC3\xA7"
              "e \xC4\x9F\xC4\xB1\xC5\x9F",
              "Arial Tur", 162)}},
        {"Hebrew", {run("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "Arial Hebrew", 177)}},
        {"Arabic", {run("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", "Arial Arabic", 178)}},
        {"Baltic", {run("\xC4\x84\xC4\x8D\xC4\x99\xC4\x97\xC5\xA1", "Arial Baltic", 186)}},
        {"Vietnamese", {run("Vi\xE1\xBB\x87t", "Arial Viet", 163)}},
        {"Thai", {run("\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA", "Tahoma", 222)}},
        {"Shift-JIS", {run("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\x86", "MS Gothic", 128)}},
        {"Korean", {run("\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", "Gulim", 129)}},
        {"Simplified Chinese", {run("\xE4\xB8\xAD\xE6\x96\x87", "SimSun", 134)}},
        {"Traditional Chinese", {run("\xE7\xB9\x81\xE9\xAB\x94", "MingLiU", 136)}},
        {"a font name outside its code page",
         {run("x", "\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D", 0)}}, // ＭＳ 明朝
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TpRtfConverter converter;
        const std::string rtf = writeRtf(converter, c.runs);
        // The read empties the tables that the write filled, so the fonts have to be found again
        // through the font table in the text.
        Read r = readRtf(converter, rtf);
        EXPECT_EQ(r.error, 0) << rtf;
        ASSERT_TRUE(r.text);
        expectRuns(runsOf(*r.text.get()), c.runs);
    }
}

TEST(TpRtfConverter, WritesWhatItReadSoThatItReadsBackTheSame) {
    const std::string arial = "{\\rtf1{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\\f0";
    struct Case {
        const char* name;
        std::string rtf;
    };
    // The second literal is split before 0fn because a 0 straight after \0 would be taken as part
    // of the same octal escape.
    const std::vector<Case> cases = {
        {"a break, a NUL and text in each of two runs", arial + "\\par\0x\\fs20\\par\0y}"s},
        {"NULs in a font table given twice",
         "{\\rtf1{\\fonttbl{\\f0\\f\x9d\xff t0}}\\f0\\par\0\0d\x9d {\\fonttbl{\0\0"
         "0fn\xff}}\\fs20\\\n\0n2 }"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TpRtfConverter converter;
        Read first = readRtf(converter, c.rtf);
        EXPECT_EQ(first.error, 0);
        ASSERT_TRUE(first.text);
        // No expected runs are written by hand here: the first read sets the standard and the
        // second must match it. Joined spans are compared because the rewritten text may divide
        // one style into different runs.
        const std::vector<RunSpec> firstRuns = styleSpansOf(*first.text.get());
        const std::string rtf = converter.rtfFromTextObject(first.text.get()).asUTF8();
        SCOPED_TRACE(rtf);
        Read again = readRtf(converter, rtf);
        EXPECT_EQ(again.error, 0);
        ASSERT_TRUE(again.text);
        expectRuns(styleSpansOf(*again.text.get()), firstRuns);
    }
}

TEST(TpRtfConverter, ReadsTheRichTextOfAnIString) {
    TpRtfConverter converter;
    const IString rtf(u"{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs30 w}");
    int32_t error = -1;
    ResourceRef<LayerTextObj> text(converter.textObjectFromRtf(rtf, &error));
    EXPECT_EQ(error, 0);
    ASSERT_EQ(text->runCount, 1);
    EXPECT_STREQ(text->getText(0), "w");
    EXPECT_EQ(text->getRunStyle(0)->size, 15.0f);
    // The input names no colour, which gives opaque black.
    EXPECT_EQ(text->getRunStyle(0)->color, ktColor(0, 0, 0, 1));
}
