// Text layers in the running program on a real X server: Image > "Add
// Text Layer..." opens the text dialog, where "Hello" is typed, "ell"
// selected with Shift+arrows, made bold with the B button and set to 48
// points typed into the size field; OK puts the text on the canvas as a text
// layer. "Edit Text Layer..." shows the same runs again, and Ctrl+Z takes
// the layer away.
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/PaintCore/Layers/LayerTextObj.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Drives the text dialog with real key and mouse input from an idle hook, then checks the paint
// manager's layers and the pixels on screen. Each check is a pair of tests: a session test that
// skips unless TEXT_LAYER_SESSION is set, and a plain test that names it to expectSessionPasses.
// The hook lambdas capture nothing, so what they find travels back through the file-scope objects
// seen and wrapSeen, which a session resets before it installs its hook. The hook has to be in
// place before the menu item is chosen, and is taken out again once the dialog's work is done.
constexpr int kTextEdit = 1018;
constexpr int kSizeList = 1020;
constexpr int kBoldButton = 1021;

// Positions count characters from 0 and cpMax lies one past the last selected one, so "ell" in
// "Hello" is 1 to 4.
CHARRANGE selectionOf(HWND edit) {
    CHARRANGE range{};
    SendMessageW(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    return range;
}

// The format of characters from..to, the selection put back afterwards.
CHARFORMATW formatOf(HWND edit, LONG from, LONG to) {
    // EM_GETCHARFORMAT with SCF_SELECTION reports on the selection alone, so the range has to be
    // selected for the query. Putting the old selection back matters because typeStyledHello polls
    // this between its clicks, while "ell" must stay selected for the next change of style.
    const CHARRANGE kept = selectionOf(edit);
    CHARRANGE range{from, to};
    SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARFORMATW cf;
    SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&kept));
    return cf;
}

// Reads at most 63 characters and the terminator, plenty for "Hello"; longer text would come back
// cut. The long line of the wrapping test goes through wholeTextOf instead.
std::u16string textLayerTextOf(HWND edit) {
    WCHAR text[64] = {};
    GetWindowTextW(edit, text, 64);
    return text;
}

// Edges are inclusive pixel positions. With nothing found, left stays at 1 << 30 and right at -1,
// and likewise top and bottom, so both differences are the same negative number and the checks on
// width and height fail instead of passing on an empty box.
struct DarkBox {
    int count = 0;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// Pixels dark in `after` that were light in `before`, and their box.
DarkBox newlyDark(const programX11::WindowPixels& before, const programX11::WindowPixels& after) {
    // The two thresholds leave a gap: a pixel has to go from above 600 to below 200, so half-tones
    // at the edges of letters and small shifts of shade are not counted. Only the area common to
    // both pictures is compared, which keeps at() in range if the window changed size between
    // them.
    DarkBox box;
    const int w = std::min(before.width, after.width);
    const int h = std::min(before.height, after.height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (programX11::brightnessOf(after.at(x, y)) < 200 &&
                programX11::brightnessOf(before.at(x, y)) > 600) {
                ++box.count;
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

// Results of both visits to the dialog. The flags start false and the text empty, so a step that
// was not reached shows up as a failed expectation in the test.
struct Seen {
    uint32_t templateId = 0;
    bool typed = false;
    bool selected = false;
    bool bolded = false;
    bool sized = false;
    std::u16string reopenedText;
    DWORD reopenedEffects[3] = {};
    // Heights in twips, twenty to the point.
    LONG reopenedTwips[3] = {};
};
Seen seen;

// Runs inside the dialog's idle hook. Each step waits until the edit control shows its effect
// before the next input is sent, as a click or key sent too early would act on the wrong focus or
// selection. A wait that runs out does not stop the sequence; it leaves its flag false for the
// test to report.
void typeStyledHello(HWND dialog) {
    using programX11::clickItemCentre;
    using programX11::pumpDialogUntil;
    using programX11::tapKey;
    // A fixed mark that this function ran; the id the dialog really came with is compared in the
    // hook that calls it.
    seen.templateId = 2509;
    HWND edit = GetDlgItem(dialog, kTextEdit);
    clickItemCentre(edit);
    // Keys go to the window with the focus, so typing waits for the click to have moved it.
    pumpDialogUntil(dialog, [&] { return GetFocus() == edit; });
    // Shift gives the capital H. The other letters are tapped without it and come out small,
    // although their key codes are the capital letters' codes.
    programX11::pressChord({VK_SHIFT, 'H'});
    for (UINT key : {UINT('E'), UINT('L'), UINT('L'), UINT('O')})
        tapKey(key);
    seen.typed = pumpDialogUntil(dialog, [&] { return textLayerTextOf(edit) == u"Hello"; });
    // Home puts the caret at 0 and Right moves it to 1; three Shift+Right then stretch the
    // selection to 4, which covers "ell".
    tapKey(VK_HOME);
    tapKey(VK_RIGHT);
    for (int i = 0; i < 3; ++i)
        programX11::pressChord({VK_SHIFT, VK_RIGHT});
    seen.selected = pumpDialogUntil(dialog, [&] {
        const CHARRANGE r = selectionOf(edit);
        return r.cpMin == 1 && r.cpMax == 4;
    });
    clickItemCentre(GetDlgItem(dialog, kBoldButton));
    seen.bolded =
        pumpDialogUntil(dialog, [&] { return (formatOf(edit, 1, 4).dwEffects & CFE_BOLD) != 0; });
    // "48" typed into the size field.
    SetFocus(GetDlgItem(dialog, kSizeList));
    tapKey('4');
    tapKey('8');
    // 48 points are 48 * 20 = 960 twips. OK is clicked only after this wait, so that the size has
    // reached the text by then.
    seen.sized = pumpDialogUntil(dialog, [&] { return formatOf(edit, 1, 4).yHeight == 960; });
    clickItemCentre(GetDlgItem(dialog, IDOK));
    platSyncDisplay();
}

void readAndCancel(HWND dialog) {
    HWND edit = GetDlgItem(dialog, kTextEdit);
    seen.reopenedText = textLayerTextOf(edit);
    // One character out of each run: 'H' at 0, the first bold letter 'e' at 1 and 'o' at 4. Asking
    // for single characters keeps a query from spanning two formats.
    const LONG probes[3] = {0, 1, 4};
    for (int i = 0; i < 3; ++i) {
        const CHARFORMATW cf = formatOf(edit, probes[i], probes[i] + 1);
        seen.reopenedEffects[i] = cf.dwEffects & CFE_BOLD;
        seen.reopenedTwips[i] = cf.yHeight;
    }
    // Cancel and not OK: this visit only reads, and the test goes on to expect that a single
    // Ctrl+Z removes the layer.
    programX11::clickItemCentre(GetDlgItem(dialog, IDCANCEL));
    platSyncDisplay();
}

} // namespace

// The order matters: the window is pictured before the text is added, the layer is checked in the
// paint manager and on screen, the dialog is opened again to read it, and the undo comes last,
// compared with that same first picture.
TEST(TextLayerX11Session, DialogTextBecomesALayerOnTheCanvas) {
    if (!std::getenv("TEXT_LAYER_SESSION"))
        GTEST_SKIP() << "only as the session of the text layer test";
    programX11::ProgramSession program;
    // An ASSERT inside a helper returns from the helper alone; this wrapper ends the test as well
    // when one fails there.
    ASSERT_NO_FATAL_FAILURE(program.prepare("qtext"));
    ASSERT_NO_FATAL_FAILURE(program.launch([] {}));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::settleProgram(8);
        programX11::pressChord({VK_CONTROL, 'N'});
        programX11::settleProgram(8);
        ASSERT_NE(controller.document(), nullptr);
        PaintManager& paint = thePaintManager();
        // Later counts are taken relative to this one, so the test does not depend on how many
        // layers a new document starts with.
        const int32_t layers0 = paint.getLayerCount(PaintManager::kCurrent);
        programX11::settleProgram(8);
        const programX11::WindowPixels before = programX11::displayedPixelsOf(window);

        seen = Seen();
        platSetDialogIdleHook([](HWND dialog, uint32_t id) {
            EXPECT_EQ(id, 2509u);
            typeStyledHello(dialog);
        });
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Image", u"Add &Text Layer..."));
        // The result of the wait is not looked at: the count is asserted again below, after the
        // flags have shown which step in the dialog went wrong.
        programX11::settleProgramUntil(
            [&] { return paint.getLayerCount(PaintManager::kCurrent) == layers0 + 1; }, 10.0);
        platSetDialogIdleHook(nullptr);
        EXPECT_EQ(seen.templateId, 2509u);
        EXPECT_TRUE(seen.typed);
        EXPECT_TRUE(seen.selected);
        EXPECT_TRUE(seen.bolded);
        EXPECT_TRUE(seen.sized);
        ASSERT_EQ(paint.getLayerCount(PaintManager::kCurrent), layers0 + 1);
        // The new layer is looked up at index layers0 + 1, the same number as the new count: with
        // one layer before, index 2.
        EXPECT_NE(paint.getLayerFlags(paint.getLayerHandle(layers0 + 1, PaintManager::kCurrent),
                                      PaintManager::kCurrent) &
                      0x4,
                  0u);
        LayerTextObj* text = paint.getLayerTextObj(PaintManager::kCurrent);
        ASSERT_NE(text, nullptr);
        // The style changes at characters 1 and 4, which splits "Hello" into the runs "H", "ell"
        // and "o". This is an ASSERT because the lines below index the runs.
        ASSERT_EQ(text->runCount, 3);
        EXPECT_STREQ(text->getText(1), "ell");
        EXPECT_EQ(text->getRunStyle(1)->bold, 1);
        EXPECT_EQ(text->getRunStyle(1)->size, 48.0f);
        EXPECT_EQ(text->getRunStyle(0)->bold, 0);

        // The canvas shows dark text where it was white: a line of letters,
        // wider than high, the bold middle taller than the rest.
        programX11::settleProgram(10);
        const programX11::WindowPixels shown = programX11::displayedPixelsOf(window);
        const DarkBox ink = newlyDark(before, shown);
        EXPECT_GT(ink.count, 400);
        EXPECT_GT(ink.right - ink.left, ink.bottom - ink.top);
        // The difference of inclusive edges is one less than the rows covered, so the ink has to
        // span at least 32 rows.
        EXPECT_GT(ink.bottom - ink.top, 30) << "48-point letters";
        programX11::keepSnapshotOnFailure(window, program.folder(), "text-layer.png");

        platSetDialogIdleHook([](HWND dialog, uint32_t) { readAndCancel(dialog); });
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Image", u"&Edit Text Layer..."));
        // reopenedText is still empty from the reset before the first dialog, as typeStyledHello
        // never writes it; text in it means readAndCancel has run.
        programX11::settleProgramUntil([&] { return !seen.reopenedText.empty(); }, 10.0);
        platSetDialogIdleHook(nullptr);
        EXPECT_EQ(seen.reopenedText, u"Hello");
        EXPECT_EQ(seen.reopenedEffects[0], 0u);
        EXPECT_EQ(seen.reopenedEffects[1], static_cast<DWORD>(CFE_BOLD));
        EXPECT_EQ(seen.reopenedEffects[2], 0u);
        EXPECT_EQ(seen.reopenedTwips[1], 960);
        EXPECT_NE(seen.reopenedTwips[0], 960);

        programX11::pressChord({VK_CONTROL, 'Z'});
        programX11::settleProgramUntil(
            [&] { return paint.getLayerCount(PaintManager::kCurrent) == layers0; }, 5.0);
        EXPECT_EQ(paint.getLayerCount(PaintManager::kCurrent), layers0);
        programX11::settleProgram(10);
        const programX11::WindowPixels undone = programX11::displayedPixelsOf(window);
        // Compared with the picture from before the text, not with the one showing it, so leftover
        // ink counts. A few stray pixels are tolerated.
        EXPECT_LT(newlyDark(before, undone).count, 20) << "the text left the canvas";
    }
    // The references to the controller and paint manager ended with the block above, so none is in
    // reach once the program stops.
    program.stop();
}

TEST(TextLayerX11, DialogTextBecomesALayerOnTheCanvas) {
    programX11::expectSessionPasses("TextLayerX11Session.DialogTextBecomesALayerOnTheCanvas",
                                    "TEXT_LAYER_SESSION");
}

namespace {

constexpr int kWrappingField = 1018;
// Only small letters and spaces, since the typing loop maps nothing else to keys. Its 124
// characters fit the 512 of wholeTextOf.
constexpr char kLongLine[] = "one two three four five six seven eight nine ten eleven twelve "
                             "thirteen fourteen fifteen sixteen seventeen eighteen nineteen";

// The starting values fail the checks if the field is never read: bands 0 is below 2, firstInkX -1
// is below 0, and rightmostInk -1 is not less than width - 1, which is also -1.
struct WrapSeen {
    bool typed = false;
    int bands = 0;       // rows of text the field shows
    int firstInkX = -1;  // leftmost ink of the top row of text
    int rightmostInk = -1;
    int width = 0;
};
WrapSeen wrapSeen;

std::u16string wholeTextOf(HWND edit) {
    WCHAR text[512] = {};
    GetWindowTextW(edit, text, 512);
    return text;
}

// The field's client area as the screen shows it: the rows of text (bands
// of rows holding dark pixels, split by blank rows) and where the ink lies.
void readTextRows(HWND edit, WrapSeen& into) {
    // The client rectangle starts at 0,0, so its right and bottom are the width and height; adding
    // the origin gives screen coordinates. An origin of 300,200 and a client area of 400 x 120
    // give 300,200 to 700,320.
    RECT client{};
    GetClientRect(edit, &client);
    POINT origin{0, 0};
    ClientToScreen(edit, &origin);
    const programX11::WindowPixels shown = programX11::screenPixelsOver(
        RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom});
    // Measurements start afresh on each call, as the hook polls with the same object; typed is
    // left as it was.
    into.width = shown.width;
    into.bands = 0;
    into.firstInkX = -1;
    into.rightmostInk = -1;
    bool inBand = false;
    for (int y = 0; y < shown.height; ++y) {
        int left = -1;
        for (int x = 0; x < shown.width; ++x)
            if (programX11::brightnessOf(shown.at(x, y)) < 300) {
                if (left < 0)
                    left = x;
                into.rightmostInk = std::max(into.rightmostInk, x);
            }
        // A dark row after a blank one opens a new band. With rows 5 to 14 and 19 to 28 dark,
        // bands ends at 2, and firstInkX is the smallest left edge among rows 5 to 14 alone, while
        // rightmostInk covers both.
        if (left >= 0 && !inBand) {
            ++into.bands;
            if (into.bands == 1)
                into.firstInkX = left;
        } else if (left >= 0 && into.bands == 1) {
            into.firstInkX = std::min(into.firstInkX, left);
        }
        inBand = left >= 0;
    }
}

} // namespace

// A line typed past the width of the text dialog's field wraps at word
// boundaries: the field shows it as several rows of text, from its left
// edge, none reaching past its right edge.
TEST(TextLayerX11Session, ALongLineWrapsInTheField) {
    if (!std::getenv("TEXT_LAYER_SESSION"))
        GTEST_SKIP() << "only as the session of the text layer test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qtextwrap"));
    ASSERT_NO_FATAL_FAILURE(program.launch([] {}));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::settleProgram(8);
        programX11::pressChord({VK_CONTROL, 'N'});
        programX11::settleProgram(8);
        ASSERT_NE(controller.document(), nullptr);
        wrapSeen = WrapSeen();
        // Static so that the captureless hook can reach it. The initialiser runs once per process,
        // hence the separate assignment, which clears it should the test run again.
        static bool closed = false;
        closed = false;
        platSetDialogIdleHook([](HWND dialog, uint32_t) {
            HWND edit = GetDlgItem(dialog, kWrappingField);
            programX11::clickItemCentre(edit);
            programX11::pumpDialogUntil(dialog, [&] { return GetFocus() == edit; });
            const std::string line = kLongLine;
            for (char c : line)
                programX11::tapKey(c == ' ' ? UINT(VK_SPACE) : UINT(c - 'a' + 'A'));
            const std::u16string want(line.begin(), line.end());
            wrapSeen.typed = programX11::pumpDialogUntil(
                dialog, [&] { return wholeTextOf(edit) == want; }, 10.0);
            // Until the field shows the whole line on its rows.
            programX11::pumpDialogUntil(dialog, [&] {
                readTextRows(edit, wrapSeen);
                return wrapSeen.bands >= 2 && wrapSeen.firstInkX >= 0 && wrapSeen.firstInkX < 12;
            });
            readTextRows(edit, wrapSeen);
            programX11::clickItemCentre(GetDlgItem(dialog, IDCANCEL));
            platSyncDisplay();
            closed = true;
        });
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Image", u"Add &Text Layer..."));
        // The hook sets closed while its dialog is still up, so the modal depth has to fall to 0
        // as well.
        programX11::settleProgramUntil([] { return closed && platModalDialogDepth() == 0; },
                                       20.0);
        platSetDialogIdleHook(nullptr);
        EXPECT_TRUE(wrapSeen.typed);
        EXPECT_GE(wrapSeen.bands, 2) << "the line wraps onto further rows";
        EXPECT_GE(wrapSeen.firstInkX, 0);
        EXPECT_LT(wrapSeen.firstInkX, 12) << "the start of the line stays in view";
        // The last pixel column must be free of ink: in a field 400 wide, column 398 is the
        // furthest allowed.
        EXPECT_LT(wrapSeen.rightmostInk, wrapSeen.width - 1) << "no row runs past the field";
    }
    program.stop();
}

TEST(TextLayerX11, ALongLineWrapsInTheField) {
    programX11::expectSessionPasses("TextLayerX11Session.ALongLineWrapsInTheField",
                                    "TEXT_LAYER_SESSION");
}
