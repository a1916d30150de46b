// InkML files: the text of points, the exact file of a two-layer document
// and its read-back, and what the reader makes of hand-written files.

#include "Application/InkDocuments/EposDocument.h"
#include "Application/InkDocuments/EposDocumentSerializer.h"
#include "Application/InkDocuments/EposInkMLDefinitions.h"
#include "Application/InkDocuments/EposLog.h"
#include "Application/InkDocuments/InkMLDocumentReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Epos::Point;

namespace {

// Binary mode keeps line ends as they are on disk, which the exact file comparisons need. A file
// that cannot be opened reads as an empty string, not as an error.
std::string slurpFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class InkMLFiles : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folder.
        // Leftovers of an earlier run with the same id are removed before the folder is made, and
        // the log is pointed into it last, once it exists.
        folder_ = fs::path(testing::TempDir()) / ("inkml_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        Epos::setLogFileName((folder_ / "epos.log").string());
    }
    void TearDown() override {
        // The log is turned away from the folder before the folder is deleted, so nothing logged
        // later is aimed at a path inside it.
        Epos::setLogFileName("");
        fs::remove_all(folder_);
    }
    std::string file(const std::string& name, const std::string& text) {
        const fs::path p = folder_ / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // a reader opened on the returned path sees the whole text. An existing file of that name
        // is replaced.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    std::string logText() { return slurpFile(folder_ / "epos.log"); }

    fs::path folder_;
};

// Just x and y take part, with the six decimals of std::to_string, so 1.9 shows as 1.900000. Equal
// results say nothing about pressure, tilt or time.
std::string pointsOf(const Epos::Stroke& stroke) {
    std::string text;
    for (const Point& p : stroke.items)
        text += "(" + std::to_string(p.x.get()) + "," + std::to_string(p.y.get()) + ")";
    return text;
}

} // namespace

TEST(InkMLPoints, WritesSixSignificantDigitsWhateverTheLocale) {
    struct Case {
        Point point;
        const char* text;
    };
    // The three coordinates are cut to six significant digits, so 1234567 becomes 1.23457e+06,
    // while the integer fields keep all their digits, as in 123456789. The order is x, y, z,
    // pressure, tiltX, tiltY, time.
    const Case cases[] = {
        {Point(10, 20, 0, 512, 0, 0, 0), "10 20 0 512 0 0 0"},
        {Point(30.5, 40, 0, 512, 0, 0, 0), "30.5 40 0 512 0 0 0"},
        {Point(12.5, 3.0, -0.25, 0, 0, 0, 0), "12.5 3 -0.25 0 0 0 0"},
        {Point(1234567.0, 0.1234567, 1e-7, 7, -3, 4, 123456789ul),
         "1.23457e+06 0.123457 1e-07 7 -3 4 123456789"},
    };
    // A user locale with a decimal comma and grouping must not leak into
    // files.
    struct CommaPunct : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        // The character with value 3 asks for groups of three digits, so a stream that took up
        // this locale would write 123456789 as 123.456.789.
        std::string do_grouping() const override { return "\3"; }
    };
    // The locale takes ownership of the facet, so the new has no matching delete. Streams made
    // from here on start with the comma locale unless they are given another, and the one in force
    // before is kept for restoring.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text;
        EXPECT_TRUE(Epos::formatTracePoint(c.point, text));
        EXPECT_EQ(text, c.text);
        Point back;
        EXPECT_TRUE(Epos::parseTracePoint(back, text));
        // The tolerance is relative because rounding to six digits is. 1234567 comes back as
        // 1234570, which is off by 3 where about 12.3 is allowed. The integer fields below are
        // written in full and must match exactly.
        EXPECT_NEAR(back.x.get(), c.point.x.get(), std::abs(c.point.x.get()) * 1e-5);
        EXPECT_EQ(back.pressure.get(), c.point.pressure.get());
        EXPECT_EQ(back.tiltX.get(), c.point.tiltX.get());
        EXPECT_EQ(back.time.get(), c.point.time.get());
    }
    // The loop uses EXPECT checks, which carry on after a failure, so this line is still reached.
    // An ASSERT there would return early and leave the comma locale to every later test in the
    // process.
    std::locale::global(previous);
}

TEST(InkMLPoints, ReadsWhatTheTextHolds) {
    struct Case {
        const char* text;
        bool ok;
        double x, y, z;
        unsigned pressure;
        int tiltX, tiltY;
        unsigned long time;
    };
    // Fields are taken by position. Missing ones are zero, those past the seventh are ignored, and
    // a word that is no number counts as zero but still uses up its place: in "1.5e+006 x 2 12.7"
    // y is 0, z is 2 and the pressure is 12, cut from 12.7. NaN and infinity also read as zero, so
    // they cannot enter a document.
    const Case cases[] = {
        {"1.9 2.9", true, 1.9, 2.9, 0, 0, 0, 0, 0},
        {"1 2 3 4 5 6 7 8 9", true, 1, 2, 3, 4, 5, 6, 7},
        {"  5   6 ", true, 5, 6, 0, 0, 0, 0, 0},
        {"1.5e+006 x 2 12.7", true, 1500000, 0, 2, 12, 0, 0, 0},
        {"nan inf 1", true, 0, 0, 1, 0, 0, 0, 0},
        {" ", false, 0, 0, 0, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Point p;
        // Returning false is kept for text without any field. The fields are checked in that case
        // too, so a refused text must leave the point at zero.
        EXPECT_EQ(Epos::parseTracePoint(p, c.text), c.ok);
        EXPECT_EQ(p.x.get(), c.x);
        EXPECT_EQ(p.y.get(), c.y);
        EXPECT_EQ(p.z.get(), c.z);
        EXPECT_EQ(p.pressure.get(), c.pressure);
        EXPECT_EQ(p.tiltX.get(), c.tiltX);
        EXPECT_EQ(p.tiltY.get(), c.tiltY);
        EXPECT_EQ(p.time.get(), c.time);
    }
}

TEST_F(InkMLFiles, WritesTheTwoLayerExampleAndReadsItBack) {
    Epos::Document d;
    Epos::Layer first;
    Epos::Stroke s;
    s.append(Point(1, 2, 0, 0, 0, 0, 0));
    s.append(Point(3, 4, 0, 0, 0, 0, 0));
    first.append(s);
    first.annotations["author"] = "A";
    d.append(first);
    // A layer without strokes still has to appear in the file and come back, or the numbering of
    // the layers after it would shift.
    d.append(Epos::Layer());
    d.annotations["title"] = "Two";

    Epos::DefaultInkMLDefinitions definitions;
    const std::string path = (folder_ / "two.wac").string();
    ASSERT_TRUE(Epos::saveInkMLDocument(path.c_str(), &d, &definitions));
    // The whole file is compared, so a change of indentation, attribute order or number format
    // fails here. Layer ids count from zero by position, points are joined by commas, and the
    // numbers inside a point by spaces.
    EXPECT_EQ(slurpFile(path),
              "<?xml version=\"1.0\" ?>\n"
              "<ink>\n"
              "    <definitions>\n"
              "        <traceFormat id=\"default\">\n"
              "            <channel name=\"X\" type=\"DECIMAL\" min=\"-3000\" max=\"3000\" "
              "units=\"0.1mm\" />\n"
              "            <channel name=\"Y\" type=\"DECIMAL\" min=\"0\" max=\"6000\" "
              "units=\"0.1mm\" />\n"
              "            <channel name=\"Pressure\" type=\"DECIMAL\" min=\"0\" max=\"10000\" "
              "units=\"none\" />\n"
              "            <channel name=\"xtilt\" type=\"INTEGER\" min=\"-127\" max=\"128\" "
              "units=\"none\" />\n"
              "            <channel name=\"ytilt\" type=\"DECIMAL\" min=\"-127\" max=\"128\" "
              "units=\"none\" />\n"
              "            <channel name=\"timestamp\" type=\"DECIMAL\" min=\"0\" max=\"128\" "
              "units=\"0.1sec\" />\n"
              "        </traceFormat>\n"
              "        <context id=\"default-context\" traceFormatRef=\"#default\" />\n"
              "    </definitions>\n"
              "    <annotation type=\"title\">Two</annotation>\n"
              "    <tracegroup id=\"layer0\">\n"
              "        <annotation type=\"author\">A</annotation>\n"
              "        <trace contextRef=\"#default-context\">1 2 0 0 0 0 0,3 4 0 0 0 0 0</trace>\n"
              "    </tracegroup>\n"
              "    <tracegroup id=\"layer1\" />\n"
              "</ink>\n");

    InkMLDocumentReader reader(path.c_str());
    ASSERT_TRUE(reader.load());
    Epos::SharedPtr<Epos::Document> back = reader.document();
    // Checked with ASSERT because the lines below index both layers.
    ASSERT_EQ(back->count(), 2u);
    EXPECT_TRUE(back->loaded.get());
    EXPECT_EQ(back->annotations, d.annotations);
    const Epos::Layer& layer = back->items[0];
    EXPECT_EQ(layer.annotations, first.annotations);
    ASSERT_EQ(layer.count(), 1u);
    EXPECT_EQ(pointsOf(layer.items[0]), pointsOf(s));
    EXPECT_EQ(back->items[1].count(), 0u);
    // The definitions came back too: the channels now carry their types.
    Epos::SharedPtr<Epos::InkMLDefinitions> defs = reader.definitions();
    ASSERT_EQ(defs->traceFormats.size(), 1u);
    EXPECT_EQ(defs->traceFormats.front().channels.size(), 6u);
    ASSERT_EQ(defs->contexts.size(), 1u);
    // Addresses are compared, not contents: "#default" must be resolved to the very format held in
    // this list, not to a copy of it.
    EXPECT_EQ(defs->contexts.front().traceFormat.get(), &defs->traceFormats.front());
    // The written context has no reference to a brush, so none may be made up on reading.
    EXPECT_EQ(defs->contexts.front().brush.get(), nullptr);
}

TEST_F(InkMLFiles, ReadsHandWrittenFiles) {
    struct Case {
        const char* name;
        std::string xml;
        bool loaded;
        std::vector<std::string> layers; ///< the points of each stroke, joined by "|"
        const char* log = "";
    };
    const std::string ink = "<?xml version=\"1.0\"?><ink>";
    std::string deep;
    // Each pass wraps the text so far in one more element. The result is well-formed, so the 300
    // levels of depth are what makes the load fail.
    for (int i = 0; i < 300; ++i)
        deep = "<a>" + deep + "</a>";
    // No file here defines a context, yet '#c' is enough for a trace to be read: the attribute has
    // to be present but need not lead anywhere. Blank text between two commas still makes a point,
    // at zero, so "10 20, ,30 40" gives three. Element names are case-sensitive, and a group whose
    // id does not fit is kept as an empty layer.
    const std::vector<Case> cases = {
        {"empty points between commas",
         ink + "<tracegroup id='layer0'><trace contextRef='#c'>10 20, ,30 "
               "40</trace></tracegroup></ink>",
         true,
         {"(10.000000,20.000000)(0.000000,0.000000)(30.000000,40.000000)"}},
        {"decimals read as decimals",
         ink + "<tracegroup id='layer0'><trace contextRef='#c'>1.9 2.9</trace></tracegroup></ink>",
         true,
         {"(1.900000,2.900000)"}},
        {"a trace without contextRef is dropped, any other value counts",
         ink + "<tracegroup id='layer0'><trace>1 1</trace><trace contextRef='x'>2 2</trace>"
               "</tracegroup></ink>",
         true,
         {"(2.000000,2.000000)"}},
        {"a trace without points is no stroke",
         ink + "<tracegroup id='layer0'><trace contextRef='#c'/></tracegroup></ink>",
         true,
         {""}},
        {"a group of a foreign id is an empty layer",
         ink + "<tracegroup id='group0'><trace contextRef='#c'>1 1</trace></tracegroup>"
               "<tracegroup><trace contextRef='#c'>1 1</trace></tracegroup></ink>",
         true,
         {"", ""}},
        {"nested groups and loose traces are not read",
         ink + "<trace contextRef='#c'>5 5</trace><tracegroup id='layer3'><tracegroup id='layer4'>"
               "<trace contextRef='#c'>1 1</trace></tracegroup></tracegroup></ink>",
         true,
         {""}},
        {"the traceGroup spelling reads as a document without layers",
         ink + "<traceGroup id='layer0'><trace contextRef='#c'>1 1</trace></traceGroup></ink>",
         true,
         {}},
        {"no ink element",
         "<?xml version=\"1.0\"?><notink/>",
         false,
         {},
         "invalid doc format - no ink tag found \tDocumentSerializer::DeSerialize()"},
        {"not well-formed",
         ink + "<tracegroup id='layer0'>",
         false,
         {},
         "failed to load document from file \tDocumentSerializer::DeSerialize()"},
        {"nesting deeper than any ink file",
         ink + deep + "</ink>",
         false,
         {},
         "failed to load document from file "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before each case, so a message from the case before cannot satisfy the search
        // below.
        fs::remove(folder_ / "epos.log");
        // The path is a temporary that is gone after this line, while load() runs on the next. A
        // reader that merely held on to the pointer would read freed memory there.
        InkMLDocumentReader reader(file("case.wac", c.xml).c_str());
        EXPECT_EQ(reader.load(), c.loaded);
        // Fetched after a failed load as well, so the reader must hand out a document even then,
        // and the failing cases expect it to have no layers.
        Epos::SharedPtr<Epos::Document> d = reader.document();
        std::vector<std::string> layers;
        for (const Epos::Layer& l : d->items) {
            std::string strokes;
            for (size_t i = 0; i < l.items.size(); ++i)
                strokes += (i ? "|" : "") + pointsOf(l.items[i]);
            // One entry is added per layer even when it has no strokes, which keeps a document
            // with one empty layer apart from a document with none.
            layers.push_back(strokes);
        }
        EXPECT_EQ(layers, c.layers);
        EXPECT_NE(logText().find(c.log), std::string::npos) << logText();
    }

    InkMLDocumentReader missing((folder_ / "none.wac").string().c_str());
    // The constructor accepts a path that leads to no file, and the failure shows as false from
    // load().
    EXPECT_FALSE(missing.load());
    EXPECT_NE(logText().find("failed to load document from file "), std::string::npos);
}

TEST_F(InkMLFiles, TheLaterAnnotationOfATypeWinsAndStrokesKeepTheirPoints) {
    // The group is numbered 9 but is the sole layer of the file: the number in the id is no index,
    // and no empty layers are filled in before it. The same type is given twice at both levels, so
    // document and layer are each tested for the last value winning.
    const std::string path = file(
        "ann.wac", "<ink><annotation type='t'>one</annotation><annotation>untyped</annotation>"
                   "<annotation type='t'>two</annotation><tracegroup id='layer9'>"
                   "<annotation type='a'>x</annotation><annotation type='a'>y</annotation>"
                   "<trace contextRef='#c'>1 1 0 0 0 0 0,2 2 0 0 0 0 0</trace></tracegroup></ink>");
    // This goes through the UTF-16 path constructor, where the other tests pass a narrow path.
    InkMLDocumentReader reader(std::u16string(fs::path(path).u16string()).c_str());
    ASSERT_TRUE(reader.load());
    Epos::SharedPtr<Epos::Document> d = reader.document();
    // The whole map is compared, which also shows that the annotation without a type left no entry
    // behind.
    EXPECT_EQ(d->annotations, (std::map<std::string, std::string>{{"t", "two"}}));
    ASSERT_EQ(d->count(), 1u);
    EXPECT_EQ(d->items[0].annotations.at("a"), "y");
    EXPECT_EQ(pointsOf(d->items[0].items[0]), "(1.000000,1.000000)(2.000000,2.000000)");
}

TEST_F(InkMLFiles, ACancelledReadStopsUnloaded) {
    const std::string path =
        file("c.wac",
             "<ink><tracegroup id='layer0'><trace contextRef='#c'>1 1</trace></tracegroup></ink>");
    InkMLDocumentReader reader(path.c_str());
    // The request is made before load() starts and has to stay in force until then. A load() that
    // cleared it on entry would read this file, which is otherwise valid.
    EXPECT_TRUE(reader.cancel());
    EXPECT_FALSE(reader.load());
    EXPECT_EQ(reader.document()->count(), 0u);
}

TEST_F(InkMLFiles, AFailedWriteLeavesTheFileAsItWas) {
    const std::string path = file("keep.wac", "old");
    Epos::Document d;
    // Neither parent folder exists, and saving does not create them, so the call returns false.
    EXPECT_FALSE(
        Epos::saveInkMLDocument((folder_ / "no" / "such" / "x.wac").string().c_str(), &d, nullptr));
    // Null definitions are allowed and leave the definitions element out. With no layers or
    // annotations either, the root is written as an empty element, and nothing of the former text
    // remains.
    EXPECT_TRUE(Epos::saveInkMLDocument(path.c_str(), &d, nullptr));
    EXPECT_EQ(slurpFile(path), "<?xml version=\"1.0\" ?>\n<ink />\n");
}

// A file read as UTF-8 (no declared encoding, or UTF-8) must be UTF-8
// throughout, even in an attribute value written without quotes; a file
// declaring a byte encoding reads as ISO-8859-1. Whatever loads saves to a file that loads
// back with the same units and the same strokes.
TEST_F(InkMLFiles, WhatLoadsSavesToAFileThatLoadsTheSame) {
    struct Case {
        const char* name;
        std::string declaration;
        std::string units; ///< as written in the channel element
        bool loaded;
        std::string read; ///< the units read, when loaded
    };
    const std::string utf8 = "<?xml version=\"1.0\"?>";
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    // Malformed UTF-8 makes the whole load fail and is not patched with U+FFFD. Under ISO-8859-1
    // each byte is a character of its own: C3 is U+00C3, which is C3 83 in UTF-8, and B5 becomes
    // C2 B5. Ampersands that start no known entity are kept as they stand.
    const std::vector<Case> cases = {
        {"unquoted UTF-8 and ampersands", utf8, "&&\xC3\xA9", true, "&&\xC3\xA9"},
        {"quoted escapes", utf8, "'a&amp;&lt;b'", true, "a&<b"},
        {"unquoted lead byte at the end", utf8, "&&&&&\xC3", false, ""},
        {"quoted stray continuation byte", utf8, "\"mm\x80\"", false, ""},
        {"quoted overlong slash", utf8, "\"\xC0\xAF\"", false, ""},
        {"quoted surrogate", utf8, "\"\xED\xA0\x80\"", false, ""},
        {"no declaration, lead byte", "", "\"\xC3\"", false, ""},
        {"byte encoding, unquoted", latin1, "&&\xC3", true, "&&\xC3\x83"},
        {"byte encoding, quoted", latin1, "'\xB5m'", true, "\xC2\xB5m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The units are pasted in without quotes, so a case that wants them brings its own. The
        // space put after them ends an unquoted value before the closing slash.
        const std::string xml =
            c.declaration +
            "<ink><definitions><traceFormat id='default'><channel name='X' type='DECIMAL' "
            "min='0' max='9' units=" +
            c.units +
            " /></traceFormat><context id='c' traceFormatRef='#default' /></definitions>"
            "<tracegroup id='layer0'><trace contextRef='#c'>1 2,3 4</trace></tracegroup></ink>";
        InkMLDocumentReader reader(file("case.wac", xml).c_str());
        ASSERT_EQ(reader.load(), c.loaded);
        // A refused file has nothing to save, so its case ends here.
        if (!c.loaded)
            continue;
        const std::string again = (folder_ / "again.wac").string();
        ASSERT_TRUE(Epos::saveInkMLDocument(again.c_str(), reader.document().get(),
                                            reader.definitions().get()));
        InkMLDocumentReader second(again.c_str());
        ASSERT_TRUE(second.load()) << slurpFile(again);
        // One set of checks serves both readers: the first shows what the hand-written file means,
        // the second that saving escaped the units so that they read back unchanged.
        for (InkMLDocumentReader* r : {&reader, &second}) {
            // The lookup takes the bare id, while a context refers to the same format as
            // "#default".
            Epos::TraceFormat* format = r->definitions()->findTraceFormat("default");
            ASSERT_NE(format, nullptr);
            ASSERT_EQ(format->channels.size(), 1u);
            EXPECT_EQ(format->channels.front().units.get(), c.read);
            ASSERT_EQ(r->document()->count(), 1u);
            ASSERT_EQ(r->document()->items[0].items.size(), 1u);
            EXPECT_EQ(pointsOf(r->document()->items[0].items[0]),
                      "(1.000000,2.000000)(3.000000,4.000000)");
        }
    }
}
