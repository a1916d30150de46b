// A long pen-ink import in the running program on a real X server: File >
// Open of a recording of thousands of strokes shows the progress dialog,
// whose bar fills as the strokes are painted, and its Cancel stops the
// import: the picture that was open stays in the window, pixel for pixel,
// with its name and its layers, and no message tells of a failure. Left
// alone, the dialog closes by itself once every stroke is painted and the
// new picture shows them.
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/FileIO/ktGdiplusFileIO.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace penInkProgress {

// A picture whose left half is one colour and right half another (0xRRGGBB).
bool writeTwoColourPicture(const std::string& path, int32_t width, int32_t height, uint32_t left,
                           uint32_t right) {
    // Four interleaved 8-bit channels per pixel, which is what the byte offsets in the fill loop
    // rely on.
    auto* image = new ilDKMemoryImg(ilSize(width, height, 1, 4), DataType::UChar,
                                    DimensionOrder::Interleaved);
    ilImageRef ref(image);
    if (image->validate() != 0 || !image->getBuffer())
        return false;
    // Filled as tightly packed rows: the pixel at (x, y) starts at byte (y * width + x) * 4, with
    // no padding between rows.
    auto* pixels = static_cast<uint8_t*>(image->getBuffer());
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Integer division places the border: at width 240, columns 0 to 119 take the left
            // colour and 120 to 239 the right. An odd width gives the extra column to the right
            // half.
            const uint32_t c = x < width / 2 ? left : right;
            uint8_t* p = pixels + (size_t(y) * size_t(width) + size_t(x)) * 4;
            // The bytes run blue, green, red, alpha. 0xC03020 is stored as 20 30 C0 and then FF,
            // so the picture is opaque throughout.
            p[0] = uint8_t(c);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c >> 16);
            p[3] = 0xFF;
        }
    ktGdiplusFileIO writer;
    return writer.writeImage(image, ktString::IString(path.c_str(), ktString::UTF8),
                             ktString::CString("PNG"), false, 0);
}

// An InkML recording of `strokes` zigzag strokes of `points` positions each
// across one layer, at a firm pressure.
bool writeManyStrokes(const std::string& path, int strokes, int points) {
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" ?>\n<ink>\n    <tracegroup id=\"layer0\">\n";
    for (int s = 0; s < strokes; ++s) {
        out << "        <trace contextRef=\"#default-context\">";
        // With 10 points, x runs from 0 to 2700 in steps of 300 while y alternates between a base
        // line and 40 below it. The base moves down 10 per stroke, so neighbouring zigzags overlap
        // and leave little paper between them. After 300 strokes the base starts again at 0:
        // stroke 299 sits at 2990, stroke 300 back at 0. More strokes therefore lengthen the
        // import without enlarging the drawing.
        for (int i = 0; i < points; ++i)
            out << (i ? "," : "") << (i * 300) << ' ' << ((s % 300) * 10 + (i % 2) * 40)
                << " 800 0 0 0 0";
        out << "</trace>\n";
    }
    out << "    </tracegroup>\n</ink>\n";
    return bool(out);
}

// A window's pixels as 0xRRGGBB, empty when the snapshot fails, in which case both counters below
// return 0.
std::vector<uint32_t> rgbOf(HWND window) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!platSnapshotWindow(window, &pixels, &w, &h))
        return {};
    // The top byte is dropped so that it cannot leak into the colour arithmetic of the callers.
    for (uint32_t& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

// Pixels of the bar in the progress colour (not the greys of its face and
// frame).
int barFilledPixels(HWND bar) {
    int filled = 0;
    for (uint32_t p : rgbOf(bar)) {
        const int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF, b = int(p) & 0xFF;
        // The spread between the strongest and weakest channel tells colour from grey: (192, 192,
        // 192) gives 0 and is not counted, (0, 120, 215) gives 215 and is. This works without
        // knowing the exact progress colour.
        filled += std::max({r, g, b}) - std::min({r, g, b}) > 40;
    }
    return filled;
}

// Pixels darker than grey text: an enabled button's caption.
int darkPixels(HWND item) {
    int dark = 0;
    // The limit is on the sum of the three channels: black text gives 0 and counts, a mid grey of
    // 128 gives 384 and does not.
    for (uint32_t p : rgbOf(item))
        dark += programX11::brightnessOf(p) < 150;
    return dark;
}

std::u16string textOf(HWND window) {
    // Zeroed beforehand, so a window without text yields an empty string. Titles are cut to fit
    // the buffer.
    char16_t text[256] = {};
    GetWindowTextW(window, text, 255);
    return text;
}

// What the dialog hook observed during one import. A templateId of 0 means that no progress dialog
// has come up yet, and the hooks also use it to act on the first one alone.
struct Seen {
    uint32_t templateId = 0;
    std::u16string title;
    int cancelDark = -1;
    int barPixels = 0;
    int filled = -1;
    bool barMoved = false;
    bool closed = false;
    std::vector<std::u16string> otherDialogs;
};

// Global because the hook lambdas capture nothing. The test resets it before each import,
// otherwise the second run would find templateId already set and skip its dialog.
Seen gSeen;

} // namespace penInkProgress

TEST(PenInkProgressX11Session, ALongImportShowsProgressAndCancelKeepsThePicture) {
    using namespace penInkProgress;
    // The body runs in a process of its own, which the plain test at the end starts with this
    // variable set. In an ordinary run it is skipped.
    if (!std::getenv("PEN_INK_PROGRESS_SESSION"))
        GTEST_SKIP() << "only as the session of the pen-ink progress test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qinkprogress"));
    const std::string& folder = program.folder();
    const std::string kept = folder + "/kept.png";
    ASSERT_TRUE(writeTwoColourPicture(kept, 240, 160, 0xC03020, 0x2050B0));
    const std::string many = folder + "/many.wac";
    // 15,000 positions in all, so that the import is still running when Cancel is clicked.
    ASSERT_TRUE(writeManyStrokes(many, 1500, 10));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        RECT frame;
        GetWindowRect(window, &frame);
        platX11FakeMotion(frame.left + 3, frame.bottom - 3);
        // Serves as a signal in both directions: true once the first picture has loaded, false
        // once the finished import has replaced it.
        auto titleNamesKept = [&] {
            return platToUtf8(textOf(window).c_str()).find("kept.png") != std::string::npos;
        };
        platSetFileDialogRulesText("openfile * " + kept + "\n");
        programX11::pressChord({VK_CONTROL, 'O'});
        ASSERT_TRUE(programX11::settleProgramUntil(titleNamesKept, 20.0));
        programX11::settleProgram(10);
        ASSERT_NE(controller.document(), nullptr);
        const int32_t layers =
            thePaintManager().getStack(controller.document()->stackHandle())->getLayerCount();
        // The reference for the comparison after the cancel, taken after settling so that late
        // repaints of the opening do not count as changes.
        const programX11::WindowPixels before = programX11::displayedPixelsOf(window);

        // File > Open... of the recording; once the bar has moved, Cancel.
        gSeen = Seen();
        platSetDialogIdleHook([](HWND dialog, uint32_t id) {
            if (id == 0) {
                // A message box: there should be none.
                gSeen.otherDialogs.push_back(textOf(dialog));
                // The box is answered so that the session goes on. The recorded title makes the
                // check on otherDialogs fail later.
                PostMessageW(dialog, WM_COMMAND, IDOK, 0);
                return;
            }
            if (gSeen.templateId != 0)
                return;
            // Set before anything below pumps messages, so a further call of the hook for this
            // dialog returns at the check above instead of clicking Cancel again.
            gSeen.templateId = id;
            gSeen.title = textOf(dialog);
            HWND cancel = GetDlgItem(dialog, IDCANCEL);
            gSeen.cancelDark = darkPixels(cancel);
            HWND bar = GetDlgItem(dialog, 5910);
            RECT box{};
            GetClientRect(bar, &box);
            // The whole client area in pixels, an upper bound for the coloured ones. A count below
            // it means the bar was not yet full.
            gSeen.barPixels = (box.right - box.left) * (box.bottom - box.top);
            gSeen.barMoved = programX11::pumpDialogUntil(
                dialog, [&] { return barFilledPixels(bar) > 0; }, 60.0);
            // Counted again just before the click, since the bar may have grown while the dialog
            // was pumped.
            gSeen.filled = barFilledPixels(bar);
            programX11::clickItemCentre(cancel);
            gSeen.closed = programX11::pumpDialogUntil(
                dialog, [&] { return platDialogEnded(dialog); }, 60.0);
        });
        platSetFileDialogRulesText("openfile * " + many + "\n");
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&File", u"&Open...\tCtrl+O"));
        // The limit covers the two waits of up to 60 seconds inside the hook.
        EXPECT_TRUE(programX11::settleProgramUntil([] { return gSeen.closed; }, 120.0));
        programX11::settleProgram(8);
        platSetDialogIdleHook(nullptr);
        platSetFileDialogRulesText("");

        EXPECT_EQ(gSeen.templateId, 5900u) << "no progress dialog";
        EXPECT_EQ(gSeen.title, u"Opening...");
        EXPECT_GT(gSeen.cancelDark, 10) << "Cancel is offered while the strokes are painted";
        EXPECT_TRUE(gSeen.barMoved) << "the bar never filled";
        EXPECT_LT(gSeen.filled, gSeen.barPixels) << "the import ended before the cancel";
        EXPECT_TRUE(gSeen.closed) << "the dialog stayed after Cancel";
        // The message after << is evaluated only when the check fails, that is when the list has
        // an entry, so front() is not called on an empty list.
        EXPECT_TRUE(gSeen.otherDialogs.empty()) << platToUtf8(gSeen.otherDialogs.front().c_str());

        // The picture that was open is still there, as it was.
        EXPECT_TRUE(titleNamesKept()) << platToUtf8(textOf(window).c_str());
        ASSERT_NE(controller.document(), nullptr);
        EXPECT_EQ(controller.document()->canvasWidth(), 240);
        EXPECT_EQ(thePaintManager().getStack(controller.document()->stackHandle())->getLayerCount(),
                  layers);
        programX11::WindowPixels now;
        // Polled, because the window may need a few repaints after the dialog has gone before it
        // matches the reference again.
        EXPECT_TRUE(programX11::settleProgramUntil(
            [&] {
                now = programX11::displayedPixelsOf(window);
                return programX11::sameRgb(now, before);
            },
            10.0))
            << "the picture in the window changed";
        programX11::keepSnapshotOnFailure(window, folder, "cancelled-import.png");

        // The same import left to finish: the strokes fill the new canvas.
        gSeen = Seen();
        // This hook leaves Cancel alone and pumps until the dialog ends by itself, for at most 240
        // seconds.
        platSetDialogIdleHook([](HWND dialog, uint32_t id) {
            if (id == 0) {
                gSeen.otherDialogs.push_back(textOf(dialog));
                PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            } else if (gSeen.templateId == 0) {
                gSeen.templateId = id;
                gSeen.closed = programX11::pumpDialogUntil(
                    dialog, [&] { return platDialogEnded(dialog); }, 240.0);
            }
        });
        platSetFileDialogRulesText("openfile * " + many + "\n");
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&File", u"&Open...\tCtrl+O"));
        EXPECT_TRUE(programX11::settleProgramUntil([&] { return !titleNamesKept(); }, 240.0));
        programX11::settleProgram(8);
        platSetDialogIdleHook(nullptr);
        platSetFileDialogRulesText("");
        EXPECT_EQ(gSeen.templateId, 5900u) << "no progress dialog";
        EXPECT_TRUE(gSeen.closed) << "the dialog stayed after the import";
        EXPECT_TRUE(gSeen.otherDialogs.empty()) << platToUtf8(gSeen.otherDialogs.front().c_str());
        ASSERT_NE(controller.document(), nullptr);
        // The new picture takes the size of the one that was open, hence the 240 of kept.png.
        EXPECT_EQ(controller.document()->canvasWidth(), 240) << "the open picture's size";
        // Most of the canvas (the recording spans it) is dark with ink.
        const POINT centre = programX11::clientCentreOnScreen(window);
        // A box of 120 x 100 pixels round the middle, well inside the 240 x 160 canvas at actual
        // size, so no window background is counted.
        RECT canvas{centre.x - 60, centre.y - 50, centre.x + 60, centre.y + 50};
        EXPECT_TRUE(programX11::settleProgramUntil(
            [&] {
                const programX11::WindowPixels shown = programX11::screenPixelsOver(canvas);
                int dark = 0;
                for (uint32_t p : shown.pixels)
                    dark += programX11::brightnessOf(p) < 300;
                // More than 6,000 of the 12,000 pixels must be dark. The picture opened before has
                // no such dark areas: its red sums to 272 but its blue to 336, so at most half
                // could pass.
                return dark > int(shown.pixels.size()) / 2;
            },
            10.0))
            << "the strokes do not show";
        programX11::keepSnapshotOnFailure(window, folder, "finished-import.png");
    }
    // Called after the inner block, when the controller reference and the window handle are out of
    // scope.
    program.stop();
}

TEST(PenInkProgressX11, ALongImportShowsProgressAndCancelKeepsThePicture) {
    // The name must match the session test's suite and name exactly, and the variable the one it
    // looks for; otherwise the session does not run or skips itself.
    programX11::expectSessionPasses(
        "PenInkProgressX11Session.ALongImportShowsProgressAndCancelKeepsThePicture",
        "PEN_INK_PROGRESS_SESSION");
}
