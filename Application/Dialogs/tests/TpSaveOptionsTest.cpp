/*
 * Drives the JPEG save options without a user: the level arithmetic directly, the dialog through
 * the Win32 messages that a person's actions would cause. A test installs an idle hook and then
 * calls the dialog or its controller; while the dialog is up, the hook types, chooses and presses
 * a button, which lets the call return. The outcome is read from the return value, the dialog's
 * quality and the shared image file manager, which holds the quality asked for. The hook has to be
 * in place before the call, since it is what closes the dialog.
 */
#include "Application/Dialogs/TpSaveOptionController.h"
#include "Application/Dialogs/Win32/TpWin32SaveOptionsDialog.h"
#include "Application/Dialogs/Win32/TpWinSaveOptionController.h"
#include "Application/FileIO/Win32/ktWinImageFileManager.h"

#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinFactory.h"
#include "Components/UI/Win32/ktUIWinFakeMainWindow.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"
#include "Components/UI/ktUIFakeMainWindow.h"
#include "Components/UI/ktUIPanelWindow.h"

#include <gtest/gtest.h>

#include <string>

using ktString::IString;

namespace {

class SaveOptionsTest : public testing::Test {
protected:
    void SetUp() override {
        // Compared as a std::string so that the characters count and not the pointers. The skip
        // returns from here at once and the test body does not run.
        if (std::string(platWindowBackendName()) != "headless")
            GTEST_SKIP() << "driven headless";
        platSetProgramFileName(KT_PROGRAM_FILE);
        // The image file manager is shared by the tests, so a quality asked for in an earlier one
        // would still be marked as given.
        getWinImageFileManager()->jpegQualityGiven = false;
    }
    // The hooks capture local variables of a test by reference, so one left installed would write
    // to variables that are gone.
    void TearDown() override { platSetDialogIdleHook(nullptr); }
};

std::u16string itemText(HWND dialog, int id) {
    char16_t text[64] = {};
    GetDlgItemTextW(dialog, id, text, 64);
    return text;
}

// The row the level list shows.
std::u16string levelShownIn(HWND dialog) {
    HWND list = GetDlgItem(dialog, TpWin32SaveOptionsDialog::kLevelList);
    // Gives -1 when no row is selected, which the check below turns into an empty string.
    const LRESULT row = SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (row < 0)
        return {};
    // CB_GETLBTEXT takes no buffer length, so a row of the list must fit in 63 characters and the
    // terminator.
    char16_t text[64] = {};
    SendMessageW(list, CB_GETLBTEXT, WPARAM(row), reinterpret_cast<LPARAM>(text));
    return text;
}

void typeQuality(HWND dialog, const char16_t* text) {
    SetDlgItemTextW(dialog, TpWin32SaveOptionsDialog::kQualityEdit, text);
}

void press(HWND dialog, int id) {
    // Sends what a clicked button sends its parent: the id in the low word, the notification in
    // the high word and the control's handle. SendMessageW returns only after the dialog has
    // handled it.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

} // namespace

// Each level covers its quarter of the range; the level chosen sets the
// quality at its top.
TEST(TpSaveOptionController, QualityLevelsAtEveryBoundary) {
    const struct {
        // Zero is a level of its own, so the first quarter starts at 1. Values outside 0 to 100
        // fall into the nearest end level: -5 gives 0 and 150 gives 4.
        int32_t quality, level;
    } cases[] = {{-5, 0}, {0, 0},  {1, 1},  {25, 1},  {26, 2}, {50, 2},
                 {51, 3}, {75, 3}, {76, 4}, {100, 4}, {150, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        EXPECT_EQ(TpSaveOptionController::levelOfQuality(c.quality), c.level);
    }
    // The round trip holds from level to quality and back, not the other way: quality 33 is level
    // 2, whose quality is 50.
    for (int32_t level = 0; level <= 4; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(
            TpSaveOptionController::levelOfQuality(TpSaveOptionController::qualityOfLevel(level)),
            level);
    }
    EXPECT_EQ(TpSaveOptionController::qualityOfLevel(2), 50);
    EXPECT_EQ(TpSaveOptionController::qualityOfLevel(4), 100);
}

// Only JPEG, in any case, shows the dialog; the others go on at once and
// leave no quality asked for.
TEST_F(SaveOptionsTest, OnlyJpegShowsTheDialog) {
    const struct {
        const char16_t* format;
        bool shows;
    } cases[] = {{u"JPEG", true}, {u"jpeg", true}, {u"PNG", false}, {u"TIFF", false}, {u"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(IString(c.format).asUTF8()));
        TpWin32SaveOptionsDialog dialog;
        dialog.formatName = c.format;
        // Set beforehand so that the check below proves the run cleared it, both after Cancel and
        // when no dialog appeared.
        getWinImageFileManager()->jpegQualityGiven = true;
        // Stays 0 when no dialog comes up, because the hook is then not called.
        uint32_t shown = 0;
        platSetDialogIdleHook([&](HWND window, uint32_t id) {
            shown = id;
            press(window, IDCANCEL);
        });
        const bool goesOn = dialog.run(nullptr);
        EXPECT_EQ(shown, c.shows ? 2700u : 0u);
        EXPECT_EQ(goesOn, !c.shows);
        EXPECT_FALSE(getWinImageFileManager()->jpegQualityGiven);
        TpWinSaveOptionController controller(nullptr);
        EXPECT_EQ(controller.hasOptions(IString(c.format)), c.shows);
    }
}

// A typed number is clamped and shown with its level; OK takes the number
// still in the box and asks it of the next JPEG write.
TEST_F(SaveOptionsTest, TypedValuesAreClampedAndOkHandsThemOn) {
    // Numbers outside the range go to its nearer end, 150 to 100 and -3 to 0. Text that is no
    // number ends at 75 in a new dialog.
    const struct {
        const char16_t* typed;
        int32_t quality;
        const char16_t* level;
    } cases[] = {{u"150", 100, u"Best"}, {u"0", 0, u"Least"},  {u"1", 1, u"Low"},
                 {u"76", 76, u"Best"},   {u"-3", 0, u"Least"}, {u"abc", 75, u"High"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(IString(c.typed).asUTF8()));
        TpWin32SaveOptionsDialog dialog;
        dialog.formatName = u"JPEG";
        std::u16string levelShown;
        std::u16string numberShown;
        platSetDialogIdleHook([&](HWND window, uint32_t) {
            typeQuality(window, c.typed);
            // Setting the text does not move the focus, so the notification that makes the dialog
            // take over the number is sent by hand.
            SendMessageW(window, WM_COMMAND,
                         MAKEWPARAM(TpWin32SaveOptionsDialog::kQualityEdit, EN_KILLFOCUS),
                         reinterpret_cast<LPARAM>(
                             GetDlgItem(window, TpWin32SaveOptionsDialog::kQualityEdit)));
            levelShown = levelShownIn(window);
            numberShown = itemText(window, TpWin32SaveOptionsDialog::kQualityEdit);
            // Puts the raw text back without a loss of focus, so OK itself has to read and clamp
            // it: with 150 in the box it must still ask for 100.
            typeQuality(window, c.typed);
            press(window, IDOK);
        });
        EXPECT_TRUE(dialog.run(nullptr));
        EXPECT_EQ(dialog.quality, c.quality);
        EXPECT_EQ(levelShown, c.level);
        EXPECT_EQ(
            numberShown,
            std::u16string(IString(std::to_string(c.quality).c_str(), ktString::UTF8).asWChar()));
        EXPECT_TRUE(getWinImageFileManager()->jpegQualityGiven);
        EXPECT_EQ(getWinImageFileManager()->jpegQuality, c.quality);
    }
}

// A level chosen in the list sets the quality at its top; the slider
// moved and then Cancel abandons the save, asks nothing, and the next
// showing starts from the moved value.
TEST_F(SaveOptionsTest, LevelListSliderAndCancel) {
    TpWin32SaveOptionsDialog dialog;
    dialog.formatName = u"JPEG";
    int32_t afterMedium = -1;
    platSetDialogIdleHook([&](HWND window, uint32_t) {
        HWND list = GetDlgItem(window, TpWin32SaveOptionsDialog::kLevelList);
        // CB_SETCURSEL changes the row without notifying the parent, so the selection change is
        // sent separately.
        SendMessageW(list, CB_SETCURSEL, 2, 0);
        SendMessageW(window, WM_COMMAND,
                     MAKEWPARAM(TpWin32SaveOptionsDialog::kLevelList, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
        // Read while the dialog is still open: row 2 must set 50 at once, not only when a button
        // is pressed.
        afterMedium = dialog.quality;
        HWND slider = GetDlgItem(window, TpWin32SaveOptionsDialog::kQualitySlider);
        // TBM_SETPOS moves the thumb silently as well; the dialog learns of it through the scroll
        // message that follows.
        SendMessageW(slider, TBM_SETPOS, TRUE, 33);
        SendMessageW(window, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 33),
                     reinterpret_cast<LPARAM>(slider));
        press(window, IDCANCEL);
    });
    EXPECT_FALSE(dialog.run(nullptr));
    EXPECT_EQ(afterMedium, 50);
    // Cancel does not restore the old value. The same dialog object is run again below and
    // therefore opens with 33.
    EXPECT_EQ(dialog.quality, 33);
    EXPECT_FALSE(getWinImageFileManager()->jpegQualityGiven);

    std::u16string shown;
    platSetDialogIdleHook([&](HWND window, uint32_t) {
        shown = itemText(window, TpWin32SaveOptionsDialog::kQualityEdit);
        press(window, IDOK);
    });
    EXPECT_TRUE(dialog.run(nullptr));
    EXPECT_EQ(shown, u"33");
    EXPECT_EQ(getWinImageFileManager()->jpegQuality, 33);
}

namespace {

LRESULT optionsHostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(w, m, wp, lp);
}

} // namespace

// The options sit on the toolkit window they are asked over; without one,
// on the main window; a window with no native side, or no main window,
// leaves nothing to show them over.
TEST_F(SaveOptionsTest, TheOptionsSitOnTheWindowAskedOver) {
    ASSERT_TRUE(platSetHeadlessScreen("1600x1000+0+0"));
    kt::RefPtr<ktUI::WinFactory> factory(new ktUI::WinFactory(true));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &optionsHostProc;
    wc.lpszClassName = u"SaveOptionsHost";
    RegisterClassExW(&wc);
    HWND host = CreateWindowExW(0, u"SaveOptionsHost", u"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                100, 100, 800, 600, nullptr, nullptr, nullptr, nullptr);
    kt::RefPtr<ktUI::FakeMainWindow> main(new ktUI::FakeMainWindow);
    factory->setMainWindow(main.get());
    factory->fakeMainWindow()->attachHostWindow(host);
    kt::RefPtr<ktUI::PanelWindow> opened(new ktUI::PanelWindow);
    opened->setGeometry(ktUI::Rectangle(300, 500, 200, 100));
    opened->open();
    opened->show();
    // Neither opened nor shown, unlike the pane above, so it has no native window that could own
    // the dialog.
    kt::RefPtr<ktUI::PanelWindow> unopened(new ktUI::PanelWindow);
    // Fetched only after the pane was opened, as the expected owner is its native window.
    HWND openedHandle = dynamic_cast<ktUI::WinPanelWindow*>(opened->implementation())->hwnd();

    const struct {
        const char* what;
        ktUI::Window* over;
        HWND owner; // null: no dialog
    } cases[] = {
        {"over an opened pane", opened.get(), openedHandle},
        {"over a pane with no native side", unopened.get(), nullptr},
        {"over the main window, when there is none", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TpWinSaveOptionController controller(nullptr);
        HWND ownerSeen = nullptr;
        bool shown = false;
        platSetDialogIdleHook([&](HWND window, uint32_t) {
            shown = true;
            // The owner can be asked for only while the dialog exists, so it is noted inside the
            // hook and compared after the call.
            ownerSeen = GetWindow(window, GW_OWNER);
            press(window, IDOK);
        });
        EXPECT_EQ(c.over ? controller.showOptions(IString(u"JPEG"), c.over)
                         : controller.showOptions(IString(u"JPEG")),
                  c.owner != nullptr);
        EXPECT_EQ(shown, c.owner != nullptr);
        // Where no dialog is expected the hook does not run, so this stays null and equals the
        // null owner of the case.
        EXPECT_EQ(ownerSeen, c.owner);
        // Removed within each round because it refers to variables that end with the round.
        platSetDialogIdleHook(nullptr);
    }
    // The panes are released while the host window and the factory still exist; the factory goes
    // last of the toolkit objects.
    opened = nullptr;
    unopened = nullptr;
    DestroyWindow(host);
    factory->releaseHostBinding();
    main = nullptr;
    factory = nullptr;
    platSetHeadlessScreen(nullptr);
}
