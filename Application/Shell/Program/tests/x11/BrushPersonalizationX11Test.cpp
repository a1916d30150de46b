/*
 * Drives the running program with real mouse clicks and key presses and judges it by the pixels
 * the X server shows. The session test does the work and skips itself unless its environment
 * variable is set; the plain test at the end names that test and variable to the shared support
 * code. The icon dialog is handled from an idle hook that runs while the dialog is open, so the
 * hook stores what it sees in one global record and the test body checks it after the dialog has
 * closed. Icon pictures are loaded from their files and compared with the screen, and polling
 * covers the delay before the display catches up.
 */
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Editors/TpBrushEditorController.h"
#include "Application/Editors/Win32/TpWin32BrushEditorDialog.h"
#include "Application/Editors/Win32/TpWin32BrushPersonalizationDialog.h"
#include "Application/Editors/Win32/TpWin32TransparentBackgroundImage.h"
#include "Application/Editors/Win32/TpWinBrushEditorController.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLibraryHooks.h"
#include "Application/Overlays/MarkingMenu/TpMMCommand.h"
#include "Application/Overlays/MarkingMenu/TpMMCommandCatalogue.h"
#include "Application/Presets/TpBrushPreset.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/Tools/TpMMPresetCommand.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Shell/TpBrushPresetIconManager.h"
#include "Application/Shell/Win32/TpWinBrushPresetIconManager.h"

#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using ktString::IString;

namespace {

void brushPersonalizationSettle() {
    programX11::settleProgram(8);
}

// Null while no editor controller exists or when it is not the Win32 one, so it can be polled
// until the menu command has created the dialog.
TpWin32BrushEditorDialog* brushPersonalizationEditorDialog() {
    auto* editor = dynamic_cast<TpWinBrushEditorController*>(existingBrushEditorController());
    return editor ? editor->dialog() : nullptr;
}

// A COLORREF keeps red in its lowest byte, while the pixels compared here keep it in the highest
// of three. 0x00D77800 becomes 0x0078D7.
uint32_t brushPersonalizationRgbOf(COLORREF c) {
    return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

// Each channel has to be within the tolerance by itself. 0x102030 and 0x13202E differ by 3, 0 and
// 2, so they are near at tolerance 3 but not at 2.
bool brushPersonalizationNear(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

// How the item on the screen shows the named icon: of the icon's opaque
// pixels that fall inside the item (the picture is centred in it), the
// share the screen shows within 3 levels. -1 when the icon cannot be read.
double iconMatch(HWND item, const IString& iconFile, int dx = 0, int dy = 0) {
    std::unique_ptr<Gdiplus::Bitmap> icon(
        TpWinBrushPresetIconManager::instance()->loadIconPicture(iconFile));
    // -1 lies below every real share, so the waits for more than 0.9 simply stay unsatisfied.
    if (!icon)
        return -1;
    const programX11::WindowPixels shown = programX11::screenPixelsOverWindow(item);
    const int w = int(icon->GetWidth()), h = int(icon->GetHeight());
    // An icon larger than the item gives a negative start. A 48-pixel icon in a 40-pixel item
    // starts at -4, and its first and last four columns fall outside.
    const int left = (shown.width - w) / 2 + dx, top = (shown.height - h) / 2 + dy;
    int opaque = 0, same = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int sx = left + x, sy = top + y;
            // Cropped pixels are left out of the opaque count too, so an icon cut off by its item
            // can still reach a share of 1.0.
            if (sx < 0 || sy < 0 || sx >= shown.width || sy >= shown.height)
                continue;
            Gdiplus::Color c;
            icon->GetPixel(x, y, &c);
            // A partly transparent pixel is blended with whatever lies behind it, so its colour on
            // the screen cannot be told from the icon alone.
            if (c.GetA() != 255)
                continue;
            ++opaque;
            const uint32_t want = uint32_t(c.GetR()) << 16 | uint32_t(c.GetG()) << 8 | c.GetB();
            same += brushPersonalizationNear(shown.at(sx, sy) & 0xFFFFFF, want, 3);
        }
    // With no opaque pixel inside the item the result is 0.0 instead of a division by zero; 950
    // matches out of 1000 give 0.95.
    return opaque ? double(same) / opaque : 0.0;
}

// Pixels of a colour in a rectangle of a picture.
int brushPersonalizationPixelsOfColour(const programX11::WindowPixels& picture, const RECT& r,
                                       uint32_t rgb) {
    int n = 0;
    // The rectangle is clipped to the picture, so a row that is partly scrolled out of view never
    // reads outside the pixels. Right and bottom are exclusive.
    for (int y = std::max<int>(0, r.top); y < std::min<int>(picture.height, r.bottom); ++y)
        for (int x = std::max<int>(0, r.left); x < std::min<int>(picture.width, r.right); ++x)
            n += brushPersonalizationNear(picture.at(x, y) & 0xFFFFFF, rgb, 2);
    return n;
}

// Filled in by the dialog hook and read after the dialog has closed. The defaults for the
// template, rows, chosen row and picture share all fail their checks, so a hook that never ran
// cannot pass for a good run.
struct PersonalizationRun {
    uint32_t templateId = 0;
    int rows = 0;
    int chosenRow = -1;
    std::u16string chosenName;
    int highlightInChosen = 0;
    // Measured on row index 1, the row directly above the clicked one, not on row 0.
    int highlightInFirst = 0;
    bool okEnabled = false;
    double normalShowsIcon = 0;
};
// The hook's lambda captures nothing, so it reports through this object.
PersonalizationRun gBrushPersonalizationRun;

} // namespace

// The running program: Window > "Brush Properties" shows the current
// brush's icon beside its name, framed in two tones; "Edit..." clicked
// with the mouse opens "Identify Custom Brush", a click in its icon list
// selects that row (the list draws it highlighted) and shows the icon's
// picture; OK makes it the brush's icon, which the editor then shows.
TEST(BrushPersonalizationX11Session, EditChoosesAnIconThatTheEditorShows) {
    if (!std::getenv("BRUSH_PERSONALIZATION_SESSION"))
        GTEST_SKIP() << "only as the session of the brush personalisation test";
    programX11::ProgramSession program;
    // A fatal assertion inside a helper returns only from that helper; the wrapper makes the test
    // stop as well.
    ASSERT_NO_FATAL_FAILURE(program.prepare("qbrushicon"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        brushPersonalizationSettle();
        programX11::pressChord({VK_CONTROL, 'N'});
        brushPersonalizationSettle();
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Window", u"Brush &Properties"));
        ASSERT_TRUE(programX11::settleProgramUntil(
            [] { return brushPersonalizationEditorDialog() != nullptr; }));
        TpWin32BrushEditorDialog* dialog = brushPersonalizationEditorDialog();
        HWND editor = dialog->getHwnd();
        HWND iconItem = GetDlgItem(editor, 1172);
        ASSERT_TRUE(iconItem && dialog->brushIcon());
        ASSERT_TRUE(dialog->brushIcon()->hasImage()) << "the brush shows no icon";

        // The edited brush's own icon (its type's, as it has none of its own).
        TpBrushEditorController* brushEditor = existingBrushEditorController();
        ASSERT_NE(brushEditor, nullptr);
        const TpBrushParameters before = brushEditor->editedParameters();
        IString iconName;
        // The icon is resolved in two steps, from parameters to icon name and from name to file
        // name, and iconMatch loads the picture by that file name.
        TpBrushPresetIconManager::iconNameForParameters(before, iconName);
        IString iconFile;
        TpBrushPresetIconManager::iconFileName(iconName, iconFile);
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return iconMatch(iconItem, iconFile) > 0.9; }))
            << "the icon item does not show " << iconFile.asUTF8() << " ("
            << iconMatch(iconItem, iconFile) << ")";

        // Installed before "Edit..." is clicked, since the dialog must find the hook in place when
        // it opens.
        platSetDialogIdleHook([](HWND personal, uint32_t id) {
            gBrushPersonalizationRun.templateId = id;
            HWND list = GetDlgItem(personal, TpWin32BrushPersonalizationDialog::kIconList);
            gBrushPersonalizationRun.rows = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
            // Without a third row there is nothing to click. Cancelling closes the dialog instead
            // of leaving it open, and as no icon gets set, the test then fails at its wait for
            // personalizedIcon.
            if (gBrushPersonalizationRun.rows < 3) {
                EndDialog(personal, IDCANCEL);
                return;
            }
            // The third row: an icon file of the icon folders.
            const int row = 2;
            RECT r{};
            SendMessageW(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
            // The item rectangle is in the list's client coordinates, while the click needs screen
            // coordinates. A row from (0, 32) to (200, 48) has its centre at (100, 40) before the
            // conversion.
            POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            ClientToScreen(list, &p);
            programX11::clickScreenPoint(p.x, p.y);
            programX11::pumpDialogUntil(personal, [&] {
                return SendMessageW(list, LB_GETCURSEL, 0, 0) == row;
            });
            // Read again after the wait, so that a wait that ran out records the row really
            // selected and the later check reports it.
            gBrushPersonalizationRun.chosenRow = int(SendMessageW(list, LB_GETCURSEL, 0, 0));
            // LB_GETTEXT takes no buffer size, so the row's text has to fit in 259 characters and
            // a terminator. It is read by row index, not from the selection.
            char16_t text[260] = {};
            SendMessageW(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
            gBrushPersonalizationRun.chosenName = text;
            RECT first{};
            SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&first));
            const uint32_t highlight = brushPersonalizationRgbOf(GetSysColor(COLOR_HIGHLIGHT));
            // The icon and text cover part of the highlight, so a third of the row is enough. A
            // row of 200 by 16 pixels needs more than 1066.
            programX11::pumpDialogUntil(personal, [&] {
                return brushPersonalizationPixelsOfColour(programX11::screenPixelsOverWindow(list),
                                                          r, highlight) >
                       (r.right - r.left) * (r.bottom - r.top) / 3;
            });
            // Both rows are counted in one capture, so the two numbers describe the same moment.
            const programX11::WindowPixels listShown = programX11::screenPixelsOverWindow(list);
            gBrushPersonalizationRun.highlightInChosen =
                brushPersonalizationPixelsOfColour(listShown, r, highlight);
            gBrushPersonalizationRun.highlightInFirst =
                brushPersonalizationPixelsOfColour(listShown, first, highlight);
            gBrushPersonalizationRun.okEnabled = IsWindowEnabled(GetDlgItem(personal, IDOK));
            // The list's text is the icon name, which resolves to a file in the same way as the
            // brush's own icon.
            IString file;
            TpBrushPresetIconManager::iconFileName(IString(text), file);
            HWND normal = GetDlgItem(personal, TpWin32BrushPersonalizationDialog::kNormalImage);
            programX11::pumpDialogUntil(personal, [&] { return iconMatch(normal, file) > 0.9; });
            gBrushPersonalizationRun.normalShowsIcon = iconMatch(normal, file);
            programX11::clickItemCentre(GetDlgItem(personal, IDOK));
            platSyncDisplay();
        });
        programX11::clickItemCentre(GetDlgItem(editor, 1002));
        // This relies on the brush starting without a personalised icon; if it had one, the wait
        // would end at once, before the dialog had done anything.
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return !brushEditor->editedParameters().personalizedIcon.isEmpty(); }, 15.0));
        // Removed here so that no dialog opened later, such as the one for Export, is driven by
        // these steps.
        platSetDialogIdleHook(nullptr);
        EXPECT_EQ(gBrushPersonalizationRun.templateId, 2050u);
        EXPECT_GE(gBrushPersonalizationRun.rows, 3);
        EXPECT_EQ(gBrushPersonalizationRun.chosenRow, 2);
        EXPECT_GT(gBrushPersonalizationRun.highlightInChosen, 0)
            << "the clicked row is not drawn selected";
        EXPECT_EQ(gBrushPersonalizationRun.highlightInFirst, 0) << "another row is drawn selected";
        EXPECT_TRUE(gBrushPersonalizationRun.okEnabled);
        EXPECT_GT(gBrushPersonalizationRun.normalShowsIcon, 0.9)
            << "the chosen icon's picture does not show";

        const TpBrushParameters after = brushEditor->editedParameters();
        EXPECT_EQ(std::u16string(after.personalizedIcon.asWChar()),
                  gBrushPersonalizationRun.chosenName);
        // The editor's parameters were checked above; this checks the brush in use, which has to
        // carry the new icon as well.
        EXPECT_EQ(std::u16string(currentBrushParameters().personalizedIcon.asWChar()),
                  gBrushPersonalizationRun.chosenName)
            << "the brush tool did not take the new icon";
        IString newFile;
        TpBrushPresetIconManager::iconFileName(after.personalizedIcon, newFile);
        EXPECT_TRUE(programX11::settleProgramUntil(
            [&] { return iconMatch(iconItem, newFile) > 0.9; }))
            << "the editor does not show the new icon (" << iconMatch(iconItem, newFile) << ")";
        // The marking menus' command of the brush follows: its icon is the
        // new icon's marking-menu picture.
        {
            TpBrushPresetLibrary& presets = TpBrushPresetLibrary::instance();
            const TpBrushPreset* personalised = presets.presetById(brushEditor->currentBrushId());
            ASSERT_NE(personalised, nullptr);
            // The expected entry is built afresh from the preset, then compared with the one the
            // catalogue holds under the same command id. An entry not refreshed after the edit
            // would still name the old image.
            TpMMPresetCommand expected;
            presets.fillCommandEntry(*personalised, expected,
                                     TpBrushPresetLibrary::CommandLabel::DisplayName);
            const TpMMCommand* command = TpMMCommandCatalogue::lookup(expected.commandId);
            ASSERT_NE(command, nullptr);
            EXPECT_EQ(std::u16string(command->normalImage.asWChar()),
                      std::u16string(expected.normalImage.asWChar()))
                << "the marking menus keep the brush's old icon";
        }

        // Export... (shown for a do-it-yourself brush) clicked with the mouse
        // writes an archive that the brush set import of the library reads
        // back as one more brush.
        TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
        ASSERT_TRUE(library.insertGroup(u"Mine", library.groupCount() - 1, false));
        // The count is read again after the insertion. With five groups, 4 is passed above and the
        // new group is then taken to be index 5, the last.
        const int32_t mine = library.groupCount() - 1;
        int32_t diy = -1;
        ASSERT_TRUE(library.addDiyPreset(mine, 2, diy));
        // Tested first because the next line calls through it.
        ASSERT_TRUE(brushLibraryHooks().selectBrushPreset);
        brushLibraryHooks().selectBrushPreset(diy);
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return IsWindowVisible(GetDlgItem(editor, 1171)); }))
            << "the do-it-yourself brush shows no Export";
        // The path has no extension, as the program is expected to add ".zip". The rule has to be
        // set before the click, because it answers the file dialog that Export opens; the quotes
        // keep the space inside the path.
        const std::string archive = program.folder() + "/Exported Brush";
        ASSERT_TRUE(platSetFileDialogRulesText("savefile * \"" + archive + "\"\n"));
        programX11::clickItemCentre(GetDlgItem(editor, 1171));
        EXPECT_TRUE(programX11::settleProgramUntil(
            [&] { return std::filesystem::exists(archive + ".zip"); }, 10.0))
            << "Export wrote no archive";
        platSetFileDialogRulesText("");
        // Brushes are totalled over all groups before and after the import, so the check does not
        // depend on which group receives the new one.
        int32_t brushes = 0;
        for (int32_t i = 0; i < library.groupCount(); ++i)
            brushes += library.presetCount(i);
        const int32_t set = library.groupCount() - 1;
        EXPECT_TRUE(library.importIntoGroup(IString((archive + ".zip").c_str(), ktString::UTF8),
                                            set));
        int32_t brushesAfter = 0;
        for (int32_t i = 0; i < library.groupCount(); ++i)
            brushesAfter += library.presetCount(i);
        // Exactly one more: an unchanged total means nothing was read, and a larger one that the
        // archive held more than the exported brush.
        EXPECT_EQ(brushesAfter, brushes + 1) << "the archive did not read back as a brush";
        programX11::keepSnapshotOnFailure(editor, program.folder(), "editor.png");
    }
    // Called after the inner block has ended, so the strings and parameter copies made there are
    // destroyed before the program stops.
    program.stop();
}

// The test name and the variable are plain strings, so renaming the session test or its variable
// means changing them here too.
TEST(BrushPersonalizationX11, EditChoosesAnIconThatTheEditorShows) {
    programX11::expectSessionPasses(
        "BrushPersonalizationX11Session.EditChoosesAnIconThatTheEditorShows",
        "BRUSH_PERSONALIZATION_SESSION");
}
