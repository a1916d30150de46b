// What the program's dialogs show and where the keyboard is when they
// open, in the running program on a real X server: the colour adjustments
// take a number typed at once into their first field, and the text dialog
// of Image > Add Text Layer is titled for adding.
#include "Application/Dialogs/Win32/TpWin32ImageColorDialog.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace dialogopening {

std::u16string textOf(HWND window) {
    char16_t text[128] = {};
    GetWindowTextW(window, text, 127);
    return text;
}

} // namespace dialogopening

TEST(DialogOpeningX11Session, TheKeyboardAndTitleAreWhereTheUserExpects) {
    using namespace dialogopening;
    if (!std::getenv("DIALOG_OPENING_SESSION"))
        GTEST_SKIP() << "only as the session of the dialog opening test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qdialogs"));
    ASSERT_NO_FATAL_FAILURE(program.launch([] {}));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::settleProgram(8);
        programX11::pressChord({VK_CONTROL, 'N'});
        programX11::settleProgram(8);
        ASSERT_NE(controller.document(), nullptr);

        // "25" typed as soon as each adjustment opens lands in its first
        // field.
        const struct {
            const char16_t* item;
            int field;
        } adjustments[] = {
            {u"&Brightness/Contrast...", 7705},
            {u"&Hue/Saturation...", 7711},
            {u"Color &Balance...", 7739},
        };
        for (const auto& adjustment : adjustments) {
            SCOPED_TRACE(adjustment.field);
            static bool ran = false;
            static std::u16string typed;
            ran = false;
            typed.clear();
            const int field = adjustment.field;
            platSetDialogIdleHook([field](HWND dialog, uint32_t) {
                if (ran)
                    return;
                ran = true;
                auto* object =
                    static_cast<TpWin32ImageColorDialog*>(TpWin32Dialog::dialogFromHandle(dialog));
                HWND page = object ? object->page().getHwnd() : nullptr;
                if (page) {
                    programX11::tapKey('2');
                    programX11::tapKey('5');
                    HWND edit = GetDlgItem(page, field);
                    programX11::pumpDialogUntil(dialog, [&] { return textOf(edit) == u"25"; });
                    typed = textOf(edit);
                }
                programX11::clickItemCentre(GetDlgItem(dialog, IDCANCEL));
                platSyncDisplay();
            });
            ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Image", adjustment.item));
            programX11::settleProgramUntil([] { return ran; }, 10.0);
            programX11::settleProgram(10);
            platSetDialogIdleHook(nullptr);
            EXPECT_TRUE(ran) << "the dialog did not open";
            EXPECT_EQ(typed, u"25") << "the number typed first went elsewhere";
        }

        // Image > Add Text Layer opens the text dialog titled for adding.
        static std::u16string title;
        title.clear();
        platSetDialogIdleHook([](HWND dialog, uint32_t) {
            if (!title.empty())
                return;
            title = textOf(dialog);
            programX11::clickItemCentre(GetDlgItem(dialog, IDCANCEL));
            platSyncDisplay();
        });
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Image", u"Add &Text Layer..."));
        programX11::settleProgramUntil([] { return !title.empty(); }, 10.0);
        programX11::settleProgram(10);
        platSetDialogIdleHook(nullptr);
        EXPECT_EQ(title, u"Add Text Layer");
    }
    program.stop();
}

TEST(DialogOpeningX11, TheKeyboardAndTitleAreWhereTheUserExpects) {
    programX11::expectSessionPasses(
        "DialogOpeningX11Session.TheKeyboardAndTitleAreWhereTheUserExpects",
        "DIALOG_OPENING_SESSION");
}
