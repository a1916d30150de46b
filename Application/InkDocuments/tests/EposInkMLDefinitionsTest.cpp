// InkML definitions: the default definitions written and read back, brush
// and channel reading, context references and their failures.

#include "Application/InkDocuments/EposInkMLDefinitions.h"
#include "Application/InkDocuments/EposLog.h"
#include "Application/InkDocuments/EposXml.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// Parses InkML definitions from literal text, or builds them in memory, writes them and reads the
// tree back, and compares what arrives. The fixture sends the pen-ink log to a file of its own, so
// that a refused read can be checked by its message as well as by its result. Text goes through
// `read`, which keeps the parsed tree in `doc_` and passes the `definitions` element to
// `DeSerialize`. Tests that write first call `DeSerialize` directly on the element they have just
// written.
class InkMLDefinitionsXml : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's log. A
        // file left by an earlier run is removed, so that `logText` answers only what this test
        // logs.
        log_ = fs::path(testing::TempDir()) / ("defs_" + std::to_string(::getpid()) + ".log");
        fs::remove(log_);
        Epos::setLogFileName(log_.string());
    }
    void TearDown() override {
        // The log is pointed elsewhere before the file goes, so that later messages do not bring
        // it back.
        Epos::setLogFileName("");
        fs::remove(log_);
    }
    // Answers the whole file byte for byte, and an empty string when nothing has been logged and
    // the file does not exist.
    std::string logText() {
        std::ifstream in(log_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    /// Reads the `definitions` element of the text.
    bool read(const std::string& xml, Epos::InkMLDefinitions& into) {
        // Parsing adds to the nodes a document already holds. Without the clear, a second `read`
        // in one test would find the first text's element again.
        doc_.Clear();
        doc_.Parse(xml.c_str());
        // A typing error in a test's XML shows up here with its text, instead of looking like a
        // refusal by `DeSerialize`.
        EXPECT_FALSE(doc_.Error()) << xml;
        return into.DeSerialize(doc_.FirstChildElement("definitions"));
    }

    fs::path log_;
    TiXmlDocument doc_;
};

} // namespace

TEST_F(InkMLDefinitionsXml, TheDefaultDefinitionsWriteAndReadBack) {
    Epos::DefaultInkMLDefinitions defaults;
    TiXmlDocument out;
    TiXmlElement* ink = Epos::addChildElement(&out, std::string("ink"));
    ASSERT_TRUE(defaults.Serialize(ink));
    TiXmlElement* written = ink->FirstChildElement("definitions");
    // Stops the test here, as the lines below use the pointer.
    ASSERT_NE(written, nullptr);
    // The defaults hold one trace format and no brush, which is why the context below carries a
    // `traceFormatRef` and no `brushRef`.
    EXPECT_EQ(Epos::childElements(written, "traceFormat").size(), 1u);
    EXPECT_EQ(Epos::childElements(written, "brush").size(), 0u);
    TiXmlElement* context = written->FirstChildElement("context");
    ASSERT_NE(context, nullptr);
    EXPECT_STREQ(context->Attribute("id"), "default-context");
    // A reference is "#" followed by the id, so the format with the id "default" is referred to as
    // "#default".
    EXPECT_STREQ(context->Attribute("traceFormatRef"), "#default");
    EXPECT_EQ(context->Attribute("brushRef"), nullptr);

    Epos::InkMLDefinitions back;
    ASSERT_TRUE(back.DeSerialize(written));
    ASSERT_EQ(back.traceFormats.size(), 1u);
    // Held by reference and not copied, because its address is compared with the context's pointer
    // further down.
    const Epos::TraceFormat& format = back.traceFormats.front();
    EXPECT_EQ(format.id, "default");
    const Epos::DefaultTraceFormat expected;
    ASSERT_EQ(format.channels.size(), expected.channels.size());
    // `e` steps through the expected channels alongside the loop. The size check above keeps it
    // from running past the end, and the order of the channels matters too.
    auto e = expected.channels.begin();
    for (const Epos::Channel& c : format.channels) {
        SCOPED_TRACE(c.name.get());
        EXPECT_EQ(c.name.get(), e->name.get());
        EXPECT_EQ(c.type.get(), e->type.get());
        EXPECT_EQ(c.min.get(), e->min.get());
        EXPECT_EQ(c.max.get(), e->max.get());
        EXPECT_EQ(c.units.get(), e->units.get());
        ++e;
    }
    ASSERT_EQ(back.contexts.size(), 1u);
    // Compares addresses: the context must point at the format inside `back` itself, not at an
    // equal copy. The pointer is therefore good only while `back` keeps its formats.
    EXPECT_EQ(back.contexts.front().traceFormat.get(), &format);
    EXPECT_EQ(back.contexts.front().brush.get(), nullptr);
}

TEST_F(InkMLDefinitionsXml, BrushesReadTheirMembersAndWriteThemBack) {
    Epos::InkMLDefinitions defs;
    ASSERT_TRUE(
        read("<definitions>"
             "<brush id='pen'><annotationXML><color>Red</color><width>3</width>"
             "<height>x</height><antialiased>true</antialiased><fittocurve>TRUE</fittocurve>"
             "<ignorePressure>True</ignorePressure></annotationXML><pentip>Flat</pentip></brush>"
             "<brush id='pen'><annotationXML/></brush>"
             "<brush><annotationXML/></brush><brush id='bare'/>"
             "<context id='c' brushRef='#pen'/></definitions>",
             defs));
    // Of the four brush elements, the two named "pen" stay. A repeated id is no reason to drop a
    // brush; it only decides which one a reference finds.
    ASSERT_EQ(defs.brushes.size(), 2u); // without id or annotationXML a brush is left out
    const Epos::Brush& pen = defs.brushes.front();
    EXPECT_EQ(pen.color.get(), "Red");
    EXPECT_EQ(pen.width.get(), 3u);
    EXPECT_EQ(pen.height.get(), 0u);       // not a number
    EXPECT_EQ(pen.transparency.get(), 0u); // missing
    EXPECT_TRUE(pen.antialiased.get());
    EXPECT_FALSE(pen.fittocurve.get()); // only "True" and "true"
    EXPECT_TRUE(pen.ignorePressure.get());
    EXPECT_EQ(pen.pentip.get(), "Flat"); // directly inside the brush element
    ASSERT_EQ(defs.contexts.size(), 1u);
    EXPECT_EQ(defs.contexts.front().brush.get(), &pen); // the first of two with the id
    EXPECT_EQ(defs.contexts.front().traceFormat.get(), nullptr);

    TiXmlDocument out;
    TiXmlElement* root = Epos::addChildElement(&out, std::string("root"));
    // Width 5, height 6 and transparency 70 all differ, so a mix-up of two members on the way out
    // or back would show.
    Epos::Brush written("b1", "Blue", 5, 6, 70, true, false, true, "Round");
    ASSERT_TRUE(written.Serialize(root));
    Epos::Brush back;
    ASSERT_TRUE(back.DeSerialize(root->FirstChildElement("brush")));
    EXPECT_EQ(back.id, "b1");
    EXPECT_EQ(back.color.get(), "Blue");
    EXPECT_EQ(back.width.get(), 5u);
    EXPECT_EQ(back.height.get(), 6u);
    EXPECT_EQ(back.transparency.get(), 70u);
    EXPECT_TRUE(back.antialiased.get());
    EXPECT_FALSE(back.fittocurve.get());
    EXPECT_TRUE(back.ignorePressure.get());
    EXPECT_EQ(back.pentip.get(), "Round");
}

TEST_F(InkMLDefinitionsXml, ChannelsNeedEveryAttribute) {
    Epos::InkMLDefinitions defs;
    ASSERT_TRUE(read("<definitions><traceFormat id='f'>"
                     "<channel name='A' type='BOOLEAN' min='-1' max='1' units='u'/>"
                     "<channel name='B' type='decimal' min='0' max='9' units='u'/>"
                     "<channel name='C' min='0' max='9' units='u'/>"
                     "</traceFormat><traceFormat/></definitions>",
                     defs));
    // A trace format without an id is skipped with a log line and the read still succeeds, whereas
    // a context without an id makes the read fail.
    ASSERT_EQ(defs.traceFormats.size(), 1u);
    EXPECT_NE(logText().find("failed to find id attribute in Trace format tag"), std::string::npos);
    const auto& channels = defs.traceFormats.front().channels;
    ASSERT_EQ(channels.size(), 2u); // C has no type
    EXPECT_EQ(channels.front().type.get(), Epos::Channel::BOOLEAN);
    EXPECT_EQ(channels.front().min.get(), -1L);
    // An unknown type name does not cost the channel its place: "decimal" leaves B an INTEGER,
    // while C, with no type attribute, is dropped.
    EXPECT_EQ(channels.back().type.get(), Epos::Channel::INTEGER); // lower case keeps the type
}

TEST_F(InkMLDefinitionsXml, ContextsWithBadReferencesEndTheRead) {
    struct Case {
        const char* name;
        const char* context;
        bool ok;
        const char* log;
    };
    // The messages are matched to the letter, with their spelling, double spaces and tabs. A
    // change to a logged text has to be repeated here.
    const Case cases[] = {
        {"no id", "<context brushRef='#b'/>", false,
         "WARNING failed to find id attbiute for trace context\tInkMLDefinitions::DeSerialize()"},
        {"a brush reference without #", "<context id='c' brushRef='b'/>", false,
         "SEVERE invalid brushRef value found"},
        {"a trace format reference without #", "<context id='c' traceFormatRef='f'/>", false,
         "SEVERE invalid traceFormatRef value found"},
        {"an unknown brush", "<context id='c' brushRef='#nope'/>", false,
         "SEVERE failed to find brush ref id, nope\t"},
        {"an unknown trace format", "<context id='c' traceFormatRef='#nope'/>", false,
         "SEVERE failed to find trace format ref id,  nope\t"},
        {"both references", "<context id='c' brushRef='#b' traceFormatRef='#f'/>", true, ""},
        {"no references at all", "<context id='c'/>", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a log, so a message from an earlier case cannot satisfy this
        // one.
        fs::remove(log_);
        Epos::InkMLDefinitions defs;
        // The contexts stand before the trace format and the brush they name, and the case with
        // both references still succeeds. Reading must therefore resolve references whatever the
        // order of the elements.
        EXPECT_EQ(read(std::string("<definitions><context id='first'/>") + c.context +
                           "<traceFormat id='f'/><brush id='b'><annotationXML/></brush>"
                           "</definitions>",
                       defs),
                  c.ok);
        EXPECT_NE(logText().find(c.log), std::string::npos) << logText();
        // A context read before the failure stays.
        ASSERT_GE(defs.contexts.size(), 1u);
        // The context "first" precedes the one under test, so a failed read leaves the definitions
        // partly filled and does not empty them.
        EXPECT_EQ(defs.contexts.front().id, "first");
    }
    Epos::InkMLDefinitions empty;
    EXPECT_TRUE(read("<definitions/>", empty));
    EXPECT_TRUE(empty.contexts.empty());
}

// Whatever contexts the definitions hold, what is written reads back: the
// same ids, empty ones among them, with the same references.
TEST_F(InkMLDefinitionsXml, EveryContextWrittenReadsBack) {
    struct Case {
        const char* name;
        const char* id;
        bool withBrush, withFormat;
    };
    const Case cases[] = {
        {"empty id, no references", "", false, false},
        {"empty id, both references", "", true, true},
        {"empty id, a trace format", "", false, true},
        {"named, a brush", "pen", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The format and the brush are present in every case, even when the context uses neither.
        // Whether a reference comes back thus depends on the context alone.
        Epos::InkMLDefinitions defs;
        defs.traceFormats.push_back(Epos::DefaultTraceFormat());
        defs.brushes.emplace_back("b", "#000000", 3, 3, 0, true, false, false, "ellipse");
        // The context takes pointers into the lists of `defs`, so the format and the brush have to
        // be added before it.
        defs.contexts.emplace_back(c.id, c.withFormat ? &defs.traceFormats.back() : nullptr,
                                   c.withBrush ? &defs.brushes.back() : nullptr);
        TiXmlDocument out;
        TiXmlElement* ink = Epos::addChildElement(&out, std::string("ink"));
        ASSERT_TRUE(defs.Serialize(ink));
        Epos::InkMLDefinitions back;
        ASSERT_TRUE(back.DeSerialize(ink->FirstChildElement("definitions"))) << logText();
        ASSERT_EQ(back.contexts.size(), 1u);
        const Epos::TraceContext& context = back.contexts.front();
        EXPECT_EQ(context.id, c.id);
        // Only the presence of each reference is compared. With one brush and one format there is
        // nothing else it could resolve to.
        EXPECT_EQ(context.brush.get() != nullptr, c.withBrush);
        EXPECT_EQ(context.traceFormat.get() != nullptr, c.withFormat);
    }
}

// The name table is indexed by the enum's values, so the two have to keep the same order.
TEST(InkMLDefinitions, ChannelTypeNames) {
    EXPECT_STREQ(Epos::channelTypeNames[Epos::Channel::INTEGER], "INTEGER");
    EXPECT_STREQ(Epos::channelTypeNames[Epos::Channel::DECIMAL], "DECIMAL");
    EXPECT_STREQ(Epos::channelTypeNames[Epos::Channel::BOOLEAN], "BOOLEAN");
}
