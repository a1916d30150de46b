#include "Application/Dialogs/TpNewCustomBrushController.h"
#include "Application/Dialogs/Win32/TpWin32NewCustomBrushDialog.h"
#include "Application/Dialogs/Win32/TpWinNewCustomBrushController.h"

#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

using ktString::IString;
using Brush = TpNewCustomBrushController;

namespace {

class NewCustomBrushTest : public testing::Test {
protected:
    void SetUp() override {
        if (std::string(platWindowBackendName()) != "headless")
            GTEST_SKIP() << "driven headless";
        platSetProgramFileName(KT_PROGRAM_FILE);
        platSetFileDialogRulesText("");
    }
    void TearDown() override {
        platSetDialogIdleHook(nullptr);
        platSetFileDialogRulesText("");
    }
};

// A click on the button as the user makes it: a radio button checks
// itself (and unchecks the others of its group) before the dialog hears.
void pressBrushButton(HWND dialog, int id) {
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

bool isBrushButtonChecked(HWND dialog, int id) {
    return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

} // namespace

// Each kind button stands for one brush kind, both ways; a kind without a
// button is shown as "based on the current brush".
TEST(TpNewCustomBrushController, KindButtonsBothWays) {
    const struct {
        int32_t button, kind;
    } cases[] = {{1000, 2}, {1001, 5}, {1002, 4}, {1003, 9}, {1004, 20}, {1005, 21}, {1006, 22}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        EXPECT_EQ(Brush::buttonOfKind(c.kind), c.button);
        EXPECT_EQ(Brush::kindOfButton(c.button), c.kind);
    }
    for (int32_t kind : {-1, 0, 1, 3, 23, 100})
        EXPECT_EQ(Brush::buttonOfKind(kind), Brush::kBasedOnCurrentButton) << kind;
    for (int32_t id : {999, 1007, 1010, 1011, 0})
        EXPECT_EQ(Brush::kindOfButton(id), -1) << id;
}

// The dialog opens on the caller's choice; OK answers the checked button's
// kind, or "based on current" with the kind untouched.
TEST_F(NewCustomBrushTest, OpensOnTheChoiceAndOkAnswersTheCheckedButton) {
    const struct {
        bool based;
        int32_t kind;
        int shown;   // button checked at opening
        int clicked; // button the user then checks, 0 none
        bool basedAfter;
        int32_t kindAfter;
    } cases[] = {
        {false, 21, 1005, 0, false, 21},    {true, 21, 1010, 0, true, 21},
        {false, 7, 1010, 0, true, 7},       {false, 2, 1000, 1006, false, 22},
        {true, -1, 1010, 1003, false, 9},   {false, 5, 1001, 1010, true, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.based << " " << c.kind << " " << c.clicked);
        TpWin32NewCustomBrushDialog dialog(c.based, c.kind);
        uint32_t templateId = 0;
        int shown = 0;
        platSetDialogIdleHook([&](HWND window, uint32_t id) {
            templateId = id;
            for (int b = 1000; b <= 1010; ++b)
                if (GetDlgItem(window, b) && isBrushButtonChecked(window, b))
                    shown = shown ? -1 : b;
            if (c.clicked)
                pressBrushButton(window, c.clicked);
            pressBrushButton(window, IDOK);
        });
        EXPECT_EQ(dialog.doModal(TpWin32NewCustomBrushDialog::kTemplateId, nullptr), IDOK);
        EXPECT_EQ(templateId, 2020u);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(dialog.basedOnCurrent, c.basedAfter);
        EXPECT_EQ(dialog.kind, c.kindAfter);
        EXPECT_TRUE(dialog.path.isEmpty());
    }
}

// "Load Brush File...": a chosen file ends the dialog at once with the
// file and the other answers as they came in; a cancelled chooser leaves
// the dialog open.
TEST_F(NewCustomBrushTest, ChoosingAFileEndsTheDialogWithIt) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("newbrush-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "Inks.zip").string();
    std::ofstream(file) << "PK";

    TpWin32NewCustomBrushDialog dialog(false, 4);
    bool stayedOpen = false;
    platSetDialogIdleHook([&](HWND window, uint32_t) {
        platSetFileDialogRulesText("openfile * cancel\n");
        pressBrushButton(window, Brush::kChooseFileButton);
        stayedOpen = IsWindow(window) && IsWindowVisible(window);
        platSetFileDialogRulesText("openfile * \"" + file + "\"\n");
        pressBrushButton(window, Brush::kChooseFileButton);
    });
    EXPECT_EQ(dialog.doModal(TpWin32NewCustomBrushDialog::kTemplateId, nullptr),
              TpWin32NewCustomBrushDialog::kFileChosen);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(std::string(dialog.path.asUTF8()), file);
    EXPECT_FALSE(dialog.basedOnCurrent);
    EXPECT_EQ(dialog.kind, 4);
    std::filesystem::remove_all(folder);
}

// Without a main window there is no question and the caller's values stay.
TEST_F(NewCustomBrushTest, NoWindowControllerAsksNothing) {
    bool based = false;
    int32_t kind = 9;
    IString path(u"keep");
    bool shown = false;
    platSetDialogIdleHook([&](HWND window, uint32_t) {
        shown = true;
        pressBrushButton(window, IDOK);
    });
    EXPECT_FALSE(runNewCustomBrushDialog(nullptr, based, kind, path));
    EXPECT_FALSE(shown);
    EXPECT_FALSE(based);
    EXPECT_EQ(kind, 9);
    EXPECT_EQ(std::string(path.asUTF8()), "keep");
}
