// File > Open of a pen recording in the running program on a real X
// server: the three-layer recording becomes a picture of three layers,
// the canvas in the window shows its strokes where the fit puts them, and
// the picture saved from the window is the stored one.

#include "Application/Document/TpSketchDocument.h"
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

        // Ctrl+O and the recording in the open dialog.
        platSetFileDialogRulesText("openfile * " + recording + "\n");
        penInkChord({VK_CONTROL, 'O'});
        TpSketchDocument* doc = controller.document();
        ASSERT_NE(doc, nullptr);
        LayerStack* stack = thePaintManager().getStack(doc->stackHandle());
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(stack->getLayerCount(), 3);
        settlePenInkSession();
        const programX11::WindowPixels opened = programX11::displayedPixelsOf(window);
        ASSERT_EQ(opened.pixels.size(), blank.pixels.size());

        // What darkened: the strokes, and nothing else. Their box is the
        // fitted recording: 300 x 150 canvas pixels (plus the brush).
        int left = opened.width, right = -1, top = opened.height, bottom = -1;
        for (int y = 0; y < opened.height; ++y)
            for (int x = 0; x < opened.width; ++x)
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
