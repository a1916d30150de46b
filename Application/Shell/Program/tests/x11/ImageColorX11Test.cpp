/*
 * Drives the Hue/Saturation and Brightness/Contrast dialogs of the running program with faked
 * mouse and key input, and judges them by the pixels they draw and by the layer's own pixels. The
 * session test paints a stroke, then installs an idle hook before each menu choice; the hook works
 * the open dialog and closes it. What a hook sees goes into file-level or static variables, and
 * nearly all checks on it follow once the dialog is gone. The helpers above the tests turn window
 * pictures into numbers such as thumb and tick columns.
 */
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Dialogs/Win32/TpWin32ImageColorDialog.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// The current layer's pixels over its data box.
std::vector<uint8_t> currentLayerPixels() {
    ilImage* layer = thePaintManager().getCurrentLayerImage(PaintManager::kCurrent);
    if (!layer)
        return {};
    // The box follows the layer's data, so its size can change with the content. Two results then
    // differ in length and compare as unequal, which is what the before and after checks rely on.
    // A layer without data gives an empty vector.
    const ImageBox box = imageDataBounds(layer);
    std::vector<uint8_t> pixels(size_t(box.nx) * size_t(box.ny) * 4);
    if (!pixels.empty())
        layer->readRegion(box.x, box.y, 0, box.nx, box.ny, 1, pixels.data(), box.x, box.y, 0,
                          box.nx, box.ny, 1, nullptr);
    return pixels;
}

// The picture of a dialog item as 0xRRGGBB values. The top byte is cleared so that comparing two
// pictures, or testing a colour, depends on the visible colour alone.
std::vector<uint32_t> itemPicture(HWND item) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    (void)platSnapshotWindow(item, &pixels, &w, &h);
    for (uint32_t& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

// A pixel whose red clearly leads (0xRRGGBB).
bool reddish(uint32_t rgb) {
    const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
    return r > 150 && g < 90 && b < 90;
}

int countPixels(const std::vector<uint32_t>& pixels, bool (*test)(uint32_t)) {
    int n = 0;
    for (uint32_t p : pixels)
        n += test(p);
    return n;
}

// The column of the slider's thumb as drawn: the thumb is the only thing
// that reaches about 20 pixels up and down from the channel, so its sides
// are the columns with many pixels off the background (the focus frame on
// the outermost rows and columns is left out). -1 when none shows.
int thumbColumnInPicture(HWND slider) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    // Below 4 pixels either way, too little would be left between the outermost rows and columns
    // that the scan skips.
    if (!platSnapshotWindow(slider, &pixels, &w, &h) || w < 4 || h < 4)
        return -1;
    for (uint32_t& p : pixels)
        p &= 0xFFFFFF;
    std::map<uint32_t, int> counts;
    for (uint32_t p : pixels)
        ++counts[p];
    // The most frequent colour is taken as the background, so no theme colour has to be known
    // here. On a tie the lower colour value wins, because the map is ordered and the comparison is
    // strict.
    uint32_t background = 0;
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most) {
            most = n;
            background = colour;
        }
    int first = -1, last = -1;
    for (int x = 1; x < w - 1; ++x) {
        int off = 0;
        for (int y = 1; y < h - 1; ++y)
            off += pixels[size_t(y) * size_t(w) + size_t(x)] != background;
        // Twelve differing pixels in a column are more than a tick mark of three pixels gives, yet
        // well below the height of the thumb's sides. Only the first and last such columns matter,
        // so a thumb whose inside has the background's colour is still found: sides at 95 and 105
        // give 100.
        if (off >= 12) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return first < 0 ? -1 : (first + last) / 2;
}

// Where the thumb of a slider must be drawn for a position: the channel
// runs from 8 pixels inside either end.
int expectedThumbColumn(HWND slider, int position) {
    RECT client{};
    GetClientRect(slider, &client);
    const int min = int(SendMessageW(slider, TBM_GETRANGEMIN, 0, 0));
    const int max = int(SendMessageW(slider, TBM_GETRANGEMAX, 0, 0));
    const int from = 8, to = int(client.right) - 8;
    // An empty range would divide by zero below, so the channel's left end is returned.
    if (max <= min)
        return from;
    // For example, a slider 316 pixels wide has its channel from 8 to 308. With a range of -150 to
    // 150, position 75 lies 225 steps from the minimum, and 225 * 300 / 300 + 8 gives column 233.
    // The product is formed in 64 bits so that a wide range cannot overflow it.
    return from + int((long long)(position - min) * (to - from) / (max - min));
}

// The columns of the tick marks drawn under the channel (three pixels
// long, from 11 pixels below the middle row).
std::vector<int> tickColumnsInPicture(HWND slider) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    std::vector<int> columns;
    // The row read is 12 below the middle, the second of a mark's three pixels, so being one row
    // off would still hit the marks. A slider too low to have that row gives no columns.
    if (!platSnapshotWindow(slider, &pixels, &w, &h) || h / 2 + 12 >= h)
        return columns;
    const size_t row = size_t(h / 2 + 12) * size_t(w);
    // Column 1 serves as the background sample because it lies outside the channel, which starts
    // at 8, and so no mark is expected there.
    const uint32_t background = pixels[row + 1] & 0xFFFFFF;
    for (int x = 1; x < w - 1; ++x)
        if ((pixels[row + size_t(x)] & 0xFFFFFF) != background)
            columns.push_back(x);
    return columns;
}

// Reads a field as a whole number. Digits and the minus sign are plain ASCII, so cutting each
// character to a char loses nothing; an empty field gives 0.
int fieldNumber(HWND field) {
    char16_t text[16] = {};
    GetWindowTextW(field, text, 16);
    std::string ascii;
    for (const char16_t* c = text; *c; ++c)
        ascii.push_back(char(*c));
    return std::atoi(ascii.c_str());
}

// A thumb drag on a page slider from its middle, rightward, inside the
// dialog's own loop: the field follows as the thumb moves.
void dragSliderRight(HWND dialog, HWND slider, HWND field, int pixels) {
    RECT r;
    GetWindowRect(slider, &r);
    // The drag starts at the middle because that is where the thumb stands at value 0 in a range
    // that is symmetric about 0. A slider that already has another value would be gripped beside
    // its thumb.
    const int y = (r.top + r.bottom) / 2, x0 = (r.left + r.right) / 2;
    platX11FakeMotion(x0, y);
    // The condition is false throughout, so this simply lets the dialog handle messages for the
    // given time. Without these pauses the press and the moves could pile up instead of being
    // handled one after another.
    programX11::pumpDialogUntil(
        dialog, [] { return false; }, 0.05);
    platX11FakeButton(1, true);
    programX11::pumpDialogUntil(
        dialog, [] { return false; }, 0.05);
    // Moves go in steps of 6 pixels, so the last one may fall short of the full distance: for 40
    // the pointer ends 36 pixels to the right, for 300 exactly 300.
    for (int x = x0; x <= x0 + pixels; x += 6) {
        platX11FakeMotion(x, y);
        programX11::pumpDialogUntil(
            dialog, [] { return false; }, 0.02);
    }
    platX11FakeButton(1, false);
    // Waits until the field has left its opening value of 0. Running out of time is not reported
    // here; the callers' checks on the field's text show it.
    programX11::pumpDialogUntil(dialog, [&] {
        char16_t text[16] = {};
        GetWindowTextW(field, text, 16);
        return std::u16string(text) != u"0";
    });
}

// What the hook saw in the Hue/Saturation dialog. The -1 defaults match the value for a thumb that
// was not found, so a step that did not run does not look like a valid column.
struct HueRun {
    uint32_t templateId = 0;
    // Thumb columns drawn at opening (value 0) and where they must be.
    std::vector<std::pair<int, int>> thumbsAtOpening;
    int hueThumbBefore = -1;
    int hueThumbAfter = -1;
    int hueThumbExpected = -1;
    std::u16string caption;
    std::u16string hueShown;
    int redInPreviewBefore = 0;
    int redInPreviewAfter = 0;
    bool previewChanged = false;
    bool layerUntouchedWhileOpen = false;
    bool hueToGrayHidden = false;
};

HueRun gHueRun;
// The layer's pixels after the stroke and before any dialog: the reference for the preview, undo
// and Cancel checks alike.
std::vector<uint8_t> gLayerBefore;
RECT gFirstPlace{};
RECT gSecondPlace{};
RECT gFirstClient{};

} // namespace

// The running program with a red stroke: Image > Hue/Saturation... by the
// mouse, the hue slider dragged with XTest. The preview panel turns the red
// of the stroke into another hue while the layer stays as it was; OK
// changes the layer's pixels, Ctrl+Z gives them back exactly. Cancel after
// a drag leaves the layer as it was.
TEST(ImageColorX11Session, HueDragPreviewsAndOkAdjustsTheLayer) {
    if (!std::getenv("IMAGE_COLOR_SESSION"))
        GTEST_SKIP() << "only as the session of the image colour test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qimgcolor"));
    ASSERT_NO_FATAL_FAILURE(program.launch([] {}));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::settleProgram(8);
        programX11::pressChord({VK_CONTROL, 'N'});
        programX11::settleProgram(8);
        ASSERT_NE(controller.document(), nullptr);

        TpBrushParameters brush = currentBrushParameters();
        // With equal limits the stroke has a single radius and full opacity, which gives a solid
        // band of one colour for the red count in the preview.
        brush.minRadius = brush.maxRadius = 14.0f;
        brush.minOpacity = brush.maxOpacity = 1.0f;
        setCurrentBrushParameters(brush);
        // This colour is about 230, 26, 26 in 8-bit values, well inside the limits of reddish().
        setCurrentPaintColor(ktColor(0.9f, 0.1f, 0.1f, 1.0f));
        const POINT centre = programX11::clientCentreOnScreen(window);
        programX11::dragAlongRow(centre.y, centre.x - 150, centre.x + 150);
        programX11::settleProgram(10);
        gLayerBefore = currentLayerPixels();
        ASSERT_FALSE(gLayerBefore.empty()) << "the stroke left nothing";

        // The hook has to be in place before the menu item is chosen, since it is what operates
        // the dialog and presses OK.
        platSetDialogIdleHook([](HWND dialog, uint32_t id) {
            gHueRun.templateId = id;
            GetWindowRect(dialog, &gFirstPlace);
            GetClientRect(dialog, &gFirstClient);
            char16_t text[64] = {};
            GetWindowTextW(dialog, text, 64);
            gHueRun.caption = text;
            auto* object =
                static_cast<TpWin32ImageColorDialog*>(TpWin32Dialog::dialogFromHandle(dialog));
            // Without the dialog object or its page there is nothing to drag. Closing the dialog
            // lets the test go on, and the check for three recorded thumbs then fails.
            if (!object || !object->page().getHwnd()) {
                EndDialog(dialog, IDCANCEL);
                return;
            }
            HWND page = object->page().getHwnd();
            HWND preview = GetDlgItem(dialog, TpWin32ImageColorDialog::kPreviewItem);
            gHueRun.hueToGrayHidden =
                !IsWindowVisible(GetDlgItem(dialog, TpWin32ImageColorDialog::kHueToGrayBox));
            // The stroke must be visible in the preview before the reference picture is taken;
            // otherwise its first appearance would count as a change made by the drag.
            programX11::pumpDialogUntil(
                dialog, [&] { return countPixels(itemPicture(preview), reddish) > 0; });
            const std::vector<uint32_t> before = itemPicture(preview);
            gHueRun.redInPreviewBefore = countPixels(before, reddish);
            for (int sliderId : {7710, 7713, 7716}) {
                HWND slider = GetDlgItem(page, sliderId);
                // Paints what is still pending, so that the snapshot shows the slider's current
                // state.
                UpdateWindow(slider);
                gHueRun.thumbsAtOpening.emplace_back(thumbColumnInPicture(slider),
                                                     expectedThumbColumn(slider, 0));
            }
            HWND hue = GetDlgItem(page, 7710);
            gHueRun.hueThumbBefore = thumbColumnInPicture(hue);
            dragSliderRight(dialog, hue, GetDlgItem(page, 7711), 40);
            GetDlgItemTextW(page, 7711, text, 64);
            gHueRun.hueShown = text;
            // The thumb is drawn where the number in the field puts it.
            gHueRun.hueThumbExpected =
                expectedThumbColumn(hue, fieldNumber(GetDlgItem(page, 7711)));
            // The field may change before the slider is repainted, so this waits for the drawn
            // thumb to arrive. If it does not, the column stored next records where it stayed.
            programX11::pumpDialogUntil(dialog, [&] {
                return thumbColumnInPicture(hue) == gHueRun.hueThumbExpected;
            });
            gHueRun.hueThumbAfter = thumbColumnInPicture(hue);
            programX11::pumpDialogUntil(dialog, [&] { return itemPicture(preview) != before; });
            const std::vector<uint32_t> after = itemPicture(preview);
            gHueRun.previewChanged = after != before;
            gHueRun.redInPreviewAfter = countPixels(after, reddish);
            // This comparison has to come before the click on OK, because from then on the layer
            // is meant to change.
            gHueRun.layerUntouchedWhileOpen = currentLayerPixels() == gLayerBefore;
            programX11::clickItemCentre(GetDlgItem(dialog, IDOK));
            platSyncDisplay();
        });
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Image", u"&Hue/Saturation..."));
        // The change to the layer may come after the menu call has returned, so the program keeps
        // running until the pixels differ or 10 seconds have passed.
        programX11::settleProgramUntil([&] { return currentLayerPixels() != gLayerBefore; }, 10.0);
        // Removed at once, so that this hook does not act on the next dialog.
        platSetDialogIdleHook(nullptr);
        EXPECT_EQ(gHueRun.templateId, 7700u);
        EXPECT_EQ(gHueRun.caption, u"Hue/Saturation");
        EXPECT_TRUE(gHueRun.hueToGrayHidden);
        EXPECT_NE(gHueRun.hueShown, u"0");
        // An assertion, because an empty list would let the loop below pass without checking a
        // single thumb.
        ASSERT_EQ(gHueRun.thumbsAtOpening.size(), 3u);
        for (const auto& [drawn, expected] : gHueRun.thumbsAtOpening)
            EXPECT_NEAR(drawn, expected, 1) << "a thumb at 0 is not drawn in the middle";
        EXPECT_NEAR(gHueRun.hueThumbAfter, gHueRun.hueThumbExpected, 1)
            << "the hue thumb is not drawn where the field's value puts it";
        // The pointer travels 36 pixels, so asking for more than 20 leaves room for rounding to
        // whole slider values while still ruling out a thumb that stayed put.
        EXPECT_GT(gHueRun.hueThumbAfter, gHueRun.hueThumbBefore + 20)
            << "the hue thumb did not follow the drag";
        EXPECT_GT(gHueRun.redInPreviewBefore, 50) << "the preview did not show the stroke";
        EXPECT_TRUE(gHueRun.previewChanged);
        // A quarter is allowed to remain, so the check does not demand that every red pixel is
        // gone.
        EXPECT_LT(gHueRun.redInPreviewAfter, gHueRun.redInPreviewBefore / 4)
            << "the stroke kept its red in the preview";
        EXPECT_TRUE(gHueRun.layerUntouchedWhileOpen) << "the preview wrote into the layer";
        const std::vector<uint8_t> adjusted = currentLayerPixels();
        EXPECT_NE(adjusted, gLayerBefore) << "OK left the layer as it was";

        programX11::pressChord({VK_CONTROL, 'Z'});
        programX11::settleProgramUntil([&] { return currentLayerPixels() == gLayerBefore; });
        // The whole buffer must match byte for byte. This also restores the starting point that
        // the Cancel check below compares with.
        EXPECT_EQ(currentLayerPixels(), gLayerBefore) << "undo did not restore the pixels";

        // Cancel after a drag: the layer stays.
        static bool dragged = false;
        // The hook below captures nothing, so its results are kept in static variables. They start
        // at -1 or empty, and a hook that did not run therefore fails the checks.
        static int brightnessThumbBefore = -1, brightnessThumbAfter = -1;
        static int brightnessThumbExpected = -1, contrastThumb = -1, contrastExpected = -1;
        static std::vector<int> brightnessTicks, brightnessTicksExpected;
        platSetDialogIdleHook([](HWND dialog, uint32_t) {
            GetWindowRect(dialog, &gSecondPlace);
            auto* object =
                static_cast<TpWin32ImageColorDialog*>(TpWin32Dialog::dialogFromHandle(dialog));
            if (object && object->page().getHwnd()) {
                HWND page = object->page().getHwnd();
                HWND brightness = GetDlgItem(page, 7704), contrast = GetDlgItem(page, 7707);
                UpdateWindow(brightness);
                UpdateWindow(contrast);
                // Taken before the drag, while the thumb still stands at 0; the later check
                // measures the movement from here.
                brightnessThumbBefore = thumbColumnInPicture(brightness);
                contrastThumb = thumbColumnInPicture(contrast);
                contrastExpected = expectedThumbColumn(contrast, 0);
                // Five marks: the ends and the quarters of -150..150.
                brightnessTicks = tickColumnsInPicture(brightness);
                for (int v : {-150, -75, 0, 75, 150})
                    brightnessTicksExpected.push_back(expectedThumbColumn(brightness, v));
                // Far to the right: the value is clamped at the range's end
                // and the thumb must stand at the channel's right end.
                dragSliderRight(dialog, brightness, GetDlgItem(page, 7705), 300);
                char16_t text[16] = {};
                GetDlgItemTextW(page, 7705, text, 16);
                dragged = std::u16string(text) != u"0";
                // Read back from the field after the drag, so it reflects the clamped value: at
                // 150 in a range of -150 to 150 the formula gives the channel's right end.
                brightnessThumbExpected =
                    expectedThumbColumn(brightness, fieldNumber(GetDlgItem(page, 7705)));
                programX11::pumpDialogUntil(dialog, [&] {
                    return thumbColumnInPicture(brightness) == brightnessThumbExpected;
                });
                brightnessThumbAfter = thumbColumnInPicture(brightness);
            }
            programX11::clickItemCentre(GetDlgItem(dialog, IDCANCEL));
            platSyncDisplay();
        });
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Image", u"&Brightness/Contrast..."));
        programX11::settleProgram(20);
        platSetDialogIdleHook(nullptr);
        // Confirms that there was a changed value for Cancel to discard; without it the unchanged
        // layer would prove nothing.
        EXPECT_TRUE(dragged);
        EXPECT_NEAR(contrastThumb, contrastExpected, 1) << "the contrast thumb is not at 0";
        // The lists are compared exactly, so a missing mark, an extra one or a shift by one pixel
        // fails.
        EXPECT_EQ(brightnessTicks, brightnessTicksExpected);
        EXPECT_NEAR(brightnessThumbAfter, brightnessThumbExpected, 1)
            << "the brightness thumb is not drawn where the field's value puts it";
        EXPECT_GT(brightnessThumbAfter, brightnessThumbBefore + 40)
            << "the brightness thumb stayed where it was";
        // The first opening: half the main window's client area, centred
        // in it; the second opens where and as large as the first was.
        RECT mainClient{};
        GetClientRect(window, &mainClient);
        // A client rectangle starts at 0, 0, so right and bottom are its width and height and can
        // be halved directly.
        EXPECT_EQ(gFirstClient.right, mainClient.right / 2);
        EXPECT_EQ(gFirstClient.bottom, mainClient.bottom / 2);
        POINT mainCentre{mainClient.right / 2, mainClient.bottom / 2};
        // The dialog's rectangle is in screen coordinates, so the centre of the client area is
        // converted before the two are compared. The 2 pixels of tolerance absorb the rounding of
        // the halves.
        ClientToScreen(window, &mainCentre);
        EXPECT_NEAR((gFirstPlace.left + gFirstPlace.right) / 2, mainCentre.x, 2);
        EXPECT_NEAR((gFirstPlace.top + gFirstPlace.bottom) / 2, mainCentre.y, 2);
        EXPECT_EQ(gSecondPlace.left, gFirstPlace.left);
        EXPECT_EQ(gSecondPlace.top, gFirstPlace.top);
        EXPECT_EQ(gSecondPlace.right - gSecondPlace.left, gFirstPlace.right - gFirstPlace.left)
            << "the dialog grew between openings";
        EXPECT_EQ(gSecondPlace.bottom - gSecondPlace.top, gFirstPlace.bottom - gFirstPlace.top);
        EXPECT_EQ(currentLayerPixels(), gLayerBefore) << "Cancel changed the layer";
        // Comes after the checks, so their failures are known, and before the program stops, while
        // its window still exists.
        programX11::keepSnapshotOnFailure(window, program.folder(), "imagecolor");
    }
    program.stop();
}

// Passes on the session test's name together with the variable that its guard looks for; both
// strings must match that test.
TEST(ImageColorX11, HueDragPreviewsAndOkAdjustsTheLayer) {
    programX11::expectSessionPasses("ImageColorX11Session.HueDragPreviewsAndOkAdjustsTheLayer",
                                    "IMAGE_COLOR_SESSION");
}
