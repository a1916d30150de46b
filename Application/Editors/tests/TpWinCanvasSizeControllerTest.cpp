/*
 * Runs the canvas size dialog modally on the headless backend and checks what it leaves in its
 * controller. The current size is set before runModal, and a hook installed beforehand acts as the
 * user while the dialog is open: it reads the fields, sends keys, clicks and commands, and lets
 * the dialog handle them. Once runModal returns, the tests read units, new size, anchor and the
 * cancelled flag from the controller, which they then delete.
 */
#include "Application/Editors/Win32/TpWinCanvasSizeController.h"

#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CanvasSizeDialogTest : public testing::Test {
protected:
    void SetUp() override {
        if (std::string(platWindowBackendName()) != "headless")
            GTEST_SKIP() << "driven headless; the program test shows it on a display";
        platSetProgramFileName(KT_PROGRAM_FILE);
    }
    // Removes the hook, whose lambda holds references to locals of the finished test.
    void TearDown() override { platSetDialogIdleHook(nullptr); }
};

std::u16string itemText(HWND dialog, int id) {
    WCHAR text[128] = {};
    GetDlgItemTextW(dialog, id, text, 128);
    return text;
}

// Delivers the waiting input as the dialog's own loop would.
void deliver(HWND dialog) {
    MSG msg;
    // IsDialogMessageW comes first, so that dialog keys are handled as such; what it has taken
    // must not be dispatched again. The count keeps an endless stream of messages from hanging the
    // test.
    for (int guard = 0; guard < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++guard)
        if (!IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
}

// Injects the press and the release only. The caller must run deliver() before it checks what the
// key did.
void typeKey(UINT vk) {
    platInjectKey(vk, true);
    platInjectKey(vk, false);
}

void clickItem(HWND dialog, int id) {
    RECT r;
    GetWindowRect(GetDlgItem(dialog, id), &r);
    const int x = (r.left + r.right) / 2;
    const int y = (r.top + r.bottom) / 2;
    platInjectMouseMove(x, y);
    platInjectMouseButton(1, true, x, y);
    platInjectMouseButton(1, false, x, y);
}

} // namespace

// The user picks percent in the width list, types 150, anchors the top
// left and presses OK.
TEST_F(CanvasSizeDialogTest, FieldsListsAndAnchorDriveTheController) {
    TpWinCanvasSizeController* c = createCanvasSizeController();
    ASSERT_NE(c, nullptr);
    c->currentWidth = 1000;
    c->currentHeight = 800;
    std::u16string shownWidth;
    std::u16string shownUnit;
    // runModal does not return while the dialog is open, so the hook has to be installed before it
    // and all checks on open controls belong in here.
    platSetDialogIdleHook([&](HWND dialog, uint32_t id) {
        EXPECT_EQ(id, 2500u);
        EXPECT_EQ(itemText(dialog, 1000), u"1000 pixels");
        shownWidth = itemText(dialog, 1003);
        HWND units = GetDlgItem(dialog, 1004);
        EXPECT_EQ(SendMessageW(units, CB_GETCOUNT, 0, 0), 5);
        WCHAR row[32] = {};
        SendMessageW(units, CB_GETLBTEXT, SendMessageW(units, CB_GETCURSEL, 0, 0),
                     reinterpret_cast<LPARAM>(row));
        shownUnit = row;
        SetFocus(units);
        typeKey(VK_HOME); // percent; the focus goes to the width field
        deliver(dialog);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1003));
        // End puts the caret behind the text, and the six Backspaces then empty a field of up to
        // six characters; surplus ones do nothing.
        typeKey(VK_END);
        for (int i = 0; i < 6; ++i)
            typeKey(VK_BACK);
        for (UINT digit : {UINT('1'), UINT('5'), UINT('0')})
            typeKey(digit);
        deliver(dialog);
        EXPECT_EQ(itemText(dialog, 1003), u"150");
        clickItem(dialog, 1008);
        deliver(dialog);
        clickItem(dialog, IDOK);
        deliver(dialog);
    });
    EXPECT_TRUE(c->runModal(nullptr));
    EXPECT_EQ(shownWidth, u"1000");
    EXPECT_EQ(shownUnit, u"pixels");
    EXPECT_EQ(c->widthUnit, TpCanvasSizeController::kUnitPercent);
    EXPECT_EQ(c->heightUnit, TpCanvasSizeController::kUnitPercent);
    // 150 percent of 1000 is 1500. The height's unit has followed to percent, but its size stays
    // at 800 pixels.
    EXPECT_EQ(c->newWidth, 1500.0f);
    EXPECT_EQ(c->newHeight, 800.0f);
    // The top left anchor gives -1 across and +1 down the side, so the top is the positive end.
    EXPECT_EQ(c->anchorX, -1);
    EXPECT_EQ(c->anchorY, 1);
    EXPECT_EQ(c->dialog(), nullptr);
    delete c;
}

// OK with a side out of range corrects it and keeps the dialog open; the
// Esc that closes it afterwards cancels.
TEST_F(CanvasSizeDialogTest, OkWithAnUnusableSizeKeepsTheDialogOpen) {
    TpWinCanvasSizeController* c = createCanvasSizeController();
    ASSERT_NE(c, nullptr);
    c->currentWidth = 1000;
    c->currentHeight = 800;
    std::u16string corrected;
    platSetDialogIdleHook([&](HWND dialog, uint32_t) {
        SetDlgItemTextW(dialog, 1003, u"40000");
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        // SendMessageW returns only after OK was handled, so the refusal and the corrected field
        // can be checked at once: 40000 has become 30000.
        EXPECT_FALSE(platDialogEnded(dialog));
        corrected = itemText(dialog, 1003);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
    });
    EXPECT_FALSE(c->runModal(nullptr));
    EXPECT_EQ(corrected, u"30000");
    // Cancel does not undo the correction, so a caller has to go by the result of runModal or by
    // cancelled, not by newWidth.
    EXPECT_EQ(c->newWidth, 30000.0f);
    EXPECT_TRUE(c->cancelled);
    delete c;
}
