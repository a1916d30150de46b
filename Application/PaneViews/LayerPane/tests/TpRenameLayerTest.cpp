// The Name Layer dialog run by the rename command, driven headless.
#include "Application/PaneViews/LayerPane/tests/LayerPaneTestSupport.h"

#include "Application/Actions/TpRenameLayerAction.h"
#include "Application/Dialogs/Win32/TpWin32LayerNameEditor.h"
#include "Application/PaneViews/LayerPane/TpLayerNameEdit.h"
#include "Components/UI/ktUIEditBox.h"
#include "Application/Shell/Win32/TpWin32SimpleSketchWindow.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Window/Monitors.h"

#include <functional>
#include <string>

using layerpanetest::LayerPaneTest;

namespace {

// Two ways of renaming a layer in this stack are driven here: the modal dialog, worked from an
// idle hook while the command waits inside it, and the edit box placed over the row. Both are
// judged by the layer's name and by the actions recorded for undo.
constexpr int32_t kNameStack = PaintManager::kCurrent;

class TpRenameLayerTest : public LayerPaneTest {
protected:
    // Clears the hook once more, since one test sets it without going through rename(); the lambda
    // there refers to locals that are gone by now.
    void TearDown() override {
        platSetDialogIdleHook(nullptr);
        LayerPaneTest::TearDown();
    }
    // The command doesn't return until the dialog closes, so the work is done by the idle hook,
    // and drive must end with OK or Cancel. The cast holds for dialog 2004, the name editor.
    // Afterwards the hook is removed so that it can't act on another dialog.
    void rename(const std::function<void(HWND, TpWin32LayerNameEditor*)>& drive) {
        platSetDialogIdleHook([drive](HWND dialog, uint32_t id) {
            EXPECT_EQ(id, 2004u);
            drive(dialog,
                  static_cast<TpWin32LayerNameEditor*>(TpWin32Dialog::dialogFromHandle(dialog)));
        });
        getLayerPaneController()->executeOperation(591);
        platSetDialogIdleHook(nullptr);
    }
    std::string nameOf(int32_t position) {
        const char* name = paint().getLayerName(position, kNameStack);
        return name ? name : "";
    }
};

// Sends what Windows sends for a control: the id in the low word, the notification code in the
// high word, the control's handle in lParam. SendMessageW returns after the dialog has handled it,
// so the effect can be read at once.
void press(HWND dialog, int id, WORD code = BN_CLICKED) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, code),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Room for 63 characters and the terminating null; a longer text would be cut.
std::u16string editText(HWND dialog) {
    WCHAR text[64] = {};
    GetDlgItemTextW(dialog, TpWin32LayerNameEditor::kNameEdit, text, 64);
    return text;
}

} // namespace

TEST_F(TpRenameLayerTest, OkRecordsTheNewNameAndCancelRecordsNothing) {
    showPane(2);
    paint().setLayerName("Ground", 2, kNameStack);
    ktActionManager::instance().startRecording();
    std::u16string shown;
    // The text is copied out while the dialog is open, because its controls are gone when rename()
    // returns. Typing a new name before Cancel shows that the typed text is dropped.
    rename([&](HWND dialog, TpWin32LayerNameEditor*) {
        shown = editText(dialog);
        SetDlgItemTextW(dialog, TpWin32LayerNameEditor::kNameEdit, u"Nothing");
        press(dialog, IDCANCEL);
    });
    EXPECT_EQ(shown, u"Ground");
    EXPECT_EQ(nameOf(2), "Ground");
    EXPECT_EQ(ktActionManager::instance().recordedActions().size(), 0);

    rename([&](HWND dialog, TpWin32LayerNameEditor*) {
        SetDlgItemTextW(dialog, TpWin32LayerNameEditor::kNameEdit, u"Sky");
        press(dialog, IDOK);
    });
    EXPECT_EQ(nameOf(2), "Sky");
    const ktDynArrayOf<ktAction*>& recorded = ktActionManager::instance().recordedActions();
    // The size is asserted before the element is used. The action must carry index 2, the layer
    // that was renamed, and one undo brings the old name back.
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_STREQ(recorded[0]->getName(), "RenameLayer");
    EXPECT_EQ(dynamic_cast<TpRenameLayerAction*>(recorded[0])->layerIndex, 2);
    undo();
    EXPECT_EQ(nameOf(2), "Ground");
}

// The name switch and the thumbnail box change the caller's switches at
// once and enable the controls they govern.
TEST_F(TpRenameLayerTest, SwitchesEnableTheNameFieldAndTheClearButton) {
    showPane(1);
    // Index 0 holds the state before the first press, index 1 the state after it.
    struct Seen {
        bool editEnabled[2] = {};
        std::u16string pictures[2];
        bool clearEnabled[2] = {};
        bool padDraws[2] = {};
    } seen;
    rename([&](HWND dialog, TpWin32LayerNameEditor* editor) {
        HWND edit = GetDlgItem(dialog, TpWin32LayerNameEditor::kNameEdit);
        HWND clear = GetDlgItem(dialog, TpWin32LayerNameEditor::kClearImage);
        // Each turn reads first and presses afterwards, so two turns see both states and leave the
        // switch as it was found. The second loop does the same for the thumbnail box.
        for (int i = 0; i < 2; ++i) {
            seen.editEnabled[i] = IsWindowEnabled(edit);
            seen.pictures[i] = editor->nameSwitchPicture();
            press(dialog, TpWin32LayerNameEditor::kNameSwitch, STN_CLICKED);
        }
        for (int i = 0; i < 2; ++i) {
            seen.clearEnabled[i] = IsWindowEnabled(clear);
            // The pad may not exist, so the pointer is tested first; a missing pad counts as not
            // drawing.
            seen.padDraws[i] = editor->sketchWindow() && editor->sketchWindow()->drawingEnabled();
            press(dialog, TpWin32LayerNameEditor::kThumbnailBox);
        }
        press(dialog, IDCANCEL);
    });
    // A fresh layer follows the preferences: name and thumbnail shown.
    EXPECT_TRUE(seen.editEnabled[0]);
    EXPECT_FALSE(seen.editEnabled[1]);
    EXPECT_EQ(seen.pictures[0], u"TextNameShow.png");
    EXPECT_EQ(seen.pictures[1], u"TextNameHide.png");
    // Showing the thumbnail and drawing a label picture exclude each other: while the thumbnail is
    // shown the clear button and the pad are off, and one press on the box turns both on.
    EXPECT_FALSE(seen.clearEnabled[0]);
    EXPECT_TRUE(seen.clearEnabled[1]);
    EXPECT_FALSE(seen.padDraws[0]);
    EXPECT_TRUE(seen.padDraws[1]);
}

TEST_F(TpRenameLayerTest, APlaceNearTheScreenCornerKeepsTheDialogOnTheScreen) {
    showPane(1);
    bool nameShown = true, thumbnailShown = true;
    ktString::IString name(u"Layer");
    ilImageRef label(
        new ilDKMemoryImg(ilSize(150, 66, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    // Filled by the hook, as the window no longer exists after the call. It starts at zero, so the
    // width check at the end also shows that the hook ran.
    RECT placed{};
    platSetDialogIdleHook([&](HWND dialog, uint32_t) {
        GetWindowRect(dialog, &placed);
        press(dialog, IDCANCEL);
    });
    // The place asked for is 5 pixels short of both screen limits, where a dialog wider than 100
    // pixels can't fit, so it has to be moved back. Cancel makes the call return false.
    EXPECT_FALSE(runLayerNameEditor(&nameShown, &thumbnailShown, &name, label.get(),
                                    GetSystemMetrics(SM_CXFULLSCREEN) - 5,
                                    GetSystemMetrics(SM_CYFULLSCREEN) - 5));
    EXPECT_LE(placed.right, GetSystemMetrics(SM_CXFULLSCREEN));
    EXPECT_LE(placed.bottom, GetSystemMetrics(SM_CYFULLSCREEN));
    EXPECT_GT(placed.right - placed.left, 100);
}

// The in-place rename: the box over the row holds the layer's name; how the
// edit ends decides whether the layer is renamed (one undo step) or left.
TEST_F(TpRenameLayerTest, TheInPlaceEditRenamesOnEnterOrFocusLossAndNeverOnEscape) {
    struct Case {
        const char* label;
        const char16_t* typed;
        int ending; // 0 Enter, 1 Escape, 2 the box loses the focus
        const char* expected;
        int recorded;
    };
    const Case cases[] = {
        {"Enter", u"Sky", 0, "Sky", 1},           {"Escape", u"Sky", 1, "Ground", 0},
        {"focus lost", u"Sea", 2, "Sea", 1},      {"emptied", u"", 0, "Ground", 0},
        {"same name", u"Ground", 0, "Ground", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TpLayerPane* pane = showPane(2);
        paint().setLayerName("Ground", 1, kNameStack);
        // The earlier case's actions are dropped first, so the count at the end belongs to this
        // case alone.
        ktActionManager::instance().clearRecording();
        ktActionManager::instance().startRecording();
        TpLayerNameEdit* edit = pane->nameEdit();
        edit->request(1);
        // The request doesn't open the box at once; it appears while messages are handled. The
        // limit of 20 turns makes a box that never opens fail at the next check instead of hanging
        // the test.
        for (int turn = 0; turn < 20 && !edit->isEditing(); ++turn)
            PaneTest::PaneScene::pump();
        ASSERT_TRUE(edit->isEditing());
        ASSERT_NE(edit->editBox(), nullptr);
        EXPECT_EQ(edit->editBox()->text(), ktString::IString(u"Ground"));
        EXPECT_TRUE(edit->editBox()->isVisible());
        // The native calls play the part of the system's edit control, reporting first the typed
        // text and then how the edit ended.
        edit->editBox()->nativeTextChanged(ktString::IString(c.typed));
        // Losing the focus is reported by its own call and keeps the text as Enter does. For the
        // other two endings the argument is true for Enter (0) and false for Escape (1).
        if (c.ending == 2)
            edit->editBox()->nativeFocusChanged(false);
        else
            edit->editBox()->nativeEditEnded(c.ending == 0);
        EXPECT_FALSE(edit->isEditing());
        EXPECT_FALSE(edit->editBox()->isVisible());
        EXPECT_EQ(nameOf(1), c.expected);
        // An emptied box and an unchanged name record nothing even though Enter was pressed, so no
        // undo step without effect is left behind.
        EXPECT_EQ(ktActionManager::instance().recordedActions().size(), c.recorded);
        // Undo is called just where a rename was recorded, and a single call must restore the
        // name.
        if (c.recorded > 0) {
            undo();
            EXPECT_EQ(nameOf(1), "Ground");
        }
        ktActionManager::instance().stopRecording();
    }
}
