// A freehand recording that traces the upper part of the ellipse 10 to 18
// pixels outside it, played by the test playback with the ellipse shown
// (View > Ellipse, command 605): the stroke lies on the ellipse's outline,
// and one undo takes it away; played without the ellipse it stays off it.
// Played with the French curve shown (View > French Curve, command 637)
// instead, the same recording lies on the curve's outline. With Symmetry X on, the
// saved picture holds the stroke and its mirror image across the vertical centre line, and nothing
// of the axis shown over the canvas.

#include "Application/Actions/TpActionCatalogue.h"
#include "Application/Actions/TpUndoAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/BrushTool/TpBrushAction.h"
#include "Application/BrushTool/TpStrokeEvents.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchDocumentManager.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Document/Win32/TpSketchMenuIds.h"
#include "Application/Guides/TpEllipseDefinition.h"
#include "Application/Guides/TpEllipseTool.h"
#include "Application/Guides/TpBSplineCurveDefinition.h"
#include "Application/Guides/TpFrenchCurveTool.h"
#include "Application/Guides/TpSymmetryTool.h"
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
#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"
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

// Each test here drives the program without a screen: it opens a framed window, switches a guide
// or symmetry on through a menu command, plays a recorded stroke and judges the composite picture
// pixel by pixel. For the two guides, a helper turns the tool's outline into canvas points, and
// the painted pixels are measured against those points. The tools, startup options, action manager
// and symmetry switches outlive a single playback, so a round ends by closing or resetting what it
// changed before the next one starts.
constexpr int32_t kEllipseCommand = 605;
constexpr int32_t kFrenchCurveCommand = 637;
// Half the stroke width the outline tests allow for. They add one pixel of slack, so a painted
// pixel may lie up to 4.0 from the outline; a recording with a thicker brush would fail even when
// centred on it.
constexpr float kGuideRecordedRadius = 3.0f;

class GuidePlayback : public HeadlessPlaybackFixture {
protected:
    GuidePlayback() : HeadlessPlaybackFixture("guide_playback") {}
};

// Null both when no such tool is found and when the found tool has another type, so the tests
// assert on the result before they use it.
TpEllipseTool* playedEllipse() {
    return dynamic_cast<TpEllipseTool*>(
        TpSketchToolManager::instance().findTool(TpEllipseTool::kId));
}

// The ellipse's outline in canvas coordinates, finely sampled: its window
// points (y down) mapped through the current stack's view transform.
std::vector<std::pair<double, double>> outlineOnCanvas(const TpEllipseTool& guide) {
    // The mapping uses whichever stack is current, so this has to run while the played document is
    // still the current one; under another view the points would not match the picture's pixels.
    PaintManager& manager = thePaintManager();
    const TpEllipseDefinition& d = *guide.definition();
    std::vector<std::pair<double, double>> points;
    // Steps of a tenth of a degree: i = 900 gives a quarter turn and i = 3600 comes back to the
    // start. With a half axis of 100 pixels, neighbouring points are at most about 0.17 pixels
    // apart, fine enough to stand in for the continuous outline.
    for (int i = 0; i <= 3600; ++i) {
        const double t = i * M_PI / 1800.0;
        const TpEllipseDefinition::Point c = d.centre();
        // The point is first taken on the upright ellipse and then turned about the rotation
        // centre, which is asked for separately from the ellipse's own centre.
        const TpEllipseDefinition::Point p = TpEllipseDefinition::turned(
            {float(c.x + d.semiAxisA() * std::cos(t)), float(c.y + d.semiAxisB() * std::sin(t))},
            -d.rotation(), d.rotationCentre());
        // The flip must come before viewToStack, which replaces both coordinates in place with
        // canvas ones.
        float x = p.x, y = guide.frame().flipY(p.y);
        manager.viewToStack(&x, &y, PaintManager::kCurrent);
        points.emplace_back(x, y);
    }
    return points;
}

TpFrenchCurveTool* playedFrenchCurve() {
    return dynamic_cast<TpFrenchCurveTool*>(
        TpSketchToolManager::instance().findTool(TpFrenchCurveTool::kId));
}

// The French curve's outline in canvas coordinates, finely sampled.
std::vector<std::pair<double, double>> frenchCurveOnCanvas(const TpFrenchCurveTool& guide) {
    std::vector<ICurveDefinition::CurvePoint> samples;
    guide.definition().samplePoints(samples, 0.0f, false);
    std::vector<std::pair<double, double>> points;
    // The samples are joined by straight segments. With no samples the loop does not run, and the
    // empty outline then makes every painted pixel count as far.
    for (size_t i = 0; i < samples.size(); ++i) {
        const ICurveDefinition::CurvePoint& a = samples[i];
        // The remainder closes the curve: with 50 samples, sample 49 is joined back to sample 0.
        const ICurveDefinition::CurvePoint& b = samples[(i + 1) % samples.size()];
        // Eight points per segment, at u = 0 to 0.875. The end point is left out because the next
        // segment starts with it: from x = 10 to x = 18 this gives 10, 11 and so on up to 17.
        for (int k = 0; k < 8; ++k) {
            const float u = float(k) / 8.0f;
            // Samples are relative to the guide's centre, so the centre is added first and the y
            // flip is applied to the sum.
            float x = float(guide.centre().x) + a.x + (b.x - a.x) * u;
            float y = guide.frame().flipY(float(guide.centre().y) + a.y + (b.y - a.y) * u);
            thePaintManager().viewToStack(&x, &y, PaintManager::kCurrent);
            points.emplace_back(x, y);
        }
    }
    return points;
}

std::vector<uint8_t> guidePicturePixels(ilImage& picture) {
    const int32_t w = picture.getWidth(), h = picture.getHeight();
    // Four bytes per pixel, rows packed without padding, so pixel (x, y) starts at (y * w + x) *
    // 4. The buffer starts zeroed, which reads as unpainted.
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    picture.readRegion(0, 0, 0, w, h, 1, pixels.data(), 0, 0, 0, w, h, 1, nullptr);
    return pixels;
}

// The painted pixels farther than `limit` from the outline (from the
// pixel's nearest point), and all painted pixels.
void farFromOutline(ilImage& picture, const std::vector<std::pair<double, double>>& outline,
                    double limit, int& far, int& painted) {
    const int32_t w = picture.getWidth(), h = picture.getHeight();
    const std::vector<uint8_t> pixels = guidePicturePixels(picture);
    far = painted = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Only a fully transparent pixel is skipped; the faintest edge of the stroke counts as
            // painted. Skipping first also spares empty pixels the scan over thousands of outline
            // points.
            if (pixels[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3] == 0)
                continue;
            ++painted;
            // A pixel is near as soon as one outline point is near enough:
            // the nearest one could only be nearer.
            const double px = x + 0.5, py = y + 0.5;
            bool near = false;
            const std::pair<double, double>* point = outline.data();
            // The distance runs from the pixel's centre, less half a pixel for its extent. With a
            // limit of 4, a centre 4.4 away gives 3.9 and is near, while 4.6 gives 4.1 and is far.
            for (size_t i = 0; i < outline.size() && !near; ++i, ++point)
                near = std::hypot(px - point->first, py - point->second) - 0.5 <= limit;
            if (!near)
                ++far;
        }
}

} // namespace

TEST_F(GuidePlayback, AFreehandRecordingIsPaintedOnTheEllipseAndOneUndoTakesItBack) {
    struct Case {
        const char* name;
        bool showEllipse;
    };
    // The round without the ellipse is the control: it shows that the recorded points themselves
    // lie off the outline, so a match in the second round can only come from the guide.
    for (const Case c : {Case{"no ellipse", false}, Case{"ellipse shown", true}}) {
        SCOPED_TRACE(c.name);
        TpStartupOptions& options = TpStartupOptions::instance();
        TpApplication* application = TpApplication::instance();
        TpWinSketchWindowController* controller = startFramedWindow(400, 300);
        ASSERT_NE(controller, nullptr);
        HWND window = controller->mainWindow();
        if (c.showEllipse) {
            // The View menu's item.
            SendMessageW(window, WM_COMMAND, WPARAM(kEllipseCommand), 0);
            ASSERT_NE(playedEllipse(), nullptr);
            // The guide has to be active before playback starts, since it is the stroke being laid
            // that it must act on.
            ASSERT_TRUE(playedEllipse()->isActive());
        }
        options.testRecordingPath =
            IString((std::string(KT_TEST_DATA_DIR) + "/ellipse_arc_freehand_stroke.xml").c_str(),
                    ktString::UTF8);
        options.canvasWidth = 400;
        options.canvasHeight = 300;
        options.playbackSpeed = 100.0f;
        (void)options.runTestRecording();
        ASSERT_EQ(options.exitStatus, TpStartupOptions::ExitOk);
        if (!c.showEllipse) {
            // Shown only now, to tell where its outline would have been.
            SendMessageW(window, WM_COMMAND, WPARAM(kEllipseCommand), 0);
            ASSERT_NE(playedEllipse(), nullptr);
        }
        // Fetched only after playback, because the recording makes a new canvas and the current
        // document is the one it painted.
        TpSketchDocument* document = TpSketchDocumentManager::instance().current();
        ASSERT_NE(document, nullptr);
        const ilImageRef picture = document->compositeImage();
        ASSERT_TRUE(picture);
        int far = 0, painted = 0;
        farFromOutline(*picture.get(), outlineOnCanvas(*playedEllipse()),
                       kGuideRecordedRadius + 1.0, far, painted);
        // Keeps the next check honest: an empty picture would also have no pixels far from the
        // outline.
        EXPECT_GT(painted, 100);
        // With the guide not a single pixel may stray. Without it more than half must, for
        // instance over 250 of 500, which leaves room for places where the free stroke happens to
        // come near the outline.
        if (c.showEllipse)
            EXPECT_EQ(far, 0) << "of " << painted << " painted pixels";
        else
            EXPECT_GT(far, painted / 2);

        // The pixels are counted afresh from the document, so zero means that the whole stroke was
        // a single undo step.
        ktActionManager::instance().perform(new TpUndoAction, true);
        EXPECT_EQ(opaquePixels(*document), 0);
        // Closed while the application is still running, so that the ellipse is not left active
        // for a later round.
        playedEllipse()->close();
        application->shutdown();
        // Puts back the defaults for the recording path, canvas size and speed, which would
        // otherwise carry over into the next playback.
        TpStartupOptions::instance() = TpStartupOptions();
        ktActionManager::instance().clearRecording();
    }
}

TEST_F(GuidePlayback, WithSymmetryXTheSavedPictureHoldsTheMirroredStrokeAndNoAxis) {
    TpStartupOptions& options = TpStartupOptions::instance();
    TpApplication* application = TpApplication::instance();
    TpWinSketchWindowController* controller = startFramedWindow(400, 300);
    ASSERT_NE(controller, nullptr);
    HWND window = controller->mainWindow();
    options.testRecordingPath = IString(
        (std::string(KT_TEST_DATA_DIR) + "/wavy_freehand_stroke.xml").c_str(), ktString::UTF8);
    options.canvasWidth = 400;
    options.canvasHeight = 300;
    options.playbackSpeed = 100.0f;
    // The menu item switches symmetric drawing on and shows the axis; the
    // recording's new canvas then shows it again.
    SendMessageW(window, WM_COMMAND, WPARAM(TpSketchMenuIds::kSymmetryX), 0);
    // Mirroring is a global switch, so it must be on before the recording runs for the stroke to
    // be doubled.
    ASSERT_TRUE(symmetryMirrorX);
    const auto* symmetry = dynamic_cast<const TpSymmetryTool*>(
        TpSketchToolManager::instance().findTool(TpSymmetryTool::kId));
    ASSERT_NE(symmetry, nullptr);
    // The axis must really be on show beforehand; otherwise finding no trace of it in the picture
    // would prove nothing.
    EXPECT_TRUE(symmetry->isActive());
    (void)options.runTestRecording();
    ASSERT_EQ(options.exitStatus, TpStartupOptions::ExitOk);
    TpSketchDocument* document = TpSketchDocumentManager::instance().current();
    ASSERT_NE(document, nullptr);
    const ilImageRef picture = document->compositeImage();
    ASSERT_TRUE(picture);
    const int32_t w = picture->getWidth(), h = picture->getHeight();
    const std::vector<uint8_t> pixels = guidePicturePixels(*picture.get());
    // Gives the four bytes of a pixel, with no range check. The mirrored column stays inside the
    // picture, since x from 0 to w - 1 maps to w - 1 down to 0.
    const auto at = [&](int32_t x, int32_t y) { return &pixels[(size_t(y) * w + x) * 4]; };
    int solid = 0, unmirrored = 0, grey = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = at(x, y);
            // Only pixels at least half opaque are tested, while their mirror need only be not
            // fully transparent, so small differences along the soft edge do not fail the test. In
            // a picture 400 wide, x = 10 is paired with 389.
            if (p[3] < 128)
                continue;
            ++solid;
            // Across the vertical centre line: x' = w - 1 - x.
            if (at(w - 1 - x, y)[3] == 0)
                ++unmirrored;
            // The axis is white with black dots; the brush is red.
            const int r = std::max(p[0], p[2]), g = p[1];
            // Taking the larger of the first and third bytes finds red in either channel order.
            // White gives 255 - 255 = 0 and black 0 - 0 = 0, both under 40, whereas a red of 220
            // with a green of 20 gives 200.
            if (r - g < 40)
                ++grey;
        }
    // Without enough solid pixels the two zero counts below would hold for an empty picture too.
    EXPECT_GT(solid, 200);
    EXPECT_EQ(unmirrored, 0) << "of " << solid;
    EXPECT_EQ(grey, 0) << "axis pixels in the picture";
    // Both switches are globals that neither the options reset nor clearing the recording names,
    // so they are turned off by hand to keep later strokes from being mirrored.
    symmetryMirrorX = symmetryMirrorY = false;
    application->shutdown();
    TpStartupOptions::instance() = TpStartupOptions();
    ktActionManager::instance().clearRecording();
}

TEST_F(GuidePlayback, AFreehandRecordingIsPaintedOnTheFrenchCurveAndOneUndoTakesItBack) {
    struct Case {
        const char* name;
        bool showCurve;
    };
    // The same recording serves as in the ellipse test, so the curve has to draw in a stroke that
    // was not traced along it; the round without the curve confirms how far off it lies.
    for (const Case c : {Case{"no curve", false}, Case{"French curve shown", true}}) {
        SCOPED_TRACE(c.name);
        TpStartupOptions& options = TpStartupOptions::instance();
        TpApplication* application = TpApplication::instance();
        TpWinSketchWindowController* controller = startFramedWindow(400, 300);
        ASSERT_NE(controller, nullptr);
        HWND window = controller->mainWindow();
        if (c.showCurve) {
            SendMessageW(window, WM_COMMAND, WPARAM(kFrenchCurveCommand), 0);
            ASSERT_NE(playedFrenchCurve(), nullptr);
            ASSERT_TRUE(playedFrenchCurve()->isActive());
        }
        options.testRecordingPath =
            IString((std::string(KT_TEST_DATA_DIR) + "/ellipse_arc_freehand_stroke.xml").c_str(),
                    ktString::UTF8);
        options.canvasWidth = 400;
        options.canvasHeight = 300;
        options.playbackSpeed = 100.0f;
        (void)options.runTestRecording();
        ASSERT_EQ(options.exitStatus, TpStartupOptions::ExitOk);
        if (!c.showCurve) {
            // Shown only now, to tell where its outline would have been.
            SendMessageW(window, WM_COMMAND, WPARAM(kFrenchCurveCommand), 0);
            ASSERT_NE(playedFrenchCurve(), nullptr);
        }
        TpSketchDocument* document = TpSketchDocumentManager::instance().current();
        ASSERT_NE(document, nullptr);
        const ilImageRef picture = document->compositeImage();
        ASSERT_TRUE(picture);
        int far = 0, painted = 0;
        // The outline is built after playback, from the curve's present centre and the played
        // canvas's view, with the same limit of 4.0 pixels as for the ellipse.
        farFromOutline(*picture.get(), frenchCurveOnCanvas(*playedFrenchCurve()),
                       kGuideRecordedRadius + 1.0, far, painted);
        EXPECT_GT(painted, 100);
        if (c.showCurve)
            EXPECT_EQ(far, 0) << "of " << painted << " painted pixels";
        else
            EXPECT_GT(far, painted / 2);

        // Runs after the picture was measured, since it empties the document.
        ktActionManager::instance().perform(new TpUndoAction, true);
        EXPECT_EQ(opaquePixels(*document), 0);
        // The tool is looked up again through the manager and closed before shutdown, in the same
        // order as for the ellipse.
        playedFrenchCurve()->close();
        application->shutdown();
        TpStartupOptions::instance() = TpStartupOptions();
        ktActionManager::instance().clearRecording();
    }
}
