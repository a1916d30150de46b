/*
 * Runs a headless sketch window controller through making documents, asking about unsaved changes
 * and saving, and checks what it leaves in the actions, the document and on disk. An action
 * carries data both ways: a test fills in its fields, hands it to the controller and reads back
 * what was written. Some calls are repeated inside a played-back recording, where the action's
 * fields supply the answers. Message boxes are answered from a rules text and counted in a log.
 * That text, the log, the managers and the preferences are shared by the whole process, so what
 * one test leaves in them can reach the next.
 */
#include "Application/Document/Win32/TpFileBrowserController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"

#include "Application/Actions/TpFileActions.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Actions/ktPlaybackResult.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchDocumentManager.h"
#include "Application/Document/TpSketchViewController.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Base/Utility/ktUndoManager.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <functional>
#include <string>

using ktString::IString;

namespace {

// The text goes over as a bare pointer, so it ends at the first zero byte. Naming the encoding
// keeps paths from being read as anything but UTF-8.
IString fromU8(const std::string& s) {
    return IString(s.c_str(), ktString::UTF8);
}

class TpSketchWindowControllerTest : public testing::Test {
protected:
    void SetUp() override {
        // When an ASSERT fails in here, gtest skips the test body but still calls TearDown, so no
        // test runs on a controller without windows.
        ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
        // The process id keeps test programs that run side by side out of each other's files.
        // Tests in one process share the name, which is why TearDown removes the folder.
        folder = testing::TempDir() + "docwin_" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        TpSketchWindowController::Placement placement;
        placement.width = 320;
        placement.height = 200;
        ASSERT_TRUE(controller.buildWindows(placement));
        platSetAutoAnswerRulesText("");
        // The log is not a fixture member. Entries from an earlier test would otherwise add to the
        // counts checked here.
        platClearAutoAnswerLog();
    }
    void TearDown() override {
        platSetAutoAnswerRulesText("");
        std::filesystem::remove_all(folder);
        gdiplusShutdown();
    }
    // Leaves the controller with an 8 x 4 document marked as modified, the state in which
    // askToSaveChanges has something to ask. A second call replaces the current document, so no
    // test uses an older pointer after it.
    TpSketchDocument* newModifiedDocument() {
        // With its changes dropped, the old document gives no reason for a question, whatever rule
        // an earlier case left set. The check is needed because a test may have deleted the
        // document.
        if (controller.document())
            controller.document()->setModified(false);
        TpFileNewAction action;
        action.canvasWidth = 8;
        action.canvasHeight = 4;
        EXPECT_TRUE(controller.newDocument(&action));
        controller.document()->setModified(true);
        return controller.document();
    }
    // Runs the call as part of a played-back recording.
    static void duringPlayback(std::function<void()> call) {
        struct Call : ktAction {
            std::function<void()> f;
            // The action succeeds whatever the call did. A result reaches the test only through
            // the variables that the call captured.
            bool perform() override {
                f();
                return true;
            }
            const char* getName() const override { return "TestCall"; }
        };
        auto* action = new Call;
        action->f = std::move(call);
        ktDynArrayOf<ktAction*> recording;
        recording.pushBack(action);
        ktActionManager::instance().replaceRecording(recording, 0.0f);
        ktPlaybackResult result;
        ktActionManager::instance().play(result);
        // The stored call may refer to locals of the caller, so it must not stay in the manager
        // and be played after they are gone.
        ktActionManager::instance().clearRecording();
    }

    TpWinSketchWindowController controller;
    std::string folder;
};

} // namespace

TEST_F(TpSketchWindowControllerTest, BuildsTheHeadlessWindowAndItsView) {
    EXPECT_TRUE(controller.hasWindows());
    EXPECT_EQ(TpSketchWindowController::current(), &controller);
    ASSERT_NE(controller.viewController(), nullptr);
    EXPECT_EQ(TpSketchViewController::current(), controller.viewController());
    EXPECT_EQ(controller.viewController()->viewWidth(), 320);
    EXPECT_EQ(controller.viewController()->viewHeight(), 200);

    // Only one of the four values is above 0, so at least one side of the window has no length and
    // the build has to be refused.
    TpWinSketchWindowController empty;
    EXPECT_FALSE(empty.buildWindows(TpSketchWindowController::Placement{0, 0, 0, 10}));
}

TEST_F(TpSketchWindowControllerTest, NewDocumentTakesTheActionsCanvasAndWritesBackWhatItMade) {
    TpFileNewAction given;
    given.canvasWidth = 400;
    given.canvasHeight = 300;
    // The resolution of 150 and unit 1 both differ from the 100 and unit 0 that a blank action
    // gets below, so a controller that ignored them would be caught.
    given.canvasResolution = 150.0f;
    given.canvasResolutionUnit = 1;
    ASSERT_TRUE(controller.newDocument(&given));
    TpSketchDocument* doc = controller.document();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->canvasWidth(), 400);
    EXPECT_EQ(doc->canvasHeight(), 300);
    float resolution = 0;
    int32_t unit = 0;
    doc->getResolution(resolution, unit);
    EXPECT_FLOAT_EQ(resolution, 150.0f);
    EXPECT_EQ(unit, 1);
    // A new document also brings its own undo manager into use. Otherwise later changes would be
    // recorded for another document.
    EXPECT_EQ(ktUndo::Manager::instance(), doc->undoManager());

    // Nothing given: the window's size and the default resolution, written
    // back into the action.
    TpFileNewAction blank;
    ASSERT_TRUE(controller.newDocument(&blank));
    EXPECT_EQ(blank.canvasWidth, 320);
    EXPECT_EQ(blank.canvasHeight, 200);
    EXPECT_FLOAT_EQ(blank.canvasResolution, 100.0f);
    EXPECT_EQ(blank.canvasResolutionUnit, 0);
    EXPECT_EQ(TpSketchDocumentManager::instance().current(), controller.document());

    // During playback nothing is written back.
    TpFileNewAction replayed;
    duringPlayback([&] { controller.newDocument(&replayed); });
    // The 0 in the action still stands for the window's size: the canvas comes out 320 wide while
    // the field stays as it was.
    EXPECT_EQ(replayed.canvasWidth, 0);
    EXPECT_EQ(controller.document()->canvasWidth(), 320);
}

TEST_F(TpSketchWindowControllerTest, SaveQuestionAnswersAndRecordsTheAnswer) {
    struct Case {
        const char* name;
        const char* rule; // the user's answer
        bool ask;
        bool result;
        // What saveAnswer holds afterwards: 0 for no, -1 for cancel or a box that could not be
        // shown. Answering yes leaves 1, which a later test checks.
        int32_t recorded;
        int told; // message boxes shown
    };
    // The last row keeps the cancel rule but switches the question off. If a box came up all the
    // same, the result would be false with one log entry instead of true with none.
    const Case cases[] = {
        {"user keeps the changes", "messagebox * no", true, true, 0, 1},
        {"user cancels", "messagebox * cancel", true, false, -1, 1},
        {"box cannot be shown", "messagebox * notshown", true, false, -1, 1},
        {"set not to ask", "messagebox * cancel", false, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newModifiedDocument();
        platSetAutoAnswerRulesText(c.rule);
        // Cleared only after the document has been made, so the count covers askToSaveChanges
        // alone.
        platClearAutoAnswerLog();
        controller.setAskToSaveChanges(c.ask);
        TpFileNewAction action;
        // 7 is none of the answers, so a field that was never written shows up.
        action.saveAnswer = 7;
        EXPECT_EQ(controller.askToSaveChanges(&action), c.result);
        EXPECT_EQ(action.saveAnswer, c.recorded);
        EXPECT_EQ(static_cast<int>(platAutoAnswerLog().size()), c.told);
    }
    // The last case left the question off, and that alone would keep the log empty. It goes on
    // again so that the next check depends on the document being unmodified.
    controller.setAskToSaveChanges(true);

    // Nothing to save: true at once, nothing asked or written.
    controller.document()->setModified(false);
    platClearAutoAnswerLog();
    TpFileNewAction untouched;
    untouched.saveAnswer = 7;
    EXPECT_TRUE(controller.askToSaveChanges(&untouched));
    EXPECT_EQ(untouched.saveAnswer, 7);
    EXPECT_TRUE(platAutoAnswerLog().empty());
}

TEST_F(TpSketchWindowControllerTest, PlaybackTakesTheRecordedAnswer) {
    newModifiedDocument();
    // The rule contradicts the recorded 0. If playback showed a box, the answer would be cancel
    // and the result false.
    platSetAutoAnswerRulesText("messagebox * cancel");
    platClearAutoAnswerLog();
    TpFileNewAction dontSave;
    dontSave.saveAnswer = 0;
    bool answered = false;
    duringPlayback([&] { answered = controller.askToSaveChanges(&dontSave); });
    EXPECT_TRUE(answered);
    EXPECT_TRUE(platAutoAnswerLog().empty());

    TpFileNewAction cancel;
    cancel.saveAnswer = -1;
    // The variable is still true from the first playback, so a call that never ran would fail the
    // check.
    duringPlayback([&] { answered = controller.askToSaveChanges(&cancel); });
    EXPECT_FALSE(answered);
}

TEST_F(TpSketchWindowControllerTest, AnsweringSaveWritesTheDocumentFirst) {
    TpSketchDocument* doc = newModifiedDocument();
    const std::string own = folder + "/own.png";
    // This first save gives the document its path. The file is then swapped for a single byte, so
    // finding more than 8 bytes at the end proves that the answer really wrote it again.
    ASSERT_TRUE(doc->save(fromU8(own)));
    std::filesystem::remove(own);
    std::ofstream(own) << "x"; // writable, to be replaced
    // An unmodified document is never asked about, so the flag has to be set after the save above.
    doc->setModified(true);
    platSetAutoAnswerRulesText("messagebox * yes");
    TpFileNewAction action;
    EXPECT_TRUE(controller.askToSaveChanges(&action));
    EXPECT_EQ(action.saveAnswer, 1);
    EXPECT_EQ(std::string(action.fileToSave.string().asUTF8()), own);
    EXPECT_FALSE(doc->isModified());
    EXPECT_GT(std::filesystem::file_size(own), 8u);

    // A document without a file and no file chosen: the save fails, and
    // the question counts as cancelled.
    TpSketchDocument* unnamed = newModifiedDocument();
    ASSERT_TRUE(unnamed->path().isEmpty());
    // The yes rule is still in force here. The -1 therefore comes from the failed save and takes
    // the place of the 1 that a successful one records.
    TpFileNewAction failed;
    EXPECT_FALSE(controller.askToSaveChanges(&failed));
    EXPECT_EQ(failed.saveAnswer, -1);
}

TEST_F(TpSketchWindowControllerTest, SaveGoesThroughSaveAsWithoutAWritableName) {
    newModifiedDocument();
    TpSaveFileAction save;
    EXPECT_FALSE(controller.save(&save)); // no name, no chooser
    const std::string target = folder + "/saved.tif";
    // The same action is used again, now with a name. That name needs no chooser and becomes the
    // document's path.
    save.setFileToSave(ktOS::Filename(fromU8(target)));
    EXPECT_TRUE(controller.save(&save));
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(std::string(controller.document()->path().string().asUTF8()), target);
    EXPECT_FALSE(controller.document()->isModified());

    // A copy leaves the document's own name and changes alone.
    controller.document()->setModified(true);
    TpSaveFileAsAction copy;
    copy.saveAsCopy = true;
    copy.setFileToSave(ktOS::Filename(fromU8(folder + "/copy.png")));
    EXPECT_TRUE(controller.saveAs(&copy));
    EXPECT_EQ(std::string(controller.document()->path().string().asUTF8()), target);
    EXPECT_TRUE(controller.document()->isModified());

    // A format that cannot be written: the user is told, nothing written.
    platClearAutoAnswerLog();
    TpSaveFileAsAction bad;
    bad.setFileToSave(ktOS::Filename(fromU8(folder + "/x.xyz")));
    EXPECT_FALSE(controller.saveAs(&bad));
    EXPECT_EQ(platAutoAnswerLog().size(), 1u);
    // Catches a save that creates the file before finding out that it cannot write the format.
    EXPECT_FALSE(std::filesystem::exists(folder + "/x.xyz"));
}

TEST_F(TpSketchWindowControllerTest, DocumentSavesByExtension) {
    TpSketchDocument* doc = newModifiedDocument(); // 8 x 4
    const struct {
        const char* name;
        bool saved;
        // The bytes the written file must begin with, so the right name on the wrong format fails.
        const char* magic;
    } cases[] = {{"a.png", true, "\x89PNG"},      {"a.TIF", true, "II*"},  {"a.tiff", true, "II*"},
                 {"a.jpg", true, "\xFF\xD8\xFF"}, {"a.psd", true, "8BPS"}, {"a.txt", false, ""},
                 {"noextension", false, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        // The same flag is expected of the question, the save and the disk: canSaveAs must not
        // promise what saveCopyAs then refuses. The upper-case row shows that the case of the
        // extension does not matter.
        EXPECT_EQ(TpSketchDocument::canSaveAs(fromU8(path)), c.saved);
        EXPECT_EQ(doc->saveCopyAs(fromU8(path)), c.saved);
        EXPECT_EQ(std::filesystem::exists(path), c.saved);
        if (c.saved) {
            std::ifstream in(path, std::ios::binary);
            // Reads just as many bytes as the row gives, 4 for PNG and 3 for JPEG. The length
            // comes from strlen, so an entry cannot contain a zero byte.
            std::string head(std::strlen(c.magic), '\0');
            in.read(head.data(), static_cast<std::streamsize>(head.size()));
            EXPECT_EQ(head, c.magic);
        }
    }
    // Five copies have been written by now, yet the document is still modified and has no path.
    EXPECT_TRUE(doc->isModified());
    EXPECT_TRUE(doc->path().isEmpty());
}

TEST_F(TpSketchWindowControllerTest, AskToSaveWithoutDocumentAndAFailedSaveDuringPlayback) {
    TpSketchDocumentManager& documents = TpSketchDocumentManager::instance();
    // Without a document there is nothing to save: the answer is true and the 7 stays untouched.
    documents.deleteDocument(documents.current());
    TpFileNewAction none;
    none.saveAnswer = 7;
    EXPECT_TRUE(controller.askToSaveChanges(&none));
    EXPECT_EQ(none.saveAnswer, 7);

    // "Save" recorded, but the document has no file: the save fails and the
    // playback goes on.
    newModifiedDocument();
    TpFileNewAction save;
    save.saveAnswer = 1;
    bool answered = false;
    duringPlayback([&] { answered = controller.askToSaveChanges(&save); });
    // Outside playback the same failure gives false and -1. Here the recorded 1 stays and the
    // caller may go on.
    EXPECT_TRUE(answered);
    EXPECT_EQ(save.saveAnswer, 1);
}

TEST_F(TpSketchWindowControllerTest, NewCanvasFromThePreferencesInTheirUnits) {
    // A reference to the shared preferences, so every assignment below takes effect at once for
    // the whole process.
    TpSketchDocument::Preferences& p = TpSketchDocument::preferences();
    p.newCanvasSizeFromWindow = false;
    p.newCanvasWidth = 2.0f;
    p.newCanvasWidthUnit = IString(u"inch");
    p.newCanvasHeight = 25.4f;
    p.newCanvasHeightUnit = IString(u"mm");
    p.newCanvasResolution = 300.0f;
    p.newCanvasResolutionUnit = IString(u"pixels/inch");
    TpFileNewAction action;
    ASSERT_TRUE(controller.newDocument(&action));
    // 2 inches at 300 pixels per inch make 600 pixels. The height of 25.4 mm is one inch and so
    // makes 300.
    EXPECT_EQ(controller.document()->canvasWidth(), 600);
    EXPECT_EQ(controller.document()->canvasHeight(), 300);
    EXPECT_EQ(action.canvasWidth, 600);
    EXPECT_FLOAT_EQ(action.canvasResolution, 300.0f);

    // The window's size when the preference says so.
    p.newCanvasSizeFromWindow = true;
    TpFileNewAction fromWindow;
    ASSERT_TRUE(controller.newDocument(&fromWindow));
    EXPECT_EQ(controller.document()->canvasWidth(), 320);

    // The preferences outlast this test, and others expect a blank action to give the window's
    // size at a resolution of 100.
    p.newCanvasWidth = p.newCanvasHeight = 1024.0f;
    p.newCanvasWidthUnit = p.newCanvasHeightUnit = IString(u"pixel");
    p.newCanvasResolution = 100.0f;
}

TEST_F(TpSketchWindowControllerTest, AFlatFormatAsksBeforeMergingLayers) {
    TpSketchDocument* doc = newModifiedDocument();
    LayerStack* stack = thePaintManager().getStack(doc->stackHandle());
    ASSERT_NE(stack, nullptr);
    (void)stack->addLayer(nullptr, nullptr, false, false, 0, false, 0, PaintManager::kCurrent,
                          false, 0, 0, false);
    // A flat format can hold only one layer, so the second one is what makes the question
    // necessary.
    ASSERT_EQ(stack->getLayerCount(), 2);
    const std::string png = folder + "/flat.png";

    platSetAutoAnswerRulesText("messagebox * cancel");
    TpSaveFileAsAction refused;
    refused.setFileToSave(ktOS::Filename(fromU8(png)));
    EXPECT_FALSE(controller.saveAs(&refused));
    EXPECT_FALSE(refused.okToFlatten);
    EXPECT_FALSE(std::filesystem::exists(png));

    // A layered format asks nothing.
    platClearAutoAnswerLog();
    TpSaveFileAsAction layered;
    // Saving a copy leaves the document without this file as its own. The cancel rule still holds,
    // so a box would make the save fail.
    layered.saveAsCopy = true;
    layered.setFileToSave(ktOS::Filename(fromU8(folder + "/layers.psd")));
    EXPECT_TRUE(controller.saveAs(&layered));
    EXPECT_TRUE(platAutoAnswerLog().empty());

    // During playback the recorded answer decides.
    bool saved = true;
    // The refused action still carries okToFlatten as false, and that is the answer replayed. The
    // variable starts as true, so only the call can make it false.
    duringPlayback([&] { saved = controller.saveAs(&refused); });
    EXPECT_FALSE(saved);

    platSetAutoAnswerRulesText("messagebox * ok");
    TpSaveFileAsAction agreed;
    agreed.setFileToSave(ktOS::Filename(fromU8(png)));
    EXPECT_TRUE(controller.saveAs(&agreed));
    EXPECT_TRUE(agreed.okToFlatten);
    EXPECT_TRUE(std::filesystem::exists(png));
    // A successful save also puts the file at the head of the recent files.
    EXPECT_EQ(controller.recentFiles().front(), fromU8(png));
}

TEST_F(TpSketchWindowControllerTest, SaveDialogProposesTheDefaultFormat) {
    TpSketchDocument::Preferences& p = TpSketchDocument::preferences();
    EXPECT_EQ(TpFileBrowserController::defaultExtension(), IString(u"tif"));
    p.defaultSaveFormatIsTiff = false;
    EXPECT_EQ(TpFileBrowserController::defaultExtension(), IString(u"psd"));
    // Set back because the preferences are shared with the tests that follow.
    p.defaultSaveFormatIsTiff = true;
    const std::string filter(TpFileBrowserController::saveFilter().asUTF8());
    // Only the patterns are looked for, so the wording around them in the filter may change
    // freely.
    EXPECT_NE(filter.find("*.psd"), std::string::npos);
    EXPECT_NE(filter.find("*.kdm"), std::string::npos);
    EXPECT_NE(filter.find("*.png"), std::string::npos);
}
