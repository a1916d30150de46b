// "New Brush" of the floating brush palette over the running program on a
// real X server: the command opens the new brush dialog, a click with real
// input on a kind's radio button checks it (its pixels change), OK makes a
// fresh brush of that kind in the current set, which becomes the current
// brush and shows its icon in the palette; Cancel makes nothing.
#include "Application/Actions/TpDisplayEditorsAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Dialogs/TpNewCustomBrushController.h"
#include "Application/Dialogs/Win32/TpWin32NewCustomBrushDialog.h"
#include "Application/Document/Win32/TpSketchWindowHooks.h"
#include "Application/Editors/TpBrushPaletteImage.h"
#include "Application/Overlays/Lagoon/TpStateIcons.h"
#include "Application/Editors/Win32/TpWin32BrushPaletteDialog.h"
#include "Application/Editors/Win32/TpWin32BrushesDibWindow.h"
#include "Application/Editors/Win32/TpWinBrushPaletteController.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Shell/TpModelessDialogManager.h"

#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// For the steps that have no state to wait on; where the outcome can be asked for, the test polls
// with settleProgramUntil instead.
void settleNewBrush() {
    programX11::settleProgram(8);
}

// Walks from the global controller to its dialog and on to the dialog's child window. Gives null
// when there is no controller, when it is of another type, or when it has no dialog, so callers
// assert the result before use.
TpWin32BrushesDibWindow* newBrushPaletteWindow() {
    auto* palette = dynamic_cast<TpWinBrushPaletteController*>(getBrushPaletteController());
    return palette && palette->dialog() ? palette->dialog()->child() : nullptr;
}

// Compares only the low 24 bits, so 0xFF102030 and 0x00102030 count as equal. Pictures of
// different size give -1, which can never pass the "more than 4" checks made on the result.
int differingRadioPixels(const programX11::WindowPixels& a, const programX11::WindowPixels& b) {
    if (a.width != b.width || a.height != b.height)
        return -1;
    int n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        n += (a.pixels[i] & 0xFFFFFF) != (b.pixels[i] & 0xFFFFFF);
    return n;
}

// The dialog hooks capture nothing, so they leave what they saw here and the test checks it once
// the command has returned. The Cancel run writes only templateId and the OK run only the other
// three, so nothing is reset between them.
struct DialogRun {
    uint32_t templateId = 0;
    bool startedOnCurrent = false;
    bool kindChecked = false;
    int radioPixelsChanged = 0;
};
DialogRun gNewBrushRun;

} // namespace

// Skipped unless the environment variable is set, which the NewBrushX11 test at the end of the
// file names when it asks for this session.
TEST(NewBrushX11Session, NewBrushDialogMakesABrushOfTheClickedKind) {
    if (!std::getenv("NEW_BRUSH_SESSION"))
        GTEST_SKIP() << "only as the session of the new brush test";
    // Both variables are set before prepare and launch, so the program finds them in place from
    // its start.
    setenv("KLV_SHOW_PALETTE_UI", "1", 1);
    setenv("KLV_HIDE_PANE_UI", "1", 1);
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qnewbrush"));
    ASSERT_NO_FATAL_FAILURE(
        program.launch([] { TpModelessDialogManager::instance().setBrushPaletteVisible(false); }));
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        settleNewBrush();
        programX11::pressChord({VK_CONTROL, 'N'});
        settleNewBrush();
        TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
        // Starts at 1: set 0 keeps the state it has, and each other set must accept being
        // collapsed or the test ends here.
        for (int32_t i = 1; i < library.groupCount(); ++i)
            ASSERT_TRUE(library.setCollapsed(i, true));
        ktActionManager::instance().perform(new TpDisplayEditorsAction(2), true);
        settleNewBrush();
        TpBrushPaletteController* palette = getBrushPaletteController();
        ASSERT_NE(palette, nullptr);
        TpWin32BrushesDibWindow* brushes = newBrushPaletteWindow();
        ASSERT_NE(brushes, nullptr);

        // The palette's first showing brought the brush puck up; its resize
        // button clicked with the mouse takes it off the canvas and a second
        // click puts it back.
        auto puckShown = [] {
            // An unset hook reads as hidden. The first check expects true, so it also proves the
            // hook is there before the test waits for false.
            auto shown = sketchWindowHooks().isBrushPuckShown;
            return shown && shown();
        };
        EXPECT_TRUE(puckShown()) << "the first showing leaves the brush puck hidden";
        TpStateIcons* resize = brushes->image()->iconById(TpPaletteImage::kResizeButtonId);
        ASSERT_NE(resize, nullptr);
        RECT paletteBox;
        GetWindowRect(brushes->getHwnd(), &paletteBox);
        // Icon places count from the bottom of the palette's image while screen rows count from
        // the top, hence the flip. With an image 400 high and an icon at y 30, the point lies 400
        // - (30 + 10) = 360 rows below the window's top.
        const POINT resizeAt{
            paletteBox.left + resize->x() + 10,
            paletteBox.top + (brushes->image()->pixelHeight() - (resize->y() + 10))};
        const POINT away = programX11::clientCentreOnScreen(window);
        // The pointer goes to this same point before each picture of the main window, so its own
        // place makes no difference between them.
        platX11FakeMotion(away.x, away.y);
        settleNewBrush();
        const programX11::WindowPixels withPuck = programX11::displayedPixelsOf(window);
        programX11::clickScreenPoint(resizeAt.x, resizeAt.y);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return !puckShown(); }));
        platX11FakeMotion(away.x, away.y);
        settleNewBrush();
        const programX11::WindowPixels withoutPuck = programX11::displayedPixelsOf(window);
        RECT frame;
        GetWindowRect(window, &frame);
        // The hook tells only what the program believes; the pictures show that the canvas on the
        // display really changed.
        EXPECT_GT(programX11::changedPixels(withPuck, withoutPuck, frame, frame, true), 300)
            << "the puck did not leave the canvas";
        // A second press on the same spot within the double-click time
        // would be taken as a double click, not as a new press: it lands
        // on the button 4 pixels aside, out of the double-click square.
        programX11::clickScreenPoint(resizeAt.x - 4, resizeAt.y);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return puckShown(); }));
        platX11FakeMotion(away.x, away.y);
        settleNewBrush();
        EXPECT_GT(programX11::changedPixels(withoutPuck, programX11::displayedPixelsOf(window),
                                            frame, frame, true),
                  300)
            << "the puck did not come back";

        // Cancel makes nothing.
        const int32_t sets = library.groupCount();
        int32_t presets = 0;
        // Counted over all sets, so a brush added to any of them would show in the total.
        for (int32_t i = 0; i < sets; ++i)
            presets += library.presetCount(i);
        // Set before the command is given, because the dialog is answered while runCommand is
        // still running: the template id is checked straight after it returns.
        platSetDialogIdleHook([](HWND dialog, uint32_t id) {
            gNewBrushRun.templateId = id;
            programX11::clickItemCentre(GetDlgItem(dialog, IDCANCEL));
            platSyncDisplay();
        });
        // True is expected for a cancelled dialog too, so the result doesn't tell whether a brush
        // was made; the counts do.
        EXPECT_TRUE(palette->runCommand(TpBrushPaletteController::kNewBrush));
        // Cleared so that this hook answers no later dialog.
        platSetDialogIdleHook(nullptr);
        EXPECT_EQ(gNewBrushRun.templateId, 2020u);
        int32_t presetsAfterCancel = 0;
        for (int32_t i = 0; i < library.groupCount(); ++i)
            presetsAfterCancel += library.presetCount(i);
        EXPECT_EQ(presetsAfterCancel, presets);

        // A click on "A new Synthetic Paint brush", then OK.
        const int32_t before = currentBrushId();
        platSetDialogIdleHook([](HWND dialog, uint32_t) {
            HWND current = GetDlgItem(dialog, TpNewCustomBrushController::kBasedOnCurrentButton);
            HWND kind = GetDlgItem(dialog, 1005);
            // Read before the click, since checking another kind takes the check away from this
            // button.
            gNewBrushRun.startedOnCurrent =
                SendMessageW(current, BM_GETCHECK, 0, 0) == BST_CHECKED;
            // Paints whatever is still pending, so the picture taken next holds the finished
            // unchecked button.
            UpdateWindow(kind);
            const programX11::WindowPixels unchecked = programX11::screenPixelsOverWindow(kind);
            programX11::clickItemCentre(kind);
            programX11::pumpDialogUntil(dialog, [&] {
                return SendMessageW(kind, BM_GETCHECK, 0, 0) == BST_CHECKED;
            });
            // Read again after the wait, so a click that never took effect is recorded as false.
            gNewBrushRun.kindChecked = SendMessageW(kind, BM_GETCHECK, 0, 0) == BST_CHECKED;
            // The button can report its check before the display shows it, so the pixels get a
            // wait of their own, with the same limit as the final check.
            programX11::pumpDialogUntil(dialog, [&] {
                return differingRadioPixels(unchecked, programX11::screenPixelsOverWindow(kind)) >
                       4;
            });
            gNewBrushRun.radioPixelsChanged =
                differingRadioPixels(unchecked, programX11::screenPixelsOverWindow(kind));
            // OK is clicked even if the kind was not checked, so the dialog still ends and the
            // checks after the command report the failure.
            programX11::clickItemCentre(GetDlgItem(dialog, IDOK));
            platSyncDisplay();
        });
        EXPECT_TRUE(palette->runCommand(TpBrushPaletteController::kNewBrush));
        platSetDialogIdleHook(nullptr);
        EXPECT_TRUE(gNewBrushRun.startedOnCurrent);
        EXPECT_TRUE(gNewBrushRun.kindChecked);
        EXPECT_GT(gNewBrushRun.radioPixelsChanged, 4) << "the radio button shows no check";
        // The rest of the test works on the new id, so it stops here if the current brush never
        // changes.
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return currentBrushId() != before; }))
            << "no new brush became current";
        const int32_t made = currentBrushId();
        EXPECT_TRUE(library.hasPreset(made));
        EXPECT_EQ(library.getParameters(made).mediaType, 23) << "a do-it-yourself brush";
        int32_t presetsAfter = 0;
        for (int32_t i = 0; i < library.groupCount(); ++i)
            presetsAfter += library.presetCount(i);
        // Exactly one more than before: a second copy, or a brush replaced instead of added, would
        // fail.
        EXPECT_EQ(presetsAfter, presets + 1);

        // The palette shows the new brush's icon where it sits.
        settleNewBrush();
        // Asked for again instead of relying on the pointer taken before the dialogs ran.
        brushes = newBrushPaletteWindow();
        ASSERT_NE(brushes, nullptr);
        TpStateIcons* icon = brushes->image()->iconById(made);
        ASSERT_NE(icon, nullptr) << "the palette has no cell for the new brush";
        RECT box;
        GetWindowRect(brushes->getHwnd(), &box);
        // The same flip from bottom-up icon rows to screen rows as for the resize button, here 20
        // pixels into the cell.
        const POINT at{box.left + icon->x() + 20,
                       box.top + (brushes->image()->pixelHeight() - (icon->y() + 20))};
        const programX11::WindowPixels shown = programX11::screenPixelsOver(box);
        EXPECT_LT(programX11::darkestNear(shown, box, at, 12), 500)
            << "the new brush's cell shows no icon";
        // Comes before the program stops, while the palette window still exists. A failed ASSERT
        // leaves the test earlier, so this serves the EXPECT checks.
        programX11::keepSnapshotOnFailure(brushes->getHwnd(), program.folder(), "palette.png");
    }
    program.stop();
}

// The name and the variable are plain strings that must match the session test and its getenv
// call; renaming either there means changing it here too.
TEST(NewBrushX11, NewBrushDialogMakesABrushOfTheClickedKind) {
    programX11::expectSessionPasses("NewBrushX11Session.NewBrushDialogMakesABrushOfTheClickedKind",
                                    "NEW_BRUSH_SESSION");
}
