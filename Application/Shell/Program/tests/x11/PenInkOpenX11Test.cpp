// File > Open of a pen recording in the running program on a real X
// server: the three-layer recording becomes a picture of three layers,
// the canvas in the window shows its strokes where the fit puts them, and
// the picture saved from the window is the stored one. Symmetry X is on
// while the file opens: the strokes are painted as the file holds them,
// not mirrored, and the axis shows down the middle of the opened picture,
// also after Fit to View.

#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/PenInkFixtures.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace {

void settlePenInkSession() {
    programX11::settleProgram(8);
}

void penInkChord(std::initializer_list<UINT> keys) {
    programX11::pressChord(keys);
    settlePenInkSession();
}

/// The pixels of a PNG as 32-bit values, top row first (transparent ones
/// as 0); empty when it cannot be read.
std::vector<uint32_t> penInkPngPixels(const std::string& path, int& width, int& height) {
    std::vector<uint32_t> out;
    const std::u16string wide = std::filesystem::path(path).u16string();
    Gdiplus::Bitmap picture(wide.c_str());
    if (picture.GetLastStatus() != Gdiplus::Ok)
        return out;
    width = int(picture.GetWidth());
    height = int(picture.GetHeight());
    Gdiplus::BitmapData data;
    Gdiplus::Rect all(0, 0, width, height);
    if (picture.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) !=
        Gdiplus::Ok)
        return out;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(data.Scan0) + y * data.Stride);
        // What shows: a transparent pixel is transparent whatever colour
        // the encoder left in it.
        for (int x = 0; x < width; ++x)
            out.push_back((row[x] >> 24) == 0 ? 0u : row[x]);
    }
    picture.UnlockBits(&data);
    return out;
}

constexpr UINT kPenInkSymmetryXItem = 33044;
// The axis is a fine dotted line: darker than the white canvas by this
// much (the sum of the three channels).
constexpr int kPenInkAxisDark = 3 * 255 - 60;

// The darkest pixel of a short piece of screen column (the window's frame
// in screen coordinates), two pixels either side.
int penInkDarkestAcross(const programX11::WindowPixels& picture, const RECT& frame, POINT p) {
    return programX11::darkestNear(picture, frame, p, 2);
}

} // namespace

TEST(PenInkOpenX11Session, FileOpenPaintsTheRecordingIntoThreeLayers) {
    if (!std::getenv("PEN_INK_SESSION"))
        GTEST_SKIP() << "only as the session of the pen-ink open test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qpenink"));
    const std::string& folder = program.folder();
    setenv("XDG_STATE_HOME", folder.c_str(), 1);
    const std::string recording = folder + "/three.wpi";
    ASSERT_TRUE(penink::writeThreeLayerRecording(recording));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        settlePenInkSession();
        RECT frame;
        GetWindowRect(window, &frame);
        // The pointer rests in the window's corner, away from the canvas.
        platX11FakeMotion(frame.left + 3, frame.bottom - 3);

        // Ctrl+N: a blank 400 x 300 canvas, which the pen-ink picture takes
        // the size of.
        TpSketchDocument::Preferences& p = TpSketchDocument::preferences();
        p.newCanvasSizeFromWindow = false;
        p.newCanvasWidth = 400;
        p.newCanvasWidthUnit = u"pixels";
        p.newCanvasHeight = 300;
        p.newCanvasHeightUnit = u"pixels";
        penInkChord({VK_CONTROL, 'N'});
        ASSERT_NE(controller.document(), nullptr);
        ASSERT_EQ(controller.document()->canvasWidth(), 400);
        const programX11::WindowPixels blank = programX11::displayedPixelsOf(window);

        // View > Symmetry X: the axis down the canvas's middle.
        const POINT centre = programX11::clientCentreOnScreen(window);
        ASSERT_TRUE(programX11::chooseMenuItemById(window, u"&View", kPenInkSymmetryXItem));
        const POINT nearTop{centre.x, centre.y - 130};
        EXPECT_TRUE(programX11::settleProgramUntil([&] {
            return penInkDarkestAcross(programX11::displayedPixelsOf(window), frame, nearTop) <
                   kPenInkAxisDark;
        })) << "no axis on the new canvas";
        platX11FakeMotion(frame.left + 3, frame.bottom - 3);

        // Ctrl+O and the recording in the open dialog.
        platSetFileDialogRulesText("openfile * " + recording + "\n");
        penInkChord({VK_CONTROL, 'O'});
        TpSketchDocument* doc = controller.document();
        ASSERT_NE(doc, nullptr);
        LayerStack* stack = thePaintManager().getStack(doc->stackHandle());
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(stack->getLayerCount(), 3);
        settlePenInkSession();

        // The axis stays on the opened picture, above and below its strokes,
        // and follows a fit of the view.
        EXPECT_TRUE(programX11::settleProgramUntil([&] {
            const programX11::WindowPixels s = programX11::displayedPixelsOf(window);
            return penInkDarkestAcross(s, frame, nearTop) < kPenInkAxisDark &&
                   penInkDarkestAcross(s, frame, POINT{centre.x, centre.y + 130}) < kPenInkAxisDark;
        })) << "no axis on the opened picture";
        programX11::keepSnapshotOnFailure(window, folder, "opened-axis.png");
        penInkChord({VK_CONTROL, '0'});
        TpSketchViewController* view = TpSketchViewController::current();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(programX11::settleProgramUntil([&] { return view->zoom() > 1.2f; }));
        const LONG reach = LONG(std::lround(130.0f * view->zoom()));
        const LONG fittedTop = centre.y - reach;
        const LONG fittedBottom = centre.y + reach;
        EXPECT_TRUE(programX11::settleProgramUntil([&] {
            const programX11::WindowPixels s = programX11::displayedPixelsOf(window);
            return penInkDarkestAcross(s, frame, POINT{centre.x, fittedTop}) < kPenInkAxisDark &&
                   penInkDarkestAcross(s, frame, POINT{centre.x, fittedBottom}) < kPenInkAxisDark;
        })) << "no axis on the fitted picture";
        programX11::keepSnapshotOnFailure(window, folder, "fitted-axis.png");

        // Symmetry off and the picture at actual size again for what follows.
        ASSERT_TRUE(programX11::chooseMenuItemById(window, u"&View", kPenInkSymmetryXItem));
        platX11FakeMotion(frame.left + 3, frame.bottom - 3);
        penInkChord({VK_CONTROL, VK_MENU, '0'});
        EXPECT_TRUE(programX11::settleProgramUntil([&] {
            return penInkDarkestAcross(programX11::displayedPixelsOf(window), frame, nearTop) >
                   3 * 255 - 30;
        })) << "the axis stays after Symmetry X was turned off";
        const programX11::WindowPixels opened = programX11::displayedPixelsOf(window);
        ASSERT_EQ(opened.pixels.size(), blank.pixels.size());

        // What darkened: the strokes, and nothing else. Their box is the
        // fitted recording: 300 x 150 canvas pixels (plus the brush).
        // Over the canvas at actual size: the pads may have come and gone
        // elsewhere.
        int left = opened.width, right = -1, top = opened.height, bottom = -1;
        const int canvasLeft = std::max<int>(0, centre.x - frame.left - 200);
        const int canvasTop = std::max<int>(0, centre.y - frame.top - 150);
        for (int y = canvasTop; y < std::min(opened.height, canvasTop + 300); ++y)
            for (int x = canvasLeft; x < std::min(opened.width, canvasLeft + 400); ++x)
                if (programX11::brightnessOf(opened.at(x, y)) + 150 <
                    programX11::brightnessOf(blank.at(x, y))) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0) << "nothing was drawn";
        EXPECT_NEAR(right - left, 300, 6);
        EXPECT_NEAR(bottom - top, 150, 6);
        auto dark = [&](int x, int y) {
            int best = 9999;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    best = std::min(best, programX11::brightnessOf(opened.at(x + dx, y + dy)));
            return best < 300;
        };
        const int cx = (left + right) / 2, cy = (top + bottom) / 2;
        // The first stroke across the top, the second down the middle, the
        // third from the lower left to the upper right; empty between them.
        for (int x = left + 10; x < right - 10; x += 20)
            EXPECT_TRUE(dark(x, top + 2)) << "top stroke at " << x;
        for (int y = top + 10; y < bottom - 10; y += 20)
            EXPECT_TRUE(dark(cx, y)) << "middle stroke at " << y;
        EXPECT_TRUE(dark(left + 3, bottom - 2));
        EXPECT_TRUE(dark(cx - 75, cy + 37));
        EXPECT_FALSE(dark(cx - 75, cy - 30));
        EXPECT_FALSE(dark(cx + 75, cy + 40));

        // Saved as PNG from the window (the flattening warning answered),
        // the picture is the one the playback of the same file saves.
        platSetAutoAnswerRulesText("messagebox \"*layers*\" ok\n");
        const std::string saved = folder + "/pen.png";
        platSetFileDialogRulesText("savefile * " + saved + "\n");
        penInkChord({VK_CONTROL, VK_SHIFT, 'S'});
        int w = 0, h = 0, ew = 0, eh = 0;
        const std::vector<uint32_t> got = penInkPngPixels(saved, w, h);
        const std::vector<uint32_t> expected =
            penInkPngPixels(std::string(KT_TEST_DATA_DIR) + "/pen_ink_three_layers.png", ew, eh);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(w, ew);
        EXPECT_EQ(h, eh);
        // The same coverage; the window session's stroke settings may
        // shade the brush's edge a step or two differently from a playback.
        ASSERT_EQ(got.size(), expected.size());
        int differing = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            bool near = (got[i] == 0) == (expected[i] == 0);
            for (int shift = 0; shift < 32; shift += 8)
                near = near && std::abs(int((got[i] >> shift) & 0xFF) -
                                        int((expected[i] >> shift) & 0xFF)) <= 4;
            differing += !near;
        }
        EXPECT_EQ(differing, 0) << "the saved picture differs from the expected one";
        programX11::keepSnapshotOnFailure(window, folder, "opened.png");
    }
    program.stop();
}

TEST(PenInkOpenX11, FileOpenPaintsTheRecordingIntoThreeLayers) {
    programX11::expectSessionPasses(
        "PenInkOpenX11Session.FileOpenPaintsTheRecordingIntoThreeLayers", "PEN_INK_SESSION");
}
