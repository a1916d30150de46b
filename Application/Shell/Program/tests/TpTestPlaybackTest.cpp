// A test playback of a stroke recording inside this process: the program's
// start-up steps, its application object and the recording, then a look at
// the undo history and the layer.

#include "Application/Shell/Program/TpPaletteWindowsSetup.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Application/Dialogs/TpToolPaletteController.h"
#include "Application/PaneViews/LayerPane/Win32/TpWinLayersEditorController.h"
#include "Application/Actions/TpActionCatalogue.h"
#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpCanvasSizeAction.h"
#include "Application/Actions/TpFileActions.h"
#include "Application/Actions/TpUndoAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/BrushTool/TpBrushAction.h"
#include "Application/BrushTool/TpStrokeEvents.h"
#include "Application/ColorLibrary/NuvexColorEntry.h"
#include "Application/ColorLibrary/NuvexColorLibrary.h"
#include "Application/Dialogs/Win32/TpWin32ImageColorDialog.h"
#include "Application/Document/TpDocumentJobHooks.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchDocumentManager.h"
#include "Application/Document/Win32/TpSketchMenuIds.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Editors/TpColorEditorController.h"
#include "Application/Editors/Win32/TpWin32ColorEditorDialog.h"
#include "Application/Editors/Win32/TpWinColorEditorController.h"
#include "Application/Shell/Program/TpAppRunner.h"
#include "Application/Shell/Program/TpApplication.h"
#include "Application/Shell/Program/TpProgramHooks.h"
#include "Application/Shell/Program/TpStartupOptions.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Program/tests/HeadlessPlaybackFixture.h"

#include "Application/Document/TpSketchMenuCommands.h"
#include "Application/PaneViews/LayerPane/TpLayerLayout.h"
#include "Application/PaneViews/LayerPane/TpLayerPane.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/PaneViews/LayerPane/TpLayersEditorControllerProxy.h"
#include "Application/PaneViews/LayerPane/TpLayersLayout.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Base/Utility/ktUndoGroup.h"
#include "Components/Base/Utility/ktUndoManager.h"
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using ktString::IString;
using PlatformTestSupport::ScopedEnv;
namespace fs = std::filesystem;

namespace {

std::string slurpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TpTestPlayback : public testing::Test {
protected:
    void SetUp() override {
        base_ = fs::path(testing::TempDir()) / ("playback_" + std::to_string(::getpid()));
        fs::remove_all(base_);
        fs::create_directories(base_);
        data_.emplace("XDG_DATA_HOME", base_.c_str());
        ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
        installProgramHooks();
        registerActionCatalogue();
        registerStrokeEvents();
        registerBrushAction();
        initPaintCoreAtStartup(runner_);
    }
    void TearDown() override {
        if (TpApplication* application = TpApplication::existing())
            application->shutdown();
        TpStartupOptions::instance() = TpStartupOptions();
        ktActionManager::instance().clearRecording();
        gdiplusShutdown();
        data_.reset();
        fs::remove_all(base_);
    }

    // Starts the program headless on a new canvas of width x height, the
    // options set so far (a recording to play, a picture to save) taken in
    // and any recording played at full speed.
    static void startOnCanvas(int width, int height) {
        TpStartupOptions& options = TpStartupOptions::instance();
        options.canvasWidth = width;
        options.canvasHeight = height;
        options.playbackSpeed = 100.0f;
        TpApplication* application = TpApplication::instance();
        application->init();
        ASSERT_TRUE(application->run());
    }

    TpAppRunner runner_;
    fs::path base_;
    std::optional<ScopedEnv> data_;
};

} // namespace

// The first stroke of the shipped recording (dark red, radius 2 to 9),
// alone, with its stamp blend style replaced. On an empty canvas plain
// stamping and synthetic paint lay the brush colour; the smudge and the
// colourless blender, finding nothing to move, add no colour at all.
struct FirstStrokeCase {
    int style;
    int atLeast; ///< painted pixels; 0: none at all
};

class TpFirstStrokePlayback : public TpTestPlayback,
                              public testing::WithParamInterface<FirstStrokeCase> {};

TEST_P(TpFirstStrokePlayback, PaintsInItsStampBlendStyle) {
    const FirstStrokeCase c = GetParam();
    const std::string shipped = slurpFile(std::string(KT_RECORDINGS_DIR) + "/strokes.xml");
    const size_t first = shipped.find("<action>");
    const size_t second = shipped.find("<action>", first + 1);
    const size_t closing = shipped.find("</actions>");
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(closing, std::string::npos);
    std::string action = shipped.substr(first, second - first);
    const std::string tag = "<key>sm_stampBlendStyleTag</key>";
    int replaced = 0;
    for (size_t at = action.find(tag); at != std::string::npos; at = action.find(tag, at + 1)) {
        const size_t value = action.find("<integer>", at);
        const size_t end = action.find("</integer>", value);
        ASSERT_NE(end, std::string::npos);
        action.replace(value, end - value, "<integer>" + std::to_string(c.style));
        ++replaced;
    }
    ASSERT_GT(replaced, 0);
    const fs::path path = base_ / "first_stroke.xml";
    std::ofstream(path) << shipped.substr(0, first) + action + shipped.substr(closing);

    TpStartupOptions& options = TpStartupOptions::instance();
    options.testRecordingPath = IString(path.c_str(), ktString::UTF8);
    ASSERT_NO_FATAL_FAILURE(startOnCanvas(400, 300));
    ASSERT_EQ(options.exitStatus, TpStartupOptions::ExitOk);
    TpSketchDocument* document = TpSketchDocumentManager::instance().current();
    ASSERT_NE(document, nullptr);
    std::vector<uint8_t> pixels;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(documentPixels(*document, pixels, w, h));
    int painted = 0, reddish = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        if (pixels[i + 3] == 0)
            continue;
        ++painted;
        // Blue first: the layer keeps its pixels as the screen does.
        reddish += pixels[i + 2] > pixels[i + 1] + 40 && pixels[i + 2] > pixels[i] + 40;
    }
    if (c.atLeast == 0) {
        EXPECT_EQ(painted, 0);
        return;
    }
    EXPECT_GE(painted, c.atLeast);
    EXPECT_GT(reddish, painted / 2);
}

INSTANTIATE_TEST_SUITE_P(StampBlendStyles, TpFirstStrokePlayback,
                         testing::Values(FirstStrokeCase{0, 7000}, FirstStrokeCase{2, 0},
                                         FirstStrokeCase{3, 7000}, FirstStrokeCase{4, 0}),
                         [](const testing::TestParamInfo<FirstStrokeCase>& param) {
                             return "Style" + std::to_string(param.param.style);
                         });

TEST_F(TpTestPlayback, EveryStrokeIsOneUndoStepAndUndoEmptiesTheLayer) {
    TpStartupOptions& options = TpStartupOptions::instance();
    options.testRecordingPath = IString(
        (std::string(KT_TEST_DATA_DIR) + "/red_and_blue_strokes.xml").c_str(), ktString::UTF8);
    options.canvasWidth = 400;
    options.canvasHeight = 300;
    options.playbackSpeed = 100.0f;
    TpApplication* application = TpApplication::instance();
    application->init();
    // Without a picture to save, the run goes on after the playback.
    ASSERT_TRUE(application->run());
    ASSERT_EQ(options.exitStatus, TpStartupOptions::ExitOk);

    TpSketchDocument* document = TpSketchDocumentManager::instance().current();
    ASSERT_NE(document, nullptr);
    ktUndo::Manager* undo = document->undoManager();
    ASSERT_NE(undo, nullptr);
    ASSERT_EQ(undo->groupCount(false), 2); // two strokes
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(undo->groupAt(i)->name(), "GenericPaintCore");
    }
    EXPECT_TRUE(document->isModified());
    const int painted = opaquePixels(*document);
    EXPECT_GT(painted, 1000);

    ktActionManager::instance().perform(new TpUndoAction, true);
    const int afterOne = opaquePixels(*document);
    EXPECT_GT(afterOne, 0);
    EXPECT_LT(afterOne, painted);
    ktActionManager::instance().perform(new TpUndoAction, true);
    EXPECT_EQ(opaquePixels(*document), 0);
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(TpTestPlayback, AMarkerColourPickPaintsTheRecordedStrokeInThatColour) {
    // The recording picks a catalogue colour of the program's own pack and
    // draws a stroke with it, as the brush recorded it after the pick.
    platSetProgramFileName(KT_PROGRAM_PATH);
    ktColor picked;
    {
        NuvexColorLibrary library;
        NuvexColorEntry* entry = library.findEntryByName(u"CR709");
        ASSERT_NE(entry, nullptr);
        picked = entry->color();
    }
    EXPECT_NEAR(picked.red, 0.6f, 0.5f / 255);
    EXPECT_NEAR(picked.green, 0.176471f, 0.5f / 255);
    EXPECT_NEAR(picked.blue, 0.164706f, 0.5f / 255);

    TpStartupOptions& options = TpStartupOptions::instance();
    options.testRecordingPath = IString(
        (std::string(KT_TEST_DATA_DIR) + "/marker_colour_stroke.xml").c_str(), ktString::UTF8);
    ASSERT_NO_FATAL_FAILURE(startOnCanvas(400, 300));
    ASSERT_EQ(options.exitStatus, TpStartupOptions::ExitOk);
    TpSketchDocument* document = TpSketchDocumentManager::instance().current();
    ASSERT_NE(document, nullptr);
    const ilImageRef picture = document->compositeImage();
    ASSERT_TRUE(picture);
    const int32_t w = picture->getWidth(), h = picture->getHeight();
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    picture->readRegion(0, 0, 0, w, h, 1, pixels.data(), 0, 0, 0, w, h, 1, nullptr);
    int solid = 0, inColour = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        if (pixels[i + 3] != 255)
            continue;
        ++solid;
        // Blue, green, red, alpha in memory.
        inColour += std::abs(pixels[i + 2] - 153) <= 2 && std::abs(pixels[i + 1] - 45) <= 2 &&
                    std::abs(pixels[i] - 42) <= 2;
    }
    EXPECT_GT(solid, 500);
    EXPECT_EQ(inColour, solid);
    platSetProgramFileName(nullptr);
}

TEST_F(TpTestPlayback, TheRecordingMenuPlaysSavesAndLoadsStrokesThatRepeat) {
    ScopedEnv recordingMenu("KLV_ACTION", "1");
    platSetProgramFileName(KT_PROGRAM_PATH);
    TpWinSketchWindowController* controller = startFramedWindow(400, 300);
    ASSERT_NE(controller, nullptr);
    HWND window = controller->mainWindow();
    controller->playbackSpeed() = 100.0f;
    auto command = [&](int32_t id) { SendMessageW(window, WM_COMMAND, WPARAM(id), 0); };
    auto document = [] { return TpSketchDocumentManager::instance().current(); };

    const std::string strokes = std::string(KT_TEST_DATA_DIR) + "/red_and_blue_strokes.xml";
    const std::string saved = (base_ / "again.xml").string();
    platSetFileDialogRulesText("openfile * " + strokes + "\nsavefile * " + saved + "\n");
    command(TpSketchMenuIds::kLoadRecording);
    command(TpSketchMenuIds::kPlay);
    ASSERT_NE(document(), nullptr);
    const int painted = opaquePixels(*document());
    EXPECT_GT(painted, 1000);
    command(TpSketchMenuIds::kSaveRecording);
    ASSERT_TRUE(fs::exists(saved));

    // A blank canvas (the strokes not kept), then the saved recording again.
    platSetAutoAnswerRulesText("messagebox \"Do you want to save*\" no\n");
    command(TpSketchMenuIds::kNew);
    EXPECT_EQ(opaquePixels(*document()), 0);
    ktActionManager::instance().clearRecording();
    platSetFileDialogRulesText("openfile * " + saved + "\n");
    command(TpSketchMenuIds::kLoadRecording);
    command(TpSketchMenuIds::kPlay);
    EXPECT_EQ(opaquePixels(*document()), painted);

    controller->playbackSpeed() = 1.0f;
    platSetFileDialogRulesText("");
    platSetAutoAnswerRulesText("");
    TpWinSketchWindowController::setFrameWhenHeadless(false);
    platSetProgramFileName(nullptr);
}

TEST_F(TpTestPlayback, ASelectionCutPastedAndMovedMakesThePictureAndUndoesToBlank) {
    // A red line along y = 150; its middle (x 180 to 240) selected and cut,
    // pasted back centred on the view (at x 169) and moved by (20, 10) by
    // its puck's outer ring: it ends at x 189 to 249, 10 pixels higher.
    const std::string picture = (base_ / "selection.png").string();
    TpStartupOptions& options = TpStartupOptions::instance();
    options.testRecordingPath = IString(
        (std::string(KT_TEST_DATA_DIR) + "/selection_cut_paste_move.xml").c_str(), ktString::UTF8);
    options.testSaveImagePath = IString(picture.c_str(), ktString::UTF8);
    options.canvasWidth = 400;
    options.canvasHeight = 300;
    options.playbackSpeed = 100.0f;
    TpApplication* application = TpApplication::instance();
    application->init();
    (void)application->run();
    ASSERT_EQ(options.exitStatus, TpStartupOptions::ExitOk);
    ASSERT_TRUE(fs::exists(picture));
    const std::string expected = std::string(KT_TEST_DATA_DIR) + "/selection_cut_paste_move.png";
    if (std::getenv("KT_WRITE_REFERENCE_PICTURES"))
        fs::copy_file(picture, expected, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(slurpFile(picture) == slurpFile(expected))
        << "the picture differs from the expected one";

    TpSketchDocument* document = TpSketchDocumentManager::instance().current();
    ASSERT_NE(document, nullptr);
    const ilImageRef composite = document->compositeImage();
    ASSERT_TRUE(composite);
    auto alphaAt = [&](int32_t x, int32_t y) {
        uint8_t pixel[4] = {};
        composite->readRegion(x, y, 0, 1, 1, 1, pixel, x, y, 0, 1, 1, 1, nullptr);
        return int(pixel[3]);
    };
    EXPECT_EQ(alphaAt(170, 150), 255) << "left of the selection the line stays";
    EXPECT_EQ(alphaAt(185, 150), 0) << "the cut left a hole the move did not cover";
    EXPECT_EQ(alphaAt(215, 145), 0) << "the piece left its place";
    EXPECT_EQ(alphaAt(230, 160), 255) << "the moved piece";

    ktUndo::Manager* undo = document->undoManager();
    ASSERT_NE(undo, nullptr);
    for (int steps = 0; undo->canUndo() && steps < 50; ++steps)
        ktActionManager::instance().perform(new TpUndoAction, true);
    EXPECT_EQ(opaquePixels(*document), 0) << "undone to the blank canvas";
}

TEST_F(TpTestPlayback, ASelectionScaledAndTurnedMakesThePictureAndUndoesToBlank) {
    // The middle of a red line along y = 150 (x 180 to 240) is lifted,
    // scaled to 150 % by the puck's inner disc and turned 30 degrees by its
    // middle ring, both about the selection's centre (210, 150).
    const std::string picture = (base_ / "scaled_turned.png").string();
    TpStartupOptions& options = TpStartupOptions::instance();
    options.testRecordingPath = IString(
        (std::string(KT_TEST_DATA_DIR) + "/selection_scale_turn.xml").c_str(), ktString::UTF8);
    options.testSaveImagePath = IString(picture.c_str(), ktString::UTF8);
    options.canvasWidth = 400;
    options.canvasHeight = 300;
    options.playbackSpeed = 100.0f;
    TpApplication* application = TpApplication::instance();
    application->init();
    (void)application->run();
    ASSERT_EQ(options.exitStatus, TpStartupOptions::ExitOk);
    ASSERT_TRUE(fs::exists(picture));
    const std::string expected = std::string(KT_TEST_DATA_DIR) + "/selection_scale_turn.png";
    if (std::getenv("KT_WRITE_REFERENCE_PICTURES"))
        fs::copy_file(picture, expected, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(slurpFile(picture) == slurpFile(expected))
        << "the picture differs from the expected one";

    TpSketchDocument* document = TpSketchDocumentManager::instance().current();
    ASSERT_NE(document, nullptr);
    ktUndo::Manager* undo = document->undoManager();
    ASSERT_NE(undo, nullptr);
    // The lift, the scale and the turn are one undo step each; the tool's
    // deactivation drops the floating layer in a last one.
    ASSERT_EQ(undo->groupCount(false), 5);
    for (int32_t i : {2, 3}) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(undo->groupAt(i)->name(), "Drag");
    }
    const ilImageRef composite = document->compositeImage();
    ASSERT_TRUE(composite);
    auto alphaAt = [&](int32_t x, int32_t y) {
        uint8_t pixel[4] = {};
        composite->readRegion(x, y, 0, 1, 1, 1, pixel, x, y, 0, 1, 1, 1, nullptr);
        return int(pixel[3]);
    };
    // 30 canvas pixels from the centre along the turned piece and across
    // the line from it.
    EXPECT_EQ(alphaAt(210, 150), 255) << "the piece's centre stays";
    EXPECT_EQ(alphaAt(236, 165), 255) << "the turned piece";
    EXPECT_EQ(alphaAt(236, 135), 0) << "the other turn's side";
    EXPECT_EQ(alphaAt(234, 150), 0) << "the lifted part of the line";
    EXPECT_EQ(alphaAt(170, 150), 255) << "the line left of the selection";

    for (int steps = 0; undo->canUndo() && steps < 50; ++steps)
        ktActionManager::instance().perform(new TpUndoAction, true);
    EXPECT_EQ(opaquePixels(*document), 0) << "undone to the blank canvas";
}

// A stroke, then the warp tool's recorded drag of the right-bottom corner
// of the layer's box, played headless: the saved picture is
// the expected one, the warp is one undo step, and undoing every step gives
// the blank canvas back.
TEST_F(TpTestPlayback, ARecordedWarpOfACornerMakesThePictureAndUndoesToBlank) {
    const std::string picture = (base_ / "warp.png").string();
    TpStartupOptions& options = TpStartupOptions::instance();
    options.testRecordingPath =
        IString((std::string(KT_TEST_DATA_DIR) + "/warp_corner.xml").c_str(), ktString::UTF8);
    options.testSaveImagePath = IString(picture.c_str(), ktString::UTF8);
    options.canvasWidth = 400;
    options.canvasHeight = 300;
    options.playbackSpeed = 100.0f;
    TpApplication* application = TpApplication::instance();
    application->init();
    (void)application->run();
    ASSERT_EQ(options.exitStatus, TpStartupOptions::ExitOk);
    ASSERT_TRUE(fs::exists(picture));
    const std::string expected = std::string(KT_TEST_DATA_DIR) + "/warp_corner.png";
    if (std::getenv("KT_WRITE_REFERENCE_PICTURES"))
        fs::copy_file(picture, expected, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(slurpFile(picture) == slurpFile(expected))
        << "the picture differs from the expected one";

    TpSketchDocument* document = TpSketchDocumentManager::instance().current();
    ASSERT_NE(document, nullptr);
    ktUndo::Manager* undo = document->undoManager();
    ASSERT_NE(undo, nullptr);
    ASSERT_EQ(undo->groupCount(false), 2);
    EXPECT_STREQ(undo->groupAt(1)->name(), "WarpLayer");
    EXPECT_EQ(undo->groupAt(1)->commandCount(), 1);
    for (int steps = 0; undo->canUndo() && steps < 50; ++steps)
        ktActionManager::instance().perform(new TpUndoAction, true);
    EXPECT_EQ(opaquePixels(*document), 0) << "undone to the blank canvas";
}

// The Canvas Size and Image Size dialogs run from the menu over two played
// strokes: the canvas grows to the right of its old left column, then is
// resampled to half. The picture equals the one that the checked-in
// recording of the same two actions leaves (the program's test-playback
// test saves that one from the recording alone).
TEST_F(TpTestPlayback, SizeDialogsLeaveThePictureTheirRecordingDoes) {
    platSetProgramFileName(KT_PROGRAM_PATH);
    TpStartupOptions& options = TpStartupOptions::instance();
    options.testRecordingPath = IString(
        (std::string(KT_TEST_DATA_DIR) + "/red_and_blue_strokes.xml").c_str(), ktString::UTF8);
    ASSERT_NO_FATAL_FAILURE(startOnCanvas(400, 300));
    ASSERT_EQ(options.exitStatus, TpStartupOptions::ExitOk);
    // Without a frame the dialogs have no owner, as in a headless run.
    ASSERT_NE(dynamic_cast<TpWinSketchWindowController*>(
                  TpApplication::instance()->getWindowController()),
              nullptr);
    TpSketchDocument* document = TpSketchDocumentManager::instance().current();
    ASSERT_NE(document, nullptr);

    // A quit left in this thread's queue by an earlier test's shutdown
    // would end a modal loop at once.
    MSG stale;
    while (PeekMessageW(&stale, nullptr, 0, 0, PM_REMOVE)) {
    }
    std::vector<uint32_t> templates;
    platSetDialogIdleHook([&](HWND dialog, uint32_t id) {
        templates.push_back(id);
        const auto click = [dialog](int item) {
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(item, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, item)));
        };
        if (id == 2500) {
            SetDlgItemTextW(dialog, 1003, u"500");
            click(1011); // the left column, mid height
        } else if (id == 2600) {
            SetDlgItemTextW(dialog, 1001, u"250"); // the height follows
        }
        click(IDOK);
    });
    const TpMenuCommandHooks& menu = TpSketchMenuCommands::hooks();
    ASSERT_NE(menu.showCanvasSize, nullptr);
    ASSERT_NE(menu.showImageSize, nullptr);
    menu.showCanvasSize();
    EXPECT_EQ(document->canvasWidth(), 500);
    menu.showImageSize();
    platSetDialogIdleHook(nullptr);
    EXPECT_EQ(templates, (std::vector<uint32_t>{2500, 2600}));
    EXPECT_EQ(document->canvasWidth(), 250);
    EXPECT_EQ(document->canvasHeight(), 150);

    const fs::path saved = base_ / "sized.png";
    ASSERT_TRUE(document->save(IString(saved.c_str(), ktString::UTF8)));
    const auto bytesOf = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_TRUE(bytesOf(saved) == bytesOf(fs::path(KT_TEST_DATA_DIR) / "canvas_image_size.png"))
        << "the dialogs' picture differs from the recording's";

    platSetProgramFileName(nullptr);
}

// Image > Hue/Saturation... over two played strokes: hue 60 and saturation
// -30 typed into the dialog, OK. The picture equals the one that the
// checked-in recording of the strokes and that "ImageColor" step leaves
// (the program's test-playback test saves that one from the recording
// alone), and the step is one undo group.
TEST_F(TpTestPlayback, TheImageColorDialogLeavesThePictureItsRecordingDoes) {
    platSetProgramFileName(KT_PROGRAM_PATH);
    TpStartupOptions& options = TpStartupOptions::instance();
    options.testRecordingPath = IString(
        (std::string(KT_TEST_DATA_DIR) + "/red_and_blue_strokes.xml").c_str(), ktString::UTF8);
    ASSERT_NO_FATAL_FAILURE(startOnCanvas(400, 300));
    ASSERT_EQ(options.exitStatus, TpStartupOptions::ExitOk);
    TpSketchDocument* document = TpSketchDocumentManager::instance().current();
    ASSERT_NE(document, nullptr);
    const int groupsBefore = document->undoManager()->groupCount(false);

    MSG stale;
    while (PeekMessageW(&stale, nullptr, 0, 0, PM_REMOVE)) {
    }
    std::vector<uint32_t> templates;
    platSetDialogIdleHook([&](HWND dialog, uint32_t id) {
        templates.push_back(id);
        auto* object =
            static_cast<TpWin32ImageColorDialog*>(TpWin32Dialog::dialogFromHandle(dialog));
        if (object && object->page().getHwnd()) {
            SetDlgItemTextW(object->page().getHwnd(), 7711, u"60");
            SetDlgItemTextW(object->page().getHwnd(), 7714, u"-30");
        }
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    });
    const TpMenuCommandHooks& menu = TpSketchMenuCommands::hooks();
    ASSERT_NE(menu.showAdjustment, nullptr);
    menu.showAdjustment(1);
    platSetDialogIdleHook(nullptr);
    EXPECT_EQ(templates, (std::vector<uint32_t>{7700}));
    EXPECT_EQ(document->undoManager()->groupCount(false), groupsBefore + 1);

    const fs::path saved = base_ / "coloured.png";
    ASSERT_TRUE(document->save(IString(saved.c_str(), ktString::UTF8)));
    const auto bytesOf = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const fs::path expected = fs::path(KT_TEST_DATA_DIR) / "image_color.png";
    if (std::getenv("KT_WRITE_REFERENCE_PICTURES"))
        fs::copy_file(saved, expected, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(bytesOf(saved) == bytesOf(expected))
        << "the dialog's picture differs from the recording's";
    platSetProgramFileName(nullptr);
}

TEST_F(TpTestPlayback, RecordedLayerCommandsKeepTheLayerPaneInStepWithTheStack) {
    // Two layers added and the top one's opacity halved, as the pane
    // records them; the pane, open during the playback, follows each.
    platSetProgramFileName(KT_PROGRAM_PATH);
    TpStartupOptions& options = TpStartupOptions::instance();
    options.testRecordingPath = IString(
        (std::string(KT_TEST_DATA_DIR) + "/layer_pane_operations.xml").c_str(), ktString::UTF8);
    options.canvasWidth = 400;
    options.canvasHeight = 300;
    options.playbackSpeed = 100.0f;
    TpApplication* application = TpApplication::instance();
    application->init();
    TpLayerPaneController* layers = getLayerPaneController();
    ASSERT_TRUE(layers->show());
    ASSERT_TRUE(application->run());
    ASSERT_EQ(options.exitStatus, TpStartupOptions::ExitOk);

    PaintManager& paint = thePaintManager();
    ASSERT_EQ(paint.getLayerCount(PaintManager::kCurrent), 3);
    EXPECT_FLOAT_EQ(paint.getLayerOpacity(3, PaintManager::kCurrent), 0.5f);
    TpLayersLayout* list = layers->pane()->layerList();
    EXPECT_EQ(list->builtCount(), 3);
    for (int32_t p = 1; p <= 3; ++p) {
        SCOPED_TRACE(p);
        TpLayerLayout* row = list->rowFor(p);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(int(row->position().y), (p - 1) * 67);
        EXPECT_EQ(row->state(), p == 3 ? 1 : 0);
    }
    EXPECT_EQ(int(list->rowFor(3)->opacityFill()->size().y), 32) << "half the track";
    ktUI::Rectangle frame;
    layers->pane()->frame(frame);
    EXPECT_EQ(int(frame.height()), 3 * 67 - 1 + 99);
    layers->hide();
    platSetProgramFileName(nullptr);
}

TEST_F(TpTestPlayback, RecordedDisplayEditorsReachThePaletteWindows) {
    // In the palette interface alone, a recording asks for the layers
    // editor (kind 1) and the tool palette (kind 3), then adds a layer
    // through the editor's command.
    ScopedEnv palette("KLV_SHOW_PALETTE_UI", "1");
    ScopedEnv noPane("KLV_HIDE_PANE_UI", "1");
    installPaletteWindows();
    platSetProgramFileName(KT_PROGRAM_PATH);
    TpStartupOptions& options = TpStartupOptions::instance();
    options.testRecordingPath =
        IString((std::string(KT_TEST_DATA_DIR) + "/palette_windows.xml").c_str(), ktString::UTF8);
    options.canvasWidth = 400;
    options.canvasHeight = 300;
    options.playbackSpeed = 100.0f;
    TpModelessDialogManager::instance().setToolPaletteVisible(false);
    TpModelessDialogManager::instance().setLayersEditorVisible(false);
    TpApplication* application = TpApplication::instance();
    application->init();
    ASSERT_TRUE(application->run());
    ASSERT_EQ(options.exitStatus, TpStartupOptions::ExitOk);

    // This run has no main window, so the windows are not made (the X
    // server tests show them); their controllers are, and the editor
    // performs the recorded command without the pane.
    ASSERT_NE(getLayersEditorController(), nullptr) << "the recording asked for the editor";
    ASSERT_NE(existingToolPaletteController(), nullptr) << "and for the tool palette";
    PaintManager& paint = thePaintManager();
    EXPECT_EQ(paint.getLayerCount(PaintManager::kCurrent), 2) << "the editor added the layer";
    platSetProgramFileName(nullptr);
}

TEST_F(TpTestPlayback, RecordedReorderAndMergeReplayAsOneUndoStepEach) {
    // Three layers; the top one, in multiply mode, moved to the bottom; the
    // top layer hidden; then everything merged: the hidden layer is deleted
    // first and one "Merge Layers" step undoes the whole merge.
    platSetProgramFileName(KT_PROGRAM_PATH);
    TpStartupOptions& options = TpStartupOptions::instance();
    options.testRecordingPath =
        IString((std::string(KT_TEST_DATA_DIR) + "/layer_pane_merge.xml").c_str(), ktString::UTF8);
    options.canvasWidth = 400;
    options.canvasHeight = 300;
    options.playbackSpeed = 100.0f;
    TpApplication* application = TpApplication::instance();
    application->init();
    TpLayerPaneController* layers = getLayerPaneController();
    ASSERT_TRUE(layers->show());
    ASSERT_TRUE(application->run());
    ASSERT_EQ(options.exitStatus, TpStartupOptions::ExitOk);

    PaintManager& paint = thePaintManager();
    EXPECT_EQ(paint.getLayerCount(PaintManager::kCurrent), 1);
    EXPECT_EQ(layers->pane()->layerList()->builtCount(), 1) << "the pane follows";
    TpSketchDocument* document = TpSketchDocumentManager::instance().current();
    ASSERT_NE(document, nullptr);
    ktUndo::Manager* undo = document->undoManager();
    ASSERT_NE(undo, nullptr);
    EXPECT_STREQ(undo->groupAt(undo->groupCount(false) - 1)->name(), "Merge Layers");
    ktActionManager::instance().perform(new TpUndoAction, true);
    ASSERT_EQ(paint.getLayerCount(PaintManager::kCurrent), 3);
    // The multiply layer went to the bottom; the hidden top is back.
    EXPECT_EQ(paint.getLayerBlendMode(paint.getLayerHandle(1, PaintManager::kCurrent),
                                      PaintManager::kCurrent),
              1);
    EXPECT_FALSE(paint.isLayerVisible(3, PaintManager::kCurrent));
    layers->hide();
    platSetProgramFileName(nullptr);
}

TEST_F(TpTestPlayback, RecordedLayersEditorWorkReplaysToThePictureAndTheNames) {
    // A text layer from its rich text, a new empty layer, the text layer
    // chosen and merged down into the bottom layer, the empty layer chosen
    // again and renamed "Sky": two layers, the text flattened into the
    // bottom one, saved as the picture the recording was made with.
    platSetProgramFileName(KT_PROGRAM_PATH);
    const std::string picture = (base_ / "layers_editor.png").string();
    TpStartupOptions& options = TpStartupOptions::instance();
    options.testRecordingPath = IString(
        (std::string(KT_TEST_DATA_DIR) + "/layers_editor_replay.zip").c_str(), ktString::UTF8);
    options.testSaveImagePath = IString(picture.c_str(), ktString::UTF8);
    options.canvasWidth = 400;
    options.canvasHeight = 300;
    options.playbackSpeed = 100.0f;
    TpApplication* application = TpApplication::instance();
    application->init();
    TpLayerPaneController* layers = getLayerPaneController();
    ASSERT_TRUE(layers->show());
    (void)application->run();
    ASSERT_EQ(options.exitStatus, TpStartupOptions::ExitOk);

    PaintManager& paint = thePaintManager();
    ASSERT_EQ(paint.getLayerCount(PaintManager::kCurrent), 2);
    const char* top = paint.getLayerName(2, PaintManager::kCurrent);
    EXPECT_STREQ(top ? top : "", "Sky");
    EXPECT_EQ(paint.getCurrentLayerIndex(PaintManager::kCurrent), 2);
    EXPECT_FALSE(paint.isTextLayer(1, PaintManager::kCurrent)) << "merged into a paint layer";
    EXPECT_EQ(layers->pane()->layerList()->builtCount(), 2) << "the pane follows";

    ASSERT_TRUE(fs::exists(picture));
    const std::string expected = std::string(KT_TEST_DATA_DIR) + "/layers_editor_replay.png";
    if (std::getenv("KT_WRITE_REFERENCE_PICTURES"))
        fs::copy_file(picture, expected, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(slurpFile(picture) == slurpFile(expected))
        << "the picture differs from the expected one";
    layers->hide();
    platSetProgramFileName(nullptr);
}

namespace {

// The playback of a large two-layer canvas turned and resampled, with the
// layer work as background jobs (the program's own set-up) or, as the
// program did it before it had them, right on the UI thread.
class TpTestPlaybackLargeCanvas : public TpTestPlayback,
                                  public testing::WithParamInterface<bool> {};

} // namespace

// A stroke, a new layer and a stroke on it, the 4000 x 2400 canvas (two
// layers: large enough for the progress dialog, which a test playback does
// without) turned to the right and resampled to 600 x 1000: the picture
// saved is the one the same work saves on the UI thread, byte for byte.
TEST_P(TpTestPlaybackLargeCanvas, TurnedAndResampledPictureIsTheSameWithOrWithoutJobs) {
    const bool jobs = GetParam();
    if (!jobs) {
        documentJobHooks() = TpDocumentJobHooks();
        actionHooks().scaleLayersJob = nullptr;
        actionHooks().rotateLayersJob = nullptr;
    }
    const std::string picture = (base_ / "large.png").string();
    TpStartupOptions& options = TpStartupOptions::instance();
    options.testRecordingPath = IString(
        (std::string(KT_TEST_DATA_DIR) + "/large_rotate_resize.xml").c_str(), ktString::UTF8);
    options.testSaveImagePath = IString(picture.c_str(), ktString::UTF8);
    options.canvasWidth = 4000;
    options.canvasHeight = 2400;
    options.playbackSpeed = 100.0f;
    TpApplication* application = TpApplication::instance();
    application->init();
    (void)application->run();
    ASSERT_EQ(options.exitStatus, TpStartupOptions::ExitOk);
    TpSketchDocument* document = TpSketchDocumentManager::instance().current();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->canvasWidth(), 600);
    EXPECT_EQ(document->canvasHeight(), 1000);
    EXPECT_GT(opaquePixels(*document), 50) << "the strokes are in the picture";
    ASSERT_TRUE(fs::exists(picture));
    const std::string expected = std::string(KT_TEST_DATA_DIR) + "/large_rotate_resize.png";
    if (!jobs && std::getenv("KT_WRITE_REFERENCE_PICTURES"))
        fs::copy_file(picture, expected, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(slurpFile(picture) == slurpFile(expected))
        << "the picture differs from the one made on the UI thread";
}

INSTANTIATE_TEST_SUITE_P(UiThreadAndJobs, TpTestPlaybackLargeCanvas, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "Jobs" : "UiThread");
                         });

// A recorded text layer: the recording alone makes a text layer in the
// middle of the canvas, and the same text typed into the text dialog (in
// the preference style, Liberation Sans 36 points black) makes the same
// picture.
TEST_F(TpTestPlayback, RecordedTextLayerMakesThePictureTheDialogDoes) {
    platSetProgramFileName(KT_PROGRAM_PATH);
    TpStartupOptions& options = TpStartupOptions::instance();
    options.testRecordingPath =
        IString((std::string(KT_TEST_DATA_DIR) + "/text_layer.xml").c_str(), ktString::UTF8);
    ASSERT_NO_FATAL_FAILURE(startOnCanvas(400, 300));
    ASSERT_EQ(options.exitStatus, TpStartupOptions::ExitOk);
    PaintManager& paint = thePaintManager();
    ASSERT_EQ(paint.getLayerCount(PaintManager::kCurrent), 2);
    EXPECT_NE(paint.getLayerFlags(paint.getLayerHandle(2, PaintManager::kCurrent),
                                  PaintManager::kCurrent) &
                  0x4,
              0u);
    TpSketchDocument* document = TpSketchDocumentManager::instance().current();
    ASSERT_NE(document, nullptr);
    const fs::path played = base_ / "played.png";
    ASSERT_TRUE(document->save(IString(played.c_str(), ktString::UTF8)));

    ktActionManager::instance().perform(new TpUndoAction, true);
    ASSERT_EQ(paint.getLayerCount(PaintManager::kCurrent), 1);
    MSG stale;
    while (PeekMessageW(&stale, nullptr, 0, 0, PM_REMOVE)) {
    }
    notifyPreferenceReset(8); // the preference style
    platSetDialogIdleHook([](HWND dialog, uint32_t) {
        HWND edit = GetDlgItem(dialog, 1018);
        for (char16_t c : std::u16string(u"Quill"))
            SendMessageW(edit, WM_CHAR, c, 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    getLayerPaneController()->executeOperation(602);
    platSetDialogIdleHook(nullptr);
    ASSERT_EQ(paint.getLayerCount(PaintManager::kCurrent), 2);
    const fs::path typed = base_ / "typed.png";
    ASSERT_TRUE(document->save(IString(typed.c_str(), ktString::UTF8)));
    const std::string playedBytes = slurpFile(played.string());
    EXPECT_GT(playedBytes.size(), 100u);
    EXPECT_TRUE(playedBytes == slurpFile(typed.string()))
        << "the typed text's picture differs from the recording's";
    platSetProgramFileName(nullptr);
}

// With the document's file work as background jobs: a broken file opened
// from the File menu's action is reported and leaves the open document, its
// stack and its size as they were; a save into a folder that does not
// exist fails, is not taken for a cancel, and leaves nothing behind.
TEST_F(TpTestPlayback, ABrokenFileOrAMissingFolderFailsAndKeepsTheDocument) {
    TpStartupOptions& options = TpStartupOptions::instance();
    options.canvasWidth = 64;
    options.canvasHeight = 48;
    TpApplication* application = TpApplication::instance();
    application->init();
    ASSERT_TRUE(application->run());
    TpSketchWindowController* controller = application->getWindowController();
    ASSERT_NE(controller, nullptr);
    TpSketchDocument* document = TpSketchDocumentManager::instance().current();
    ASSERT_NE(document, nullptr);
    const int32_t stack = document->stackHandle();
    const int32_t width = document->canvasWidth();

    const fs::path broken = base_ / "broken.png";
    std::ofstream(broken, std::ios::binary) << "\x89PNG\r\n\x1a\n and then nothing of a picture";
    platSetAutoAnswerRulesText("messagebox * ok\n");
    platClearAutoAnswerLog();
    TpOpenFileAction open(ktOS::Filename(IString(broken.c_str(), ktString::UTF8)));
    EXPECT_FALSE(controller->openFile(&open));
    bool told = false;
    for (const std::string& line : platAutoAnswerLog())
        told = told || line.find("Couldn't open the file") != std::string::npos;
    EXPECT_TRUE(told) << "the failure is reported";
    EXPECT_EQ(TpSketchDocumentManager::instance().current(), document);
    EXPECT_EQ(document->stackHandle(), stack);
    EXPECT_EQ(document->canvasWidth(), width);
    EXPECT_TRUE(thePaintManager().isValidStack(stack));

    const fs::path missing = base_ / "missing" / "picture.tif";
    EXPECT_FALSE(document->save(IString(missing.c_str(), ktString::UTF8)));
    EXPECT_FALSE(document->lastSaveCancelled());
    EXPECT_FALSE(fs::exists(base_ / "missing"));
    platSetAutoAnswerRulesText("");
}

// A recording that opens the colour editor ("DisplayEditors" 4) and then
// changes the colour: played back, the editor shows and its wheel holds
// the recorded colour.
TEST_F(TpTestPlayback, TheColourEditorOpensFromARecordingAndFollowsItsColour) {
    platSetProgramFileName(KT_PROGRAM_PATH);
    TpWinSketchWindowController::setFrameWhenHeadless(true);
    TpStartupOptions& options = TpStartupOptions::instance();
    options.testRecordingPath =
        IString((std::string(KT_TEST_DATA_DIR) + "/colour_editor.xml").c_str(), ktString::UTF8);
    ASSERT_NO_FATAL_FAILURE(startOnCanvas(400, 300));
    EXPECT_EQ(options.exitStatus, TpStartupOptions::ExitOk);
    auto* editor = dynamic_cast<TpWinColorEditorController*>(existingColorEditorController());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isShown());
    ASSERT_NE(editor->dialog(), nullptr);
    const ktLinear::Point3f hsv = editor->dialog()->hsv();
    EXPECT_NEAR(hsv.x, 120.0f, 0.5f);
    EXPECT_NEAR(hsv.y, 1.0f, 0.001f);
    EXPECT_NEAR(hsv.z, 1.0f, 0.001f);
    TpColorEditorController::hide();
    TpWinSketchWindowController::setFrameWhenHeadless(false);
    platSetProgramFileName(nullptr);
}

namespace {

// The recording's actions, the text between <actions> and </actions>.
std::string actionsOf(const std::string& recording) {
    const size_t open = recording.find("<actions>");
    const size_t close = recording.find("</actions>");
    if (open == std::string::npos || close == std::string::npos)
        return std::string();
    return recording.substr(open + 9, close - open - 9);
}

// The actions with every point that a stroke's press and lift hold
// (their "x" and "y"; the points between are steps from them) moved by
// (dx, dy).
std::string movedBy(std::string actions, int dx, int dy) {
    for (const auto& [key, by] : {std::pair<std::string, int>{"<key>x</key>", dx},
                                  std::pair<std::string, int>{"<key>y</key>", dy}}) {
        for (size_t at = actions.find(key); at != std::string::npos;
             at = actions.find(key, at + 1)) {
            const size_t open = actions.find("<real>", at) + 6;
            const size_t close = actions.find("</real>", open);
            const double value = std::stod(actions.substr(open, close - open)) + by;
            actions.replace(open, close - open, std::to_string(value));
        }
    }
    return actions;
}

std::string recordingOf(const std::string& actions) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<recording version=\"1.2\">\n  <duration>2.000000</duration>\n  <actions>" +
           actions + "</actions>\n</recording>\n";
}

} // namespace

// A recording made from the menu on a canvas resized before it began, its
// points those of the strokes that follow, plays headless on a new canvas
// of that size to the picture the strokes made in the window. Without the
// canvas's place that the recording now begins with, the same strokes land
// beside it: a recording made before keeps playing as it did.
TEST_F(TpTestPlayback, ARecordingBegunOnAResizedCanvasPlaysOnANewOneToTheSamePicture) {
    ScopedEnv recordingMenu("KLV_ACTION", "1");
    platSetProgramFileName(KT_PROGRAM_PATH);
    const std::string shipped =
        actionsOf(slurpFile(std::string(KT_TEST_DATA_DIR) + "/red_and_blue_strokes.xml"));
    ASSERT_FALSE(shipped.empty());
    // The strokes as the window records them: on the canvas, whose corner
    // lies where the view and the resize put it.
    std::string strokes;
    const std::string strokesOnly = (base_ / "strokes.xml").string();

    // In the window: the canvas resized about its middle, a recording begun
    // and saved; then the strokes, as they land on that canvas.
    TpWinSketchWindowController::setFrameWhenHeadless(true);
    std::vector<uint8_t> live;
    std::string frame;
    {
        TpStartupOptions& options = TpStartupOptions::instance();
        options.windowWidth = 600;
        options.windowHeight = 500;
        options.canvasWidth = 400;
        options.canvasHeight = 300;
        TpApplication* application = TpApplication::instance();
        application->init();
        ASSERT_TRUE(application->run());
        auto* controller =
            dynamic_cast<TpWinSketchWindowController*>(application->getWindowController());
        ASSERT_NE(controller, nullptr);
        HWND window = controller->mainWindow();
        controller->playbackSpeed() = 100.0f;
        auto command = [&](int32_t id) { SendMessageW(window, WM_COMMAND, WPARAM(id), 0); };
        ktActionManager::instance().perform(new TpCanvasSizeAction(300, 200, 0, 0), true);
        int32_t cornerX = 0, cornerY = 0, cw = 0, ch = 0;
        thePaintManager().getCanvasBounds(&cornerX, &cornerY, &cw, &ch, PaintManager::kCurrent);
        EXPECT_TRUE(cornerX != 0 || cornerY != 0) << "the resized canvas lies at the corner";
        strokes = movedBy(shipped, cornerX - 40, cornerY - 40);
        std::ofstream(strokesOnly) << recordingOf(strokes);
        const std::string saved = (base_ / "frame.xml").string();
        platSetFileDialogRulesText("savefile * " + saved + "\nopenfile * " + strokesOnly + "\n");
        command(TpSketchMenuIds::kRecord);
        command(TpSketchMenuIds::kStop);
        command(TpSketchMenuIds::kSaveRecording);
        frame = actionsOf(slurpFile(saved));
        EXPECT_NE(frame.find("<type>CanvasFrame</type>"), std::string::npos) << frame;
        command(TpSketchMenuIds::kLoadRecording);
        command(TpSketchMenuIds::kPlay);
        int32_t w = 0, h = 0;
        ASSERT_TRUE(documentPixels(*TpSketchDocumentManager::instance().current(), live, w, h));
        EXPECT_EQ(w, 300);
        EXPECT_EQ(h, 200);
        controller->playbackSpeed() = 1.0f;
        platSetFileDialogRulesText("");
        application->shutdown();
        TpStartupOptions::instance() = TpStartupOptions();
        ktActionManager::instance().clearRecording();
    }
    TpWinSketchWindowController::setFrameWhenHeadless(false);
    int painted = 0;
    for (size_t i = 3; i < live.size(); i += 4)
        painted += live[i] != 0;
    ASSERT_GT(painted, 1000) << "the strokes did not land on the resized canvas";

    // Headless on a new canvas of that size, as a user plays it from a
    // shell.
    struct Case {
        const char* name;
        bool withFrame;
        bool same;
    };
    for (const Case& c : {Case{"begun with the canvas's place", true, true},
                          Case{"a recording of before, without it", false, false}}) {
        SCOPED_TRACE(c.name);
        const std::string path = (base_ / "played.xml").string();
        std::ofstream(path) << recordingOf((c.withFrame ? frame : std::string()) + strokes);
        TpStartupOptions& options = TpStartupOptions::instance();
        options.testRecordingPath = IString(path.c_str(), ktString::UTF8);
        ASSERT_NO_FATAL_FAILURE(startOnCanvas(300, 200));
        ASSERT_EQ(options.exitStatus, TpStartupOptions::ExitOk);
        std::vector<uint8_t> played;
        int32_t w = 0, h = 0;
        ASSERT_TRUE(documentPixels(*TpSketchDocumentManager::instance().current(), played, w, h));
        EXPECT_EQ(w, 300);
        EXPECT_EQ(h, 200);
        EXPECT_EQ(played == live, c.same);
        TpApplication::instance()->shutdown();
        TpStartupOptions::instance() = TpStartupOptions();
        ktActionManager::instance().clearRecording();
    }
    platSetProgramFileName(nullptr);
}

// Edits that give the layer a new picture (a warp, a lifted and dropped
// selection, a colour adjustment, the canvas and image resized), each
// followed by strokes, then the program's end: the undo history lets go of
// every snapshot it kept without finding one still held elsewhere, and says
// nothing.
struct HeldAtEndCase {
    const char* name;
    const char* recording;
};

class TpHistoryAtEnd : public TpTestPlayback, public testing::WithParamInterface<HeldAtEndCase> {};

TEST_P(TpHistoryAtEnd, LetsGoOfEverySnapshotQuietly) {
    const HeldAtEndCase c = GetParam();
    const std::string strokes =
        actionsOf(slurpFile(std::string(KT_TEST_DATA_DIR) + "/red_and_blue_strokes.xml"));
    const std::string edit =
        actionsOf(slurpFile(std::string(KT_TEST_DATA_DIR) + "/" + c.recording));
    ASSERT_FALSE(strokes.empty());
    ASSERT_FALSE(edit.empty());
    const std::string path = (base_ / "edit_then_strokes.xml").string();
    std::ofstream(path) << recordingOf(strokes + edit + strokes);
    TpStartupOptions& options = TpStartupOptions::instance();
    options.testRecordingPath = IString(path.c_str(), ktString::UTF8);
    ASSERT_NO_FATAL_FAILURE(startOnCanvas(400, 300));
    ASSERT_EQ(options.exitStatus, TpStartupOptions::ExitOk);
    TpSketchDocument* document = TpSketchDocumentManager::instance().current();
    ASSERT_NE(document, nullptr);
    ASSERT_GT(document->undoManager()->groupCount(false), 4);
    testing::internal::CaptureStdout();
    TpApplication::instance()->shutdown();
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "");
}

INSTANTIATE_TEST_SUITE_P(
    Edits, TpHistoryAtEnd,
    testing::Values(HeldAtEndCase{"Warp", "warp_corner.xml"},
                    HeldAtEndCase{"SelectionScaledAndTurned", "selection_scale_turn.xml"},
                    HeldAtEndCase{"SelectionCutPastedAndMoved", "selection_cut_paste_move.xml"},
                    HeldAtEndCase{"ImageColor", "image_color.xml"},
                    HeldAtEndCase{"CanvasAndImageSize", "canvas_image_size.xml"},
                    HeldAtEndCase{"FloodFill", "scroll_colour_fill.xml"}),
    [](const testing::TestParamInfo<HeldAtEndCase>& param) { return param.param.name; });

// Image > New Layer and Merge Layer Down (Ctrl+L, Ctrl+E) are recorded
// like the strokes around them: played back, the strokes land on the layers
// they were made on.
TEST_F(TpTestPlayback, RecordedNewLayerAndMergeDownGiveTheStrokesTheirLayers) {
    const std::string strokes =
        actionsOf(slurpFile(std::string(KT_TEST_DATA_DIR) + "/red_and_blue_strokes.xml"));
    ASSERT_FALSE(strokes.empty());
    const std::string newLayer = "<action><type>NewLayer</type><start>0.5</start></action>";
    const std::string mergeDown = "<action><type>MergeLayerDown</type><start>0.5</start></action>";
    struct Case {
        const char* name;
        std::string actions;
        int32_t layers;
    };
    const Case cases[] = {
        {"strokes on one layer", strokes, 1},
        {"a new layer between", strokes + newLayer + strokes, 2},
        {"merged down again", strokes + newLayer + strokes + mergeDown, 1},
        {"merge on the bottom layer refused", strokes + mergeDown, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (base_ / "layers.xml").string();
        std::ofstream(path) << recordingOf(c.actions);
        TpStartupOptions& options = TpStartupOptions::instance();
        options.testRecordingPath = IString(path.c_str(), ktString::UTF8);
        ASSERT_NO_FATAL_FAILURE(startOnCanvas(400, 300));
        ASSERT_NE(TpSketchDocumentManager::instance().current(), nullptr);
        EXPECT_EQ(thePaintManager().getLayerCount(PaintManager::kCurrent), c.layers);
        EXPECT_GT(opaquePixels(*TpSketchDocumentManager::instance().current()), 1000);
        TpApplication::instance()->shutdown();
        TpStartupOptions::instance() = TpStartupOptions();
        ktActionManager::instance().clearRecording();
    }
}
