/*
 * Checks that recordings survive being saved and loaded as XML or as a ZIP archive, and that
 * refused files and failed saves leave things as they were. Most tests build a recording with
 * makeRecording, turn it into text with describe, run a save or a load, and compare the text
 * again. Loading goes through the registered action types, so the fixture registers them first.
 * Saved pictures become numbered side files, next to an XML file or inside the archive. Tests work
 * in their own folder and also look at the program's private temporary folder, which has to be
 * empty after each operation.
 */
#include "Application/Actions/ktActionXMLDataFile.h"

#include "Application/Actions/TpActionCatalogue.h"
#include "Application/Actions/TpPreviewDeltaEvent.h"
#include "Application/Actions/TpScrollEvent.h"
#include "Application/Actions/TpSelectEvent.h"
#include "Application/Actions/TpSimpleFloatEvent.h"
#include "Application/Actions/tests/RecordingTestSupport.h"

#include "Components/Base/OS/ktZIPFile.h"
#include "Components/Base/Values/ktXMLConversions.h"
#include "Components/Base/Values/tests/ValuesTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace actionstest;
namespace fs = std::filesystem;

namespace {

const std::string kData = KT_TEST_DATA_DIR;

std::string readBytes(const std::string& path) {
    return valuestest::readFile(path);
}

/// Replaces the file by a new one: truncating a file in place makes some
/// file systems flush it first, which costs milliseconds per write.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::remove(path.c_str());
    valuestest::writeFile(path, bytes);
}

/// One line per recorded action: name, start time, events with their
/// values, parameters.
std::string describe(const ktActionManager& manager) {
    std::ostringstream out;
    out << "duration " << manager.duration() << "\n";
    for (ktAction* action : manager.recordedActions()) {
        out << action->getName() << " @" << action->startTime();
        if (auto* recorded = dynamic_cast<RecordedAction*>(action))
            out << " count=" << recorded->count << " label=" << utf8(recorded->label)
                << " picture=" << pixelsOf(recorded->picture.get()).size();
        for (const ktActionEvent* event : action->events()) {
            out << " [" << event->typeId() << " t=" << event->timeStamp();
            // Null for an event without values; otherwise the caller holds a reference and gives
            // it back with unref after the loop.
            if (ktDictionary* values = event->getValues()) {
                ktDictionary::Iterator it(*values);
                ktString::IString key;
                ktValue* value = nullptr;
                while (it.next(key, value))
                    out << " " << utf8(key) << "=" << utf8(value->toString());
                values->unref();
            }
            out << "]";
        }
        out << "\n";
    }
    return out.str();
}

class ktActionXMLDataFileTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        // The loader finds actions by their type name and refuses unknown ones, so both the
        // program's types and the test's own have to be registered before any load.
        registerActionCatalogue();
        registerRecordedActions();
        folder = std::make_unique<TemporaryFolderScope>("recordings");
        // Kept apart from the program's private folder, so a check of this folder sees only what a
        // test or a save put there.
        work = folder->folder() / "work";
        fs::create_directories(work);
        // Taken after the registration, so anything already pending at this point is not held
        // against the test.
        basePending = manager().pendingCount();
    }
    void TearDown() override {
        // Recorded strokes stay pending for as long as the recording owns them, so it is cleared
        // before the count is compared.
        manager().clearRecording();
        EXPECT_EQ(manager().pendingCount(), basePending);
        folder.reset();
        ManagerTest::TearDown();
    }

    std::string path(const std::string& name) const { return (work / name).string(); }
    bool save(const std::string& p) {
        return ktActionXMLDataFile::instance().saveRecording(text(p));
    }
    // The message is optional for the caller; it is set on success as well, to whatever the loader
    // left in it.
    bool load(const std::string& p, std::string* message = nullptr) {
        ktString::IString said;
        const bool ok = ktActionXMLDataFile::instance().loadRecording(text(p), &said);
        if (message)
            *message = utf8(said);
        return ok;
    }
    /// A recording of every kind of content.
    void makeRecording() {
        auto* first = new RecordedAction;
        // A negative number, and below it a label with markup characters and a letter outside
        // ASCII, so that both escaping and encoding are put to the test.
        first->count = -7;
        first->label = u"Ebene <1> & \u00e9";
        first->picture = testImage(3, 2, 11);
        // Seven decimals, one more than the file keeps, so the round trip shows the rounding.
        first->setStartTime(0.1234567f);
        auto* stroke = new RecordedStroke(false);
        ktDynArrayOf<ktActionEvent*> events;
        auto* scroll = new TpScrollEvent(1, 5, 12.5f);
        // Only this event gets a time of its own; the others keep the one they were built with.
        scroll->setTimeStamp(0.25);
        events.pushBack(scroll);
        events.pushBack(new TpSimpleFloatEvent(2, 10.5f, -3.0f));
        events.pushBack(new TpSelectEvent(4, 1.0f, 2.0f));
        events.pushBack(new TpPreviewDeltaEvent(-256, 512, 16));
        stroke->setEvents(events);
        stroke->setStartTime(1.5f);
        auto* undo = new RecordedAction;
        undo->setStartTime(0.75f); // out of order on purpose
        ktDynArrayOf<ktAction*> actions;
        actions.pushBack(first);
        actions.pushBack(stroke);
        actions.pushBack(undo);
        // The manager takes the three actions over, in list order and not sorted by start time:
        // 0.123, 1.5, 0.75.
        manager().replaceRecording(actions, 4.25f);
    }
    /// Nothing is left in the program's private temporary folder.
    void expectNoWorkFolderLeft() {
        const fs::path own = folder->privateFolder();
        // The folder may not have been created at all, which is just as good as an empty one.
        if (fs::exists(own)) {
            EXPECT_TRUE(fs::is_empty(own)) << own;
        }
    }

    std::unique_ptr<TemporaryFolderScope> folder;
    fs::path work;
    DumpImageService images;
    // Declared after images, so it is destroyed first and the image service is still alive when
    // the scope ends.
    ImageServiceScope imageScope{&images};
    int32_t basePending = 0;
};

} // namespace

// Covers both formats, and shows that the extension is matched without regard to case.
TEST_F(ktActionXMLDataFileTest, RoundTripsKeepEverything) {
    for (const char* name : {"rec.xml", "rec.XML", "rec.zip", "REC.Zip"}) {
        SCOPED_TRACE(name);
        makeRecording();
        const std::string before = describe(manager());
        ASSERT_TRUE(save(path(name)));
        manager().clearRecording();
        // Overwrites the 4.25 of the recording, so the comparison passes only if the duration
        // really came from the file.
        manager().setDuration(0.0f);
        ASSERT_TRUE(load(path(name)));
        EXPECT_EQ(describe(manager()), before);
        // Start times come back as written, to 6 decimals.
        EXPECT_FLOAT_EQ(manager().recordedActions()[0]->startTime(), 0.123457f);
        auto* first = static_cast<RecordedAction*>(manager().recordedActions()[0]);
        // describe counts the pixel values only; this compares them one by one against a freshly
        // made picture.
        EXPECT_EQ(pixelsOf(first->picture.get()), pixelsOf(testImage(3, 2, 11).get()));
        expectNoWorkFolderLeft();
        // Each name starts in an empty folder. Otherwise a side file from the round before could
        // stand in for one that was not written, and rec.xml and rec.XML are the same file on some
        // file systems.
        fs::remove_all(work);
        fs::create_directories(work);
    }
}

TEST_F(ktActionXMLDataFileTest, TheXMLLayout) {
    makeRecording();
    ASSERT_TRUE(save(path("rec.xml")));
    const std::string xml = readBytes(path("rec.xml"));
    // rfind from position 0 can match only at the very start, so this checks the prefix without
    // scanning the text.
    EXPECT_EQ(xml.rfind("<?xml", 0), 0u);
    // Looks for pieces instead of comparing the whole text, so indentation and order may change.
    // Times are written with six decimals: 4.25 as 4.250000 and 0.1234567 as 0.123457.
    for (const char* piece : {"<recording version=\"1.2\">", "<duration>4.250000</duration>",
                              "<type>TestRecorded</type>", "<start>0.123457</start>",
                              "<type>Scroll</type>", "<typeid>1</typeid>", "<typeid>22</typeid>",
                              "<image path=\"00000001.tif\"/>", "<key>timeStamp</key>"}) {
        SCOPED_TRACE(piece);
        EXPECT_NE(xml.find(piece), std::string::npos);
    }
    // The picture lies beside the file; the action without events has no
    // events element.
    EXPECT_TRUE(fs::exists(path("00000001.tif")));
    // Two of the three recorded actions have no events, so an empty element would show up here if
    // it were written.
    EXPECT_EQ(xml.find("<events/>"), std::string::npos);
}

TEST_F(ktActionXMLDataFileTest, TheArchiveHoldsTheXMLAndTheSideFiles) {
    makeRecording();
    ASSERT_TRUE(save(path("rec.zip")));
    const fs::path unpacked = work / "unpacked";
    fs::create_directories(unpacked);
    std::unique_ptr<ktZIPFile> archive(ktZIPFile::open(text(path("rec.zip"))));
    ASSERT_TRUE(archive->extractAll(text(unpacked.string())));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(unpacked))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"00000001.tif", "recording.xml"}));
    EXPECT_FALSE(fs::exists(path("00000001.tif"))) << "no side file beside the archive";
    expectNoWorkFolderLeft();
}

TEST_F(ktActionXMLDataFileTest, OtherExtensionsAreRefused) {
    makeRecording();
    const std::string before = describe(manager());
    EXPECT_FALSE(save(path("rec.txt")));
    EXPECT_FALSE(save(path("rec")));
    // The extension is judged before anything is written: not even the picture's side file is
    // there.
    EXPECT_TRUE(fs::is_empty(work));
    // The content is that of a file which loads under its own name, so only the extension can be
    // the reason for the refusal.
    writeBytes(path("rec.txt"), readBytes(kData + "/sample.xml"));
    EXPECT_FALSE(load(path("rec.txt")));
    EXPECT_EQ(describe(manager()), before);
}

TEST_F(ktActionXMLDataFileTest, TheSampleLoads) {
    ASSERT_TRUE(load(kData + "/sample.xml"));
    const auto& actions = manager().recordedActions();
    ASSERT_EQ(actions.size(), 3);
    // Names come from the action built for the type, so this also shows that the trimmed text
    // found the registered type.
    EXPECT_STREQ(actions[1]->getName(), "Redo") << "spaces around the type are dropped";
    EXPECT_FLOAT_EQ(actions[1]->startTime(), 1.5f);
    EXPECT_FLOAT_EQ(manager().duration(), 4.25f);
    ASSERT_EQ(actions[1]->events().size(), 4);
    // The sample's event times are read as doubles, and 0.125 has an exact binary form, so no
    // tolerance is needed.
    EXPECT_DOUBLE_EQ(actions[1]->events()[0]->timeStamp(), 0.125);
    EXPECT_EQ(static_cast<TpPreviewDeltaEvent*>(actions[1]->events()[3])->dx(), -256);
    EXPECT_FALSE(manager().isRecording());
}

TEST_F(ktActionXMLDataFileTest, ReaderRefusalsAndAcceptances) {
    const std::string head = "<?xml version=\"1.0\"?>\n";
    // Supplies a valid frame around the actions, so a case differs from a good file only in the
    // piece it passes in.
    auto wrap = [](const std::string& actions) {
        return "<recording version=\"1.2\"><duration>2.0</duration><actions>" + actions +
               "</actions></recording>";
    };
    // The placeholder %ID% is replaced by withEvent; the rest of the event is valid, so the
    // outcome depends on the id alone.
    const std::string event22 =
        "<event><type>SimpleFloat</type><typeid>%ID%</typeid><properties><dict><key>type</key>"
        "<integer>3</integer></dict></properties></event>";
    auto withEvent = [&](const std::string& id) {
        std::string e = event22;
        // The 4 is the length of %ID%; an id of another length simply shifts the rest of the text.
        e.replace(e.find("%ID%"), 4, id);
        return wrap("<action><type>Undo</type><start>1</start><events>" + e + "</events></action>");
    };
    struct Case {
        const char* what;
        std::string xml;
        std::string message; // empty: loads
    };
    // Among the ids, 65536 comes down to 0 and is refused, while 65558 is 65536 + 22 and loads as
    // event 22. The case with capitals shows that element names match in either case, and the one
    // with a note element shows that a skipped element hides its content from the checks.
    const std::vector<Case> cases = {
        {"other root", "<foo/>", "expected recording element"},
        {"root in capitals", "<RECORDING><Duration>1</Duration></RECORDING>", ""},
        {"stray element in actions", wrap("<bogus/>"), "expected action element"},
        {"stray element in events",
         wrap("<action><type>Undo</type><events><bogus/></events></action>"),
         "expected event element"},
        {"unexpected child of an action", wrap("<action><duration>1</duration></action>"),
         "unexpected element: duration"},
        {"child of a text element", wrap("<action><type>Undo<x/></type></action>"),
         "unexpected element: x"},
        {"two dicts",
         wrap("<action><type>Undo</type><properties><dict/><dict/></properties></action>"),
         "multiple dict elements not permitted"},
        {"missing type", wrap("<action><start>1</start></action>"),
         "missing or empty type element"},
        {"unknown type", wrap("<action><type>Nope</type></action>"), "invalid action type: Nope"},
        {"missing typeid",
         wrap("<action><type>Undo</type><events><event><type>Scroll</type></event></events>"
              "</action>"),
         "missing or invalid typeid element"},
        {"negative typeid", withEvent("-22"), "missing or invalid typeid element"},
        {"typeid 65536", withEvent("65536"), "invalid event typeid: 65536"},
        {"typeid 65558", withEvent("65558"), ""},
        {"other elements are skipped with their content",
         "<recording><note><action><bogus/></action></note><actions/></recording>", ""},
        {"missing start and duration",
         "<recording><actions><action><type>Undo</type></action>"
         "</actions></recording>",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, because a case that loads replaces the recording.
        makeRecording();
        const std::string before = describe(manager());
        writeBytes(path("case.xml"), head + c.xml);
        std::string message;
        const bool loaded = load(path("case.xml"), &message);
        // Checks both directions: a case that should fail must not load, and one that should load
        // must not fail. The message is printed to show why.
        EXPECT_EQ(loaded, c.message.empty()) << message;
        if (!loaded) {
            EXPECT_EQ(message, c.message);
            EXPECT_EQ(describe(manager()), before) << "a failed load changes nothing";
        }
        manager().clearRecording();
    }
}

// Follows one wrapped id through to the finished event, where the table above only tells whether
// the file loads.
TEST_F(ktActionXMLDataFileTest, EventIdsAreTakenModulo65536) {
    const std::string xml =
        "<recording><actions><action><type>Undo</type><start>0.5</start><events><event>"
        "<typeid>65558</typeid><properties><dict><key>type</key><integer>300</integer>"
        "<key>x</key><real>1.5</real></dict></properties></event></events></action></actions>"
        "</recording>";
    writeBytes(path("modulo.xml"), xml);
    ASSERT_TRUE(load(path("modulo.xml")));
    ASSERT_EQ(manager().recordedActions().size(), 1);
    const auto& events = manager().recordedActions()[0]->events();
    ASSERT_EQ(events.size(), 1);
    // 65558 - 65536 = 22, the id of the simple float event, whose type the cast below relies on.
    EXPECT_EQ(events[0]->typeId(), 22);
    auto* simple = static_cast<TpSimpleFloatEvent*>(events[0]);
    // The 300 in the file is cut to 127, the largest signed 8-bit value; wrapping round would have
    // given 44.
    EXPECT_EQ(simple->type(), 127);
    EXPECT_FLOAT_EQ(simple->x(), 1.5f);
    // The file has no duration element, and a missing one reads as 0.
    EXPECT_FLOAT_EQ(manager().duration(), 0.0f);
}

// 1e999 is beyond the range of a double and turns into infinity when parsed, here once with each
// sign. Zero replaces it, and the file still loads.
TEST_F(ktActionXMLDataFileTest, TimesThatAreNotFiniteReadAsZero) {
    const std::string xml =
        "<recording><duration>1e999</duration><actions><action><type>Undo</type>"
        "<start>-1e999</start></action></actions></recording>";
    writeBytes(path("inf.xml"), xml);
    ASSERT_TRUE(load(path("inf.xml")));
    EXPECT_FLOAT_EQ(manager().duration(), 0.0f);
    EXPECT_FLOAT_EQ(manager().recordedActions()[0]->startTime(), 0.0f);
}

TEST_F(ktActionXMLDataFileTest, EveryCutOfTheSampleFailsCleanly) {
    const std::string sample = readBytes(kData + "/sample.xml");
    // The offset just past the closing tag. Cuts stay below it, so the longest one lacks only the
    // final bracket; a cut further on would hold the whole document and rightly load.
    const size_t complete = sample.find("</recording>") + std::strlen("</recording>");
    makeRecording();
    const std::string before = describe(manager());
    // Begins with an empty file and grows by one byte, so every boundary inside tags, text and
    // numbers is tried.
    for (size_t cut = 0; cut < complete; ++cut) {
        writeBytes(path("cut.xml"), sample.substr(0, cut));
        if (load(path("cut.xml"))) {
            ADD_FAILURE() << "a cut at " << cut << " loaded";
            // Stops at the first cut that loads: the recording is replaced by then, and going on
            // would only repeat the failure.
            break;
        }
    }
    // One comparison after the loop covers all cuts, since nothing in between restores the
    // recording.
    EXPECT_EQ(describe(manager()), before);
}

TEST_F(ktActionXMLDataFileTest, MalformedFilesFailWithoutTrace) {
    // One of the places where an archive entry naming a path outside the unpacking folder would
    // end up; the loop below checks two more.
    const fs::path outsideEvil = folder->privateFolder() / "evil";
    const std::vector<std::pair<const char*, const char*>> files = {
        {"not_well_formed.xml", "line 8: the element <action> is ended by </actions>"},
        {"nested_entities.xml", "line 15: the entity &g; is not one the program knows"},
        {"non_dict_properties.xml", ""},
        {"huge_typeid.xml", "invalid event typeid: 2147483647"},
        {"zip_without_recording.zip", "the archive holds no recording.xml"},
        {"truncated.zip", "the archive cannot be unpacked"},
        {"evil_parent.zip", "the archive cannot be unpacked"},
        {"evil_absolute.zip", "the archive cannot be unpacked"},
        {"evil_symlink.zip", "the archive cannot be unpacked"},
        // 188 bytes whose recording.xml declares 1 GiB: refused before any
        // byte is unpacked.
        {"recording_past_the_limit.zip",
         "the archive unpacks to more than a recording may hold (512 MB in 10,000 files)"},
    };
    for (const auto& [name, said] : files) {
        SCOPED_TRACE(name);
        makeRecording();
        const std::string before = describe(manager());
        std::string message;
        EXPECT_FALSE(load(kData + "/" + name, &message));
        // Only the beginning is compared, as far as the expected text goes, so a message may
        // continue with further detail.
        EXPECT_EQ(message.substr(0, std::strlen(said)), said);
        EXPECT_EQ(describe(manager()), before);
        // Holds for archives that fail before, during or after unpacking: whatever was unpacked
        // has to be removed on each of these paths.
        expectNoWorkFolderLeft();
        EXPECT_FALSE(fs::exists(outsideEvil));
        EXPECT_FALSE(fs::exists(folder->folder() / "evil"));
        EXPECT_FALSE(fs::exists("/tmp/quillmere-test-evil-absolute"));
        manager().clearRecording();
    }
}

TEST_F(ktActionXMLDataFileTest, AFileBeyondTheParsersLimitsIsRefusedInTheProgramsWords) {
    // An element name longer than the parser reads without its "huge"
    // option, whose own text names that option.
    writeBytes(path("long.xml"), "<" + std::string(60000, 'r') + "/>");
    std::string message;
    EXPECT_FALSE(load(path("long.xml"), &message));
    EXPECT_EQ(message, "line 1: the document holds a name longer than the program reads");
}

TEST_F(ktActionXMLDataFileTest, AFailedSaveKeepsTheEarlierFile) {
    makeRecording();
    for (const char* name : {"keep.xml", "keep.zip"}) {
        SCOPED_TRACE(name);
        // Need not be a readable recording; only its bytes are compared after the failed save.
        writeBytes(path(name), "earlier recording");
        // Makes writing the picture fail, so the save breaks off after it has begun but before it
        // may replace the target.
        images.failWrites = true;
        EXPECT_FALSE(save(path(name)));
        // Put back at once, so that the next name and the part after the loop start with working
        // image writes.
        images.failWrites = false;
        EXPECT_EQ(readBytes(path(name)), "earlier recording");
        expectNoWorkFolderLeft();
    }

    // An archive larger than the disk allows, from side files that fit.
    auto* big = new RecordedAction;
    big->picture = testImage(100, 100, 3);
    auto* other = new RecordedAction;
    other->picture = testImage(100, 100, 4);
    ktDynArrayOf<ktAction*> actions;
    actions.pushBack(big);
    actions.pushBack(other);
    manager().replaceRecording(actions, 1.0f);
    {
        // Holds only inside these braces. Each picture file stays under 60000 bytes, and the limit
        // is first met when the archive with both is written.
        valuestest::FileSizeLimit disk(60000);
        EXPECT_FALSE(save(path("keep.zip")));
    }
    EXPECT_EQ(readBytes(path("keep.zip")), "earlier recording");
    expectNoWorkFolderLeft();
    // Both targets are still there from the loop above, and a half-written archive or a side file
    // would appear as an extra name.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(work))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"keep.xml", "keep.zip"})) << "no temporary files";
    // The same recording and the same path succeed once the limit is gone, so the failure above
    // came from the limit alone and left nothing in the way of a later save.
    ASSERT_TRUE(save(path("keep.zip")));
    ASSERT_TRUE(load(path("keep.zip")));
    EXPECT_EQ(manager().recordedActions().size(), 2);
}
