// A pen on the program's canvas, headless: the platform's pen injection
// makes the pointer messages a tablet would, the canvas window's pointer
// input turns them into pen events with pressure, and the brush paints; the
// eraser end flips the brush through the tool manager; the stroke recorded
// with the Recording menu plays back the same picture through the
// test-playback option.

#include "Application/Actions/TpActionCatalogue.h"
#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/BrushTool/TpBrushAction.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/BrushTool/TpStrokeEvents.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchDocumentManager.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Document/Win32/TpSketchMenuIds.h"
#include "Application/Document/Win32/TpSketchWindowHooks.h"
#include "Application/Document/Win32/TpWin32SketchView.h"
#include "Application/Document/Win32/TpWinSketchViewController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/TpAppRunner.h"
#include "Application/Shell/Program/TpApplication.h"
#include "Application/Shell/Program/TpProgramHooks.h"
#include "Application/Shell/Program/TpStartupOptions.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Application/Shell/Win32/TpWin32MessageRouting.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/ktTool.h"

#include "Application/Input/TpMouseMgr.h"
#include "Application/Input/TpPressureCurves.h"
#include "Application/Input/Win32/TpWintabInput.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Base/OS/ktOSVersion.h"
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Manager/PressureCurve.h"
#include "Components/Base/Utility/ktUndoManager.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/Input/PenTestHooks.h"
#include "Components/Platform/Input/WintabTestHooks.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <string>
#include <vector>

using ktString::IString;
using PlatformTestSupport::ScopedEnv;
namespace fs = std::filesystem;

namespace penEndToEnd {

struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    int alpha(int32_t x, int32_t y) const {
        return rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3];
    }
    /// Painted pixels of a column.
    int coverage(int32_t x) const {
        int n = 0;
        for (int32_t y = 0; y < height; ++y)
            n += alpha(x, y) != 0;
        return n;
    }
    /// The first and last painted columns; -1 when nothing is painted.
    std::pair<int32_t, int32_t> span() const {
        int32_t first = -1, last = -1;
        for (int32_t x = 0; x < width; ++x)
            if (coverage(x)) {
                if (first < 0)
                    first = x;
                last = x;
            }
        return {first, last};
    }
};

Picture pictureOf(const TpSketchDocument& document) {
    Picture p;
    const ilImageRef image = document.compositeImage();
    if (!image)
        return p;
    p.width = image->getWidth();
    p.height = image->getHeight();
    p.rgba.resize(size_t(p.width) * size_t(p.height) * 4);
    image->readRegion(0, 0, 0, p.width, p.height, 1, p.rgba.data(), 0, 0, 0, p.width, p.height, 1,
                      nullptr);
    return p;
}

void pumpAll() {
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

/// As the main loop does: the hotkeys take their keys first.
void pumpWithHotkeys() {
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (routeKeyboardMessage(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The eraser preset's part of flipping the brush: an eraser of the same
// shape while the eraser end is in use, the brush again after it.
TpBrushParameters gBrushBeforeFlip;
void flipToEraser(bool toEraser) {
    if (toEraser) {
        gBrushBeforeFlip = currentBrushParameters();
        TpBrushParameters eraser = gBrushBeforeFlip;
        eraser.paintOpacity = 0.0f;
        setCurrentBrushParameters(eraser);
    } else {
        setCurrentBrushParameters(gBrushBeforeFlip);
    }
}

class TpPenInputEndToEnd : public testing::Test {
protected:
    void SetUp() override {
        base_ = fs::path(testing::TempDir()) / ("pen_e2e_" + std::to_string(::getpid()));
        fs::remove_all(base_);
        fs::create_directories(base_);
        data_.emplace("XDG_DATA_HOME", base_.c_str());
        recordingMenu_.emplace("KLV_ACTION", "1");
        ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
        platSetProgramFileName(KT_PROGRAM_PATH);
        installProgramHooks();
        registerActionCatalogue();
        registerStrokeEvents();
        registerBrushAction();
        initPaintCoreAtStartup(runner_);
        actionHooks().flipBrush = &flipToEraser;
        TpWinSketchWindowController::setFrameWhenHeadless(true);
        TpWinSketchWindowController::setCanvasWindowWhenHeadless(true);
    }
    void TearDown() override {
        for (int d : {pen_, eraser_})
            if (d)
                platRemovePenDevice(d);
        if (touch_)
            platRemoveTouchDevice(touch_);
        pumpAll();
        if (TpApplication* application = TpApplication::existing())
            application->shutdown();
        platUseVirtualClock(false);
        actionHooks().flipBrush = nullptr;
        setWindowsVersion(10, 0);
        platWintabResetTestTablet();
        TpWinSketchWindowController::setFrameWhenHeadless(false);
        TpWinSketchWindowController::setCanvasWindowWhenHeadless(false);
        TpStartupOptions::instance() = TpStartupOptions();
        ktActionManager::instance().clearRecording();
        platSetFileDialogRulesText("");
        platSetAutoAnswerRulesText("");
        platSetProgramFileName(nullptr);
        gdiplusShutdown();
        recordingMenu_.reset();
        data_.reset();
        fs::remove_all(base_);
    }

    /// The brush pane docks over the canvas's left edge, where the strokes
    /// start; these runs keep it hidden so that the pen reaches the canvas.
    static void hideBrushPaneAtStart() {
        TpModelessDialogManager::instance().setBrushPaletteVisible(false);
    }

    /// A stroke of the device across the canvas window's client area, in
    /// client pixels: pressure runs linearly from `from` to `to`.
    /// With `mouseFirst`, the system's mouse copy of the touch (a left
    /// press at the pen) arrives just before the pen's own contact, and its
    /// release after the lift.
    void stroke(int device, POINT start, POINT end, int from, int to, bool eraser = false,
                bool mouseFirst = false) {
        auto* controller =
            dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
        ASSERT_NE(controller, nullptr);
        HWND canvas = controller->window()->getHwnd();
        POINT origin{0, 0};
        ClientToScreen(canvas, &origin);
        const int steps = 40;
        auto at = [&](int i, double* x, double* y) {
            *x = origin.x + start.x + (end.x - start.x) * double(i) / steps + 0.25;
            *y = origin.y + start.y + (end.y - start.y) * double(i) / steps + 0.5;
        };
        double x, y;
        at(0, &x, &y);
        // The pen comes near and hovers before it touches, as a hand does.
        platInjectPenProximity(device, true, x - 4, y);
        pumpAll();
        platInjectPen(device, x - 2, y, 0, 0, 0, 0, eraser);
        pumpAll();
        if (mouseFirst) {
            platInjectMouseButton(1, true, int(x), int(y));
            pumpAll();
        }
        for (int i = 0; i <= steps; ++i) {
            at(i, &x, &y);
            platInjectPen(device, x, y, from + (to - from) * i / steps, 0, 0, kPlatPenTip, eraser);
            pumpAll();
        }
        platInjectPen(device, x, y, 0, 0, 0, 0, eraser);
        if (mouseFirst)
            platInjectMouseButton(1, false, int(x), int(y));
        platInjectPenProximity(device, false, x, y);
        pumpAll();
    }

    TpAppRunner runner_;
    fs::path base_;
    std::optional<ScopedEnv> data_;
    std::optional<ScopedEnv> recordingMenu_;
    int pen_ = 0;
    int eraser_ = 0;
    int touch_ = 0;
};

} // namespace penEndToEnd

using namespace penEndToEnd;

TEST_F(TpPenInputEndToEnd, PressureWidensTheStrokeTheEraserErasesAndPlaybackRepaints) {
    TpApplication* application = TpApplication::instance();
    application->init();
    hideBrushPaneAtStart();
    ASSERT_TRUE(application->run());
    auto* windows = dynamic_cast<TpWinSketchWindowController*>(application->getWindowController());
    ASSERT_NE(windows, nullptr);
    HWND main = windows->mainWindow();
    ASSERT_NE(main, nullptr);
    auto command = [&](int32_t id) { SendMessageW(main, WM_COMMAND, WPARAM(id), 0); };
    auto document = [] { return TpSketchDocumentManager::instance().current(); };
    ASSERT_NE(document(), nullptr);
    ASSERT_EQ(pictureOf(*document()).span().first, -1) << "a blank canvas";
    // The tool manager outlives the application object; a run before this
    // one in the process ended by deactivating its current tool.
    if (ktTool* tool = TpSketchToolManager::instance().currentTool())
        (void)tool->activate();

    // The pads over the canvas keep out of the strokes' way.
    TpSketchWindowHooks& pucks = sketchWindowHooks();
    if (pucks.isColorPuckShown && pucks.isColorPuckShown())
        pucks.toggleColorPuck();
    if (pucks.isBrushPuckShown && pucks.isBrushPuckShown())
        pucks.toggleBrushPuck();

    // A brush whose size follows the pressure.
    TpBrushParameters brush = currentBrushParameters();
    brush.minRadius = 1.0f;
    brush.maxRadius = 9.0f;
    brush.minOpacity = brush.maxOpacity = 1.0f;
    setCurrentBrushParameters(brush);

    PlatPenDeviceSpec spec;
    spec.name = "Test stylus";
    spec.pressureMax = 1023;
    pen_ = platDeclarePenDevice(spec);
    const POINT from{60, 150}, to{340, 150};
    stroke(pen_, from, to, 150, 1023);
    const Picture painted = pictureOf(*document());
    const auto [first, last] = painted.span();
    ASSERT_GE(first, 0) << "the pen painted";
    const int32_t length = last - first;
    EXPECT_GT(length, 200);
    const int thin = painted.coverage(first + length / 8);
    const int thick = painted.coverage(last - length / 8);
    EXPECT_GT(thin, 0);
    EXPECT_GT(thick, thin + 4) << "the stroke widens as the pressure rises";

    // The eraser end across the stroke's middle takes most of it away
    // there, and nothing elsewhere.
    PlatPenDeviceSpec eraserSpec = spec;
    eraserSpec.name = "Test stylus eraser";
    eraserSpec.eraser = true;
    eraser_ = platDeclarePenDevice(eraserSpec);
    stroke(eraser_, POINT{200, 110}, POINT{200, 190}, 1023, 1023, true);
    EXPECT_TRUE(TpSketchViewController::current()->isPenFlipped());
    const Picture erased = pictureOf(*document());
    const int32_t middle = (first + last) / 2;
    long before = 0, after = 0;
    for (int32_t x = middle - 3; x <= middle + 3; ++x)
        for (int32_t y = 0; y < painted.height; ++y) {
            before += painted.alpha(x, y);
            after += erased.alpha(x, y);
        }
    EXPECT_GT(before, 0);
    EXPECT_LT(after, before / 2) << "the eraser took the stroke away where it crossed";
    EXPECT_EQ(erased.coverage(first + length / 8), thin) << "and nowhere else";

    // The same stroke recorded on a new canvas; the tip end is back with
    // the stylus. Playback fits the canvas into the view: so does this one.
    platSetAutoAnswerRulesText("messagebox \"Do you want to save*\" no\n");
    command(TpSketchMenuIds::kNew);
    ASSERT_EQ(pictureOf(*document()).span().first, -1);
    TpSketchViewController::current()->zoomToFit();
    command(TpSketchMenuIds::kRecord);
    stroke(pen_, from, to, 150, 1023);
    EXPECT_FALSE(TpSketchViewController::current()->isPenFlipped());
    command(TpSketchMenuIds::kStop);
    const Picture recorded = pictureOf(*document());
    ASSERT_GE(recorded.span().first, 0);
    const std::string saved = (base_ / "pen.xml").string();
    platSetFileDialogRulesText("savefile * " + saved + "\n");
    command(TpSketchMenuIds::kSaveRecording);
    ASSERT_TRUE(fs::exists(saved));

    // The recording, played by the test-playback option on a canvas of the
    // same size, paints the same picture, value for value: the stroke
    // starts its dither afresh, whatever ran before it in either session.
    for (int d : {pen_, eraser_})
        platRemovePenDevice(d);
    pen_ = eraser_ = 0;
    pumpAll();
    application->shutdown();
    ktActionManager::instance().clearRecording();
    TpStartupOptions& options = TpStartupOptions::instance();
    options = TpStartupOptions();
    options.testRecordingPath = IString(saved.c_str(), ktString::UTF8);
    options.canvasWidth = recorded.width;
    options.canvasHeight = recorded.height;
    options.playbackSpeed = 100.0f;
    application = TpApplication::instance();
    application->init();
    hideBrushPaneAtStart();
    ASSERT_TRUE(application->run());
    ASSERT_EQ(options.exitStatus, TpStartupOptions::ExitOk);
    ASSERT_NE(document(), nullptr);
    const Picture played = pictureOf(*document());
    ASSERT_EQ(played.width, recorded.width);
    ASSERT_EQ(played.height, recorded.height);
    size_t coverageDiffers = 0;
    int largest = 0;
    for (size_t i = 0; i < played.rgba.size(); ++i) {
        largest = std::max(largest, std::abs(int(played.rgba[i]) - int(recorded.rgba[i])));
        if (i % 4 == 3)
            coverageDiffers += (played.rgba[i] != 0) != (recorded.rgba[i] != 0);
    }
    EXPECT_EQ(coverageDiffers, 0u);
    EXPECT_EQ(largest, 0);
}

// The eraser end with B held resizes the eraser, as the painter holds it,
// and gives the chosen brush back when the pen comes up: the next eraser
// stroke takes a wider band out of a painted line, and the tip paints at
// the width it painted before the resize.
TEST_F(TpPenInputEndToEnd, TheEraserEndResizesTheEraserAndTheTipKeepsItsBrush) {
    TpApplication* application = TpApplication::instance();
    application->init();
    hideBrushPaneAtStart();
    ASSERT_TRUE(application->run());
    // The program's own flip: the eraser preset while the eraser end is in
    // use, the chosen preset after it.
    actionHooks().flipBrush = [](bool toEraser) {
        toEraser ? flipBrushToEraser() : flipBrushBack();
    };
    auto document = [] { return TpSketchDocumentManager::instance().current(); };
    ASSERT_NE(document(), nullptr);
    if (ktTool* tool = TpSketchToolManager::instance().currentTool())
        (void)tool->activate();
    TpSketchWindowHooks& pucks = sketchWindowHooks();
    if (pucks.isColorPuckShown && pucks.isColorPuckShown())
        pucks.toggleColorPuck();
    if (pucks.isBrushPuckShown && pucks.isBrushPuckShown())
        pucks.toggleBrushPuck();
    auto* windows = dynamic_cast<TpWinSketchWindowController*>(application->getWindowController());
    ASSERT_NE(windows, nullptr);
    auto* controller = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
    ASSERT_NE(controller, nullptr);
    HWND canvas = controller->window()->getHwnd();
    RECT client;
    GetClientRect(canvas, &client);
    ASSERT_GE(client.right, 560);
    ASSERT_GE(client.bottom, 330);
    const int32_t chosen = currentBrushId();

    PlatPenDeviceSpec spec;
    spec.name = "Test stylus";
    spec.pressureMax = 1023;
    pen_ = platDeclarePenDevice(spec);
    PlatPenDeviceSpec eraserSpec = spec;
    eraserSpec.name = "Test stylus eraser";
    eraserSpec.eraser = true;
    eraser_ = platDeclarePenDevice(eraserSpec);

    // Lines of the tip across the canvas, in client rows; the canvas lies in
    // the view at a scale of its own, so widths are read on the canvas.
    const int32_t rows[3] = {150, 200, 250};
    stroke(pen_, POINT{40, rows[0]}, POINT{520, rows[0]}, 1023, 1023);
    const Picture line = pictureOf(*document());
    // Plain names, not a structured binding: the lambda below captures them.
    const int32_t first = line.span().first;
    const int32_t last = line.span().second;
    ASSERT_GE(first, 0) << "the tip painted";
    const int32_t middle = (first + last) / 2;
    ASSERT_GT(line.coverage(middle), 0);
    // The canvas row through the first line's middle, and its columns that
    // hold no paint.
    int32_t lineRow = 0;
    while (lineRow < line.height && line.alpha(middle, lineRow) == 0)
        ++lineRow;
    lineRow += line.coverage(middle) / 2;
    auto bareColumns = [&](const Picture& p) {
        int n = 0;
        for (int32_t x = first; x <= last; ++x)
            n += p.alpha(x, lineRow) == 0;
        return n;
    };
    ASSERT_EQ(bareColumns(line), 0);

    // The eraser end across the line, then the tip again: the width the
    // tip paints after a turn of the pen.
    stroke(eraser_, POINT{160, rows[0] - 40}, POINT{160, rows[0] + 40}, 1023, 1023, true);
    const Picture once = pictureOf(*document());
    const int narrowGap = bareColumns(once);
    ASSERT_GT(narrowGap, 0) << "the eraser end erased";
    stroke(pen_, POINT{40, rows[1]}, POINT{520, rows[1]}, 1023, 1023);
    const Picture second = pictureOf(*document());
    const int tipWidth = second.coverage(middle) - once.coverage(middle);
    ASSERT_GT(tipWidth, 0);
    const float tipRadius = currentBrushParameters().maxRadius;
    EXPECT_EQ(currentBrushId(), chosen);
    EXPECT_EQ(activeBrushId(), chosen);

    // B held, the eraser end pressed on the canvas and dragged 80 pixels to
    // the right: the resize tool is lent for the drag, and sizes the eraser.
    POINT origin{0, 0};
    ClientToScreen(canvas, &origin);
    const double x0 = origin.x + 300.25, y0 = origin.y + 300.5;
    SetFocus(windows->mainWindow());
    platInjectKey('B', true);
    pumpWithHotkeys();
    platInjectPenProximity(eraser_, true, x0 - 4, y0);
    pumpWithHotkeys();
    platInjectPen(eraser_, x0 - 2, y0, 0, 0, 0, 0, true);
    pumpWithHotkeys();
    platInjectPen(eraser_, x0, y0, 1023, 0, 0, kPlatPenTip, true);
    pumpWithHotkeys();
    EXPECT_TRUE(TpSketchToolManager::instance().isTemporaryTool(11)) << "the resize tool is lent";
    EXPECT_EQ(activeBrushId(), kEraserPresetId) << "the eraser is the brush resized";
    for (int dx = 4; dx <= 80; dx += 4) {
        platInjectPen(eraser_, x0 + dx, y0, 1023, 0, 0, kPlatPenTip, true);
        pumpWithHotkeys();
    }
    platInjectPen(eraser_, x0 + 80, y0, 0, 0, 0, 0, true);
    pumpWithHotkeys();
    platInjectPenProximity(eraser_, false, x0 + 80, y0);
    pumpWithHotkeys();
    platInjectKey('B', false);
    pumpWithHotkeys();
    EXPECT_FALSE(TpSketchToolManager::instance().isTemporaryTool(11)) << "given back";
    EXPECT_EQ(currentBrushId(), chosen) << "the tip's choice is back at the pen-up";
    EXPECT_EQ(pictureOf(*document()).rgba, second.rgba) << "the resize painted nothing";

    // The eraser end again: a wider band; the tip again: its width.
    stroke(eraser_, POINT{400, rows[0] - 40}, POINT{400, rows[0] + 40}, 1023, 1023, true);
    const Picture twice = pictureOf(*document());
    const int wideGap = bareColumns(twice) - narrowGap;
    EXPECT_GT(wideGap, narrowGap + 4) << "the eraser grew";
    stroke(pen_, POINT{40, rows[2]}, POINT{520, rows[2]}, 1023, 1023);
    EXPECT_EQ(currentBrushId(), chosen);
    EXPECT_EQ(activeBrushId(), chosen);
    EXPECT_EQ(currentBrushParameters().maxRadius, tipRadius) << "the tip's size is untouched";
    const Picture third = pictureOf(*document());
    // Within the pixel a line's place under the view's scale may add.
    EXPECT_NEAR(third.coverage(middle) - twice.coverage(middle), tipWidth, 1)
        << "the tip paints at its size";
}

TEST_F(TpPenInputEndToEnd, ThePressureMultiplierRebuildsTheCanvasPenCurve) {
    TpApplication* application = TpApplication::instance();
    application->init();
    hideBrushPaneAtStart();
    ASSERT_TRUE(application->run());
    TpSketchViewController* view = TpSketchViewController::current();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(pointerPressureCurve(), nullptr) << "the canvas started its pointer input";
    EXPECT_EQ(pointerPressureCurve()->maxRaw(), 1024);
    userPreferenceFloat(u"Pen Pressure Multiplier", 1.0f) = 2.0f;
    view->refreshPenDevices();
    EXPECT_EQ(pointerPressureCurve()->maxRaw(), 512);
    // A reset of the general preferences brings the multiplier, and the
    // curve, back.
    notifyPreferenceReset(8);
    EXPECT_EQ(userPreferenceFloat(u"Pen Pressure Multiplier", 1.0f), 1.0f);
    EXPECT_EQ(pointerPressureCurve()->maxRaw(), 1024);
}

TEST_F(TpPenInputEndToEnd, BeforeWindows8ThePenPaintsThroughTheTabletLibraryOnce) {
    // A system before Windows 8: the canvas takes the tablet library.
    setWindowsVersion(6, 1);
    // The window layer's clock moves only where this test moves it, so the
    // mouse manager's 20 ms hold and 50 ms quiet time and the canvas's
    // 500 ms hover run on the strokes' own time, not on how long a loaded
    // machine takes to draw a dab: a hover between two samples clears the
    // canvas's pointer-inside flag, and the tablet's next packet is dropped
    // as not meant for it, giving the first stroke a different shape.
    platUseVirtualClock(true, platClockNow());
    PlatPenDeviceSpec spec;
    spec.name = "Test stylus";
    spec.pressureMax = 1023;
    pen_ = platDeclarePenDevice(spec);
    TpApplication* application = TpApplication::instance();
    application->init();
    hideBrushPaneAtStart();
    ASSERT_TRUE(application->run());
    auto* controller = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
    ASSERT_NE(controller, nullptr);
    TpWin32SketchView* view = controller->window();
    ASSERT_FALSE(view->pointerInput().isActive());
    ASSERT_TRUE(view->wintabInput().isActive());
    ASSERT_NE(wintabPressureCurve(), nullptr);
    EXPECT_EQ(wintabPressureCurve()->maxRaw(), 1023);
    auto document = [] { return TpSketchDocumentManager::instance().current(); };
    if (ktTool* tool = TpSketchToolManager::instance().currentTool())
        (void)tool->activate();
    TpBrushParameters brush = currentBrushParameters();
    brush.minRadius = 1.0f;
    brush.maxRadius = 9.0f;
    brush.minOpacity = brush.maxOpacity = 1.0f;
    setCurrentBrushParameters(brush);

    const POINT from{60, 150}, to{340, 150};
    stroke(pen_, from, to, 150, 1023);
    const Picture painted = pictureOf(*document());
    const auto [first, last] = painted.span();
    ASSERT_GE(first, 0) << "the pen painted";
    const int32_t length = last - first;
    EXPECT_GT(length, 200);
    const int thin = painted.coverage(first + length / 8);
    const int thick = painted.coverage(last - length / 8);
    EXPECT_GT(thin, 0);
    EXPECT_GT(thick, thin + 4) << "the stroke widens as the pressure rises";

    // The same stroke on a new canvas, with the system's mouse copy of the
    // touch arriving first: the mouse manager holds it back and drops it
    // when the tablet's own contact comes, so the picture is the same.
    platSetAutoAnswerRulesText("messagebox \"Do you want to save*\" no\n");
    HWND main = dynamic_cast<TpWinSketchWindowController*>(application->getWindowController())
                    ->mainWindow();
    SendMessageW(main, WM_COMMAND, WPARAM(TpSketchMenuIds::kNew), 0);
    ASSERT_EQ(pictureOf(*document()).span().first, -1);
    stroke(pen_, from, to, 150, 1023, false, true);
    // Well past the 20 ms hold and the 50 ms quiet time after the lift.
    platAdvanceVirtualClock(120);
    pumpAll();
    const auto& mouse = static_cast<const TpMouseMgr&>(view->mouseManager());
    EXPECT_FALSE(mouse.isDeferring()) << "the held press was dropped at the pen's contact";
    EXPECT_FALSE(mouse.isSuppressed());
    const Picture again = pictureOf(*document());
    ASSERT_EQ(again.width, painted.width);
    ASSERT_EQ(again.height, painted.height);
    size_t coverageDiffers = 0;
    for (size_t i = 3; i < again.rgba.size(); i += 4)
        coverageDiffers += (again.rgba[i] != 0) != (painted.rgba[i] != 0);
    EXPECT_EQ(coverageDiffers, 0u) << "no second stroke and no dot from the mouse";

    // The tablet reset closes the context and opens a new one.
    {
        ScopedEnv reset("KLV_RESET_TABLET", "1");
        ASSERT_NE(sketchWindowHooks().restartTabletInput, nullptr);
        const HCTX before = static_cast<TpWintabInput&>(view->wintabInput()).context();
        sketchWindowHooks().restartTabletInput();
        EXPECT_TRUE(view->wintabInput().isActive());
        EXPECT_NE(static_cast<TpWintabInput&>(view->wintabInput()).context(), before);
        EXPECT_EQ(platWintabOpenContexts(), 1);
    }
}

// A touch screen's fingers on the canvas: a lone finger that moves draws
// like a pen; two fingers that spread apart zoom the view in, through the
// gesture recognisers' threads and the main window's answers.
TEST_F(TpPenInputEndToEnd, ALoneFingerDrawsAndTwoSpreadingFingersZoomTheView) {
    // 96 pixels per inch: 40 mm are about 151 pixels.
    touch_ = platDeclareTouchDevice("Test touch screen", 26.458);
    TpApplication* application = TpApplication::instance();
    application->init();
    hideBrushPaneAtStart();
    ASSERT_TRUE(application->run());
    auto document = [] { return TpSketchDocumentManager::instance().current(); };
    ASSERT_NE(document(), nullptr);
    if (ktTool* tool = TpSketchToolManager::instance().currentTool())
        (void)tool->activate();
    TpBrushParameters brush = currentBrushParameters();
    brush.minRadius = brush.maxRadius = 4.0f;
    brush.minOpacity = brush.maxOpacity = 1.0f;
    setCurrentBrushParameters(brush);

    auto* controller = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
    ASSERT_NE(controller, nullptr);
    POINT origin{0, 0};
    ClientToScreen(controller->window()->getHwnd(), &origin);
    auto touch = [&](int finger, int phase, double x, double y) {
        platInjectTouch(touch_, finger, phase, origin.x + x, origin.y + y);
        pumpAll();
    };

    // One finger across the canvas.
    touch(1, 0, 60, 150);
    for (int i = 1; i <= 40; ++i)
        touch(1, 1, 60 + 7.0 * i, 150);
    touch(1, 2, 340, 150);
    const Picture painted = pictureOf(*document());
    const auto [first, last] = painted.span();
    ASSERT_GE(first, 0) << "the finger painted";
    EXPECT_GT(last - first, 200);

    // A gesture finger lifted within 150 ms belongs to the next gesture:
    // the two fingers come well after the stroke.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const float before = controller->zoom();
    touch(2, 0, 200, 200);
    touch(3, 0, 400, 200);
    for (int i = 1; i <= 20; ++i) {
        touch(2, 1, 200 - 5.0 * i, 200);
        touch(3, 1, 400 + 5.0 * i, 200);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The recognisers answer from their threads: wait for the view.
    for (int i = 0; i < 400 && controller->zoom() < before * 1.5f; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pumpAll();
    }
    touch(2, 2, 100, 200);
    touch(3, 2, 500, 200);
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pumpAll();
    }
    EXPECT_GT(controller->zoom(), before * 1.5f) << "the fingers went from 200 to 400 pixels apart";
    EXPECT_LT(controller->zoom(), before * 2.5f);
    const Picture after = pictureOf(*document());
    EXPECT_EQ(after.span(), painted.span()) << "the gesture painted nothing";
}
