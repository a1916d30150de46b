/*
 * Checks the actions for files: new, open, save, stepping to the next or previous file, and adding
 * an image. The first group covers how fields become dictionary entries and come back, directly
 * and through the registry, and that performing hands the action to a window controller. The
 * second replaces the image reader and the paste and flatten hooks with fakes, then counts what
 * TpAddImageAction asked of them. Hooks without captures share their state through gController and
 * gAdd, which must be set before an action is performed.
 */
#include "Application/Actions/TpFileActions.h"

#include "Application/Actions/TpActionCatalogue.h"
#include "Application/Actions/TpAddImageAction.h"
#include "Application/Actions/TpFileCommandTarget.h"
#include "Application/Actions/TpResolutionUnit.h"
#include "Application/Actions/ktPlaybackResult.h"
#include "Application/Actions/tests/ActionsTestSupport.h"

#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Values/ktImageFileService.h"
#include "Components/Base/Values/ktNumberValue.h"
#include "Components/Base/Values/ktStringValue.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

using namespace actionstest;
using ktString::CString;
using ktString::IString;

namespace {

// Collects the keys into a set, so that a test can compare exactly which entries were written
// whatever their order. The reference stays with the caller.
std::set<std::string> keysOf(ktDictionary* parameters) {
    std::set<std::string> keys;
    ktDictionary::Iterator it(*parameters);
    IString key;
    ktValue* value = nullptr;
    while (it.next(key, value))
        keys.insert(key.asUTF8());
    return keys;
}

// The returned dictionary already has one reference taken, for the caller's DictionaryRef to hold.
ktDictionary* emptyDictionary() {
    auto* d = new ktDictionary;
    d->ref();
    return d;
}

// Stands in for the window's controller: each call leaves its name and the action it was given.
// Only the latest call is kept, so a test clears the name before it expects silence.
class RecordingController final : public TpFileCommandTarget {
public:
    bool saveAs(TpSaveFileAsAction* a) override { return note("saveAs", a); }
    bool save(TpSaveFileAction* a) override { return note("save", a); }
    bool newDocument(TpFileNewAction* a) override { return note("newDocument", a); }
    bool openNextFile(TpFileNextAction* a) override { return note("openNextFile", a); }
    bool openPreviousFile(TpFilePrevAction* a) override { return note("openPreviousFile", a); }
    bool openFile(TpOpenFileAction* a) override { return note("openFile", a); }

    std::string called;
    // Borrowed for comparing identity; the test's unique_ptr owns the action.
    ktAction* with = nullptr;

private:
    bool note(const char* what, ktAction* action) {
        called = what;
        with = action;
        return false; // the actions answer true whatever the controller did
    }
};

// Lets the windowController hook, which has no captures, find the controller on the test's stack.
RecordingController* gController = nullptr;

} // namespace

// Half a pair says nothing useful, so width and height are written together or not at all, and so
// are resolution and unit. Unset is 0 for the numbers but -1 for the unit, because 0 already means
// pixels/inch.
TEST(TpFileActions, NewDocumentWritesSizeAndResolutionOnlyWhenBothPartsAreGiven) {
    struct Case {
        const char* name;
        int32_t width, height;
        float resolution;
        int32_t unit;
        std::set<std::string> extra;
    };
    const Case cases[] = {
        {"defaults", 0, 0, 0.0f, -1, {}},
        {"width without height", 800, 0, 0.0f, -1, {}},
        {"height without width", 0, 600, 0.0f, -1, {}},
        {"size", 800, 600, 0.0f, -1, {"canvasWidth", "canvasHeight"}},
        {"resolution without unit", 0, 0, 300.0f, -1, {}},
        {"unit without resolution", 0, 0, 0.0f, 1, {}},
        {"resolution and unit", 0, 0, 300.0f, 1, {"canvasResolution", "canvasResolutionUnit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TpFileNewAction action;
        action.canvasWidth = c.width;
        action.canvasHeight = c.height;
        action.canvasResolution = c.resolution;
        action.canvasResolutionUnit = c.unit;
        DictionaryRef parameters(action.getParameters());
        // These four entries are written in every case, even for an action with nothing set.
        std::set<std::string> expected = {"fileToSave", "okToFlatten", "saveAsCopy",
                                          "saveAnswer"};
        expected.insert(c.extra.begin(), c.extra.end());
        EXPECT_EQ(keysOf(parameters.dictionary), expected);
        if (c.extra.count("canvasResolutionUnit")) {
            EXPECT_EQ(std::string(parameters->getString(u"canvasResolutionUnit").asUTF8()),
                      "pixels/cm");
        }
    }
}

// Case is ignored but blanks are not trimmed: "pixels/cm " with a space at its end is unknown and
// gives -1.
TEST(TpFileActions, ResolutionUnitTextsReadIgnoringCase) {
    const struct {
        const char16_t* text;
        int32_t unit;
    } cases[] = {{u"pixels/inch", 0}, {u"pixels/cm", 1}, {u"PIXELS/CM", 1}, {u"Pixels/MM", 2},
                 {u"dpi", -1},        {u"", -1},         {u"pixels/cm ", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(IString(c.text).asUTF8());
        EXPECT_EQ(TpResolutionUnit::fromText(IString(c.text)), c.unit);
        TpFileNewAction action;
        // Starts from a valid unit, so that an unknown text is seen to overwrite it with -1 and
        // not to leave it alone.
        action.canvasResolutionUnit = 2;
        DictionaryRef parameters(emptyDictionary());
        parameters->set(u"canvasResolutionUnit", new ktStringValue(IString(c.text)));
        action.setParameters(parameters.dictionary);
        EXPECT_EQ(action.canvasResolutionUnit, c.unit);
    }
    // Numbers on either side of the range 0 to 2 have no text.
    EXPECT_TRUE(TpResolutionUnit::toText(-1).isEmpty());
    EXPECT_TRUE(TpResolutionUnit::toText(3).isEmpty());
    EXPECT_EQ(std::string(TpResolutionUnit::toText(0).asUTF8()), "pixels/inch");
}

// Numbers and flags that are missing keep their former value, while missing file names are
// emptied. An action that is read into twice can thus carry over old numbers, but not old paths.
TEST(TpFileActions, ReadingKeepsMissingNumbersAndEmptiesMissingTexts) {
    TpOpenFileAction action(ktOS::Filename(IString(u"/pictures/cat.tif")));
    action.fileToSave = ktOS::Filename(IString(u"/pictures/dog.tif"));
    action.saveAnswer = 1;
    action.canvasWidth = 640;
    action.canvasResolutionUnit = 0;
    action.openAsReadOnly = true;
    DictionaryRef parameters(emptyDictionary());
    parameters->set(u"openAsTemplate", new ktNumberValue(true));
    action.setParameters(parameters.dictionary);
    EXPECT_TRUE(action.fileToOpen.isEmpty());
    EXPECT_TRUE(action.fileToSave.isEmpty());
    // The unit is a number in the action but a text in the dictionary, so it follows the rule for
    // texts: missing means -1, even though 0 was set.
    EXPECT_EQ(action.canvasResolutionUnit, -1);
    EXPECT_EQ(action.saveAnswer, 1);
    EXPECT_EQ(action.canvasWidth, 640);
    EXPECT_TRUE(action.openAsReadOnly);
    EXPECT_TRUE(action.openAsTemplate);
}

// What getParameters writes must be enough for the registry to build an equal action, with no
// other source for the values.
TEST(TpFileActions, ParametersRoundTripThroughTheFactories) {
    registerActionCatalogue();
    TpOpenFileAction open(ktOS::Filename(IString(u"/pictures/cat.tif")));
    open.saveAnswer = -1;
    open.canvasWidth = 800;
    open.canvasHeight = 600;
    open.canvasResolution = 72.0f;
    open.canvasResolutionUnit = 2;
    open.isKestraFile = true;
    open.okToFlatten = true;
    DictionaryRef parameters(open.getParameters());
    ktDynArrayOf<ktActionEvent*> none;
    std::unique_ptr<ktAction> copy(
        ktActionRegistry::instance().create("OpenFile", parameters.dictionary, none));
    // The cast also proves that the name led to the right class. The pointer is borrowed from
    // copy, which stays the owner.
    auto* read = dynamic_cast<TpOpenFileAction*>(copy.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::string(read->fileToOpen.string().asUTF8()), "/pictures/cat.tif");
    EXPECT_EQ(read->saveAnswer, -1);
    EXPECT_EQ(read->canvasWidth, 800);
    EXPECT_EQ(read->canvasHeight, 600);
    EXPECT_FLOAT_EQ(read->canvasResolution, 72.0f);
    EXPECT_EQ(read->canvasResolutionUnit, 2);
    EXPECT_TRUE(read->isKestraFile);
    EXPECT_TRUE(read->okToFlatten);
    EXPECT_FALSE(read->openAsTemplate);

    TpFilePrevAction previous(3);
    DictionaryRef stepped(previous.getParameters());
    std::unique_ptr<ktAction> back(
        ktActionRegistry::instance().create("FilePrev", stepped.dictionary, none));
    ASSERT_NE(dynamic_cast<TpFilePrevAction*>(back.get()), nullptr);
    EXPECT_EQ(static_cast<TpFilePrevAction*>(back.get())->distance, 3);
    std::unique_ptr<ktAction> next(ktActionRegistry::instance().create("FileNext", nullptr, none));
    // Without parameters the distance is one file.
    EXPECT_EQ(static_cast<TpFileNextAction*>(next.get())->distance, 1);
}

TEST(TpFileActions, FileAccessorsLeaveTheirArgumentWithoutAFile) {
    TpOpenFileAction open;
    // One variable goes through all the calls. A getter without a file answers false and must
    // leave the value of the step before: first "/kept", later "/a.png".
    ktOS::Filename out(IString(u"/kept"));
    EXPECT_FALSE(open.getFileToOpen(out));
    EXPECT_EQ(std::string(out.string().asUTF8()), "/kept");
    open.setFileToOpen(ktOS::Filename(IString(u"/a.png")));
    EXPECT_TRUE(open.getFileToOpen(out));
    EXPECT_EQ(std::string(out.string().asUTF8()), "/a.png");

    TpSaveFileAction save;
    EXPECT_FALSE(save.getFileToSave(out));
    EXPECT_EQ(std::string(out.string().asUTF8()), "/a.png");
    save.setFileToSave(ktOS::Filename(IString(u"/b.png")));
    EXPECT_TRUE(save.getFileToSave(out));
    EXPECT_EQ(std::string(out.string().asUTF8()), "/b.png");
}

// The action answers true both without a controller and with one that answers false, so its result
// tells nothing about the file operation.
TEST(TpFileActions, PerformHandsTheActionToTheWindowController) {
    HookScope scope;
    RecordingController controller;
    gController = &controller;
    registerActionCatalogue();
    const struct {
        const char* name;
        const char* call;
    } cases[] = {{"SaveFileAs", "saveAs"},       {"SaveFile", "save"},
                 {"FileNew", "newDocument"},     {"FileNext", "openNextFile"},
                 {"FilePrev", "openPreviousFile"}, {"OpenFile", "openFile"}};
    ktDynArrayOf<ktActionEvent*> none;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ktAction> action(ktActionRegistry::instance().create(c.name, nullptr, none));
        ASSERT_NE(action, nullptr);
        EXPECT_STREQ(action->getName(), c.name);

        // The hook is removed first, to show that a missing controller is no failure and that
        // nothing is called.
        actionHooks().windowController = nullptr;
        controller.called.clear();
        EXPECT_TRUE(action->perform());
        EXPECT_EQ(controller.called, "");

        actionHooks().windowController = [] { return static_cast<TpFileCommandTarget*>(gController); };
        EXPECT_TRUE(action->perform());
        EXPECT_EQ(controller.called, c.call);
        // The controller receives the very action performed, not a copy, so it can read the fields
        // from it.
        EXPECT_EQ(controller.with, action.get());
    }
    // The controller is a local and about to go, so the global pointer is cleared first.
    gController = nullptr;
}

// Adding an image ---------------------------------------------------------------

namespace {

// Reads no disk: the path decides whether reading succeeds, and the format field decides what kind
// of file it claims to be.
class FakeReader : public ktImageFileService {
public:
    void readImage(ilImageRef& image, const IString& fileName, CString& formatName,
                   ImageFileInfo*) override {
        // Counted before the path is looked at, so failed attempts count too.
        ++reads;
        // Failure is shown only by the image reference staying as it was; there is no result to
        // return.
        if (std::string(fileName.asUTF8()).find("unreadable") != std::string::npos)
            return;
        // The picture is 4 wide and 3 high. The sides differ so that swapping them would show up
        // in the flatten sizes.
        image = ilImageRef(new ilDKMemoryImg(ilSize(4, 3, 1, 4), DataType::UChar,
                                             DimensionOrder::Interleaved));
        formatName = format;
    }
    bool writeImage(ilImage*, const IString&, const CString&, int32_t) override { return false; }
    int reads = 0;
    CString format = "PNG";
};

// What the hooks of TpAddImageAction answer and record. A test that repeats an action assigns a
// fresh value to start counting from zero.
struct AddImageState {
    bool editable = true;
    int pastes = 0;
    int flattened = 0;
    int32_t pastedWidth = 0;
    int32_t flattenWidth = 0, flattenHeight = 0;
};
AddImageState gAdd;

class TpAddImageActionTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        // The installed reader is global and this one is a member of the fixture, so the former
        // one is kept and put back in TearDown before the fixture goes.
        previous_ = ktImageFileService::installed();
        ktImageFileService::install(&reader);
        gAdd = AddImageState();
        actionHooks().isCurrentLayerEditable = [] { return gAdd.editable; };
        actionHooks().pasteFloatingImage = [](ilImage* image) {
            ++gAdd.pastes;
            gAdd.pastedWidth = image->getWidth();
            return true;
        };
        // Returns a picture of exactly the size asked for, so what is pasted afterwards depends on
        // the width and height passed in.
        actionHooks().flattenLayeredFile = [](const IString&, const CString&, int32_t w,
                                              int32_t h, ilImageRef& out) {
            ++gAdd.flattened;
            gAdd.flattenWidth = w;
            gAdd.flattenHeight = h;
            out = ilImageRef(new ilDKMemoryImg(ilSize(w, h, 1, 4), DataType::UChar,
                                               DimensionOrder::Interleaved));
            return true;
        };
        // Messages answered in earlier tests would otherwise still be in the log.
        platClearAutoAnswerLog();
    }
    void TearDown() override {
        ktImageFileService::install(previous_);
        ManagerTest::TearDown();
    }
    HookScope hooks_;
    FakeReader reader;
    ktImageFileService* previous_ = nullptr;
};

} // namespace

// A plain picture goes straight to the paste hook, without flattening and without a message.
TEST_F(TpAddImageActionTest, PastesTheReadPicture) {
    TpAddImageAction action(IString(u"/pictures/cat.png"));
    EXPECT_TRUE(action.perform());
    EXPECT_EQ(gAdd.pastes, 1);
    EXPECT_EQ(gAdd.pastedWidth, 4);
    EXPECT_EQ(gAdd.flattened, 0);
    EXPECT_TRUE(platAutoAnswerLog().empty());
}

// The file is read once to learn its size, and the flattened picture is then asked for at that
// size, 4 x 3. It is still pasted just once.
TEST_F(TpAddImageActionTest, LayeredFilesArePastedFlattenedToTheReadSize) {
    for (const char* format : {"PSD", "klv"}) {
        SCOPED_TRACE(format);
        reader.format = format;
        gAdd = AddImageState();
        TpAddImageAction action(IString(u"/pictures/layers.psd"));
        EXPECT_TRUE(action.perform());
        EXPECT_EQ(gAdd.flattened, 1);
        EXPECT_EQ(gAdd.flattenWidth, 4);
        EXPECT_EQ(gAdd.flattenHeight, 3);
        EXPECT_EQ(gAdd.pastes, 1);
    }
    // Without the hook a layered file is refused rather than pasted as read: the count stays at 1
    // from the last pass of the loop.
    actionHooks().flattenLayeredFile = nullptr;
    TpAddImageAction action(IString(u"/pictures/layers.psd"));
    EXPECT_FALSE(action.perform());
    EXPECT_EQ(gAdd.pastes, 1);
}

TEST_F(TpAddImageActionTest, HiddenOrLockedLayerTakesNothing) {
    gAdd.editable = false;
    TpAddImageAction action(IString(u"/pictures/cat.png"));
    EXPECT_FALSE(action.perform());
    // The layer is checked before the file, so a layer that takes nothing costs no read.
    EXPECT_EQ(reader.reads, 0);
    EXPECT_EQ(gAdd.pastes, 0);
}

TEST_F(TpAddImageActionTest, UnreadableFileIsToldOnlyOutsidePlayback) {
    TpAddImageAction live(IString(u"/pictures/unreadable.png"));
    EXPECT_FALSE(live.perform());
    const std::vector<std::string> told = platAutoAnswerLog();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Couldn't add the image file \"/pictures/unreadable.png\"."),
              std::string::npos)
        << told[0];
    EXPECT_EQ(gAdd.pastes, 0);

    // The same action played back from a recording: no message.
    platClearAutoAnswerLog();
    ktDynArrayOf<ktAction*> recording;
    recording.pushBack(new TpAddImageAction(IString(u"/pictures/unreadable.png")));
    // Playing the action through the manager is what makes it count as playback; performing it
    // directly, as above, does not.
    manager().replaceRecording(recording, 0.0f);
    ktPlaybackResult result;
    EXPECT_FALSE(manager().play(result));
    // Being silent does not hide the failure: play answers false and counts it.
    EXPECT_EQ(result.failures, 1);
    EXPECT_TRUE(platAutoAnswerLog().empty());
    // One read was live and one played back, so the silence is not due to the action having been
    // skipped.
    EXPECT_EQ(reader.reads, 2);
}

// The path is the whole state of the action, so reading this one entry into an empty action
// restores it.
TEST_F(TpAddImageActionTest, FilePathIsItsOneParameter) {
    TpAddImageAction action(IString(u"/a.png"));
    DictionaryRef parameters(action.getParameters());
    EXPECT_EQ(keysOf(parameters.dictionary), std::set<std::string>{"filePath"});
    TpAddImageAction read;
    read.setParameters(parameters.dictionary);
    EXPECT_EQ(std::string(read.filePath.asUTF8()), "/a.png");
}
