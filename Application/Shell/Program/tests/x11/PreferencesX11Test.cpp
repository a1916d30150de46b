/*
 * Drives the program's preferences sheet on an X display with clicks and keys, and judges it by
 * pixels, control texts and stored preferences. The tests come in pairs: a PreferencesX11 test
 * gives a helper the name of its PreferencesX11Session counterpart, and the session skips itself
 * unless its environment variables are set. Within a session, runPreferences opens the sheet from
 * the menu and hands it to a driver that runs inside the dialog's loop. The drivers leave their
 * findings in static locals, which are checked once the sheet has closed. Two sessions take a
 * folder and a run name, so that a later run can read what the first one kept.
 */
#include "Application/Dialogs/TpLagoonEditorController.h"
#include "Application/Dialogs/TpPreferencesController.h"
#include "Application/Document/Win32/TpWin32SketchView.h"
#include "Application/Document/Win32/TpWinSketchViewController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Editors/TpColorEditorController.h"
#include "Application/Editors/Win32/TpWin32ColorEditorDialog.h"
#include "Application/Editors/Win32/TpWinColorEditorController.h"
#include "Application/Editors/Win32/TpWinColorPaletteDibWindow.h"
#include "Application/Editors/ktColorPalette.h"
#include "Application/Overlays/Lagoon/TpSketchLagoon.h"
#include "Application/Overlays/MarkingMenu/TpMM.h"
#include "Application/Overlays/MarkingMenu/TpMarkingMenu.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkMenu.h"
#include "Application/Shell/Program/TpLagoonSetup.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Dialogs/PropertySheets.h"
#include "Components/Platform/tests/HelperProcess.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The tab control's answer to "where is tab n" (RECT in its client area).
constexpr UINT kTabItemRect = 0x130A;
// Menu command ids for chooseMenuItemById: this one is looked for under Edit, the next one under
// Window.
constexpr UINT kPreferencesItem = 33023;
constexpr UINT kPreferencesColorEditorItem = 33054;
// The sheet's pages by position.
constexpr int kGeneralTab = 0;
// Positions count from 0, as TCM_GETCURSEL reports them, so they can be compared with currentTab
// directly. No test here visits position 3.
constexpr int kBrushTab = 1;
constexpr int kCanvasTab = 2;
constexpr int kLagoonTab = 4;
constexpr int kCloudTab = 5;
constexpr int kFactoryTab = 6;

void preferencesSettle() {
    programX11::settleProgram(8);
}

// A window's pixels row by row. Width and height stay 0 until a snapshot fills them, so a caller
// that may get an empty picture has to test them before it calls at().
struct PreferencesPicture {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    // 0xRRGGBB, top row first.
    uint32_t at(int x, int y) const {
        // Row-major index: in a picture 240 wide, (145, 112) is pixel 112 * 240 + 145 = 27025. The
        // mask drops the top byte, so comparisons see the colour alone. The coordinates are not
        // checked; they must lie inside the picture.
        return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFFu;
    }
};

PreferencesPicture preferencesSnapshot(HWND window) {
    PreferencesPicture p;
    platSnapshotWindow(window, &p.pixels, &p.width, &p.height);
    return p;
}

// Shift 16 gives red, 8 green and 0 blue: channel(0x3fbf6f, 8) is 0xbf, 191.
int channel(uint32_t rgb, int shift) {
    return int((rgb >> shift) & 0xFF);
}

// The tolerance holds for each channel by itself and includes its limit. With 24, 0x3fbf6f does
// not pass for 0x287c48, since blue alone is off by 111 - 72 = 39; this keeps the idle and the
// chosen colour of a lagoon spot apart.
bool preferencesNear(uint32_t rgb, uint32_t want, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(channel(rgb, shift) - channel(want, shift)) > tolerance)
            return false;
    return true;
}

// Pixels that differ between the left square (the box or dot) of two
// buttons of the same size.
int markDifference(HWND a, HWND b) {
    const PreferencesPicture pa = preferencesSnapshot(a), pb = preferencesSnapshot(b);
    // Returns 0 when the first picture is empty or the second is shorter. The callers expect more
    // than 4 differing pixels, so a pair that cannot be compared fails the test. Widths are not
    // compared: the second button must be at least as wide as the columns read below.
    if (pa.width == 0 || pa.height == 0 || pb.height < pa.height)
        return 0;
    int differing = 0;
    for (int y = 0; y < pa.height; ++y)
        for (int x = 0; x < std::min(14, pa.width); ++x)
            differing += pa.at(x, y) != pb.at(x, y);
    return differing;
}

// The page is a window of its own inside the sheet. Controls of a page are looked up on this
// handle, while OK, Cancel and button 3099 belong to the sheet. Ask again after a change of tab,
// since another page is then current.
HWND currentPage(HWND sheet) {
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

// Zero-based position of the selected tab, or -1 when the tab control has no selection.
int currentTab(HWND sheet) {
    HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    return int(SendMessageW(tab, TCM_GETCURSEL, 0, 0));
}

// A click on the tab of that position, then the loop until it shows.
bool clickTab(HWND sheet, int index) {
    HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    RECT r{};
    // The control answers in its own client coordinates, hence the ClientToScreen before the
    // click. A zero answer means there is no such tab, and nothing is clicked.
    if (!SendMessageW(tab, kTabItemRect, WPARAM(index), reinterpret_cast<LPARAM>(&r)))
        return false;
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(tab, &centre);
    programX11::clickScreenPoint(centre.x, centre.y);
    // The click travels through the display and arrives later, so success is judged by the
    // selected tab and not by the click having been sent. Callers must stop on false, because
    // currentPage would still give the old page.
    return programX11::pumpDialogUntil(
        sheet, [&] { return currentTab(sheet) == index; }, 5.0);
}

void clickAndPump(HWND sheet, HWND item) {
    programX11::clickItemCentre(item);
    // The condition never holds, so the loop runs for the whole 0.3. This serves clicks that have
    // no single state to wait for; the caller checks the effect itself.
    programX11::pumpDialogUntil(
        sheet, [] { return false; }, 0.3);
}

// The screen point of a preview pixel given from the bottom-left corner.
POINT previewPoint(HWND preview, int x, int yUp) {
    RECT client{};
    GetClientRect(preview, &client);
    // Window rows count downwards, so the height is turned round: in a client area 200 high, yUp
    // 87 is row 200 - 1 - 87 = 112, and yUp 0 is the last row, 199.
    POINT p{x, client.bottom - 1 - yUp};
    ClientToScreen(preview, &p);
    return p;
}

uint32_t previewPixel(HWND preview, int x, int yUp) {
    // A fresh snapshot is taken at each call, so this can be polled in a wait. The row is turned
    // round as in previewPoint, here from the snapshot's height; the preview must be large enough
    // to hold the point.
    const PreferencesPicture p = preferencesSnapshot(preview);
    return p.at(x, p.height - 1 - yUp);
}

// Opens the sheet from the Edit menu and runs `drive` in it; false when
// the sheet never came.
bool runPreferences(HWND window, const std::function<void(HWND)>& drive) {
    // The hook below captures nothing, so what it needs lives in statics. They outlast the call
    // and are set anew each time: a session may open the sheet twice, and a leftover true in
    // `seen` would pass for a sheet that did not open.
    static std::function<void(HWND)> driver;
    static bool seen = false;
    driver = drive;
    seen = false;
    platSetDialogIdleHook([](HWND sheet, uint32_t) {
        // The hook takes itself down before the driver runs. The driver pumps the dialog's loop,
        // which would otherwise come back here and start it again, and it may install a hook of
        // its own for a box opened from the sheet.
        platSetDialogIdleHook(nullptr);
        seen = true;
        driver(sheet);
    });
    const bool chosen = programX11::chooseMenuItemById(window, u"&Edit", kPreferencesItem);
    // Waits for both halves: the driver was started, and the sheet is gone again. Callers read
    // stored preferences right after this function, which needs the sheet closed.
    programX11::settleProgramUntil([] { return seen && !TpPreferencesController::current(); },
                                   20.0);
    // Needed when the sheet never opened: the hook would still be in place and would run this
    // driver in the next dialog that comes up.
    platSetDialogIdleHook(nullptr);
    preferencesSettle();
    // True says that the sheet opened and its driver started, not that the driver reached its end.
    // A driver that returns early shows itself through statics that still hold their starting
    // values.
    return chosen && seen;
}

// The id is looked up on the sheet, so this is for OK and Cancel and not for a page's controls. It
// waits until the dialog has ended, which makes it the last step of a driver: the page's handles
// are not to be used after it.
void pressSheetButton(HWND sheet, int id) {
    programX11::clickItemCentre(GetDlgItem(sheet, id));
    programX11::pumpDialogUntil(
        sheet, [sheet] { return platDialogEnded(sheet); }, 5.0);
}

// Null when there is no current view, when it is of another type, or when it has no window yet.
HWND canvasWindow() {
    auto* view = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
    return view && view->window() ? view->window()->getHwnd() : nullptr;
}

// The screen over a control's client area, as 0xRRGGBB.
programX11::WindowPixels preferencesClientOnScreen(HWND item) {
    // A client rectangle starts at 0,0, so its right and bottom are the width and height to add to
    // the screen origin. The pixels come from the screen and not from the control's store, so
    // anything lying over the control is read as well.
    RECT client{};
    GetClientRect(item, &client);
    POINT origin{0, 0};
    ClientToScreen(item, &origin);
    return programX11::screenPixelsOver(
        RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom});
}

// Whether the screen shows the control's client area as the control drew
// it in its store (which may hold its frame around the client area).
bool preferencesShownAsDrawn(HWND item) {
    const programX11::WindowPixels stored = programX11::storedPixelsOf(item);
    const programX11::WindowPixels shown = preferencesClientOnScreen(item);
    RECT outer{};
    GetWindowRect(item, &outer);
    POINT origin{0, 0};
    ClientToScreen(item, &origin);
    // Equal widths mean that the store holds the client area alone, with no offset. Otherwise the
    // store starts at the window's outer corner: with the window's left at 100 and its client area
    // starting at 102, column 0 on the screen is column 2 in the store. Height is decided
    // separately in the same way.
    const int dx = stored.width == shown.width ? 0 : int(origin.x - outer.left);
    const int dy = stored.height == shown.height ? 0 : int(origin.y - outer.top);
    // An empty screen area would otherwise match without one pixel compared. The other two tests
    // keep the loop inside the store.
    if (shown.width == 0 || stored.width < dx + shown.width || stored.height < dy + shown.height)
        return false;
    // One differing pixel is enough for false. The function is polled in waits, where false means
    // that the screen has not caught up yet.
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            if ((stored.at(x + dx, y + dy) & 0xFFFFFFu) != (shown.at(x, y) & 0xFFFFFFu))
                return false;
    return true;
}

// The predicate handed to countWithin for labels and for the cloud message. It takes dark pixels
// for letters, so the count means text only on a light background.
bool preferencesTextPixel(uint32_t rgb) {
    return programX11::brightnessOf(rgb) < 600;
}

} // namespace

// The sheet opens on General with its tabs and check boxes drawn; a 0
// typed as the undo count is corrected to 1 with a balloon once the field
// is left; "Do not display cross-hair" and the canvas's scroll bars are
// chosen and OK'd: the canvas shows scroll bars at once, and the second run
// of the program shows the brush choice it kept.
TEST(PreferencesX11Session, TheSheetChecksAppliesAndKeepsSettings) {
    const char* folder = std::getenv("PREFERENCES_FOLDER");
    const char* run = std::getenv("PREFERENCES_RUN");
    if (!folder || !run)
        GTEST_SKIP() << "only as a session of the preferences test";
    // Any run name other than "first" takes the branch that looks for kept settings.
    const bool first = std::string(run) == "first";
    programX11::ProgramSession program;
    // The folder is given from outside, so both runs of the program work on the same files; the
    // second run's checks depend on that.
    ASSERT_NO_FATAL_FAILURE(program.prepareIn(folder));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        preferencesSettle();
        if (first) {
            // The starting value matters: if it were 0 already, the 0 found after OK would say
            // nothing about the click.
            EXPECT_EQ(userPreferenceInt(u"Show Brush Cursor"), 1);
            HWND canvas = canvasWindow();
            ASSERT_NE(canvas, nullptr);
            // Taken before the sheet opens, as the picture without scroll bars that the later ones
            // are compared with.
            const PreferencesPicture before = preferencesSnapshot(canvas);
            // The starting values fail the checks below, so a driver that stops early cannot pass:
            // -1 is no tab, and the differences must exceed 2 or 4.
            static int startTab = -1, tabDifference = 0, checkDifference = 0, radioDifference = 0;
            static std::u16string balloonText, correctedText;
            static int balloonInk = 0;
            static bool balloonWentWithItsPage = false;
            ASSERT_TRUE(runPreferences(window, [](HWND sheet) {
                startTab = currentTab(sheet);
                HWND page = currentPage(sheet);
                // The chosen tab is drawn unlike the others.
                HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
                RECT t0{}, t1{};
                SendMessageW(tab, kTabItemRect, 0, reinterpret_cast<LPARAM>(&t0));
                SendMessageW(tab, kTabItemRect, 1, reinterpret_cast<LPARAM>(&t1));
                // At most 5 rows by 14 columns, 70 pixels, are compared at the same distance from
                // the left edge of tabs 0 and 1. Starting 6 pixels in keeps the tabs' side edges
                // out of the count.
                const PreferencesPicture tabs = preferencesSnapshot(tab);
                // The line under the tabs is open under the chosen one.
                for (int y = t0.bottom - 2; y <= t0.bottom + 2 && y < tabs.height; ++y)
                    for (int dx = 6; dx < 20; ++dx)
                        tabDifference += tabs.at(t0.left + dx, y) != tabs.at(t1.left + dx, y);
                // "Enable Rotate Canvas" is on, "Add Image" off.
                checkDifference = markDifference(GetDlgItem(page, 1072), GetDlgItem(page, 1073));
                // 0 typed as the undo count, then the field left.
                HWND undo = GetDlgItem(page, 1010);
                SetFocus(undo);
                // Selecting the whole text makes the typed digit replace the old count; without it
                // the 0 would be added to what stands there.
                SendMessageW(undo, EM_SETSEL, 0, -1);
                programX11::tapKey('0');
                programX11::tapKey(VK_TAB);
                programX11::pumpDialogUntil(sheet, [undo] { return platEditBalloonWindow(undo); });
                // If no balloon came, its text stays empty and its ink 0, and both checks after
                // the sheet report it.
                if (HWND balloon = platEditBalloonWindow(undo)) {
                    char16_t buffer[256] = {};
                    GetWindowTextW(balloon, buffer, 256);
                    balloonText = buffer;
                    const PreferencesPicture shown = preferencesSnapshot(balloon);
                    // Counts pixels whose three channels sum to less than 200 of 765, which is
                    // nearly black: 0x404040 gives 192 and counts, 0x505050 gives 240 and does
                    // not.
                    for (uint32_t px : shown.pixels)
                        balloonInk += channel(px, 0) + channel(px, 8) + channel(px, 16) < 200;
                }
                char16_t typed[16] = {};
                GetWindowTextW(undo, typed, 16);
                correctedText = typed;
                // The Brush page: no cross-hair. The General page's balloon
                // goes with its page.
                if (!clickTab(sheet, kBrushTab))
                    return;
                // A balloon that never came would satisfy this as well; the check of balloonText
                // rules that case out.
                balloonWentWithItsPage = programX11::pumpDialogUntil(
                    sheet, [undo] { return platEditBalloonWindow(undo) == nullptr; });
                HWND brush = currentPage(sheet);
                clickAndPump(sheet, GetDlgItem(brush, 1020));
                // After the click 1020 should be the chosen one and 1019 not, so their left
                // squares differ by the dot. With no choice made, or with both drawn alike, the
                // count stays near 0.
                radioDifference = markDifference(GetDlgItem(brush, 1020), GetDlgItem(brush, 1019));
                // The Canvas page: scroll bars on.
                if (!clickTab(sheet, kCanvasTab))
                    return;
                clickAndPump(sheet, GetDlgItem(currentPage(sheet), 1008));
                // One OK has to carry the changes of three pages: the corrected undo count, the
                // brush choice and the scroll bars. Each has its own preference check below.
                pressSheetButton(sheet, IDOK);
            }));
            EXPECT_EQ(startTab, kGeneralTab);
            EXPECT_GT(tabDifference, 2) << "the General tab looks chosen";
            EXPECT_GT(checkDifference, 4) << "a checked box shows its mark";
            EXPECT_NE(balloonText.find(u"A value between 1 and 75"), std::u16string::npos);
            EXPECT_GT(balloonInk, 20) << "the balloon shows its text";
            EXPECT_TRUE(balloonWentWithItsPage) << "the balloon stayed over the next page";
            EXPECT_EQ(correctedText, u"1");
            EXPECT_GT(radioDifference, 4) << "the chosen radio shows its dot";
            EXPECT_EQ(userPreferenceInt(u"Show Brush Cursor"), 0);
            EXPECT_EQ(userPreferenceUInt(u"Undo Queue Size"), 1u);
            EXPECT_TRUE(userPreferenceBool(u"UseScrollBar"));
            // The canvas now shows its bars along the right and lower edges.
            programX11::settleProgramUntil([&] {
                // Polls a single pixel at half height, 4 columns in from the right edge. Equal
                // sizes are asked for first, so that both pictures are read at the same place. The
                // wait's result is not used; the column check below decides.
                const PreferencesPicture after = preferencesSnapshot(canvas);
                return after.width == before.width && after.height == before.height &&
                       after.at(after.width - 4, after.height / 2) !=
                           before.at(before.width - 4, before.height / 2);
            });
            const PreferencesPicture after = preferencesSnapshot(canvas);
            ASSERT_EQ(after.width, before.width);
            int changedRight = 0;
            // Every fourth row from 10 to 30 above the bottom is sampled, and more than half of
            // the samples must have changed. At a height of 440 that is 100 rows, of which more
            // than 50 must differ, so a small change near the edge does not pass for a bar.
            for (int y = 10; y < after.height - 30; y += 4)
                changedRight += after.at(after.width - 5, y) != before.at(before.width - 5, y);
            EXPECT_GT(changedRight, (after.height - 40) / 8) << "a bar along the right edge";
            programX11::keepSnapshotOnFailure(window, program.folder(), "scroll-bars.png");
        } else {
            EXPECT_EQ(userPreferenceInt(u"Show Brush Cursor"), 0) << "kept in the file";
            // Both start as the opposite of what is expected, so an early return from the driver
            // fails the test.
            static bool noCrossHair = false, crossHair = true;
            static int radioDifference = 0;
            ASSERT_TRUE(runPreferences(window, [](HWND sheet) {
                if (!clickTab(sheet, kBrushTab))
                    return;
                HWND brush = currentPage(sheet);
                noCrossHair = IsDlgButtonChecked(brush, 1020) == BST_CHECKED;
                crossHair = IsDlgButtonChecked(brush, 1019) == BST_CHECKED;
                radioDifference = markDifference(GetDlgItem(brush, 1020), GetDlgItem(brush, 1019));
                // Cancel, since this run only looks at what the first one stored.
                pressSheetButton(sheet, IDCANCEL);
            }));
            EXPECT_TRUE(noCrossHair);
            EXPECT_FALSE(crossHair);
            EXPECT_GT(radioDifference, 4);
        }
    }
    program.stop();
}

TEST(PreferencesX11, TheSheetChecksAppliesAndKeepsSettings) {
    // The two variable names must match those the session reads with getenv; otherwise the session
    // skips itself.
    programX11::expectSessionPassesAcrossARestart(
        "PreferencesX11Session.TheSheetChecksAppliesAndKeepsSettings", "/tmp/qpreferences-XXXXXX",
        "PREFERENCES_FOLDER", "PREFERENCES_RUN");
}

// Cancel after changes leaves every preference; "Reset" of the preference
// settings answered OK empties the colour editor's swatch filled before.
TEST(PreferencesX11Session, CancelKeepsAndResetAllEmptiesTheSwatch) {
    if (!std::getenv("PREFERENCES_RESET_SESSION"))
        GTEST_SKIP() << "only as the session of the preferences reset test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qprefreset"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        preferencesSettle();
        // Cancel keeps what was there.
        const bool introBefore = userPreferenceBool(u"Display Layers Introduction");
        ASSERT_TRUE(runPreferences(window, [](HWND sheet) {
            HWND page = currentPage(sheet);
            HWND undo = GetDlgItem(page, 1010);
            SetFocus(undo);
            SendMessageW(undo, EM_SETSEL, 0, -1);
            // The two keys make 50, which lies within the 1 to 75 that the balloon of the first
            // test names. No correction steps in, so Cancel alone has to keep 50 from being
            // stored.
            programX11::tapKey('5');
            programX11::tapKey('0');
            clickAndPump(sheet, GetDlgItem(page, 1007));
            pressSheetButton(sheet, IDCANCEL);
        }));
        EXPECT_EQ(userPreferenceUInt(u"Undo Queue Size"), 30u);
        EXPECT_EQ(userPreferenceBool(u"Display Layers Introduction"), introBefore);

        // A swatch of the colour editor's palette filled with the paint
        // colour.
        ASSERT_TRUE(
            programX11::chooseMenuItemById(window, u"&Window", kPreferencesColorEditorItem));
        programX11::settleProgramUntil([] {
            return existingColorEditorController() && existingColorEditorController()->isShown();
        });
        // The cast gives null for a missing controller as well as for one of another type, so the
        // assertion below covers both.
        auto* editor = dynamic_cast<TpWinColorEditorController*>(existingColorEditorController());
        ASSERT_NE(editor, nullptr);
        TpWin32ColorEditorDialog* dialog = editor->dialog();
        ASSERT_NE(dialog, nullptr);
        HWND palette = dialog->paletteWindow()->getHwnd();
        HWND swatch = GetDlgItem(dialog->getHwnd(), TpWin32ColorEditorDialog::kSwatchItem);
        // The reference for two checks: the point at 18,18 must differ from this picture after the
        // drag and equal it again after the reset.
        const PreferencesPicture empty = preferencesSnapshot(palette);
        // The drag starts once the display shows the editor: a manager maps
        // it in its own time, and a press given before reaches whatever lay
        // under the swatch.
        ASSERT_TRUE(programX11::settleProgramUntil(
            [dialog] { return programX11::shownWhereHeld(dialog->getHwnd()); }, 20.0))
            << "the colour editor came on the screen";
        RECT swatchBox;
        GetWindowRect(swatch, &swatchBox);
        POINT from{(swatchBox.left + swatchBox.right) / 2, (swatchBox.top + swatchBox.bottom) / 2};
        // A point of the palette's client area inside cell 0, the cell that isEmpty(0) asks about.
        // The snapshots are read at the same 18,18, so the drop and the pixel checks concern one
        // place.
        POINT to{18, 18};
        ClientToScreen(palette, &to);
        programX11::pressAt(from);
        programX11::moveTo(from, to);
        // The palette holds the pointer once the swatch's colour is on its
        // way; the button goes up over the cell after that.
        programX11::settleProgramUntil([palette] { return GetCapture() == palette; });
        platX11FakeButton(1, false);
        // Waits for the cell to be filled and also for the palette to let go of the pointer: while
        // it holds the capture, the menu clicks that follow would go to it.
        programX11::settleProgramUntil([&] {
            return !dialog->paletteWindow()->palette().isEmpty(0) && GetCapture() != palette;
        });
        ASSERT_FALSE(dialog->paletteWindow()->palette().isEmpty(0)) << "the swatch was filled";
        // The palette's data changes before its window is painted, so the pixel gets a wait of its
        // own.
        programX11::settleProgramUntil(
            [&] { return preferencesSnapshot(palette).at(18, 18) != empty.at(18, 18); });
        EXPECT_NE(preferencesSnapshot(palette).at(18, 18), empty.at(18, 18));

        static bool asked = false;
        ASSERT_TRUE(runPreferences(window, [](HWND sheet) {
            if (!clickTab(sheet, kFactoryTab))
                return;
            HWND page = currentPage(sheet);
            // The warning is answered OK.
            platSetDialogIdleHook([](HWND box, uint32_t) {
                platSetDialogIdleHook(nullptr);
                // Says that the warning came up, not that anything was reset; the empty cell and
                // its pixel below show that.
                asked = true;
                programX11::clickItemCentre(GetDlgItem(box, IDOK));
                programX11::pumpDialogUntil(box, [box] { return platDialogEnded(box); });
            });
            clickAndPump(sheet, GetDlgItem(page, 1089));
            // Gives the warning time to appear and be answered before OK is pressed. An OK clicked
            // while the warning still stood over the sheet would not be taken by the sheet.
            programX11::pumpDialogUntil(
                sheet, [] { return asked; }, 10.0);
            pressSheetButton(sheet, IDOK);
        }));
        EXPECT_TRUE(asked);
        EXPECT_TRUE(dialog->paletteWindow()->palette().isEmpty(0));
        // The full reset also hides the editor, as on a new profile: it is
        // shown again to look at its palette.
        if (!IsWindowVisible(dialog->getHwnd())) {
            ASSERT_TRUE(
                programX11::chooseMenuItemById(window, u"&Window", kPreferencesColorEditorItem));
        }
        programX11::settleProgramUntil([dialog] { return IsWindowVisible(dialog->getHwnd()); });
        // The window handle is asked for again and not kept across the reset and the reopening.
        // The wait below captures `palette` by reference and so reads the new handle.
        palette = dialog->paletteWindow()->getHwnd();
        programX11::settleProgramUntil(
            [&] { return preferencesSnapshot(palette).at(18, 18) == empty.at(18, 18); });
        EXPECT_EQ(preferencesSnapshot(palette).at(18, 18), empty.at(18, 18))
            << "the swatch is empty again";
        programX11::keepSnapshotOnFailure(dialog->getHwnd(), program.folder(), "palette.png");
    }
    program.stop();
}

TEST(PreferencesX11, CancelKeepsAndResetAllEmptiesTheSwatch) {
    programX11::expectSessionPasses("PreferencesX11Session.CancelKeepsAndResetAllEmptiesTheSwatch",
                                    "PREFERENCES_RESET_SESSION");
}

// The Lagoon page shows the lagoon; a click picks spot 2, a click on the
// first custom icon gives it that icon, an item of its menu picked in the
// menu preview takes "Undo" from the list; after OK the canvas's lagoon
// shows the new icon and the menu runs the new command.
TEST(PreferencesX11Session, TheLagoonPageChangesTheLagoon) {
    if (!std::getenv("PREFERENCES_LAGOON_SESSION"))
        GTEST_SKIP() << "only as the session of the lagoon page test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qpreflagoon"));
    // The pucks start over the lagoon's box: they stay hidden, so that the
    // box shows the lagoon alone.
    ASSERT_NO_FATAL_FAILURE(program.launch([] {
        userPreferenceBool(u"Color Pad Visibility", true) = false;
        userPreferenceBool(u"Brush Resize Pad Visible", true) = false;
    }));
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        preferencesSettle();
        programX11::settleProgramUntil([] { return programLagoon() != nullptr; });
        const RECT box = programX11::lagoonBoxOnScreen();
        // The points used below lie up to 145 pixels in from the box's left edge, so a box wider
        // than 200 holds them.
        ASSERT_GT(box.right - box.left, 200);
        // 14 pixels right of spot 2's centre: the icon's disc.
        const POINT spot2{box.left + 131 + 14, box.bottom - 1 - 87};
        // A rectangle of one pixel, so pixels[0] is the spot's colour. The same offsets, 145 from
        // the left and 87 above the last row, are used in the page's preview, so the two can be
        // compared.
        const programX11::WindowPixels screenBefore =
            programX11::screenPixelsOver(RECT{spot2.x, spot2.y, spot2.x + 1, spot2.y + 1});
        EXPECT_TRUE(preferencesNear(screenBefore.pixels[0] & 0xFFFFFF, 0x3fbf6f, 24))
            << std::hex << screenBefore.pixels[0];

        static uint32_t spot0Shown = 0, spot2Shown = 0, spot2Chosen = 0, spot2Replaced = 0;
        static bool resetShown = false, resetHiddenElsewhere = false;
        static int menuChanged = 0;
        static int32_t itemPosition = -1;
        ASSERT_TRUE(runPreferences(window, [](HWND sheet) {
            HWND resetButton = GetDlgItem(sheet, 3099);
            // Read before the tab is clicked, while another page is current. The button belongs to
            // the sheet, so it exists throughout and has to be shown and hidden as the pages
            // change.
            resetHiddenElsewhere = resetButton && !IsWindowVisible(resetButton);
            if (!clickTab(sheet, kLagoonTab))
                return;
            resetShown = resetButton && IsWindowVisible(resetButton);
            HWND page = currentPage(sheet);
            programX11::pumpDialogUntil(
                sheet, [] { return false; }, 0.5);
            // The preview is the child window over frame 1050.
            RECT frame{};
            GetWindowRect(GetDlgItem(page, 1050), &frame);
            HWND preview = nullptr;
            for (HWND child = GetWindow(page, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                RECT r{};
                GetWindowRect(child, &r);
                // The preview is known by its outer size, 240 by 200. That also keeps the points
                // read below inside it: column 145 and rows 68 and 112.
                if (r.right - r.left == 240 && r.bottom - r.top == 200)
                    preview = child;
            }
            if (!preview)
                return;
            // Spot 0 has its centre at 55,131 and spot 2 at 131,87, counted from the lower left;
            // 14 to the right reaches the icon's disc, as on the canvas. Both are read before the
            // click, to be compared with the chosen look.
            spot0Shown = previewPixel(preview, 55 + 14, 131);
            spot2Shown = previewPixel(preview, 131 + 14, 87);
            const POINT p = previewPoint(preview, 131, 87);
            programX11::clickScreenPoint(p.x, p.y);
            // Besides making the colour below worth reading, this wait matters for the steps that
            // follow: the icon and the menu are to change at spot 2, where the canvas is checked
            // after OK.
            programX11::pumpDialogUntil(sheet, [] {
                return TpPreferencesController::current()->lagoonEditor().selectedMenu() == 2;
            });
            spot2Chosen = previewPixel(preview, 131 + 14, 87);
            // The first custom icon: the window inside the second row's
            // first frame.
            HWND icon = nullptr;
            RECT iconFrame{};
            GetWindowRect(GetDlgItem(page, 1051), &iconFrame);
            for (HWND child = GetWindow(page, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                RECT r{};
                GetWindowRect(child, &r);
                // The icon window stands one pixel inside the frame at the top and at the left, so
                // its corner tells it from the other children of the page.
                if (r.left == iconFrame.left + 1 && r.top == iconFrame.top + 1)
                    icon = child;
            }
            if (!icon)
                return;
            clickAndPump(sheet, icon);
            programX11::pumpDialogUntil(sheet, [preview] {
                return preferencesNear(previewPixel(preview, 131 + 14, 87), 0x781e2e, 24);
            });
            spot2Replaced = previewPixel(preview, 131 + 14, 87);
            // An item of the menu preview, then "Undo" in the list.
            TpLagoonEditorController& editor = TpPreferencesController::current()->lagoonEditor();
            ktMarkMenu* menu = editor.currentMarkMenu();
            // The menu preview: the window over the hidden button 1056.
            RECT buttonRect{};
            GetWindowRect(GetDlgItem(page, 1056), &buttonRect);
            HWND menuPreview = nullptr;
            for (HWND child = GetWindow(page, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                RECT r{};
                GetWindowRect(child, &r);
                // The button and the preview share their upper left corner. The button itself is
                // left out by its handle, and a hidden window at that place by the visibility
                // test.
                if (child != GetDlgItem(page, 1056) && r.left == buttonRect.left &&
                    r.top == buttonRect.top && IsWindowVisible(child))
                    menuPreview = child;
            }
            // itemAt(1) below needs at least two items.
            if (!menu || menu->itemCount() < 2 || !menuPreview)
                return;
            ktMarkItem* item = menu->itemAt(1);
            // The number is kept because it is needed after the sheet has closed, to ask the
            // canvas's own menu which command stands at that position.
            itemPosition = item->position.position;
            RECT client{};
            GetClientRect(menuPreview, &client);
            // Item centres are measured from the middle of the menu with y upwards, so y is
            // subtracted. In a preview of 200 by 160, a centre at (50, 30) is clicked at (100 +
            // 50, 80 - 30) = (150, 50).
            POINT at{client.right / 2 + int(std::lround(item->centre().x())),
                     client.bottom / 2 - int(std::lround(item->centre().y()))};
            ClientToScreen(menuPreview, &at);
            programX11::clickScreenPoint(at.x, at.y);
            programX11::pumpDialogUntil(sheet, [&editor] { return editor.selectedItem() == 1; });
            // Taken once the item is selected, so the selection mark is in both pictures and the
            // count below is left with what the new command changes.
            const PreferencesPicture menuBefore = preferencesSnapshot(menuPreview);
            HWND list = GetDlgItem(page, 1037);
            const int row = editor.commandList().at(532).position;
            // Scrolls the row into view first. LB_GETITEMRECT also answers for rows outside the
            // visible part, and a click at such a place would miss the list.
            SendMessageW(list, LB_SETTOPINDEX, WPARAM(row), 0);
            programX11::pumpDialogUntil(
                sheet, [] { return false; }, 0.3);
            RECT rowRect{};
            SendMessageW(list, LB_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&rowRect));
            POINT rowCentre{(rowRect.left + rowRect.right) / 2, (rowRect.top + rowRect.bottom) / 2};
            ClientToScreen(list, &rowCentre);
            programX11::clickScreenPoint(rowCentre.x, rowCentre.y);
            programX11::pumpDialogUntil(sheet,
                                        [&editor] { return editor.selectedCommand() == 532; });
            const PreferencesPicture menuAfter = preferencesSnapshot(menuPreview);
            for (size_t i = 0; i < menuBefore.pixels.size() && i < menuAfter.pixels.size(); ++i)
                menuChanged += menuBefore.pixels[i] != menuAfter.pixels[i];
            pressSheetButton(sheet, IDOK);
        }));
        EXPECT_TRUE(resetHiddenElsewhere) << "the Reset button shows only on the Lagoon page";
        EXPECT_TRUE(resetShown);
        EXPECT_TRUE(preferencesNear(spot0Shown, 0x28527c, 24)) << std::hex << spot0Shown;
        EXPECT_TRUE(preferencesNear(spot2Shown, 0x3fbf6f, 24)) << std::hex << spot2Shown;
        EXPECT_TRUE(preferencesNear(spot2Chosen, 0x287c48, 24)) << std::hex << spot2Chosen;
        EXPECT_TRUE(preferencesNear(spot2Replaced, 0x781e2e, 24)) << std::hex << spot2Replaced;
        EXPECT_GT(menuChanged, 20) << "the menu preview shows the new command's icon";

        // The canvas's lagoon shows the first custom icon at spot 2.
        programX11::settleProgramUntil([&] {
            const programX11::WindowPixels now =
                programX11::screenPixelsOver(RECT{spot2.x, spot2.y, spot2.x + 1, spot2.y + 1});
            // On the canvas the new icon's disc is 0xc0304a, while the preview showed 0x781e2e,
            // because there spot 2 was the chosen one and drawn darker. Their blue differs by 74 -
            // 46 = 28, more than the tolerance of 24, so one does not pass for the other.
            return preferencesNear(now.pixels[0] & 0xFFFFFF, 0xc0304a, 24);
        });
        const programX11::WindowPixels screenAfter =
            programX11::screenPixelsOver(RECT{spot2.x, spot2.y, spot2.x + 1, spot2.y + 1});
        EXPECT_TRUE(preferencesNear(screenAfter.pixels[0] & 0xFFFFFF, 0xc0304a, 24))
            << std::hex << screenAfter.pixels[0];
        TpMM* tool = TpMM::instance();
        ASSERT_NE(tool, nullptr);
        ASSERT_NE(tool->menuAt(2), nullptr);
        // Asks the canvas's menu and not the editor's, so it shows that OK carried the command
        // over. If the driver stopped early, itemPosition is still -1.
        EXPECT_EQ(tool->menuAt(2)->markMenu().dataAtPosition(itemPosition), 532);
        programX11::keepSnapshotOnFailure(window, program.folder(), "lagoon.png");
    }
    program.stop();
}

TEST(PreferencesX11, TheLagoonPageChangesTheLagoon) {
    programX11::expectSessionPasses("PreferencesX11Session.TheLagoonPageChangesTheLagoon",
                                    "PREFERENCES_LAGOON_SESSION");
}

// The Lagoon page shows every text whole: each label's letters stop short
// of its edges and of its neighbour's, every command of the list fits its
// row (nothing is drawn in the last columns before the scroll bar, page by
// page down the list), and Reset stands as far in from the sheet's left
// edge as Cancel from its right one, its frame drawn like Cancel's.
TEST(PreferencesX11Session, TheLagoonPageShowsEveryTextWhole) {
    if (!std::getenv("PREFERENCES_LAGOON_TEXT_SESSION"))
        GTEST_SKIP() << "only as the session of the lagoon page text test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qpreftext"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        preferencesSettle();
        // What is measured of one label while the sheet is open. atEdges counts text pixels in the
        // label's last column alone; box is in screen coordinates, so labels can be compared with
        // each other.
        struct Label {
            int id;
            int textPixels = 0, atEdges = 0;
            RECT box{};
        };
        static Label labels[] = {{1071}, {1040}, {1041}, {1042}, {1043}, {1044}, {1057}, {1058}};
        static int listRows = 0, rowsChecked = 0, rowsCut = 0, firstCut = -1;
        static int resetMargin = -1, cancelMargin = -1, frameDifferences = -1;
        static bool shown = false;
        // `program` may be captured by reference because the driver runs while runPreferences is
        // still on the stack, and the hook that calls it is gone before that returns.
        ASSERT_TRUE(runPreferences(window, [&program](HWND sheet) {
            if (!clickTab(sheet, kLagoonTab))
                return;
            HWND page = currentPage(sheet);
            // The counts are taken from the screen, so they wait until all the labels show there
            // as drawn. Read earlier, a label still unpainted would count as one without text.
            shown = programX11::pumpDialogUntil(sheet, [page] {
                for (const Label& l : labels)
                    if (!preferencesShownAsDrawn(GetDlgItem(page, l.id)))
                        return false;
                return true;
            });
            for (Label& l : labels) {
                HWND item = GetDlgItem(page, l.id);
                GetWindowRect(item, &l.box);
                const programX11::WindowPixels p = preferencesClientOnScreen(item);
                l.textPixels =
                    programX11::countWithin(p, 0, 0, p.width, p.height, &preferencesTextPixel);
                // The labels are left-aligned or centred: a text too long
                // for its label runs on past the label's right edge.
                l.atEdges = programX11::countWithin(p, p.width - 1, 0, p.width, p.height,
                                                    &preferencesTextPixel);
            }
            // The list, a page at a time from its top.
            HWND list = GetDlgItem(page, 1037);
            listRows = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
            RECT client{};
            GetClientRect(list, &client);
            // There is no step in the loop head: `top` moves to the first row not yet seen whole.
            // With 45 rows and 20 to a page the tops are 0, 20 and 40. If the list cannot scroll
            // row 40 to its top, checking still starts at row 40, so no row is counted twice.
            for (int top = 0; top < listRows;) {
                SendMessageW(list, LB_SETTOPINDEX, WPARAM(top), 0);
                UpdateWindow(list);
                if (!programX11::pumpDialogUntil(sheet,
                                                 [list] { return preferencesShownAsDrawn(list); }))
                    return;
                const programX11::WindowPixels p = preferencesClientOnScreen(list);
                int next = top;
                for (int i = top; i < listRows; ++i) {
                    RECT row{};
                    SendMessageW(list, LB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&row));
                    // A row partly below the client area is left for the next pass, where it is
                    // seen whole.
                    if (row.bottom > client.bottom)
                        break;
                    next = i + 1;
                    ++rowsChecked;
                    // The row's text is clipped a pixel short of its right
                    // end, where the focus frame runs: the two columns
                    // before hold the row's background only unless a
                    // command runs on past them.
                    const uint32_t background = p.at(row.right - 2, row.top + 1) & 0xFFFFFFu;
                    bool cut = false;
                    // For a row from 32 to 48 with its right end at 180, columns 177 and 178 are
                    // compared over rows 33 to 46 with the pixel at (178, 33). The background is
                    // taken from the row itself, so a row drawn in another colour, such as a
                    // selected one, is judged by its own.
                    for (int y = row.top + 1; y < row.bottom - 1; ++y)
                        for (int x = row.right - 3; x < row.right - 1; ++x)
                            cut = cut || (p.at(x, y) & 0xFFFFFFu) != background;
                    if (cut && firstCut < 0)
                        firstCut = i;
                    rowsCut += cut;
                }
                // Not one whole row fitted, so `top` would stay where it is and the loop would not
                // end. Returning leaves rowsChecked short of listRows, which fails the test.
                if (next == top)
                    return;
                top = next;
            }
            // Reset and Cancel, the same size and look.
            RECT sheetClient{};
            GetClientRect(sheet, &sheetClient);
            HWND reset = GetDlgItem(sheet, 3099), cancel = GetDlgItem(sheet, IDCANCEL);
            RECT r{}, c{};
            GetWindowRect(reset, &r);
            GetWindowRect(cancel, &c);
            POINT origin{0, 0};
            ClientToScreen(sheet, &origin);
            // Both margins are measured to the sheet's client area: with its left at 100 and a
            // width of 400, a Reset starting at 110 and a Cancel ending at 490 both give 10.
            resetMargin = int(r.left - origin.x);
            cancelMargin = int(origin.x + sheetClient.right - c.right);
            // Buttons of different size are not compared; frameDifferences then stays -1 and fails
            // the check for 0.
            if (r.right - r.left == c.right - c.left && r.bottom - r.top == c.bottom - c.top) {
                const programX11::WindowPixels a = programX11::screenPixelsOver(r);
                const programX11::WindowPixels b = programX11::screenPixelsOver(c);
                frameDifferences = 0;
                // Compares the outer two pixels on each side only, since the captions inside
                // differ.
                for (int y = 0; y < a.height; ++y)
                    for (int x = 0; x < a.width; ++x)
                        if (x < 2 || y < 2 || x >= a.width - 2 || y >= a.height - 2)
                            frameDifferences +=
                                (a.at(x, y) & 0xFFFFFFu) != (b.at(x, y) & 0xFFFFFFu);
            }
            // The page as it was checked, kept with the scratch folder when
            // the test fails.
            platSnapshotWindowToPng(sheet, program.folder() + "/lagoon-page.png");
            // Comes last, because the pixel reads and the kept picture need the sheet open. Cancel
            // leaves the settings as they were.
            pressSheetButton(sheet, IDCANCEL);
        }));
        EXPECT_TRUE(shown) << "the page's labels came on the screen";
        for (size_t i = 0; i < std::size(labels); ++i) {
            const Label& l = labels[i];
            SCOPED_TRACE("label " + std::to_string(l.id));
            EXPECT_GT(l.textPixels, 10) << "its text shows";
            EXPECT_EQ(l.atEdges, 0) << "its text runs to its right edge and is cut there";
            // Starting at i + 1 takes each pair once. Right and bottom edges are exclusive, so
            // labels that merely touch, one ending at 50 and the next starting there, do not
            // overlap.
            for (size_t j = i + 1; j < std::size(labels); ++j) {
                const RECT& o = labels[j].box;
                const bool overlap = l.box.left < o.right && o.left < l.box.right &&
                                     l.box.top < o.bottom && o.top < l.box.bottom;
                EXPECT_FALSE(overlap) << "it lies over label " << labels[j].id;
            }
        }
        EXPECT_GT(listRows, 20);
        // Gives the next check its meaning: no row cut counts only if all the rows were looked at.
        EXPECT_EQ(rowsChecked, listRows) << "every command was seen";
        EXPECT_EQ(rowsCut, 0) << "the first command cut at the list's edge is row " << firstCut;
        // Also rules out the case where neither margin was measured: both start at -1 and would
        // pass as equal below.
        EXPECT_GE(cancelMargin, 4);
        EXPECT_EQ(resetMargin, cancelMargin) << "Reset stands as far in as Cancel";
        EXPECT_EQ(frameDifferences, 0) << "Reset's frame shows whole, as Cancel's";
    }
    program.stop();
}

TEST(PreferencesX11, TheLagoonPageShowsEveryTextWhole) {
    programX11::expectSessionPasses("PreferencesX11Session.TheLagoonPageShowsEveryTextWhole",
                                    "PREFERENCES_LAGOON_TEXT_SESSION");
}

// The cloud storage page shows on a computer without a service: its
// placeholders replaced, a message that no service is configured, and the
// storage switch open to change. Ticked and OK'd, the switch is kept: the
// second run of the program shows it ticked.
TEST(PreferencesX11Session, TheCloudPageKeepsItsSwitchWithoutAService) {
    const char* folder = std::getenv("PREFERENCES_FOLDER");
    const char* run = std::getenv("PREFERENCES_RUN");
    if (!folder || !run)
        GTEST_SKIP() << "only as a session of the cloud page test";
    const bool first = std::string(run) == "first";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepareIn(folder));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        preferencesSettle();
        static bool onCloudTab = false, switchEnabled = false, tickedBefore = true;
        static bool tickedAfter = false;
        static std::u16string buttonText, messageText;
        static int messageInk = 0, markChange = 0;
        // tickedBefore starts true, which fails the first run if the driver stops early. The
        // second run expects true, so there onCloudTab, still false, is what reports it.
        onCloudTab = switchEnabled = tickedAfter = false;
        tickedBefore = true;
        messageInk = markChange = 0;
        buttonText.clear();
        messageText.clear();
        // Declared and then assigned, because a static's initialiser runs once only; the driver
        // captures nothing and could not read the local `first`.
        static bool firstRun = false;
        firstRun = first;
        ASSERT_TRUE(runPreferences(window, [](HWND sheet) {
            if (!clickTab(sheet, kCloudTab))
                return;
            HWND page = currentPage(sheet);
            onCloudTab = GetDlgItem(page, 1096) != nullptr;
            HWND box = GetDlgItem(page, 1096);
            switchEnabled = IsWindowEnabled(box) != FALSE;
            char16_t buffer[256] = {};
            GetDlgItemTextW(page, 1097, buffer, 256);
            // Copied out at once, since the same buffer takes the next text.
            buttonText = buffer;
            GetDlgItemTextW(page, 1101, buffer, 256);
            messageText = buffer;
            // Waits for the same amount of ink that is asked for after the sheet, more than 20
            // pixels. The wait's result is not used; the count is taken again below, so a message
            // that never shows is reported with its number.
            programX11::pumpDialogUntil(sheet, [page] {
                const programX11::WindowPixels shown =
                    preferencesClientOnScreen(GetDlgItem(page, 1101));
                return programX11::countWithin(shown, 0, 0, shown.width, shown.height,
                                               preferencesTextPixel) > 20;
            });
            const programX11::WindowPixels message =
                preferencesClientOnScreen(GetDlgItem(page, 1101));
            messageInk = programX11::countWithin(message, 0, 0, message.width, message.height,
                                                 preferencesTextPixel);
            // Has to be read before the click: in the first run it shows that the switch starts
            // off, in the second that it was kept.
            tickedBefore = IsDlgButtonChecked(page, 1096) == BST_CHECKED;
            if (!firstRun) {
                pressSheetButton(sheet, IDCANCEL);
                return;
            }
            // Here the box is compared with itself before and after the click, where
            // markDifference compares two buttons side by side.
            const PreferencesPicture before = preferencesSnapshot(box);
            programX11::clickItemCentre(box);
            programX11::pumpDialogUntil(
                sheet, [page] { return IsDlgButtonChecked(page, 1096) == BST_CHECKED; });
            // A second wait, because the box can report its new state before it is repainted.
            // Equal sizes are asked for, so a picture of another size or an empty one does not
            // pass for a changed one.
            programX11::pumpDialogUntil(sheet, [box, &before] {
                const PreferencesPicture now = preferencesSnapshot(box);
                return now.pixels.size() == before.pixels.size() && now.pixels != before.pixels;
            });
            tickedAfter = IsDlgButtonChecked(page, 1096) == BST_CHECKED;
            const PreferencesPicture after = preferencesSnapshot(box);
            for (int y = 0; y < std::min(before.height, after.height); ++y)
                for (int x = 0; x < std::min(14, std::min(before.width, after.width)); ++x)
                    markChange += before.at(x, y) != after.at(x, y);
            // The first run must end with OK: that stores the switch for the second run to find.
            pressSheetButton(sheet, IDOK);
        }));
        EXPECT_TRUE(onCloudTab) << "the cloud storage page is offered";
        EXPECT_TRUE(switchEnabled);
        EXPECT_EQ(buttonText, u"Sign in...");
        EXPECT_NE(messageText.find(u"No cloud storage service is configured"), std::u16string::npos)
            << std::string(ktString::IString(messageText.c_str()).asUTF8());
        EXPECT_GT(messageInk, 20) << "the message shows";
        if (first) {
            EXPECT_FALSE(tickedBefore);
            EXPECT_TRUE(tickedAfter);
            EXPECT_GT(markChange, 4) << "the tick shows";
            EXPECT_TRUE(userPreferenceBool(u"Cloud Storage Enabled"));
        } else {
            EXPECT_TRUE(tickedBefore) << "kept in the preferences file";
        }
    }
    program.stop();
}

TEST(PreferencesX11, TheCloudPageKeepsItsSwitchWithoutAService) {
    // The variables have the same names as for the first sheet test; the session named here
    // decides which test reads them, and the folder pattern is its own.
    programX11::expectSessionPassesAcrossARestart(
        "PreferencesX11Session.TheCloudPageKeepsItsSwitchWithoutAService", "/tmp/qcloudpage-XXXXXX",
        "PREFERENCES_FOLDER", "PREFERENCES_RUN");
}
