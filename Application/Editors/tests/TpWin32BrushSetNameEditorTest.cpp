/*
 * Checks the dialog that edits a brush set's name, in two parts. The screen clamping is a static
 * function on plain numbers, so it is tested without a window. The dialog itself runs modally on
 * the headless backend: a hook installed before run() reads the shown name and position, enters a
 * text and presses OK or Cancel. The test then looks at the result of run() and at the string the
 * editor was given.
 */
#include "Application/Editors/Win32/TpWin32BrushSetNameEditor.h"

#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class BrushSetNameEditorTest : public testing::Test {
protected:
    void SetUp() override {
        if (std::string(platWindowBackendName()) != "headless")
            GTEST_SKIP() << "driven headless";
        platSetProgramFileName(KT_PROGRAM_FILE);
    }
    // The hook's lambda refers to locals of the test body, so it must not stay installed after the
    // test. This also runs when SetUp skipped.
    void TearDown() override { platSetDialogIdleHook(nullptr); }
};

} // namespace

TEST(TpWin32BrushSetNameEditor, StaysOnTheScreen) {
    struct Case {
        int32_t left, top, wantLeft, wantTop;
    } cases[] = {
        {100, 100, 100, 100},         // fits
        {2000, 100, 1920 - 300, 100}, // past the right edge: its right edge meets it
        {100, 1070, 100, 1080 - 90},  // past the foot
        {1900, 1050, 1620, 990},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << ", " << c.top);
        // Copies, because keepOnScreen changes its arguments in place. For the 300 x 90 window
        // asked for at 1900, 1050 it gives 1920 - 300 = 1620 and 1080 - 90 = 990.
        int32_t left = c.left;
        int32_t top = c.top;
        TpWin32BrushSetNameEditor::keepOnScreen(left, top, 300, 90, 1920, 1080);
        EXPECT_EQ(left, c.wantLeft);
        EXPECT_EQ(top, c.wantTop);
    }
}

TEST_F(BrushSetNameEditorTest, ShowsTheNameAndKeepsWhatIsTypedUpToItsLimit) {
    struct Case {
        bool ok;
        size_t typed;
        const char16_t* expected;
    } cases[] = {{true, 12, nullptr}, {true, 1100, nullptr}, {false, 12, u"Old name"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << (c.ok ? " OK" : " Cancel"));
        ktString::IString name(u"Old name");
        std::u16string shown;
        RECT placed{};
        // 1100 characters are more than the 1024 that are kept, so that case must come back cut,
        // while Cancel must leave the old name.
        const std::u16string typed(c.typed, u'n');
        platSetDialogIdleHook([&](HWND dialog, uint32_t id) {
            EXPECT_EQ(id, 3000u);
            WCHAR text[64] = {};
            GetDlgItemTextW(dialog, 3001, text, 64);
            shown = text;
            GetWindowRect(dialog, &placed);
            SetDlgItemTextW(dialog, 3001, typed.c_str());
            const int button = c.ok ? IDOK : IDCANCEL;
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
        });
        TpWin32BrushSetNameEditor editor(100000, 50, nullptr, name);
        EXPECT_EQ(editor.run(), c.ok);
        EXPECT_EQ(shown, u"Old name");
        EXPECT_EQ(placed.right, GetSystemMetrics(SM_CXFULLSCREEN))
            << "asked for beyond the right edge, it meets it";
        EXPECT_EQ(placed.top, 50);
        const std::u16string kept(name.asWChar(), name.length());
        if (c.expected)
            EXPECT_EQ(kept, c.expected);
        else
            EXPECT_EQ(kept, typed.substr(0, 1024));
    }
}
