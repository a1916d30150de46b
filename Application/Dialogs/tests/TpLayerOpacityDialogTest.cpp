/*
 * Runs the layer opacity dialog on the headless window backend and checks its caption, the values
 * it reports and its place on the screen. The fixture puts recording callbacks into the shared
 * hooks, so reported values land in static stores that outlive the dialog. The user's part is
 * played from the idle hook, which has to be set before run(), because the messages that close the
 * dialog are sent from there.
 */
#include "Application/Dialogs/Win32/TpWin32LayerTransparencyDialog.h"

#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class LayerOpacityDialogTest : public testing::Test {
protected:
    void SetUp() override {
        if (std::string(platWindowBackendName()) != "headless")
            GTEST_SKIP() << "driven headless";
        platSetProgramFileName(KT_PROGRAM_FILE);
        // The stores are static and keep what an earlier test recorded, so they are emptied before
        // the new callbacks go in.
        applied().clear();
        finished() = 0;
        layerOpacityHooks().apply = [](float value, bool final) {
            applied().push_back({value, final});
        };
        layerOpacityHooks().finish = [] { ++finished(); };
    }
    void TearDown() override {
        platSetDialogIdleHook(nullptr);
        layerOpacityHooks() = TpLayerOpacityHooks();
    }
    struct Applied {
        float value;
        bool final;
    };
    static std::vector<Applied>& applied() {
        static std::vector<Applied> list;
        return list;
    }
    static int& finished() {
        static int count = 0;
        return count;
    }
};

std::u16string captionOf(HWND window) {
    WCHAR text[64] = {};
    GetWindowTextW(window, text, 64);
    return text;
}

} // namespace

// The caption rounds the percentage to the nearest whole one.
TEST_F(LayerOpacityDialogTest, CaptionRoundsThePercentageToAWholeOne) {
    // 0.995 is 99.5 percent and goes up to 100, while 0.004 is 0.4 percent and goes down to 0.
    struct Case {
        float opacity;
        const char16_t* caption;
    } cases[] = {{0.456f, u"Layer Opacity - 46%"},
                 {1.0f, u"Layer Opacity - 100%"},
                 {0.004f, u"Layer Opacity - 0%"},
                 {0.995f, u"Layer Opacity - 100%"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        EXPECT_EQ(std::u16string(TpWin32LayerTransparencyDialog::captionFor(c.opacity).asWChar()),
                  c.caption);
    }
}

// A moving slider changes the caption and hands on each value; the
// release commits the last one, ends the edit and closes the dialog; the
// window stays on the screen near its corner.
TEST_F(LayerOpacityDialogTest, MovesApplyLiveAndTheReleaseCommitsAndCloses) {
    // Three pixels from the right and bottom limits leave no room for the window, so it has to be
    // moved back to pass the placement checks below.
    TpWin32LayerTransparencyDialog dialog(GetSystemMetrics(SM_CXFULLSCREEN) - 3,
                                          GetSystemMetrics(SM_CYFULLSCREEN) - 3, nullptr);
    std::u16string moved;
    RECT placed{};
    LRESULT range = 0;
    platSetDialogIdleHook([&](HWND window, uint32_t id) {
        EXPECT_EQ(id, 2005u);
        GetWindowRect(window, &placed);
        HWND slider = GetDlgItem(window, TpWin32LayerTransparencyDialog::kSlider);
        range = SendMessageW(slider, TBM_GETRANGEMAX, 0, 0);
        // TBM_SETPOS moves the thumb without telling the parent, so the WM_HSCROLL that a drag
        // would cause is sent by hand.
        SendMessageW(slider, TBM_SETPOS, TRUE, 70);
        SendMessageW(window, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 70),
                     reinterpret_cast<LPARAM>(slider));
        moved = captionOf(window);
        // The end message carries position 0, yet 0.7 is expected as the committed value, so that
        // value must not come from this message.
        SendMessageW(window, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0),
                     reinterpret_cast<LPARAM>(slider));
    });
    dialog.run();
    EXPECT_EQ(range, 100);
    EXPECT_EQ(moved, u"Layer Opacity - 70%");
    ASSERT_EQ(applied().size(), 2u);
    EXPECT_FLOAT_EQ(applied()[0].value, 0.7f);
    EXPECT_FALSE(applied()[0].final);
    EXPECT_FLOAT_EQ(applied()[1].value, 0.7f);
    EXPECT_TRUE(applied()[1].final);
    EXPECT_EQ(finished(), 1);
    EXPECT_LE(placed.right, GetSystemMetrics(SM_CXFULLSCREEN));
    EXPECT_LE(placed.bottom, GetSystemMetrics(SM_CYFULLSCREEN));
    // A rectangle still all zero would pass the two upper limits; the width shows that a real
    // window was measured.
    EXPECT_GT(placed.right - placed.left, 100);
}
