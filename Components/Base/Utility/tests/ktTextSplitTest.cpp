/*
 * Covers the helpers that cut text into arguments, parts and lines, and those that join, escape or
 * sort strings. The two argument splitters differ in how they treat quotes: one rejects a quote
 * that touches other text, the other merges the pieces and honours backslash escapes. Both fill an
 * array passed by the caller and return an error whose code is the column of the problem. Tables
 * of cases feed most tests, with results converted to standard vectors so that they compare and
 * print easily.
 */
#include "Components/Base/Utility/ktTextSplit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ktString::CString;
using ktString::IString;

namespace {

std::vector<std::string> toVector(const ktCStringArray& array) {
    std::vector<std::string> out;
    // Passing the length keeps a zero byte inside a string, where a bare pointer would end the
    // copy.
    for (const CString& s : array)
        out.emplace_back(s.asChar(), s.length());
    return out;
}

std::vector<std::u16string> toVector(const ktIStringArray& array) {
    std::vector<std::u16string> out;
    for (const IString& s : array)
        out.emplace_back(s.asWChar(), s.length());
    return out;
}

using Strings = std::vector<std::string>;

struct TokenCase {
    const char* text;
    Strings arguments;
};

// Columns count from 1: in the text x followed by a blank and a quote, the quote is at index 2 and
// reported as 3.
struct TokenErrorCase {
    const char* text;
    int32_t column;
    const char* message;
    Strings completed; // arguments finished before the error
};

} // namespace

TEST(ktUtilSplitQuotedArguments, SplitsAtBlanksAndKeepsQuotedBlanks) {
    const TokenCase cases[] = {
        {"a \"bc\" d", {"a", "bc", "d"}},
        {"a \"b c\" d", {"a", "b c", "d"}},
        {"\"\"", {""}},
        {"", {}},
        {" \t\r\n ", {}},
        {"  one\ttwo\n", {"one", "two"}},
        {"\"x\"", {"x"}},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.text);
        ktCStringArray arguments;
        // The leftover element must vanish, which shows that the splitter replaces the array's
        // contents and does not append to them.
        arguments.pushBack(CString("stale"));
        ktUtil::Error error = ktUtil::splitQuotedArguments(CString(c.text), arguments);
        EXPECT_FALSE(error.isError());
        EXPECT_EQ(toVector(arguments), c.arguments);
    }
}

TEST(ktUtilSplitQuotedArguments, ReportsTheColumnAndCharacterOfSyntaxErrors) {
    // For a quote in the wrong place the column is that of the offending neighbour: in ab"c it is
    // the b at 2, in "ab"c the c at 5. For an unmatched quote it is the opening quote itself.
    const TokenErrorCase cases[] = {
        {"ab\"c", 2, "Unexpected character before a double quote: 'b'", {}},
        {"\"ab\"c", 5, "Unexpected character after double quote: 'c'", {}},
        {"\"ab", 1, "Unmatched double quote", {}},
        {"x \"", 3, "Unmatched double quote", {"x"}},
        {"one two\"", 7, "Unexpected character before a double quote: 'o'", {"one"}},
        {"a \"b\"\"", 6, "Unexpected character after double quote: '\"'", {"a"}},
    };
    for (const TokenErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        ktCStringArray arguments;
        ktUtil::Error error = ktUtil::splitQuotedArguments(CString(c.text), arguments);
        EXPECT_EQ(error.code(), c.column);
        EXPECT_STREQ(error.messageAsChar(), c.message);
        // An argument still being read when the error strikes is not delivered: for one two" only
        // "one" arrives.
        EXPECT_EQ(toVector(arguments), c.completed);
    }
}

TEST(ktUtilSplitEscapedArguments, JoinsQuotedPiecesAndTakesEscapesLiterally) {
    // Quotes only switch blanks between separating and ordinary, so a"b c"d is the single argument
    // ab cd. A pair of quotes standing alone still produces an empty argument.
    const TokenCase cases[] = {
        {"a\"b c\"d", {"ab cd"}},     {"a\\\"b", {"a\"b"}}, {"a\\\\b", {"a\\b"}},
        {"x \"\" y", {"x", "", "y"}}, {"  ", {}},           {"\"a b\" \"c\"", {"a b", "c"}},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.text);
        ktCStringArray arguments;
        ktUtil::Error error = ktUtil::splitEscapedArguments(CString(c.text), arguments);
        EXPECT_FALSE(error.isError());
        EXPECT_EQ(toVector(arguments), c.arguments);
    }
}

TEST(ktUtilSplitEscapedArguments, ReportsBadEscapesAndUnmatchedQuotes) {
    // A bad escape is reported at the character after the backslash, so the n in a\nb gives 3. A
    // backslash at the end has no such character and gives its own column, 5 in the second case.
    const TokenErrorCase cases[] = {
        {"a\\nb", 3, "Illegal escape of character 'n'", {}},
        {"ok a\\", 5, "Single backslash character", {"ok"}},
        {"a\"b", 2, "Unmatched double quote", {}},
        {"\"a\" b\"c", 6, "Unmatched double quote", {"a"}},
    };
    for (const TokenErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        ktCStringArray arguments;
        ktUtil::Error error = ktUtil::splitEscapedArguments(CString(c.text), arguments);
        EXPECT_EQ(error.code(), c.column);
        EXPECT_STREQ(error.messageAsChar(), c.message);
        EXPECT_EQ(toVector(arguments), c.completed);
    }
}

TEST(ktUtilSplit, SplitsAtASeparatorCharacter) {
    struct Case {
        const char* text;
        bool skipEmpty;
        bool keepSeparators;
        Strings parts;
    };
    // A separator at the very end opens no further part, so "a;" gives one part and ";" gives one
    // empty part, while empty text gives none. With separators kept, each stands as a part of its
    // own and no empty parts appear around them.
    const Case cases[] = {
        {";a;;b;", false, false, {"", "a", "", "b"}},
        {";a;;b;", true, false, {"a", "b"}},
        {";a;;b;", false, true, {";", "a", ";", ";", "b", ";"}},
        {"", false, false, {}},
        {"abc", false, false, {"abc"}},
        {";", false, false, {""}},
        {"a;", false, false, {"a"}},
        {"key=value=x", false, false, {"key", "value", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Picks '=' for the text that begins with k and ';' for the rest, including empty text,
        // whose first character is the terminator.
        char separator = c.text[0] == 'k' ? '=' : ';';
        EXPECT_EQ(
            toVector(ktUtil::split(CString(c.text), separator, c.skipEmpty, c.keepSeparators)),
            c.parts);
    }
}

TEST(ktUtilSplit, SplitsWideTextAndAtCharactersThatPassATest) {
    // Skipping empty parts removes the gap between the two adjacent colons.
    const ktIStringArray wide = ktUtil::split(IString(u"/usr/bin::/bin:"), u':', true);
    EXPECT_EQ(toVector(wide), (std::vector<std::u16string>{u"/usr/bin", u"/bin"}));

    const ktCStringArray words =
        ktUtil::split(CString("a b\tc"), [](char c) { return c == ' ' || c == '\t'; });
    EXPECT_EQ(toVector(words), (Strings{"a", "b", "c"}));

    // With a test that accepts several characters, the kept part tells which of them was found:
    // "+" first, then "-".
    const ktIStringArray kept = ktUtil::split(
        IString(u"1+2-3"), [](char16_t c) { return c == u'+' || c == u'-'; }, false, true);
    EXPECT_EQ(toVector(kept), (std::vector<std::u16string>{u"1", u"+", u"2", u"-", u"3"}));
}

TEST(ktUtilSplitLines, EveryLineFeedAndCarriageReturnEndsALine) {
    struct Case {
        const char* text;
        Strings lines;
        int count;
    };
    // A line count is the number of break characters plus one. A carriage return followed by a
    // line feed counts as two breaks, hence the empty line between x and y, and empty text is one
    // empty line.
    const Case cases[] = {
        {"", {""}, 1},       {"x\r\ny", {"x", "", "y"}, 3}, {"a\n", {"a", ""}, 2},
        {"one", {"one"}, 1}, {"\n\n", {"", "", ""}, 3},     {"a\rb", {"a", "b"}, 2},
    };
    for (const Case& c : cases) {
        // The printed form escapes line breaks, so a failing case stays readable in the trace.
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(toVector(ktUtil::splitLines(CString(c.text))), c.lines);
        EXPECT_EQ(ktUtil::lineCount(CString(c.text)), c.count);
    }
}

TEST(ktUtilJoin, ConcatenatesWithNothingBetween) {
    EXPECT_STREQ(ktUtil::join(ktCStringArray()).asChar(), "");
    ktCStringArray parts;
    // The empty string among the parts must leave no mark on the result.
    for (const char* p : {"a", "", "bc", "d"})
        parts.pushBack(CString(p));
    EXPECT_STREQ(ktUtil::join(parts).asChar(), "abcd");

    ktIStringArray wide;
    wide.pushBack(IString(u"x/"));
    wide.pushBack(IString(u"y"));
    EXPECT_EQ(ktUtil::join(wide), IString(u"x/y"));
    EXPECT_TRUE(ktUtil::join(ktIStringArray()).isEmpty());
}

TEST(ktUtilEscaping, DoublesBackslashesAndEscapesBraces) {
    // In the source each backslash is itself escaped: the text C:\a\b has two backslashes and the
    // result four. Braces pass through this function untouched, unlike in the next one.
    EXPECT_EQ(ktUtil::doubleBackslashes(IString(u"C:\\a\\b")), IString(u"C:\\\\a\\\\b"));
    EXPECT_EQ(ktUtil::doubleBackslashes(IString(u"plain {x}")), IString(u"plain {x}"));
    EXPECT_EQ(ktUtil::escapeBackslashAndBraces(IString(u"{a\\b}")), IString(u"\\{a\\\\b\\}"));
    EXPECT_EQ(ktUtil::escapeBackslashAndBraces(IString()), IString());
}

TEST(ktUtilSortedUnique, SortsByBytesAndDropsRepeats) {
    ktCStringArray texts;
    for (const char* p : {"b", "a", "B", "b", "a", "c"})
        texts.pushBack(CString(p));
    // Byte order puts B (0x42) ahead of a (0x61), and the repeated a and b each survive once.
    EXPECT_EQ(toVector(ktUtil::sortedUnique(texts)), (Strings{"B", "a", "b", "c"}));
    EXPECT_TRUE(ktUtil::sortedUnique(ktCStringArray()).empty());
}
