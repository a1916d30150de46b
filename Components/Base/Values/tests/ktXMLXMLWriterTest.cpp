/*
 * Checks the exact bytes the XML writer produces, the order of calls it accepts and its behaviour
 * when writing fails. A writer is bound to a caller's stream with attach or to a file of its own
 * with open, and it wants a declaration before the first element. detach and close both end the
 * elements still open, and their result tells whether the output was written. MemoryWriter serves
 * the tests that compare bytes in memory, while the file tests also look at what is left in the
 * folder.
 */
#include "Components/Base/Values/ktXMLXMLWriter.h"

#include "Components/Base/Values/tests/ValuesTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/resource.h>

using ktString::IString;
using valuestest::readFile;

namespace {

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

/// A writer on a memory stream whose bytes can be read back after detach.
struct MemoryWriter {
    char* data = nullptr;
    size_t size = 0;
    // Declared after data and size because open_memstream is given their addresses; they must be
    // set to their first values before it runs. The same addresses mean that a MemoryWriter cannot
    // be copied or moved.
    std::FILE* stream = open_memstream(&data, &size);
    ktXML::XMLWriter writer;

    MemoryWriter() { EXPECT_TRUE(writer.attach(stream)); }
    // This body runs before the members are destroyed, so the stream closes while the writer still
    // exists. finish() should therefore have detached it by then.
    ~MemoryWriter() {
        std::fclose(stream);
        free(data);
    }
    std::string finish() {
        // data and size are up to date only after a flush, which detach performs, so the bytes are
        // copied after it and not before.
        EXPECT_TRUE(writer.detach());
        return std::string(data, size);
    }
};

/// Runs in a child process: limits the size of files it may write so that
/// the writes of a large document fail part-way, and exits with 0 when the
/// writer reports the failure.
void writeLargeDocumentUnderFileSizeLimit(const std::string& path) {
    // Going over the limit raises this signal, which would end the process. When it is ignored,
    // the write fails with an error instead, and that is the case under test.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    ktXML::XMLWriter w;
    if (!w.open(IString(path.c_str(), ktString::UTF8)))
        std::_Exit(2);
    (void)w.writeDeclaration();
    (void)w.startElement(u"root");
    // Each entry takes 48 bytes with its indent and line end, about 96000 in all, far past the
    // limit of 4096. The single results are ignored because close has to report the failure in the
    // end.
    for (int i = 0; i < 2000; ++i)
        (void)w.textElement(u"entry", u"some text that fills the file");
    // The exit code tells the parent what happened: 2 when the file could not be opened, 3 when
    // close claimed success, 0 when it reported the failure.
    std::_Exit(w.close() ? 3 : 0);
}

} // namespace

TEST(ktXMLXMLWriter, NestedDocumentBytes) {
    MemoryWriter m;
    ktXML::XMLWriter& w = m.writer;
    ASSERT_TRUE(w.writeDeclaration());
    ASSERT_TRUE(w.startElement(u"root"));
    ASSERT_TRUE(w.attribute(u"version", u"2"));
    ASSERT_TRUE(w.startElement(u"child"));
    ASSERT_TRUE(w.attribute(u"a", u"1"));
    ASSERT_TRUE(w.attribute(u"b", u"x y"));
    ASSERT_TRUE(w.endElement());
    ASSERT_TRUE(w.startElement(u"group"));
    ASSERT_TRUE(w.textElement(u"name", u"value"));
    ASSERT_TRUE(w.startElement(u"empty"));
    ASSERT_TRUE(w.endElement());
    // Blanks at both ends are dropped and the line gets the indent of its level. The next call,
    // with blanks only, writes nothing at all.
    ASSERT_TRUE(w.writeTextLine(u"  a line  "));
    ASSERT_TRUE(w.writeTextLine(u"   "));
    ASSERT_TRUE(w.endElement());
    // An element written as text keeps both tags even when the text is empty, while startElement
    // followed by endElement gives the short form <empty/>.
    ASSERT_TRUE(w.textElement(u"last", u""));
    ASSERT_TRUE(w.endElement());
    EXPECT_EQ(w.depth(), 0);
    EXPECT_EQ(m.finish(), std::string(kDecl) + "<root version=\"2\">\r\n"
                                               "  <child a=\"1\" b=\"x y\"/>\r\n"
                                               "  <group>\r\n"
                                               "    <name>value</name>\r\n"
                                               "    <empty/>\r\n"
                                               "    a line\r\n"
                                               "  </group>\r\n"
                                               "  <last></last>\r\n"
                                               "</root>\r\n");
}

TEST(ktXMLXMLWriter, EscapesValuesAndTextsButNotNames) {
    MemoryWriter m;
    ktXML::XMLWriter& w = m.writer;
    ASSERT_TRUE(w.writeDeclaration());
    ASSERT_TRUE(w.startElement(u"e"));
    // Apostrophes stay as they are, since values are written between double quotes. The other four
    // characters become numeric references: 34, 38, 60 and 62.
    ASSERT_TRUE(w.attribute(u"q", u"say \"hi\" & <bye> 'ok'"));
    ASSERT_TRUE(w.textElement(u"t", u"a&&b<c>d\"e'f"));
    ASSERT_TRUE(w.writeTextLine(u"x > y"));
    ASSERT_TRUE(w.endElement());
    EXPECT_EQ(m.finish(), std::string(kDecl) +
                              "<e q=\"say &#34;hi&#34; &#38; &#60;bye&#62; 'ok'\">\r\n"
                              "  <t>a&#38;&#38;b&#60;c&#62;d&#34;e'f</t>\r\n"
                              "  x &#62; y\r\n"
                              "</e>\r\n");
    EXPECT_EQ(std::string(ktXML::escapeText("&&").asChar()), "&#38;&#38;");
    EXPECT_EQ(std::string(ktXML::escapeText("").asChar()), "");
}

TEST(ktXMLXMLWriter, CharactersXmlCannotHoldAreReplacedAndCounted) {
    MemoryWriter m;
    ktXML::XMLWriter& w = m.writer;
    ASSERT_TRUE(w.writeDeclaration());
    ASSERT_TRUE(w.startElement(u"e"));
    ASSERT_TRUE(w.attribute(u"v", u"a\u0001b\uFFFEc"));
    // Tab, line feed and carriage return are written as references, because a parser would turn
    // the plain characters in a value into spaces. They are not counted as replaced.
    ASSERT_TRUE(w.attribute(u"ws", u"t\tl\nr\r"));
    const std::u16string text = u"x\u001Fy\uFFFF" + std::u16string(1, char16_t(0xD800));
    ASSERT_TRUE(w.textElement(u"t", IString(text.c_str())));
    ASSERT_TRUE(w.endElement());
    // The five are U+0001 and U+FFFE in the attribute, and U+001F, U+FFFF and the lone surrogate
    // in the text.
    EXPECT_EQ(w.replacedCharacters(), 5);
    EXPECT_EQ(m.finish(), std::string(kDecl) + "<e v=\"a\xEF\xBF\xBD"
                                               "b\xEF\xBF\xBD"
                                               "c\" ws=\"t&#9;l&#10;r&#13;\">\r\n"
                                               "  <t>x\xEF\xBF\xBDy\xEF\xBF\xBD\xEF\xBF\xBD</t>\r\n"
                                               "</e>\r\n");
    // Bytes that are not UTF-8 (a caller's 8-bit text) are replaced too; the
    // other characters stay as they are.
    int32_t replaced = 0;
    EXPECT_EQ(
        std::string(
            ktXML::escapeText("\xC3(\xE2\x82\xAC\xF4\x90\x80\x80\t", false, &replaced).asChar()),
        "\xEF\xBF\xBD(\xE2\x82\xAC\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\t");
    // \xC3 lacks its second byte and counts once. F4 90 80 80 would lie above U+10FFFF, and each
    // of its four bytes is replaced separately, which makes 1 + 4 = 5. The valid euro sign between
    // them is kept.
    EXPECT_EQ(replaced, 5);
}

// Plain ASCII names and values take a shorter way out than the others:
// the bytes are the same either way, at every length around the point
// where the short way no longer fits.
TEST(ktXMLXMLWriter, AttributesAreTheSameBytesOnEveryPath) {
    struct Case {
        const char* what;
        std::u16string name, value;
        std::string expected;
    };
    std::vector<Case> cases = {
        {"plain", u"maxRadius", u"12.5", " maxRadius=\"12.5\""},
        {"empty value", u"n", u"", " n=\"\""},
        {"a quote", u"n", u"a\"b", " n=\"a&#34;b\""},
        {"an ampersand", u"n", u"a&b", " n=\"a&#38;b\""},
        {"angle brackets", u"n", u"<a>", " n=\"&#60;a&#62;\""},
        {"a tab", u"n", u"a\tb", " n=\"a&#9;b\""},
        {"not ASCII", u"n", u"caf\u00E9", " n=\"caf\xC3\xA9\""},
        {"a name not ASCII", u"\u00E9", u"1", " \xC3\xA9=\"1\""},
        {"apostrophe and DEL", u"n", u"'\u007F", " n=\"'\x7F\""},
    };
    // The blank, the name n, the equals sign and two quotes add 5 bytes, so 250 characters give
    // 255 bytes of output and 251 give 256.
    for (size_t length : {240u, 249u, 250u, 251u, 252u, 253u, 300u}) {
        const std::u16string value(length, u'v');
        cases.push_back({"long", u"n", value, " n=\"" + std::string(length, 'v') + "\""});
        // The only character to escape comes last, so the need for it shows up only after the
        // whole value has been looked at.
        cases.push_back(
            {"long, escaped", u"n", value + u"&", " n=\"" + std::string(length, 'v') + "&#38;\""});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.value.size()));
        MemoryWriter m;
        ktXML::XMLWriter& w = m.writer;
        ASSERT_TRUE(w.writeDeclaration());
        ASSERT_TRUE(w.startElement(u"e"));
        ASSERT_TRUE(w.attribute(IString(c.name.c_str()), IString(c.value.c_str())));
        ASSERT_TRUE(w.endElement());
        EXPECT_EQ(m.finish(), std::string(kDecl) + "<e" + c.expected + "/>\r\n");
        EXPECT_EQ(w.replacedCharacters(), 0);
    }
}

TEST(ktXMLXMLWriter, Utf8AndLineFeedsInsideTexts) {
    MemoryWriter m;
    ktXML::XMLWriter& w = m.writer;
    ASSERT_TRUE(w.writeDeclaration());
    // A line feed inside a text is written as CR LF, like the writer's own line ends. No
    // startElement is needed first: textElement may itself be the root.
    ASSERT_TRUE(w.textElement(u"t", u"\u00e9\u6f22\U0001F600\nnext"));
    EXPECT_EQ(m.finish(),
              std::string(kDecl) + "<t>\xc3\xa9\xe6\xbc\xa2\xf0\x9f\x98\x80\r\nnext</t>\r\n");
}

TEST(ktXMLXMLWriter, StateRules) {
    MemoryWriter m;
    ktXML::XMLWriter& w = m.writer;
    // Nothing before the declaration.
    EXPECT_FALSE(w.startElement(u"a"));
    EXPECT_FALSE(w.textElement(u"a", u"b"));
    EXPECT_FALSE(w.endElement());
    EXPECT_FALSE(w.writeTextLine(u"x"));
    EXPECT_FALSE(w.attribute(u"a", u"b"));
    EXPECT_TRUE(w.writeDeclaration());
    EXPECT_FALSE(w.writeDeclaration());
    EXPECT_TRUE(w.startElement(u"a"));
    EXPECT_TRUE(w.startElement(u"b"));
    EXPECT_TRUE(w.writeTextLine(u"t"));
    EXPECT_FALSE(w.attribute(u"late", u"1")); // start tag already closed
    EXPECT_TRUE(w.endAllElements());
    EXPECT_EQ(w.depth(), 0);
    // endAllElements forgot the declaration: a new one is needed.
    EXPECT_FALSE(w.startElement(u"c"));
    EXPECT_TRUE(w.writeDeclaration());
    EXPECT_TRUE(w.endAllElements()); // nothing open
    // The writer refuses a second stream but accepts the same one again.
    std::FILE* other = std::tmpfile();
    // Binding is refused while another stream is attached, but attaching the current one again
    // succeeds and changes nothing.
    EXPECT_FALSE(w.attach(other));
    EXPECT_TRUE(w.attach(m.stream));
    // close applies only to files the writer opened itself. The refusal leaves the stream
    // attached, which finish() below relies on.
    EXPECT_FALSE(w.close()); // not owned
    std::fclose(other);
    EXPECT_FALSE(w.attach(nullptr));
    EXPECT_EQ(m.finish(),
              std::string(kDecl) + "<a>\r\n  <b>\r\n    t\r\n  </b>\r\n</a>\r\n" + kDecl);
    EXPECT_FALSE(w.detach());
}

TEST(ktXMLXMLWriter, FileWriteAndDestructionCompletesTheDocument) {
    const valuestest::TempFolder scratch("writer");
    const std::string& folder = scratch.path;
    const std::string path = folder + "/doc.xml";
    {
        // There is no close here on purpose: leaving the block runs the destructor, which has to
        // end c, b and a and then put the file under its final name.
        ktXML::XMLWriter w;
        ASSERT_TRUE(w.open(IString(path.c_str(), ktString::UTF8)));
        EXPECT_FALSE(w.open(IString(path.c_str(), ktString::UTF8)));
        ASSERT_TRUE(w.writeDeclaration());
        ASSERT_TRUE(w.startElement(u"a"));
        ASSERT_TRUE(w.startElement(u"b"));
        ASSERT_TRUE(w.startElement(u"c"));
        ASSERT_TRUE(w.writeTextLine(u"deep"));
        // Nothing is visible under the target name until the file is complete.
        EXPECT_FALSE(valuestest::fileExists(path));
    }
    EXPECT_EQ(readFile(path), std::string(kDecl) +
                                  "<a>\r\n  <b>\r\n    <c>\r\n      deep\r\n    </c>\r\n"
                                  "  </b>\r\n</a>\r\n");
    EXPECT_EQ(valuestest::countEntries(folder), 1); // no temporary file left

    // Reopening replaces the whole file.
    ktXML::XMLWriter w;
    ASSERT_TRUE(w.open(IString(path.c_str(), ktString::UTF8)));
    ASSERT_TRUE(w.writeDeclaration());
    ASSERT_TRUE(w.startElement(u"z"));
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.close());
    EXPECT_EQ(readFile(path), std::string(kDecl) + "<z/>\r\n");
}

TEST(ktXMLXMLWriter, OpenFailsWhereNoFileCanBeMade) {
    ktXML::XMLWriter w;
    // A failed open leaves the writer unbound, and every later call fails too. That includes
    // endAllElements, which succeeds with nothing open once a stream is attached and declared.
    EXPECT_FALSE(w.open(IString(u"/nonexistent-folder/x/doc.xml")));
    EXPECT_FALSE(w.open(IString()));
    EXPECT_FALSE(w.isOpen());
    EXPECT_FALSE(w.writeDeclaration());
    EXPECT_FALSE(w.endAllElements());
    EXPECT_FALSE(w.close());
}

TEST(ktXMLXMLWriter, FailedWriteKeepsTheEarlierFile) {
    const valuestest::TempFolder scratch("writerfail");
    const std::string& folder = scratch.path;
    const std::string path = folder + "/settings.xml";
    valuestest::writeFile(path, "previous contents");
    // The child process keeps the size limit and the ignored signal away from the other tests.
    // Exit code 0 means the writer noticed the failed writes; the empty pattern accepts whatever
    // was printed to stderr.
    EXPECT_EXIT(writeLargeDocumentUnderFileSizeLimit(path), testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(path), "previous contents");
    EXPECT_EQ(valuestest::countEntries(folder), 1);
}

TEST(ktXMLXMLWriter, DetachFlushesTheCallersStream) {
    // This Linux device can be opened, but writing to it fails as if the disk were full. The small
    // output first stays in the stream's buffer, so the calls before detach still succeed.
    std::FILE* full = std::fopen("/dev/full", "w");
    if (!full)
        GTEST_SKIP() << "/dev/full is not available";
    {
        ktXML::XMLWriter w;
        ASSERT_TRUE(w.attach(full));
        ASSERT_TRUE(w.writeDeclaration());
        ASSERT_TRUE(w.startElement(u"a"));
        EXPECT_FALSE(w.detach()); // the flush reports the full device
    }
    std::fclose(full);
}
