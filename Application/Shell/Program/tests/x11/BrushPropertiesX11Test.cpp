#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Editors/TpBrushEditorController.h"
#include "Application/Editors/Win32/TpWin32BrushEditorDialog.h"
#include "Application/Editors/Win32/TpWinBrushEditorController.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLayoutItem.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLineLayout.h"
#include "Application/PaneViews/BrushPane/TpBrushPane.h"
#include "Application/PaneViews/BrushPane/TpBrushPaneController.h"
#include "Application/Panes/TpPane.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void brushPropertiesSettle() {
    programX11::settleProgram(8);
}

// How many rows of the window's column a stroke along a row near `row`
// darkens: its width on the screen.
int strokeWidthNear(const programX11::WindowPixels& picture, const RECT& frame, int column,
                    int row) {
    int dark = 0;
    for (int y = row - 40; y <= row + 40; ++y)
        dark += programX11::brightnessOf(picture.at(column - frame.left, y - frame.top)) < 600;
    return dark;
}

// The screen pixels over a dialog item.
programX11::WindowPixels itemPixels(HWND item) {
    return programX11::screenPixelsOverWindow(item);
}

int brushPropertiesDifferingPixels(const programX11::WindowPixels& a,
                                   const programX11::WindowPixels& b) {
    if (a.width != b.width || a.height != b.height)
        return -1;
    int changed = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        changed += a.pixels[i] != b.pixels[i];
    return changed;
}

int brushPropertiesDarkPixels(const programX11::WindowPixels& picture) {
    int dark = 0;
    for (uint32_t p : picture.pixels)
        dark += programX11::brightnessOf(p) < 400;
    return dark;
}

// Chooses the first brush of the brush pane's column that is not the
// current one, with a click on it.
void chooseBrushInPane() {
    TpBrushPane* pane = getBrushPaneController().pane();
    ASSERT_NE(pane, nullptr);
    auto* native = dynamic_cast<ktUI::WinPanelWindow*>(pane->implementation());
    ASSERT_TRUE(native && native->hwnd());
    RECT box;
    GetWindowRect(native->hwnd(), &box);
    ASSERT_FALSE(pane->brushLines().empty());
    TpBrushLineLayout* column = pane->brushLines()[0];
    TpBrushLayoutItem* item = nullptr;
    for (int i = 0; i < int(column->itemCount()) && !item; ++i)
        if (column->itemAt(i)->presetId() != currentBrushId())
            item = column->itemAt(i);
    ASSERT_NE(item, nullptr);
    ktUI::Rectangle slot;
    ASSERT_TRUE(findItemRect(pane, item, slot));
    programX11::clickScreenPoint(box.left + int(slot.x() + slot.width() / 2),
                                 box.top + int(slot.y() + slot.height() / 2));
    ASSERT_TRUE(programX11::settleProgramUntil([&] {
        return currentBrushId() == item->presetId();
    })) << "the click chose the brush under it";
}

TpWin32BrushEditorDialog* brushPropertiesEditorDialog() {
    auto* editor = dynamic_cast<TpWinBrushEditorController*>(existingBrushEditorController());
    return editor ? editor->dialog() : nullptr;
}

} // namespace

// The running program, with the brush it starts with and then with one
// chosen in the pane: a stroke; Window > "Brush Properties" chosen with the
// mouse shows the editor with the brush's sample stroke; for the chosen
// brush the first slider's thumb dragged to the right by the mouse makes
// the preview and the next stroke wider and a click on the up-down's arrow
// steps the slider by one; Cancel hides the editor, the brush is the one
// in use before and the stroke after it is as thin as the first again.
TEST(BrushPropertiesX11Session, SliderWidensTheBrushAndCancelRestoresIt) {
    if (!std::getenv("BRUSH_PROPERTIES_SESSION"))
        GTEST_SKIP() << "only as the session of the brush properties test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qbrushprops"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        brushPropertiesSettle();
        const POINT centre = programX11::clientCentreOnScreen(window);
        RECT frame;
        GetWindowRect(window, &frame);
        const POINT rest{centre.x + 250, centre.y + 200};
        platX11FakeMotion(rest.x, rest.y);
        programX11::pressChord({VK_CONTROL, 'N'});
        brushPropertiesSettle();
        ASSERT_NE(controller.document(), nullptr);
        // With the starting brush (no preset chosen yet: the editor edits
        // the brush in use, and Cancel gives it back), then with a brush
        // chosen in the pane.
        for (const bool chosen : {false, true}) {
            SCOPED_TRACE(chosen ? "a chosen brush" : "the starting brush");
            if (chosen) {
                platSetAutoAnswerRulesText("messagebox \"Do you want to save*\" no\n");
                programX11::pressChord({VK_CONTROL, 'N'});
                brushPropertiesSettle();
                platSetAutoAnswerRulesText("");
                ASSERT_NO_FATAL_FAILURE(chooseBrushInPane());
                platX11FakeMotion(rest.x, rest.y);
                brushPropertiesSettle();
            }
            const int left = centre.x;
            const int right = centre.x + 250;
            const int column = centre.x + 125;

            programX11::dragAlongRow(centre.y - 150, left, right);
            platX11FakeMotion(rest.x, rest.y);
            brushPropertiesSettle();
            const int thin = strokeWidthNear(programX11::displayedPixelsOf(window), frame, column,
                                             centre.y - 150);
            ASSERT_GT(thin, 0) << "the first stroke shows";
            const TpBrushParameters original = currentBrushParameters();

            ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Window", u"Brush &Properties"));
            brushPropertiesSettle();
            ASSERT_TRUE(isBrushEditorShown());
            TpWin32BrushEditorDialog* dialog = brushPropertiesEditorDialog();
            ASSERT_NE(dialog, nullptr);
            HWND editor = dialog->getHwnd();
            ASSERT_TRUE(IsWindowVisible(editor));
            RECT editorRect;
            GetWindowRect(editor, &editorRect);
            EXPECT_LT(editorRect.right, left) << "the editor stands clear of the strokes";
            HWND preview = GetDlgItem(editor, 1073);
            // Read and clicked once the display shows the editor: a window
            // manager maps it in its own time, each time it is shown.
            (void)programX11::settleProgramUntil(
                [&] {
                    return programX11::shownWhereHeld(editor) &&
                           brushPropertiesDarkPixels(itemPixels(preview)) > 50;
                },
                20.0);
            ASSERT_TRUE(programX11::shownWhereHeld(editor))
                << "the editor never came on the screen";
            const programX11::WindowPixels shown = itemPixels(preview);
            EXPECT_GT(brushPropertiesDarkPixels(shown), 50)
                << "the preview shows the sample stroke";

            // The size of a chosen brush follows its slider. (The starting
            // brush's record is the pen's template: the editor shows and
            // edits it, and Cancel below must give it back unchanged.)
            if (chosen) {
                // The meta page of an ordinary brush: its first slider is the size.
                TpWin32Dialog* meta = dialog->page(TpWin32BrushEditorDialog::ParameterPage);
                ASSERT_NE(meta, nullptr);
                ASSERT_EQ(dialog->currentPage(), meta);
                HWND slider = meta->getItem(1006);
                ASSERT_TRUE(IsWindowVisible(slider));
                const programX11::WindowPixels pageBefore = itemPixels(meta->getHwnd());
                RECT thumb{};
                SendMessageW(slider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
                POINT grab{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
                ClientToScreen(slider, &grab);
                RECT track;
                GetWindowRect(slider, &track);
                const int before = static_cast<int>(SendMessageW(slider, TBM_GETPOS, 0, 0));
                programX11::pressAt(grab);
                programX11::moveTo(grab, POINT{grab.x + (track.right - grab.x) * 2 / 3, grab.y});
                platX11FakeButton(1, false);
                brushPropertiesSettle();
                const int after = static_cast<int>(SendMessageW(slider, TBM_GETPOS, 0, 0));
                EXPECT_GT(after, before);
                EXPECT_GT(currentBrushParameters().maxRadius, original.maxRadius)
                    << "the brush took the new size";
                EXPECT_GT(brushPropertiesDifferingPixels(shown, itemPixels(preview)), 50)
                    << "the preview follows";
                EXPECT_GT(brushPropertiesDifferingPixels(pageBefore, itemPixels(meta->getHwnd())),
                          10)
                    << "the slider and its label moved";

                platX11FakeMotion(rest.x, rest.y);
                programX11::dragAlongRow(centre.y - 30, left, right);
                platX11FakeMotion(rest.x, rest.y);
                brushPropertiesSettle();
                const int wide = strokeWidthNear(programX11::displayedPixelsOf(window), frame,
                                                 column, centre.y - 30);
                EXPECT_GT(wide, thin + 2) << "widths " << thin << " then " << wide;

                // The up-down's upper arrow steps the slider by one position.
                HWND arrows = meta->getItem(1013);
                RECT a;
                GetWindowRect(arrows, &a);
                const int stepped = static_cast<int>(SendMessageW(slider, TBM_GETPOS, 0, 0));
                const programX11::WindowPixels pageStepped = itemPixels(meta->getHwnd());
                programX11::clickScreenPoint((a.left + a.right) / 2, a.top + 3);
                brushPropertiesSettle();
                EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), stepped + 1);
                EXPECT_GT(brushPropertiesDifferingPixels(pageStepped, itemPixels(meta->getHwnd())),
                          0);
            }

            // Cancel: the editor goes and the brush is the one before.
            programX11::clickItemCentre(GetDlgItem(editor, IDCANCEL));
            brushPropertiesSettle();
            EXPECT_FALSE(isBrushEditorShown());
            EXPECT_FALSE(IsWindowVisible(editor));
            EXPECT_EQ(currentBrushParameters().maxRadius, original.maxRadius);
            platX11FakeMotion(rest.x, rest.y);
            programX11::dragAlongRow(centre.y + 90, left, right);
            platX11FakeMotion(rest.x, rest.y);
            brushPropertiesSettle();
            const int again = strokeWidthNear(programX11::displayedPixelsOf(window), frame, column,
                                              centre.y + 90);
            EXPECT_LE(std::abs(again - thin), 1) << "widths " << thin << " then " << again;
            EXPECT_EQ(currentBrushParameters().minRadius, original.minRadius);
            EXPECT_EQ(currentBrushParameters().maxOpacity, original.maxOpacity);
            EXPECT_EQ(currentBrushParameters().minOpacity, original.minOpacity);
            EXPECT_EQ(currentBrushParameters().mediaType, original.mediaType);
            programX11::keepSnapshotOnFailure(window, program.folder(), "strokes.png");
            programX11::keepSnapshotOnFailure(editor, program.folder(), "editor.png");
        }
    }
    program.stop();
}

TEST(BrushPropertiesX11, SliderWidensTheBrushAndCancelRestoresIt) {
    programX11::expectSessionPasses(
        "BrushPropertiesX11Session.SliderWidensTheBrushAndCancelRestoresIt",
        "BRUSH_PROPERTIES_SESSION");
}
