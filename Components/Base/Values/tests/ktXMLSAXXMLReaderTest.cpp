/*
 * Feeds small documents to the SAX reader as files, texts and raw bytes, and compares the events
 * it reports with expected logs. The reader calls the content handler and error handler it points
 * to; these live in the test, so they have to outlast the parse. Recorder turns events into lines,
 * ErrorRecorder keeps complaints with their position, and Delegator passes part of the document to
 * a nested Recorder. A content event that returns false ends the parse, and the parse call then
 * returns false as well. One helper also writes a document with XMLWriter and reads it back, which
 * ties the two classes together.
 */
#include "Components/Base/Values/ktXMLSAXXMLReader.h"

#include "Components/Base/Values/ktXMLSAXAttributes.h"
#include "Components/Base/Values/ktXMLSAXContentHandler.h"
#include "Components/Base/Values/ktXMLSAXDelegatingContentHandler.h"
#include "Components/Base/Values/ktXMLSAXErrorHandler.h"
#include "Components/Base/Values/ktXMLSAXLocator.h"
#include "Components/Base/Values/ktXMLXMLWriter.h"
#include "Components/Base/Values/tests/ValuesTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using ktString::IString;
using valuestest::fromU8;
using valuestest::u8;

namespace {

std::string dataPath(const char* name) {
    return std::string(KT_TEST_DATA_DIR) + "/" + name;
}

/// Records the events as lines; runs of character data are joined and
/// trimmed, and white space between elements is left out.
class Recorder : public ktXML::SAXContentHandler {
public:
    std::vector<std::string> log;
    /// Refuse the start tag with this name (when not empty).
    std::string refuseAt;

    bool startDocument() override {
        log.push_back("startDocument");
        return true;
    }
    bool endDocument() override {
        flush();
        log.push_back("endDocument");
        return true;
    }
    bool startElement(const IString& uri, const IString& localName, const IString& qName,
                      const ktXML::SAXAttributes& attributes) override {
        // Text collected so far has to be logged before the tag that follows it, or the log would
        // show the wrong order.
        flush();
        std::string line = "start " + u8(localName) + " {";
        for (int32_t i = 0; i < attributes.getLength(); ++i)
            line +=
                (i ? ", " : "") + u8(attributes.getLocalName(i)) + "=" + u8(attributes.getValue(i));
        line += "}";
        // The reader is expected to deliver the whole name, prefix included, as the local name
        // (see "ns:item" in kEventsLog). If it ever filled in the other two, this suffix would
        // make the log comparison fail.
        if (!uri.isEmpty() || !qName.isEmpty())
            line += " (uri or qName set)";
        log.push_back(line);
        // The start line is already logged at this point, so a refused element shows in the log
        // without an end line. An empty refuseAt matches nothing, since an element name cannot be
        // empty.
        if (u8(localName) == refuseAt) {
            setMessage(IString(u"refused here"));
            return false;
        }
        return true;
    }
    bool endElement(const IString&, const IString& localName, const IString&) override {
        flush();
        log.push_back("end " + u8(localName));
        return true;
    }
    // A SAX parser may deliver one run of text in several pieces, for instance around an entity.
    // The pieces are gathered here and logged as one line by the next event that calls flush().
    bool characters(const IString& text) override {
        pending_.append(text);
        return true;
    }
    bool processingInstruction(const IString& target, const IString& data) override {
        flush();
        log.push_back("pi " + u8(target) + "|" + u8(data));
        return true;
    }

private:
    // Blanks at both ends are removed, so these logs cannot show whether the reader kept them.
    // Text that was only white space gives no line. The buffer is emptied in either case, so
    // nothing leaks into the next run.
    void flush() {
        pending_.trimLeft();
        pending_.trimRight();
        if (!pending_.isEmpty())
            log.push_back("text " + u8(pending_));
        pending_ = IString();
    }
    IString pending_;
};

/// Keeps every message with its position; answers as told.
class ErrorRecorder : public ktXML::SAXErrorHandler {
public:
    // The locator is only passed by reference for the length of the call, so its values are copied
    // out as plain strings.
    struct Entry {
        std::string kind;
        std::string systemId;
        int32_t line;
        std::string message;
    };
    std::vector<Entry> entries;
    // The answer given to errors and warnings. With false the parse ends at the first complaint,
    // which lets tests expect exactly one entry. fatalError has no answer to give.
    bool goOn = false;

    bool error(const ktXML::SAXLocator& l, const IString& m) override {
        entries.push_back({"error", u8(l.getSystemId()), l.getLineNumber(), u8(m)});
        return goOn;
    }
    void fatalError(const ktXML::SAXLocator& l, const IString& m) override {
        entries.push_back({"fatal", u8(l.getSystemId()), l.getLineNumber(), u8(m)});
    }
    bool warning(const ktXML::SAXLocator& l, const IString& m) override {
        entries.push_back({"warning", u8(l.getSystemId()), l.getLineNumber(), u8(m)});
        return goOn;
    }
};

std::unique_ptr<ktXML::SAXXMLReader> makeReader() {
    std::unique_ptr<ktXML::SAXXMLReader> reader(ktXML::createSAXXMLReader());
    // EXPECT is used because ASSERT returns without a value and so works only in functions that
    // return void.
    EXPECT_TRUE(reader);
    return reader;
}

// The log expected for events.xml, shared by the file and the memory form. Entities appear decoded
// and characters outside ASCII as their UTF-8 bytes, such as \xe2\x82\xac for the euro sign. An
// element without content still gives both a start and an end line.
const std::vector<std::string> kEventsLog = {
    "startDocument",
    "start Root {Version=2, path=a/b.tif}",
    "start ns:item {kind=x}",
    "text caf\xc3\xa9 & <tea> \xe2\x82\xac",
    "end ns:item",
    "pi target|some data",
    "start empty {}",
    "end empty",
    "start text {}",
    "text <raw>",
    "end text",
    "end Root",
    "endDocument",
};

} // namespace

TEST(ktXMLSAXXMLReader, FileAndMemoryInputGiveTheSameEvents) {
    auto reader = makeReader();
    Recorder fromFile;
    reader->contentHandler = &fromFile;
    EXPECT_TRUE(reader->parse(fromU8(dataPath("events.xml"))));
    EXPECT_EQ(fromFile.log, kEventsLog);

    // The same reader parses again, now from a text with non-ASCII
    // characters: the memory input must get the full UTF-8 length.
    Recorder fromText;
    reader->contentHandler = &fromText;
    EXPECT_TRUE(reader->parseString(fromU8(valuestest::readFile(dataPath("events.xml")))));
    EXPECT_EQ(fromText.log, kEventsLog);
}

TEST(ktXMLSAXXMLReader, BytesAreDecodedAsTheDocumentDeclares) {
    struct {
        const char* name;
        // A std::string and not a char pointer, because the UTF-16 form contains zero bytes.
        std::string bytes;
    } cases[] = {
        {"utf-8 by default", "<a t=\"caf\xc3\xa9\">caf\xc3\xa9</a>"},
        {"latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                             "<a t=\"caf\xe9\">caf\xe9</a>"},
        {"utf-16 by its mark", "\xff\xfe"},
    };
    // Each unit goes out low byte first, to match the mark \xff\xfe: '<' becomes 3C 00 and U+00E9
    // becomes E9 00.
    for (char16_t unit : std::u16string(u"<a t=\"caf\u00e9\">caf\u00e9</a>")) {
        cases[2].bytes.push_back(char(unit & 0xFF));
        cases[2].bytes.push_back(char(unit >> 8));
    }
    auto reader = makeReader();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder events;
        reader->contentHandler = &events;
        // The size is passed along because the zero bytes of the UTF-16 form would otherwise look
        // like the end of the text.
        EXPECT_TRUE(
            reader->parseBytes(ktString::CString(c.bytes.data(), uint32_t(c.bytes.size()))));
        // All three encodings have to give the same events, so one expected log serves every case.
        const std::vector<std::string> want = {"startDocument", "start a {t=caf\u00e9}",
                                               "text caf\u00e9", "end a", "endDocument"};
        EXPECT_EQ(events.log, want);
    }
}

TEST(ktXMLSAXXMLReader, AttributeLookupIgnoresCaseOnlyWithoutUri) {
    ktXML::SAXAttributesImpl attributes;
    attributes.add(IString(u"path"), IString(u"00000001.tif"));
    attributes.add(IString(u"Path"), IString(u"second"));
    // Both stored names match "PATH" when case is ignored; the one added first wins.
    EXPECT_EQ(u8(attributes.getValue(IString(), IString(u"PATH"))), "00000001.tif");
    // With a URI given, an attribute that was added without one is not found, even though its name
    // matches exactly.
    EXPECT_EQ(u8(attributes.getValue(IString(u"urn:x"), IString(u"path"))), "");
    EXPECT_EQ(u8(attributes.getValue(IString(), IString(u"missing"))), "");
    EXPECT_EQ(u8(attributes.getValue(IString(u"path"))), ""); // by qName: never
    // Adding "Path" did not replace "path": both are kept, in the order they were added.
    EXPECT_EQ(attributes.getLength(), 2);
    EXPECT_EQ(u8(attributes.getLocalName(1)), "Path");
    // Two attributes have the indexes 0 and 1, so 2 is just past the end. An index out of range,
    // negative ones included, gives an empty string and no failure.
    EXPECT_EQ(u8(attributes.getLocalName(2)), "");
    EXPECT_EQ(u8(attributes.getLocalName(-1)), "");
    EXPECT_EQ(u8(attributes.getValue(5)), "");
    // The lookup by this single name reports -1 although "path" sits at index 0, in line with the
    // getValue overload that takes one name.
    EXPECT_EQ(attributes.getIndex(IString(u"path")), -1);
    EXPECT_EQ(u8(attributes.getQName(0)), "");
    EXPECT_EQ(u8(attributes.getURI(0)), "");
    EXPECT_EQ(u8(attributes.getType(0)), "");
}

// Covers named, decimal and hexadecimal references in both quoting styles. U+1F600 lies outside
// the 16-bit range, so it needs two UTF-16 units inside and four bytes, F0 9F 98 80, in the log.
TEST(ktXMLSAXXMLReader, AttributeValuesAndTextsAreDecoded) {
    auto reader = makeReader();
    Recorder handler;
    reader->contentHandler = &handler;
    EXPECT_TRUE(reader->parseString(
        IString(u"<a v=\"x &amp; &#233; &lt;&quot;&apos;&gt;\" w='\u6f22'>&#x1F600;&apos;</a>")));
    EXPECT_EQ(handler.log, (std::vector<std::string>{
                               "startDocument", "start a {v=x & \xc3\xa9 <\"'>, w=\xe6\xbc\xa2}",
                               "text \xf0\x9f\x98\x80'", "end a", "endDocument"}));
}

namespace {

// Writes <e value="..."><t>...</t></e> and reads it back: the events.
std::vector<std::string> writtenAndRead(const IString& value, const IString& text) {
    // open_memstream fills these in when the stream is flushed or closed, and the buffer then
    // belongs to the caller. So the stream is closed first, the bytes are copied, and only then is
    // the buffer freed.
    char* data = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&data, &size);
    {
        ktXML::XMLWriter writer;
        EXPECT_TRUE(writer.attach(stream));
        EXPECT_TRUE(writer.writeDeclaration());
        EXPECT_TRUE(writer.startElement(u"e"));
        EXPECT_TRUE(writer.attribute(u"value", value));
        EXPECT_TRUE(writer.textElement(u"t", text));
        // The element e is never ended by hand; detach has to write its end tag. Without that the
        // parse below would fail.
        EXPECT_TRUE(writer.detach());
    }
    std::fclose(stream);
    const std::string document(data, size);
    free(data);

    auto reader = makeReader();
    Recorder handler;
    reader->contentHandler = &handler;
    EXPECT_TRUE(reader->parseString(fromU8(document)));
    return handler.log;
}

// The log that writtenAndRead should return. It holds only for text that is not empty and has no
// blanks at its ends, since Recorder trims text and leaves out empty runs.
std::vector<std::string> events(const std::string& value, const std::string& text) {
    return {"startDocument", "start e {value=" + value + "}",
            "start t {}",    "text " + text,
            "end t",         "end e",
            "endDocument"};
}

} // namespace

TEST(ktXMLSAXXMLReader, WhatTheWriterWritesReadsBackExactly) {
    // The value already contains the characters &#38;. The writer has to escape that ampersand
    // again, or the text would come back as a bare & and no longer match.
    const IString value(u"a & b \"c\" <d> 'e' &#38; \u00e9");
    EXPECT_EQ(writtenAndRead(value, value), events(u8(value), u8(value)));
}

// The expected literal is split before its e because a hex escape swallows every hex digit that
// follows it: \xBDe would be read as one number.
TEST(ktXMLSAXXMLReader, ControlCharactersAndBlanksInValuesReadBack) {
    // What XML cannot hold comes back as U+FFFD; tab, line feed and carriage
    // return in attribute values come back as themselves, not as spaces, and
    // a carriage return in a text as itself too.
    EXPECT_EQ(writtenAndRead(IString(u"a\tb\nc\rd\u0001e"), IString(u"x\r\ny\rz")),
              events("a\tb\nc\rd\xEF\xBF\xBD"
                     "e",
                     "x\r\ny\rz"));
}

TEST(ktXMLSAXXMLReader, OnlyTheDocumentsByteOrderMarkIsSkipped) {
    struct Case {
        const char* document;
        std::vector<std::string> log;
    };
    // In the first two rows U+FEFF is written as a reference, so it is content and has to survive,
    // even as the first character of a value or a text. Only the third row starts with the mark's
    // own bytes, EF BB BF, and there they are dropped.
    const Case cases[] = {
        {"<string>x&amp;&#xFEFF;abc</string>",
         {"startDocument", "start string {}",
          "text x&\xEF\xBB\xBF"
          "abc",
          "end string", "endDocument"}},
        {"<a v='&#xFEFF;&#xFEFF;x'>&#xFEFF;</a>",
         {"startDocument", "start a {v=\xEF\xBB\xBF\xEF\xBB\xBFx}", "text \xEF\xBB\xBF", "end a",
          "endDocument"}},
        {"\xEF\xBB\xBF<a>b</a>", {"startDocument", "start a {}", "text b", "end a", "endDocument"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        auto reader = makeReader();
        Recorder handler;
        reader->contentHandler = &handler;
        const std::string bytes(c.document);
        ktXML::SAXXMLReader* r = reader.get();
        // The memory form takes a text; the file form sees the bytes as written.
        valuestest::TempFolder folder("bom");
        const std::string path = folder.path + "/doc.xml";
        valuestest::writeFile(path, bytes);
        ASSERT_TRUE(r->parse(IString(path.c_str(), ktString::UTF8)));
        EXPECT_EQ(handler.log, c.log);
    }
}

TEST(ktXMLSAXXMLReader, RefusedEventStopsTheParse) {
    auto reader = makeReader();
    Recorder handler;
    handler.refuseAt = "b";
    reader->contentHandler = &handler;
    // Refusing b ends everything: no end for b, no c or d, no text and no endDocument. The reason
    // stays readable in the handler afterwards.
    EXPECT_FALSE(reader->parseString(IString(u"<r><a/><b/><c/><d>text</d></r>")));
    EXPECT_EQ(handler.log, (std::vector<std::string>{"startDocument", "start r {}", "start a {}",
                                                     "end a", "start b {}"}));
    EXPECT_EQ(u8(handler.message()), "refused here");

    // The next parse starts afresh.
    Recorder second;
    reader->contentHandler = &second;
    EXPECT_TRUE(reader->parseString(IString(u"<c/>")));
    // The four lines are startDocument, the start and end of c, and endDocument. Nothing is
    // carried over from the parse that was stopped.
    EXPECT_EQ(second.log.size(), 4u);
}

TEST(ktXMLSAXXMLReader, ErrorsCarryTheLineNumber) {
    struct Case {
        const char* file;
        int32_t line;
        const char* words;
    };
    // The third column is only a fragment looked for in the message, so the wording around it may
    // change.
    const Case cases[] = {
        {"mismatched_tag.xml", 5, "the element <broken> is ended by </settings>"},
        {"undefined_entity.xml", 3, "nbsp"},
        {"truncated.xml", 4, "end"},
        {"empty.xml", 1, "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto reader = makeReader();
        Recorder handler;
        ErrorRecorder errors;
        reader->contentHandler = &handler;
        reader->errorHandler = &errors;
        EXPECT_FALSE(reader->parse(fromU8(dataPath(c.file))));
        // ASSERT is needed because entries[0] is read next. The complaint arrives through error()
        // and not fatalError(), even though the document cannot be read further.
        ASSERT_EQ(errors.entries.size(), 1u); // the first error stops the parse
        EXPECT_EQ(errors.entries[0].kind, "error");
        EXPECT_EQ(errors.entries[0].systemId, dataPath(c.file));
        EXPECT_EQ(errors.entries[0].line, c.line);
        EXPECT_NE(errors.entries[0].message.find(c.words), std::string::npos)
            << errors.entries[0].message;
    }
}

TEST(ktXMLSAXXMLReader, DefaultErrorHandlerPrintsFileLineAndMessage) {
    auto reader = makeReader();
    Recorder handler;
    ktXML::SAXErrorHandler errors(&handler);
    reader->contentHandler = &handler;
    reader->errorHandler = &errors;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(reader->parse(fromU8(dataPath("mismatched_tag.xml"))));
    const std::string out = testing::internal::GetCapturedStdout();
    // The printed form is path(line): kind: message.
    const std::string prefix = dataPath("mismatched_tag.xml") + "(5): error: ";
    EXPECT_EQ(out.substr(0, prefix.size()), prefix) << out;
    EXPECT_NE(out.find("the element <broken> is ended by </settings>"), std::string::npos) << out;

    // A text parse has no system identifier.
    testing::internal::CaptureStdout();
    // The first capture has to be fetched before the second begins, since only one capture of
    // stdout can run at a time. The prefix compared below is 12 characters long and starts
    // directly with the bracket because the path is empty.
    EXPECT_FALSE(reader->parseString(IString(u"<a>\n<b></a>")));
    EXPECT_EQ(testing::internal::GetCapturedStdout().substr(0, 12), "(2): error: ");
}

namespace {

/// depth elements, each inside the one before.
std::string nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<e>";
    for (int i = 0; i < depth; ++i)
        text += "</e>";
    return text;
}

} // namespace

TEST(ktXMLSAXXMLReader, ComplaintsAreInTheProgramsWords) {
    const struct {
        const char* what;
        std::string text;
        const char* words;
    } cases[] = {
        {"nesting too deep", nested(300), "nested deeper than the program reads"},
        {"name too long", "<" + std::string(60000, 'n') + "/>",
         "a name longer than the program reads"},
        {"element ended by another", "<a>\n<b>\n</a>", "the element <b> is ended by </a>"},
        {"unknown entity", "<a>&nbsp;</a>", "the entity &nbsp; is not one the program knows"},
        {"control character", std::string("<a>\x01</a>"), "character that XML does not allow"},
        {"more after the end", "<a/><b/>", "more after the end of the document"},
        {"attribute twice", "<a x='1' x='2'/>", "the attribute x is given twice"},
        {"cut inside an element", "<a><b>", "is not ended before the text ends"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto reader = makeReader();
        Recorder handler;
        ErrorRecorder errors;
        reader->contentHandler = &handler;
        reader->errorHandler = &errors;
        EXPECT_FALSE(reader->parseString(fromU8(c.text)));
        ASSERT_FALSE(errors.entries.empty());
        const std::string& message = errors.entries[0].message;
        EXPECT_NE(message.find(c.words), std::string::npos) << message;
        // Messages meant for the user must not show the parsing library's own terms. The search
        // respects case, so the "XML" in "character that XML does not allow" passes: it is neither
        // "XML_" nor "xml".
        for (const char* libraryWord : {"XML_", "xml", "SAX", "libxml"})
            EXPECT_EQ(message.find(libraryWord), std::string::npos) << message;
    }
}

TEST(ktXMLSAXXMLReader, WarningsGoOnUnlessTheHandlerStops) {
    auto reader = makeReader();
    Recorder handler;
    reader->contentHandler = &handler;
    ktXML::SAXErrorHandler printing(&handler);
    reader->errorHandler = &printing;
    testing::internal::CaptureStdout();
    // The same file is parsed twice with different handlers. The printing handler lets the parse
    // go on after the warning, so it succeeds.
    EXPECT_TRUE(reader->parse(fromU8(dataPath("version_1_1.xml"))));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("(1): warning: "), std::string::npos);

    // goOn is false by default, so here the same warning ends the parse and makes it fail.
    ErrorRecorder stopping;
    reader->errorHandler = &stopping;
    EXPECT_FALSE(reader->parse(fromU8(dataPath("version_1_1.xml"))));
    ASSERT_EQ(stopping.entries.size(), 1u);
    EXPECT_EQ(stopping.entries[0].kind, "warning");
}

TEST(ktXMLSAXXMLReader, FatalErrorPrintsTheHandlersReason) {
    // Supplies a fixed position, so the error handler can be called directly without a reader or a
    // document.
    class FixedLocator : public ktXML::SAXLocator {
    public:
        int32_t getColumnNumber() const override { return 1; }
        int32_t getLineNumber() const override { return 7; }
        IString getPublicId() const override { return IString(); }
        IString getSystemId() const override { return IString(u"f.xml"); }
    };
    Recorder handler;
    ktXML::SAXErrorHandler errors(&handler);
    testing::internal::CaptureStdout();
    // The content handler has no message yet, so the parser's text is printed. Once it has one,
    // the second call prints that reason in place of the same parser text.
    errors.fatalError(FixedLocator(), IString(u"parser text"));
    handler.setMessage(IString(u"unrecognized tag"));
    errors.fatalError(FixedLocator(), IString(u"parser text"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "f.xml(7): fatal error: parser text\nf.xml(7): fatal error: unrecognized tag\n");
}

// A file that is not there (a settings file before the first save) fails
// the parse without a word on either console stream.
TEST(ktXMLSAXXMLReader, MissingInputs) {
    auto reader = makeReader();
    Recorder handler;
    reader->contentHandler = &handler;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(reader->parse(fromU8(dataPath("no_such_file.xml"))));
    // An empty text is treated like a missing file: the parse fails silently, and not even
    // startDocument reaches the handler.
    EXPECT_FALSE(reader->parseString(IString()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(handler.log.empty());
}

TEST(ktXMLSAXXMLReader, DocumentsCutInsideTheirDeclarationsFailCleanly) {
    // Every cut of a document with entity declarations fails; none leaves
    // memory behind (the leak checker of the sanitizer build would say).
    const std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n"
                             "  <!ENTITY a \"aaaa\">\n  <!ENTITY b \"&a;&a;\">\n]>\n<r>&b;</r>\n";
    // One reader serves all the cuts, so each failed parse also has to leave it usable for the
    // next. The loop starts at 1 because the empty text is covered by the test for missing inputs.
    auto reader = makeReader();
    for (size_t cut = 1; cut < text.size(); ++cut) {
        SCOPED_TRACE(cut);
        Recorder handler;
        reader->contentHandler = &handler;
        EXPECT_FALSE(reader->parseString(fromU8(text.substr(0, cut))));
    }
}

namespace {

/// Hands every "dict" element to a nested Recorder and keeps the logs of the
/// finished ones.
class Delegator : public ktXML::SAXDelegatingContentHandler {
public:
    std::vector<std::string> own;
    std::vector<std::vector<std::string>> finished;
    std::string nestedRefuses;

protected:
    // Called only for elements outside a nested one. The outermost dict is logged here before it
    // is handed over, but its end goes to the nested handler, so own never contains "end dict".
    bool handleStartElement(const IString& uri, const IString& localName, const IString& qName,
                            const ktXML::SAXAttributes& attributes) override {
        own.push_back("start " + u8(localName));
        if (u8(localName) != "dict")
            return true;
        // Allocated on the heap because it has to live on after this call, until the end tag of
        // the element arrives.
        auto* nested = new Recorder;
        nested->refuseAt = nestedRefuses;
        // This also passes the current start tag on, which is why a nested log begins with "start
        // dict {}". When it returns true, the Recorder is freed later in nestedHandlerDone.
        if (pushHandlerAndStart(nested, uri, localName, qName, attributes))
            return true;
        delete nested; // refused handlers stay with their creator
        return false;
    }
    bool handleEndElement(const IString&, const IString& localName, const IString&) override {
        own.push_back("end " + u8(localName));
        return true;
    }
    // Called after the nested handler has received the end of its element. The cast holds because
    // handleStartElement pushes nothing but Recorders. The log is copied before the Recorder is
    // deleted.
    bool nestedHandlerDone(SAXContentHandler* handler) override {
        auto* recorder = static_cast<Recorder*>(handler);
        finished.push_back(recorder->log);
        delete recorder;
        return true;
    }
};

} // namespace

TEST(ktXMLSAXDelegatingContentHandler, NestedHandlerReceivesTheWholeElement) {
    auto reader = makeReader();
    Delegator handler;
    reader->contentHandler = &handler;
    // The inner dict goes to the Recorder that is already active, so only one log is finished. The
    // first </dict> must not end the nesting: the levels are counted, not just the names compared.
    EXPECT_TRUE(
        reader->parseString(IString(u"<r><a/><dict><key>k</key><dict><x/></dict></dict><b/></r>")));
    EXPECT_EQ(handler.own, (std::vector<std::string>{"start r", "start a", "end a", "start dict",
                                                     "start b", "end b", "end r"}));
    ASSERT_EQ(handler.finished.size(), 1u);
    EXPECT_EQ(
        handler.finished[0],
        (std::vector<std::string>{"start dict {}", "start key {}", "text k", "end key",
                                  "start dict {}", "start x {}", "end x", "end dict", "end dict"}));
    EXPECT_EQ(handler.nestedHandler(), nullptr);
}

TEST(ktXMLSAXDelegatingContentHandler, RefusalsPassTheNestedMessageOn) {
    {
        // Refused inside the nested element.
        auto reader = makeReader();
        Delegator handler;
        handler.nestedRefuses = "x";
        reader->contentHandler = &handler;
        EXPECT_FALSE(reader->parseString(IString(u"<r><dict><x/></dict></r>")));
        EXPECT_EQ(u8(handler.message()), "refused here");
        // The parse stopped before the end of dict, so nestedHandlerDone never ran and the
        // Recorder has not been freed.
        delete handler.nestedHandler(); // still nested when the parse stopped
    }
    {
        // Refused on the start tag itself: nothing stays nested.
        auto reader = makeReader();
        Delegator handler;
        handler.nestedRefuses = "dict";
        reader->contentHandler = &handler;
        EXPECT_FALSE(reader->parseString(IString(u"<r><dict/></r>")));
        // The Recorder that refused was already deleted in handleStartElement, so the outer
        // handler has to hold the message itself by now.
        EXPECT_EQ(u8(handler.message()), "refused here");
        EXPECT_EQ(handler.nestedHandler(), nullptr);
    }
    Delegator idle;
    Recorder a, b;
    // A null handler is refused, and so is a second one while the first is still active.
    EXPECT_FALSE(idle.pushHandler(nullptr));
    EXPECT_TRUE(idle.pushHandler(&a));
    EXPECT_FALSE(idle.pushHandler(&b));
}
