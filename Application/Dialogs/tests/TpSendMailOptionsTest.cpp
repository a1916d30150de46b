/*
 * Drives the send-mail options dialog through its real window messages, with no user present. Each
 * test builds a controller, installs an idle hook that reads the buttons and clicks one while the
 * modal loop runs, then calls run() and checks what the controller holds afterwards. The hook must
 * be in place before run(), because run() returns only once the hook's click has ended the dialog.
 */
#include "Application/Dialogs/TpSendMailOptionsController.h"
#include "Application/Dialogs/Win32/TpWin32SendMailOptionsDialog.h"
#include "Application/Dialogs/Win32/TpWinSendMailOptionsController.h"

#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <string>

using ktString::IString;

namespace {

class SendMailOptionsTest : public testing::Test {
protected:
    void SetUp() override {
        // A skip raised here keeps the test body from running, but TearDown still runs.
        if (std::string(platWindowBackendName()) != "headless")
            GTEST_SKIP() << "driven headless";
        platSetProgramFileName(KT_PROGRAM_FILE);
    }
    // The hooks capture a test's locals by reference, so the hook is removed before another dialog
    // could call into a finished test.
    void TearDown() override { platSetDialogIdleHook(nullptr); }
};

} // namespace

// Only the exact extensions "jpg" and "png" start on their button; the
// rest start on TIFF. The button checked at "Send Mail" decides the
// format.
TEST_F(SendMailOptionsTest, StartingButtonAndChosenFormat) {
    const struct {
        const char16_t* format;
        int32_t checked;
        const char16_t* sent;
    } cases[] = {{u"jpg", 1000, u"jpg"}, {u"png", 1001, u"png"},  {u"tif", 1002, u"tif"},
                 {u"JPG", 1002, u"tif"}, {u"jpeg", 1002, u"tif"}, {u"tiff", 1002, u"tif"},
                 {u"psd", 1002, u"tif"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(IString(c.format).asUTF8()));
        TpWinSendMailOptionsController options(nullptr);
        EXPECT_EQ(options.format, IString(u"tif")) << "without a document";
        options.format = c.format;
        // 0 is no button's id, so a dialog that opens with nothing checked fails the comparison
        // below.
        int32_t checked = 0;
        uint32_t shown = 0;
        platSetDialogIdleHook([&](HWND dialog, uint32_t id) {
            shown = id;
            for (int32_t button = 1000; button <= 1002; ++button)
                if (SendMessageW(GetDlgItem(dialog, button), BM_GETCHECK, 0, 0) == BST_CHECKED)
                    checked = button;
            // SendMessageW returns only after the click is handled, so the checked button has to
            // be read before this line.
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        EXPECT_TRUE(options.run());
        EXPECT_EQ(shown, 3090u);
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(options.format, IString(c.sent));
        IString prepared;
        EXPECT_FALSE(options.getPreparedFile(prepared)) << "nothing was saved for a size";
    }
}

// Without a document no size can be had: the buttons keep their names,
// and "Calculate File Sizes" greys itself; Cancel gives false.
TEST_F(SendMailOptionsTest, NoDocumentNoSizes) {
    TpWinSendMailOptionsController options(nullptr);
    std::u16string jpegLabel;
    bool greyed = false;
    platSetDialogIdleHook([&](HWND dialog, uint32_t) {
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(1003, BN_CLICKED), 0);
        // The label is read after the click on 1003, which shows that a failed calculation leaves
        // the text as it was.
        char16_t text[64] = {};
        GetDlgItemTextW(dialog, 1000, text, 64);
        jpegLabel = text;
        greyed = !IsWindowEnabled(GetDlgItem(dialog, 1003));
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_FALSE(options.run());
    EXPECT_EQ(jpegLabel, u"JPEG");
    EXPECT_TRUE(greyed);
    EXPECT_EQ(options.fileSizeFor(IString(u"png")), 0u);
}
