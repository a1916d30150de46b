/*
 * Checks the parser that turns the text of a strings file into a table, and the decoder that turns
 * raw resource bytes into that text. Input comes from literals, from data files or from bytes
 * built in place; bytes go through the decoder first, because the parser takes an IString. A parse
 * answers the number of entries in the table, or -1 with the table emptied when the syntax is
 * wrong.
 */
#include "Components/Base/OS/ktStringTable.h"

#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Base/OS/tests/ktOSTestSupport.h"

#include <gtest/gtest.h>

using ktString::IString;

namespace {

IString u8(const std::string& s) {
    return IString(s.c_str(), ktString::UTF8);
}

// The marker keeps an absent key apart from a key whose value is empty, which the test of the
// empty key relies on.
std::string lookup(const ktStringTable& table, const std::string& key) {
    auto it = table.find(u8(key));
    return it == table.end() ? std::string("<missing>") : std::string(it.value().asUTF8());
}

} // namespace

TEST(ktStringTable, EntriesEscapesAndWhiteSpace) {
    ktStringTable table;
    const char* text = "/* comment */ \"Open\" = \"Ouvrir\";\n"
                       "\"tab\\there\"=\"line\\nfeed\\r\\\\ \\\"q\\\" \\q\" ;\n"
                       "\"multi\nline key\"\n=\n\"v\"\n;"
                       "\"\" = \"\";\t\"Open\" = \"Ouvrir encore\";";
    // Five entries are written, but "Open" occurs twice, so four distinct keys are counted.
    EXPECT_EQ(parseStringsTable(u8(text), table), 4);
    EXPECT_EQ(lookup(table, "Open"), "Ouvrir encore"); // the later value wins
    EXPECT_EQ(lookup(table, "open"), "<missing>");     // keys are case-sensitive
    // The unknown escape \q vanishes with its letter, which leaves the value ending in the space
    // before it.
    EXPECT_EQ(lookup(table, "tab\there"), "line\nfeed\r\\ \"q\" ");
    EXPECT_EQ(lookup(table, "multi\nline key"), "v");
    EXPECT_EQ(lookup(table, ""), "");
}

TEST(ktStringTable, CommentsEndAtTheFirstSlashAfterAStar) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"/* plain */ \"a\" = \"1\";", 1},
        {"/***/ \"a\" = \"1\";", 1},
        {"/* x **/ \"a\" = \"1\";", 1},
        {"/* 1*2/3 */ \"a\" = \"1\";", -1}, // ends after 2/, then "3 */" is stray
        {"\"a\" = \"1\"; // no line comments", -1},
        {"", 0},
        {" \n\t/* only */ \r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ktStringTable table;
        EXPECT_EQ(parseStringsTable(u8(c.text), table), c.expected);
        // A failed parse answers -1 but leaves 0 entries; otherwise the answer equals the table's
        // size.
        EXPECT_EQ(table.size(), c.expected < 0 ? 0 : c.expected);
    }
}

TEST(ktStringTable, ASyntaxErrorEmptiesTheWholeTable) {
    for (const char* file : {"missing-semicolon", "stray-character", "line-comment",
                             "star-in-comment", "open-comment", "open-key"}) {
        SCOPED_TRACE(file);
        std::string bytes =
            ktOSTest::readFile(std::string(KT_TEST_DATA_DIR) + "/strings/" + file + ".strings");
        // readFile answers an empty string for a file it can't open, so this stops the test at the
        // real cause.
        ASSERT_FALSE(bytes.empty());
        ktStringTable table;
        // An entry from before the call shows that a failure also clears what the parse did not
        // add.
        table[u8("stale")] = u8("entry");
        EXPECT_EQ(parseStringsTable(ktDecodeResourceText(bytes.data(), bytes.size()), table), -1);
        EXPECT_TRUE(table.empty());
    }
    std::string duplicate =
        ktOSTest::readFile(std::string(KT_TEST_DATA_DIR) + "/strings/duplicate.strings");
    ktStringTable table;
    EXPECT_EQ(parseStringsTable(ktDecodeResourceText(duplicate.data(), duplicate.size()), table),
              2);
    EXPECT_EQ(lookup(table, "a"), "3");
}

TEST(ktStringTable, EveryByteOrderMarkDecodesToTheSameTable) {
    const std::u16string text = u"\"Gr\u00FC\u00DFe\" = \"\u3053\u3093\u306B\u3061\u306F\";";
    std::string utf8 = IString(text.c_str()).asUTF8();
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    // Splits each UTF-16 unit by hand: U+3053 becomes 53 30 in le and 30 53 in be.
    for (char16_t c : text) {
        le += static_cast<char>(c & 0xFF);
        le += static_cast<char>(c >> 8);
        be += static_cast<char>(c >> 8);
        be += static_cast<char>(c & 0xFF);
    }
    // In the last row the lone extra byte can't form a UTF-16 unit, and the decoded text must be
    // the same without it.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"utf-8", utf8},
        {"utf-8 with mark", "\xEF\xBB\xBF" + utf8},
        {"utf-16 little-endian", le},
        {"utf-16 big-endian", be},
        {"utf-16 with an odd last byte", le + "\x41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IString decoded = ktDecodeResourceText(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(decoded, IString(text.c_str()));
        ktStringTable table;
        EXPECT_EQ(parseStringsTable(decoded, table), 1);
        // The literal is split before "e" because e is a hex digit and would otherwise be read as
        // part of \x9F.
        EXPECT_EQ(lookup(table, "Gr\xC3\xBC\xC3\x9F"
                                "e"),
                  "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB"
                  "\xE3\x81\xA1\xE3\x81\xAF");
    }
    // The explicit length 8 keeps the NUL bytes, at which a plain C string would be cut. The first
    // value starts with the same two bytes as the UTF-16 little-endian mark, yet both must decode
    // to nothing.
    for (std::string utf32 :
         {std::string("\xFF\xFE\0\0\"\0\0\0", 8), std::string("\0\0\xFE\xFF\0\0\0\"", 8)}) {
        EXPECT_TRUE(ktDecodeResourceText(utf32.data(), utf32.size()).isEmpty());
    }
    // A NUL ends the text in either encoding.
    static const char kWithNul[] = "\"a\" = \"1\";\0\"b\" = \"2\";";
    // Subtracting 1 drops only the literal's own terminator; the NUL in the middle stays, so the
    // second entry reaches the decoder and must be ignored.
    std::string withNul(kWithNul, sizeof kWithNul - 1);
    ktStringTable table;
    EXPECT_EQ(parseStringsTable(ktDecodeResourceText(withNul.data(), withNul.size()), table), 1);
}
