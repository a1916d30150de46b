// What the program's dialogs show and where the keyboard is when they
// open, in the running program on a real X server: the colour adjustments
// take a number typed at once into their first field, and the text dialog
// of Image > Add Text Layer is titled for adding, shows its whole size and
// takes a typed one.
#include "Application/Dialogs/Win32/TpWin32ImageColorDialog.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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

        // Image > Add Text Layer opens the text dialog titled for adding. Its
        // size field shows the whole size and takes one typed: "3" looks
        // unlike "36", "10" unlike "100", and 100 points apply to the text.
        static std::u16string title;
        static bool sixShown = false, hundredShown = false, hundredApplied = false;
        static std::u16string typedHundred;
        static LONG twips = 0;
        title.clear();
        platSetDialogIdleHook([](HWND dialog, uint32_t) {
            if (!title.empty())
                return;
            title = textOf(dialog);
            HWND sizes = GetDlgItem(dialog, 1020);
            HWND text = GetDlgItem(dialog, 1018);
            RECT field{};
            GetWindowRect(sizes, &field);
            auto picture = [&] { return programX11::screenPixelsOver(field).pixels; };
            auto shows = [&](const char16_t* wanted) {
                return programX11::pumpDialogUntil(dialog, [&] { return textOf(sizes) == wanted; });
            };
            const bool initial = shows(u"36");
            // A letter written and selected, for the sizes to apply to.
            SetFocus(text);
            programX11::tapKey('A');
            programX11::pumpDialogUntil(dialog, [&] { return textOf(text) == u"A"; });
            SendMessageW(text, EM_SETSEL, 0, -1);
            // "36" typed, then "3" by Backspace, the field keeping the
            // keyboard (left with 3 points, which it does not allow, it
            // would show 36 again); each read once the dialog has drawn it.
            auto drawn = [&] { return platThreadIdle(100, dialog); };
            SetFocus(sizes);
            programX11::tapKey('3');
            programX11::tapKey('6');
            if (shows(u"36") && programX11::pumpDialogUntil(dialog, drawn)) {
                const std::vector<uint32_t> thirtySix = picture();
                programX11::tapKey(VK_BACK);
                if (shows(u"3") && programX11::pumpDialogUntil(dialog, drawn))
                    sixShown = initial && picture() != thirtySix;
            }
            SetFocus(text);
            SetFocus(sizes);
            for (UINT key : {UINT('1'), UINT('0'), UINT('0')})
                programX11::tapKey(key);
            const bool typed = shows(u"100");
            typedHundred = textOf(sizes);
            if (typed) {
                hundredApplied = programX11::pumpDialogUntil(dialog, [&] {
                    CHARFORMATW cf;
                    SendMessageW(text, EM_GETCHARFORMAT, SCF_SELECTION,
                                 reinterpret_cast<LPARAM>(&cf));
                    twips = cf.yHeight;
                    return cf.yHeight == 2000;
                });
                const std::vector<uint32_t> hundred = picture();
                programX11::tapKey(VK_BACK);
                if (shows(u"10"))
                    hundredShown =
                        programX11::pumpDialogUntil(dialog, [&] { return picture() != hundred; });
            }
            programX11::clickItemCentre(GetDlgItem(dialog, IDCANCEL));
            platSyncDisplay();
        });
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Image", u"Add &Text Layer..."));
        programX11::settleProgramUntil([] { return !title.empty(); }, 10.0);
        programX11::settleProgram(10);
        platSetDialogIdleHook(nullptr);
        EXPECT_EQ(title, u"Add Text Layer");
        EXPECT_TRUE(sixShown) << "36 shows as 3";
        EXPECT_EQ(typedHundred, u"100");
        EXPECT_TRUE(hundredApplied) << "a typed size did not apply: " << twips << " twips";
        EXPECT_TRUE(hundredShown) << "100 shows as 10";
    }
    program.stop();
}

TEST(DialogOpeningX11, TheKeyboardAndTitleAreWhereTheUserExpects) {
    programX11::expectSessionPasses(
        "DialogOpeningX11Session.TheKeyboardAndTitleAreWhereTheUserExpects",
        "DIALOG_OPENING_SESSION");
}
