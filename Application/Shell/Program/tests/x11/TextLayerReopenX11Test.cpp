// A document saved while a text layer was current, opened again in the
// running program on a real X server: after Image > New Layer the brush
// paints on the new layer at once, with the mouse as with the pen, without
// a brush being chosen again.
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/Input/PenTestHooks.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Control id that the dialog hook hands to GetDlgItem to reach the field the text is typed into.
constexpr int kTextReopenEdit = 1018;
// Bit tested in a layer's flags; textReopenCurrentIsText takes a nonzero result to mean that the
// current layer is a text layer.
constexpr uint32_t kTextReopenFlag = 0x4;

// Carries the hook's result out to the test. The hook is passed as a plain function and can
// capture nothing, so the flag lives at file scope and is cleared before the hook is installed.
bool gTextReopenTyped = false;

void textReopenSettle() {
    programX11::settleProgram(8);
}

// "Tx" typed into the text dialog, then OK.
void textReopenTypeText(HWND dialog, uint32_t) {
    HWND edit = GetDlgItem(dialog, kTextReopenEdit);
    programX11::clickItemCentre(edit);
    // Keys go to whichever control has the focus, so typing waits until the click has moved it to
    // the edit field.
    programX11::pumpDialogUntil(dialog, [&] { return GetFocus() == edit; });
    programX11::pressChord({VK_SHIFT, 'T'});
    programX11::tapKey('X');
    // The result is kept rather than asserted here: OK is clicked either way, and the test checks
    // the flag once the hook has been removed.
    gTextReopenTyped = programX11::pumpDialogUntil(dialog, [&] {
        WCHAR text[16] = {};
        GetWindowTextW(edit, text, 16);
        return std::u16string(text) == u"Tx";
    });
    programX11::clickItemCentre(GetDlgItem(dialog, IDOK));
    platSyncDisplay();
}

// Goes from the current layer's position to its handle and from there to its flags, since the
// flags are looked up by handle.
bool textReopenCurrentIsText() {
    PaintManager& paint = thePaintManager();
    const int32_t position = paint.getCurrentLayerIndex(PaintManager::kCurrent);
    return (paint.getLayerFlags(paint.getLayerHandle(position, PaintManager::kCurrent),
                                PaintManager::kCurrent) &
            kTextReopenFlag) != 0;
}

// A pen stroke along a screen row at a firm, even pressure.
void textReopenPenAlongRow(int device, int y, int fromX, int toX) {
    // The pen comes into proximity 3 pixels before the stroke's start, and this is settled before
    // the first sample with the tip down.
    platInjectPenProximity(device, true, fromX - 3, y);
    textReopenSettle();
    // Steps of 6 pixels: for the 300-pixel row used below that is 51 samples, the last exactly at
    // toX.
    for (int x = fromX; x <= toX; x += 6) {
        platInjectPen(device, x, y, 800, 0, 0, kPlatPenTip, false);
        programX11::pumpProgram();
    }
    // Zero pressure without the tip flag lifts the pen at the stroke's end. The program takes the
    // lift before the pen leaves proximity.
    platInjectPen(device, toX, y, 0, 0, 0, 0, false);
    textReopenSettle();
    platInjectPenProximity(device, false, toX, y);
}

} // namespace

TEST(TextLayerReopenX11Session, ANewLayerOverAReopenedTextLayerTakesTheBrush) {
    if (!std::getenv("TEXT_REOPEN_SESSION"))
        GTEST_SKIP() << "only as the session of the reopened text layer test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qtextreopen"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        RECT frame;
        // Screen position of the window's corner, subtracted later to turn screen points into
        // picture points. It is read once, so the window has to stay where it is.
        GetWindowRect(window, &frame);
        const POINT centre = programX11::clientCentreOnScreen(window);
        platX11FakeMotion(centre.x, centre.y);
        programX11::pressChord({VK_CONTROL, 'N'});
        textReopenSettle();
        ASSERT_NE(controller.document(), nullptr);

        // A text layer, current when the document is saved.
        gTextReopenTyped = false;
        // Installed before the menu item is chosen, so that it is in place when the dialog opens,
        // and removed afterwards so that no later dialog gets the typing.
        platSetDialogIdleHook(&textReopenTypeText);
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Image", u"Add &Text Layer..."));
        // The outcome of this wait is not tested directly; the two assertions below tell a failed
        // typing from a missing text layer.
        programX11::settleProgramUntil([] { return textReopenCurrentIsText(); }, 10.0);
        platSetDialogIdleHook(nullptr);
        ASSERT_TRUE(gTextReopenTyped);
        ASSERT_TRUE(textReopenCurrentIsText());
        const std::string saved = program.folder() + "/with-text.tif";
        // The rule names the file in advance, so it must be set before the shortcut asks for a
        // file name.
        platSetFileDialogRulesText("savefile * " + saved + "\n");
        programX11::pressChord({VK_CONTROL, VK_SHIFT, 'S'});
        ASSERT_TRUE(
            programX11::settleProgramUntil([&] { return std::filesystem::exists(saved); }, 20.0));

        // A blank document, then the saved one opened again: its text layer
        // is current.
        programX11::pressChord({VK_CONTROL, 'N'});
        // The blank document matters for the wait below: with the saved document still current,
        // two layers and a current text layer would be found before anything had been reopened.
        textReopenSettle();
        platSetFileDialogRulesText("openfile * " + saved + "\n");
        programX11::pressChord({VK_CONTROL, 'O'});
        ASSERT_TRUE(programX11::settleProgramUntil(
            [] {
                return thePaintManager().getLayerCount(PaintManager::kCurrent) == 2 &&
                       textReopenCurrentIsText();
            },
            20.0))
            << "the reopened document's current layer is not its text layer";
        const int32_t layers = thePaintManager().getLayerCount(PaintManager::kCurrent);

        // Image > New Layer, and a stroke with the mouse across the canvas's
        // upper half, away from the text.
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Image", u"&New Layer\tCtrl+L"));
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return thePaintManager().getLayerCount(PaintManager::kCurrent) == layers + 1; },
            10.0));
        // The pointer rests at the same point for the pictures before and after the stroke, so
        // that whatever follows it does not count as a difference.
        platX11FakeMotion(centre.x, centre.y);
        textReopenSettle();
        const int row = centre.y - 120, fromX = centre.x - 150, toX = centre.x + 150;
        const programX11::WindowPixels before = programX11::displayedPixelsOf(window);
        programX11::dragAlongRow(row, fromX, toX);
        platX11FakeMotion(centre.x, centre.y);
        textReopenSettle();
        const int y = row - frame.top;
        // Counts the points along picture row r where b is more than 60 darker than a. Every
        // fourth pixel is looked at, and 20 pixels at either end are left out, so the stroke's
        // ends do not decide the result.
        auto inkedAlong = [&](const programX11::WindowPixels& a, const programX11::WindowPixels& b,
                              int r) {
            int inked = 0;
            for (int x = fromX + 20 - frame.left; x <= toX - 20 - frame.left; x += 4)
                inked += programX11::brightnessOf(b.at(x, r)) + 60 <
                         programX11::brightnessOf(a.at(x, r));
            return inked;
        };
        // The number of points inkedAlong visits: (300 - 40) / 4 + 1 = 66, both ends included.
        // Asking for all of them makes a single gap in the stroke fail the test.
        const int along = (toX - fromX - 40) / 4 + 1;
        // Each turn takes a new picture, so a stroke that reaches the display late still passes
        // within the 8 seconds.
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return inkedAlong(before, programX11::displayedPixelsOf(window), y) == along; },
            8.0))
            << "the mouse's stroke did not ink the new layer all along its way";
        programX11::keepSnapshotOnFailure(window, program.folder(), "mouse-stroke.png");

        // And the pen, a little lower.
        PlatPenDeviceSpec spec;
        spec.name = "Reopen pen";
        // Sets the scale for the injected pressure: the stroke's 800 of 1023 is about 78 percent.
        spec.pressureMax = 1023;
        const int pen = platDeclarePenDevice(spec);
        ASSERT_GT(pen, 0);
        const int penRow = centre.y - 60;
        // A fresh picture that already holds the mouse's stroke, so only ink added by the pen is
        // counted.
        const programX11::WindowPixels beforePen = programX11::displayedPixelsOf(window);
        textReopenPenAlongRow(pen, penRow, fromX, toX);
        platX11FakeMotion(centre.x, centre.y);
        textReopenSettle();
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] {
                // The pen covers the same columns as the mouse did, so the same count of 66
                // applies on its own row.
                return inkedAlong(beforePen, programX11::displayedPixelsOf(window),
                                  penRow - frame.top) == along;
            },
            8.0))
            << "the pen's stroke did not ink the new layer all along its way";
        programX11::keepSnapshotOnFailure(window, program.folder(), "pen-stroke.png");
    }
    program.stop();
}

// The names passed here must match the session test's suite and name and the variable it reads;
// without that variable the session skips itself.
TEST(TextLayerReopenX11, ANewLayerOverAReopenedTextLayerTakesTheBrush) {
    programX11::expectSessionPasses(
        "TextLayerReopenX11Session.ANewLayerOverAReopenedTextLayerTakesTheBrush",
        "TEXT_REOPEN_SESSION");
}
