// A freehand recording played by the test playback with the ruler shown
// (View > Ruler, command 604): the stroke lies on the ruler's line, and one
// undo takes it away. Played without the ruler the same recording wanders
// off the line.

#include "Application/Actions/TpActionCatalogue.h"
#include "Application/Actions/TpUndoAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/BrushTool/TpBrushAction.h"
#include "Application/BrushTool/TpStrokeEvents.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchDocumentManager.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Guides/TpRulerTool.h"
#include "Application/Shell/Program/TpAppRunner.h"
#include "Application/Shell/Program/TpApplication.h"
#include "Application/Shell/Program/TpProgramHooks.h"
#include "Application/Shell/Program/TpStartupOptions.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Program/tests/HeadlessPlaybackFixture.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using ktString::IString;
using PlatformTestSupport::ScopedEnv;
namespace fs = std::filesystem;

namespace {

constexpr int32_t kRulerCommand = 604;
constexpr float kRecordedRadius = 3.0f;

class RulerPlayback : public HeadlessPlaybackFixture {
protected:
    RulerPlayback() : HeadlessPlaybackFixture("ruler_playback") {}
};

TpRulerTool* ruler() {
    return dynamic_cast<TpRulerTool*>(TpSketchToolManager::instance().findTool(TpRulerTool::kId));
}

// The ruler's line in canvas coordinates: its two ends mapped from the
// view (y down) through the current stack's view transform.
void rulerLineOnCanvas(const TpRulerTool& guide, double& ax, double& ay, double& bx, double& by) {
    PaintManager& manager = thePaintManager();
    float x1 = guide.x1(), y1 = guide.frame().flipY(guide.y1());
    float x2 = guide.x2(), y2 = guide.frame().flipY(guide.y2());
    manager.viewToStack(&x1, &y1, PaintManager::kCurrent);
    manager.viewToStack(&x2, &y2, PaintManager::kCurrent);
    ax = x1, ay = y1, bx = x2, by = y2;
}

// The painted pixels of the picture farther from the line than `limit`
// (measured from the pixel's nearest point), and all painted pixels.
void farPixels(ilImage& picture, double ax, double ay, double bx, double by, double limit, int& far,
               int& painted) {
    const int32_t w = picture.getWidth(), h = picture.getHeight();
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    picture.readRegion(0, 0, 0, w, h, 1, pixels.data(), 0, 0, 0, w, h, 1, nullptr);
    const double dx = bx - ax, dy = by - ay, length = std::hypot(dx, dy);
    far = painted = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (pixels[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3] == 0)
                continue;
            ++painted;
            // Pixel centres.
            const double px = x + 0.5 - ax, py = y + 0.5 - ay;
            // The nearest point of the pixel lies half a pixel nearer.
            if (std::fabs(px * dy - py * dx) / length - 0.5 > limit)
                ++far;
        }
}

} // namespace

TEST_F(RulerPlayback, AFreehandRecordingIsPaintedOnTheRulerLineAndOneUndoTakesItBack) {
    struct Case {
        const char* name;
        bool showRuler;
    };
    for (const Case c : {Case{"no ruler", false}, Case{"ruler shown", true}}) {
        SCOPED_TRACE(c.name);
        TpStartupOptions& options = TpStartupOptions::instance();
        TpApplication* application = TpApplication::instance();
        TpWinSketchWindowController* controller = startFramedWindow(400, 300);
        ASSERT_NE(controller, nullptr);
        HWND window = controller->mainWindow();
        if (c.showRuler) {
            // The View menu's item.
            SendMessageW(window, WM_COMMAND, WPARAM(kRulerCommand), 0);
            ASSERT_NE(ruler(), nullptr);
            ASSERT_TRUE(ruler()->isActive());
        }
        options.testRecordingPath = IString(
            (std::string(KT_TEST_DATA_DIR) + "/wavy_freehand_stroke.xml").c_str(), ktString::UTF8);
        options.canvasWidth = 400;
        options.canvasHeight = 300;
        options.playbackSpeed = 100.0f;
        (void)options.runTestRecording();
        ASSERT_EQ(options.exitStatus, TpStartupOptions::ExitOk);
        if (!c.showRuler) {
            // Shown only now, to tell where its line would have been.
            SendMessageW(window, WM_COMMAND, WPARAM(kRulerCommand), 0);
            ASSERT_NE(ruler(), nullptr);
        }
        TpSketchDocument* document = TpSketchDocumentManager::instance().current();
        ASSERT_NE(document, nullptr);
        const ilImageRef picture = document->compositeImage();
        ASSERT_TRUE(picture);
        double ax = 0, ay = 0, bx = 0, by = 0;
        rulerLineOnCanvas(*ruler(), ax, ay, bx, by);
        int far = 0, painted = 0;
        farPixels(*picture.get(), ax, ay, bx, by, kRecordedRadius + 1.0, far, painted);
        EXPECT_GT(painted, 200);
        if (c.showRuler)
            EXPECT_EQ(far, 0) << "of " << painted << " painted pixels";
        else
            EXPECT_GT(far, painted / 2);

        ktActionManager::instance().perform(new TpUndoAction, true);
        EXPECT_EQ(opaquePixels(*document), 0);
        ruler()->close();
        application->shutdown();
        TpStartupOptions::instance() = TpStartupOptions();
        ktActionManager::instance().clearRecording();
    }
}
