/*
 * Tests the image size dialog: first the static mapping between unit numbers and list rows, then
 * whole modal runs on the headless backend. In a run, a hook installed before runModal plays the
 * user and checks how the fields follow each other and the controller while the dialog is open.
 * Pixel size, document size and resolution are tied together, so a step's expected values depend
 * on the steps before it. After runModal the tests read the outcome from the controller and delete
 * it.
 */
#include "Application/Editors/Win32/TpWinImageSizeController.h"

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

class ImageSizeDialogTest : public testing::Test {
protected:
    void SetUp() override {
        if (std::string(platWindowBackendName()) != "headless")
            GTEST_SKIP() << "driven headless; the program test shows it on a display";
        platSetProgramFileName(KT_PROGRAM_FILE);
    }
    // The hook captures locals of the test by reference, so it may not outlive the test body.
    void TearDown() override { platSetDialogIdleHook(nullptr); }

    // 1000 x 800 pixels at 100 pixels/inch: 10 x 8 inches.
    static TpWinImageSizeController* makeController() {
        // The caller owns the result and must delete it. A null result is passed on unchanged for
        // the caller's ASSERT_NE to report.
        TpWinImageSizeController* c = createImageSizeController();
        if (c) {
            c->currentWidth = 1000;
            c->currentHeight = 800;
            c->resolution = 100.0f;
            c->originalResolution = 100.0f;
            c->resolutionUnit = TpImageSizeController::kUnitPixelsPerInch;
        }
        return c;
    }
};

std::u16string imageSizeItemText(HWND dialog, int id) {
    WCHAR text[128] = {};
    GetDlgItemTextW(dialog, id, text, 128);
    return text;
}

// Gives the text of the chosen row, not its number, so the checks also cover what the list was
// filled with.
std::u16string selectedRow(HWND dialog, int id) {
    HWND list = GetDlgItem(dialog, id);
    WCHAR row[32] = {};
    SendMessageW(list, CB_GETLBTEXT, SendMessageW(list, CB_GETCURSEL, 0, 0),
                 reinterpret_cast<LPARAM>(row));
    return row;
}

void deliverImageSizeInput(HWND dialog) {
    MSG msg;
    // The dialog gets each message first, and only those it leaves are translated and dispatched.
    // The count bounds the loop if messages keep arriving.
    for (int guard = 0; guard < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++guard)
        if (!IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
}

void pressKey(UINT vk) {
    platInjectKey(vk, true);
    platInjectKey(vk, false);
}

// Empties the field with End and ten Backspaces, so it suits texts of up to ten characters. The
// characters double as virtual key codes, which holds for digits but not for a point: its code is
// that of the Delete key.
void replaceByTyping(HWND dialog, int id, const std::string& digits) {
    SetFocus(GetDlgItem(dialog, id));
    pressKey(VK_END);
    for (int i = 0; i < 10; ++i)
        pressKey(VK_BACK);
    for (char digit : digits)
        pressKey(UINT(digit));
    deliverImageSizeInput(dialog);
}

// Clicks the middle of the item and delivers the input at once, so the next line can check the
// effect.
void clickOnItem(HWND dialog, int id) {
    RECT r;
    GetWindowRect(GetDlgItem(dialog, id), &r);
    const int x = (r.left + r.right) / 2;
    const int y = (r.top + r.bottom) / 2;
    platInjectMouseMove(x, y);
    platInjectMouseButton(1, true, x, y);
    platInjectMouseButton(1, false, x, y);
    deliverImageSizeInput(dialog);
}

} // namespace

// Rows of the three kinds of list and back, with the units a list lacks.
TEST(TpWinImageSizeController, UnitRowsOfEachList) {
    struct Case {
        int32_t list;
        int32_t unit;
        int32_t row;
        // The unit that rowToUnit gives for the row just found. A unit the list lacks has row -1,
        // which reads back as 0: list 1012 with unit 4 goes to -1 and then to 0.
        int32_t readBack;
    };
    const Case cases[] = {
        {1012, 5, 0, 5},  {1012, 6, 1, 6},  {1012, 7, 2, 7}, {1012, 0, -1, 0},
        {1012, 4, -1, 0}, {1007, 4, 0, 4},  {1007, 0, 1, 0}, {1007, 1, 2, 1},
        {1007, 3, 4, 3},  {1007, 5, -1, 0}, {1002, 4, 0, 4}, {1002, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "list " << c.list << " unit " << c.unit);
        EXPECT_EQ(TpWinImageSizeController::unitToRow(c.list, c.unit), c.row);
        EXPECT_EQ(TpWinImageSizeController::rowToUnit(c.list, c.row), c.readBack);
    }
    // Rows past the end also read as unit 0: list 1012 has rows 0 to 2 and list 1009 has rows 0 to
    // 4.
    EXPECT_EQ(TpWinImageSizeController::rowToUnit(1012, 3), 0);
    EXPECT_EQ(TpWinImageSizeController::rowToUnit(1009, 5), 0);
}

// The dialog opens with its lists and values; resample off fixes the
// pixels and a typed document width sets the resolution; resample on, a
// percent of the pixel width, OK.
TEST_F(ImageSizeDialogTest, ListsFieldsAndSwitchesDriveTheController) {
    TpWinImageSizeController* c = makeController();
    ASSERT_NE(c, nullptr);
    platSetDialogIdleHook([&](HWND dialog, uint32_t id) {
        EXPECT_EQ(id, 2600u);
        struct Field {
            int id;
            const char16_t* text;
            int rows;
            const char16_t* unit;
        };
        // Each field's unit list has the id after the field's own. The document size follows from
        // the pixels: 1000 / 100 = 10 inches and 800 / 100 = 8 inches.
        const Field opened[] = {{1001, u"1000", 2, u"pixels"},
                                {1003, u"800", 2, u"pixels"},
                                {1006, u"10", 5, u"inches"},
                                {1008, u"8", 5, u"inches"},
                                {1011, u"100", 3, u"pixels/inch"}};
        for (const Field& f : opened) {
            SCOPED_TRACE(f.id);
            EXPECT_EQ(imageSizeItemText(dialog, f.id), f.text);
            EXPECT_EQ(SendMessageW(GetDlgItem(dialog, f.id + 1), CB_GETCOUNT, 0, 0), f.rows);
            EXPECT_EQ(selectedRow(dialog, f.id + 1), f.unit);
        }
        // rfind with position 0 can match only at the start, so this tests the prefix and leaves
        // the rest of the text open.
        EXPECT_EQ(imageSizeItemText(dialog, 1000).rfind(u"Pixel Dimensions: ", 0), 0u);
        EXPECT_TRUE(IsDlgButtonChecked(dialog, 1013));
        EXPECT_TRUE(IsDlgButtonChecked(dialog, 1014));

        // Clicked twice, so that proportions are kept again for the steps that follow.
        clickOnItem(dialog, 1013);
        EXPECT_FALSE(c->keepProportions);
        clickOnItem(dialog, 1013);
        EXPECT_TRUE(c->keepProportions);

        clickOnItem(dialog, 1014);
        EXPECT_FALSE(c->resample);
        for (int fixed : {1001, 1003, 1013}) {
            SCOPED_TRACE(fixed);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, fixed)));
        }
        // The box is disabled but still checked: without resampling the proportions cannot change.
        EXPECT_TRUE(IsDlgButtonChecked(dialog, 1013));
        // The 1000 pixels are now fixed, so 5 inches means 1000 / 5 = 200 pixels/inch, and the
        // height becomes 800 / 200 = 4 inches.
        replaceByTyping(dialog, 1006, "5");
        EXPECT_EQ(imageSizeItemText(dialog, 1011), u"200");
        EXPECT_EQ(imageSizeItemText(dialog, 1008), u"4");
        EXPECT_EQ(imageSizeItemText(dialog, 1001), u"1000");

        clickOnItem(dialog, 1014);
        EXPECT_TRUE(c->resample);
        for (int enabled : {1001, 1003, 1013})
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, enabled)));

        // Percent chosen by key: the focus goes to the field beside it.
        SetFocus(GetDlgItem(dialog, 1002));
        pressKey(VK_HOME);
        deliverImageSizeInput(dialog);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1001));
        // The size itself has not changed, so it reads as 100 percent, and the height's list takes
        // over the unit.
        EXPECT_EQ(imageSizeItemText(dialog, 1001), u"100");
        EXPECT_EQ(selectedRow(dialog, 1004), u"percent");
        replaceByTyping(dialog, 1001, "50");
        EXPECT_EQ(imageSizeItemText(dialog, 1003), u"50");
        clickOnItem(dialog, IDOK);
    });
    EXPECT_TRUE(c->runModal(nullptr));
    // 50 percent of 1000 x 800. The resolution is still the 200 set while resampling was off.
    EXPECT_FLOAT_EQ(c->newWidth, 500.0f);
    EXPECT_FLOAT_EQ(c->newHeight, 400.0f);
    EXPECT_FLOAT_EQ(c->resolution, 200.0f);
    EXPECT_EQ(c->resolutionUnit, TpImageSizeController::kUnitPixelsPerInch);
    EXPECT_EQ(c->dialog(), nullptr);
    delete c;
}

// OK with a resolution that would make the image too large corrects it to
// the largest allowed and keeps the dialog open; Cancel then ends it.
TEST_F(ImageSizeDialogTest, OkWithTooHighAResolutionKeepsTheDialogOpen) {
    TpWinImageSizeController* c = makeController();
    ASSERT_NE(c, nullptr);
    std::u16string corrected;
    // Starts as true, so the test also fails if the hook never runs.
    bool endedByOk = true;
    platSetDialogIdleHook([&](HWND dialog, uint32_t) {
        // At 10 x 8 inches, 4000 pixels/inch would make 40000 x 32000 pixels. The largest
        // resolution r within 40960000 pixels satisfies 80 * r * r = 40960000, which gives about
        // 715.5.
        SetDlgItemTextW(dialog, 1011, u"4000");
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        endedByOk = platDialogEnded(dialog);
        corrected = imageSizeItemText(dialog, 1011);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
    });
    EXPECT_FALSE(c->runModal(nullptr));
    EXPECT_FALSE(endedByOk);
    // Compares only the whole number and the point, leaving open how many decimals the field
    // shows.
    EXPECT_EQ(corrected.substr(0, 4), u"715.");
    EXPECT_LE(double(c->newWidth) * c->newHeight, 40960000.0);
    // The lower bound shows that the size was brought just under the limit, not merely made
    // smaller.
    EXPECT_GT(double(c->newWidth) * c->newHeight, 40900000.0);
    EXPECT_TRUE(c->cancelled);
    delete c;
}
