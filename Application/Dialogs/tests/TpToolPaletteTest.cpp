// The floating tool palette: the strip's layout and drawing, the press,
// rollover and enable rules of its buttons, the controller's rules for
// the active tool and "Free", its commands, and the dialog's size and
// place, all on the headless screen with the program's own pictures.
#include "Application/Dialogs/TpToolPaletteController.h"
#include "Application/Dialogs/TpToolsImage.h"
#include "Application/Dialogs/Win32/TpWin32ToolPaletteDialog.h"
#include "Application/Dialogs/Win32/TpWin32ToolsDibWindow.h"
#include "Application/Dialogs/Win32/TpWinToolPaletteController.h"
#include "Application/PaneViews/ToolPane/TpToolButtonTable.h"
#include "Application/PaneViews/ToolPane/TpToolPaneController.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Application/Shell/Win32/TpWinBrushPresetIconManager.h"

#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ktColorPixelValue.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The program file is named before the icon manager is first asked for, so that its pictures have
// a file to come from.
void useProgramPictures() {
    platSetProgramFileName(KT_PROGRAM_FILE);
    (void)TpWinBrushPresetIconManager::instance();
}

/// A controller without a window that notes what it is asked.
class RecordingPalette : public TpToolPaletteController {
public:
    bool isVisible() override { return false; }
    void destroyWindow() override {}
    // Keeps the last state per button id. An id that was never set has no entry, which lets a test
    // prove that a button was left alone.
    void setButtonChecked(int32_t id, bool on) override { checked[id] = on; }
    void setButtonEnabled(int32_t id, bool on) override { enabled[id] = on; }
    void addToolTip(int32_t x, int32_t y, int32_t w, int32_t h,
                    const ktString::IString& text) override {
        tips.push_back({x, y, w, h, text.asUTF8()});
    }
    void destroyToolTips() override {}
    // Opens the base class's busy flag to the tests, which otherwise is set only while a press is
    // handled.
    void setBusy(bool on) { busy_ = on; }

    struct Tip {
        int32_t x, y, w, h;
        std::string text;
    };
    std::map<int32_t, bool> checked;
    std::map<int32_t, bool> enabled;
    std::vector<Tip> tips;
};

// Makes an image of the strip's size with four interleaved bytes per pixel. It is cleared to zero,
// so a pixel the strip doesn't draw reads as transparent and can't pass for opaque black.
ilImageRef stripTarget() {
    const int32_t w = TpToolsImage::toolPaletteWidth(), h = TpToolsImage::toolPaletteHeight();
    auto* made =
        new ilDKMemoryImg(ilSize(w, h, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    // The reference takes hold before the buffer is made, and it keeps the image alive for the
    // caller.
    ilImageRef held(made);
    made->validate();
    std::memset(made->getBuffer(), 0, size_t(w) * size_t(h) * 4);
    return held;
}

// Reads one pixel as a 32-bit value. The image must be an ilDKMemoryImg with four bytes per pixel
// and no padding between rows, and the point must lie inside it. In a strip 924 wide, (80, 1) is
// element 924 + 80 = 1004.
uint32_t pixel(ilImage* image, int32_t x, int32_t y) {
    auto* memory = static_cast<ilDKMemoryImg*>(image);
    return static_cast<const uint32_t*>(
        memory->getBuffer())[size_t(y) * image->getWidth() + size_t(x)];
}

// Global because the command hook is a lambda without captures; SetUp empties it for each test.
std::vector<int32_t> gCommands;

class ToolPaletteTest : public testing::Test {
protected:
    void SetUp() override {
        useProgramPictures();
        gCommands.clear();
        toolPaneHooks().executeCommand = [](int32_t command) { gCommands.push_back(command); };
    }
    // Puts back every hook at once, including the symmetry hooks that single tests set.
    void TearDown() override { toolPaneHooks() = TpToolPaneHooks(); }
};

} // namespace

TEST_F(ToolPaletteTest, TheStripPlacesEveryButtonAndDrawsTheGroupLines) {
    // 23 buttons of 40 pixels and 4 group lines of one pixel make 23 * 40 + 4 = 924.
    EXPECT_EQ(TpToolsImage::toolPaletteWidth(), 924);
    EXPECT_EQ(TpToolsImage::toolPaletteHeight(), 40);
    RecordingPalette palette;
    TpToolsImage image(&palette);
    image.layoutButtons();
    ASSERT_EQ(image.buttonCount(), 23) << "every button's pictures are in the pack";
    // Each number is the position of the button that follows a group line. The line pushes that
    // button one pixel further: button 1 starts at 40, so button 2 starts at 81 instead of 80.
    EXPECT_EQ(image.separatorPositions(), (std::vector<int32_t>{2, 8, 13, 19}));
    const int32_t expectedX[] = {0,   40,  81,  121, 161, 201, 241, 281, 322, 362, 402, 442,
                                 482, 523, 563, 603, 643, 683, 723, 764, 804, 844, 884};
    for (int32_t p = 0; p < image.buttonCount(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(image.buttonAtPosition(p)->x(), expectedX[p]);
        EXPECT_EQ(image.buttonAtPosition(p)->y(), 0);
    }
    // One tip per button, over the button's 40 x 44 picture.
    ASSERT_EQ(palette.tips.size(), 23u);
    EXPECT_EQ(palette.tips[0].text, "Undo (Ctrl+Z)");
    EXPECT_EQ(palette.tips[22].x, 884);
    EXPECT_EQ(palette.tips[22].w, 40);
    EXPECT_EQ(palette.tips[22].h, 44);

    ilImageRef target = stripTarget();
    // compose() draws into the target, so the target is set first; afterwards the strip no longer
    // counts as dirty.
    image.setTarget(target.get());
    image.compose();
    EXPECT_FALSE(image.isDirty());
    const uint32_t black = packColorForDisplay(ktColor(0, 0, 0, 1));
    // Each line sits in the column just left of the button after it: 81 - 1 = 80, 322 - 1 = 321,
    // 523 - 1 = 522 and 764 - 1 = 763.
    for (int32_t x : {80, 321, 522, 763}) {
        SCOPED_TRACE(x);
        // Rows 0 and 39 must not be black, so a line covers rows 1 to 38 of the 40.
        EXPECT_EQ(pixel(target.get(), x, 0) == black, false) << "the line leaves the foot row";
        for (int32_t y = 1; y <= 38; ++y)
            ASSERT_EQ(pixel(target.get(), x, y), black) << y;
        EXPECT_NE(pixel(target.get(), x, 39), black);
    }
    // Elsewhere the strip is opaque: the background under every button.
    EXPECT_EQ(pixel(target.get(), 500, 20) >> 24, 0xFFu);
}

// The states are 0 for the plain look, 1 for rollover, 2 for checked and 3 for disabled. What a
// press does with them depends on the button: a tool toggles, a shape can only be switched on, and
// a momentary button such as undo or layers keeps the state it had.
TEST_F(ToolPaletteTest, APressFollowsTheButtonsFlags) {
    RecordingPalette palette;
    TpToolsImage image(&palette);
    image.layoutButtons();
    struct Case {
        const char* what;
        int32_t id;
        int32_t startState;
        int32_t endState;
    } cases[] = {
        {"an unchecked tool checks", 2, 0, 2},
        {"a checked tool unchecks", 2, 2, 0},
        {"a checked shape stays checked", 13, 2, 2},
        {"an unchecked shape checks", 13, 0, 2},
        {"undo keeps its look", 0, 0, 0},
        {"a disabled undo stays disabled", 0, 3, 3},
        {"layers keeps its look", 17, 0, 0},
        {"a rolled-over guide checks", 8, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TpStateIcons* button = image.buttonById(c.id);
        ASSERT_NE(button, nullptr);
        // The cases share one strip, so each sets its own starting state instead of relying on
        // what the previous press left.
        button->setState(c.startState);
        // True for any existing button, even when its state doesn't change, as with the disabled
        // undo; only a null button gives false.
        EXPECT_TRUE(image.pressButton(button));
        EXPECT_EQ(button->state(), c.endState);
    }
    EXPECT_FALSE(image.pressButton(nullptr));
    EXPECT_EQ(image.buttonById(22), nullptr) << "there is no button 22";
    EXPECT_EQ(image.buttonById(-2), nullptr);
}

TEST_F(ToolPaletteTest, RolloverLeavesWithThePointerAndNeverHidesADisabledLook) {
    RecordingPalette palette;
    TpToolsImage image(&palette);
    image.layoutButtons();
    TpStateIcons* select = image.buttonById(2);
    TpStateIcons* undo = image.buttonById(0);
    // Button 2 starts at 81, so x = 101 lies in its middle, while 80 is the column of the group
    // line before it.
    EXPECT_EQ(image.buttonAt(81 + 20, 20), select);
    EXPECT_EQ(image.buttonAt(80, 20), nullptr) << "the group line belongs to no button";

    // The result tells whether the hover changed, so a second call with the same button gives
    // false.
    EXPECT_TRUE(image.setHoverButton(image.buttonAt(101, 20)));
    EXPECT_EQ(select->state(), 1);
    EXPECT_FALSE(image.setHoverButton(select)) << "nothing changes on the same button";
    EXPECT_TRUE(image.setHoverButton(image.buttonAt(80, 20)));
    EXPECT_EQ(select->state(), 0) << "leaving for a group line clears the rollover";

    // As with the hover, the result is true only when the look changes, which lets a caller skip a
    // needless redraw.
    EXPECT_TRUE(image.setButtonEnabled(undo, false));
    EXPECT_FALSE(image.setButtonEnabled(undo, false)) << "already disabled: no redraw";
    // The call reports a change, yet the disabled button isn't kept as the hover button. Leaving
    // it therefore has nothing to restore, and state 3 survives.
    EXPECT_TRUE(image.setHoverButton(undo));
    EXPECT_EQ(undo->state(), 3) << "a disabled button shows no rollover";
    EXPECT_EQ(image.hoverButton(), nullptr);
    EXPECT_FALSE(image.setHoverButton(nullptr)) << "no hover button to leave";
    EXPECT_EQ(undo->state(), 3) << "and stays disabled when the pointer leaves";
    EXPECT_TRUE(image.setButtonEnabled(undo, true));
    // Enabling returns the button to the plain look, not to a rollover.
    EXPECT_EQ(undo->state(), 0);
    EXPECT_FALSE(image.setButtonEnabled(undo, true));

    // A checked button under the pointer keeps its look when the pointer
    // leaves it.
    EXPECT_TRUE(image.setHoverButton(select));
    // Checking replaces the rollover state while the button is still the hover button. Leaving may
    // clear only a rollover, or the check mark would be lost here.
    EXPECT_TRUE(image.setButtonChecked(select, true));
    (void)image.setHoverButton(nullptr);
    EXPECT_EQ(select->state(), 2);
}

// Tool numbers and button ids are separate numberings: tool 13 lights button 8, and tool 17 lights
// button 13. Button 12 is "Free". It goes off for tools such as select or line, but stays on
// beside the ruler, which works together with free drawing.
TEST_F(ToolPaletteTest, TheActiveToolShowsOnItsButtonAndFreeFollowsItsKind) {
    struct Case {
        const char* what;
        int32_t tool;
        bool on;
        bool busy;
        // Compared as a whole map, so a button missing here must not have been touched. "line off"
        // leaves button 12 alone, and a brush selected during a press changes nothing. The id -1
        // stands for a tool that has no button in the strip.
        std::map<int32_t, bool> expected;
    } cases[] = {
        {"select on", 2, true, false, {{2, true}, {12, false}}},
        {"select off", 2, false, false, {{2, false}, {12, true}}},
        {"ruler on", 13, true, false, {{8, true}, {12, true}}},
        {"ruler off", 13, false, false, {{8, false}, {12, true}}},
        {"line on", 17, true, false, {{13, true}, {12, false}}},
        {"line off", 17, false, false, {{13, false}}},
        {"brush while a press is handled", 0, true, true, {}},
        {"brush", 0, true, false, {{12, true}}},
        {"warp", 23, true, false, {{-1, true}}},
        {"eye dropper", 9, true, false, {{-1, true}}},
        {"steady stroke", 24, true, false, {{23, true}, {12, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingPalette palette;
        // Set before selectTool, which looks at the flag to decide whether to touch the buttons.
        palette.setBusy(c.busy);
        palette.selectTool(c.tool, c.on);
        EXPECT_EQ(palette.checked, c.expected);
    }
    // Symmetry shows its two switches, whatever its own state.
    toolPaneHooks().symmetryX = [] { return true; };
    toolPaneHooks().symmetryY = [] { return false; };
    RecordingPalette palette;
    palette.selectTool(15, false);
    EXPECT_EQ(palette.checked, (std::map<int32_t, bool>{{10, true}, {11, false}}));
}

TEST_F(ToolPaletteTest, PressesRunTheirCommandsAndKeepFreeConsistent) {
    struct Case {
        const char* what;
        int32_t button;
        bool checked;
        // The exact list of commands a press must run, in order; an empty list means that the
        // press runs none, as when a shape is pressed off.
        std::vector<int32_t> commands;
    } cases[] = {
        {"Layers only runs its command", 17, false, {504}},
        {"Undo only runs its command", 0, false, {532}},
        {"Select pressed on", 2, true, {506}},
        {"Select pressed off", 2, false, {612}},
        {"a guide only runs its command", 8, false, {604}},
        {"a shape pressed off", 13, false, {}},
        {"a shape pressed on", 14, true, {609}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gCommands.clear();
        // Without a main window no dialog is made, but presses still run their commands. A fresh
        // controller per case keeps one press from affecting the next.
        TpWinToolPaletteController palette(nullptr);
        // The second argument is the state after the press: button 2 runs 506 when it has just
        // been checked and 612 when it has just been unchecked.
        palette.onButtonPressed(c.button, c.checked);
        EXPECT_EQ(gCommands, c.commands);
        // The busy flag must be down again after the press, or later tool changes would no longer
        // reach the buttons.
        EXPECT_FALSE(palette.isBusy());
        EXPECT_FALSE(palette.isVisible()) << "no window without a main window";
    }
}

TEST_F(ToolPaletteTest, TheDialogFitsTheStripAndFindsItsPlace) {
    if (std::string(platWindowBackendName()) != "headless")
        GTEST_SKIP() << "driven headless";
    HWND main = CreateWindowExW(0, u"STATIC", u"main", WS_OVERLAPPEDWINDOW, 100, 80, 1200, 800,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    TpModelessDialogManager& places = TpModelessDialogManager::instance();
    // The manager is a single shared instance, so a place left by earlier code is cleared to make
    // the default placement apply.
    places.setToolPalettePosition(TpModelessDialogManager::kNoPosition,
                                  TpModelessDialogManager::kNoPosition);
    {
        // This palette lives in its own block so that it is gone before the next one is built,
        // which then has only the stored place to go by.
        TpWinToolPaletteController palette(main);
        TpWin32ToolPaletteDialog* dialog = palette.dialog();
        ASSERT_NE(dialog->getHwnd(), nullptr);
        EXPECT_FALSE(palette.isVisible()) << "made hidden";
        RECT client{}, frame{}, mainClient{};
        GetClientRect(dialog->getHwnd(), &client);
        EXPECT_EQ(client.right - client.left, 924);
        EXPECT_EQ(client.bottom - client.top, 40);
        // Without a stored place: 16 below the top of the main window's
        // client area, centred across it.
        GetWindowRect(dialog->getHwnd(), &frame);
        GetClientRect(main, &mainClient);
        POINT origin{0, 0};
        // GetClientRect gives a rectangle that starts at 0, 0, so the client area's corner is
        // turned into screen coordinates before the frame is compared with it.
        ClientToScreen(main, &origin);
        EXPECT_EQ(frame.top, origin.y + 16);
        // The frame's width is used here, not the client's 924, so the window is centred together
        // with its borders.
        EXPECT_EQ(frame.left, origin.x + (mainClient.right / 2) - (frame.right - frame.left) / 2);
        // "Free" starts checked, and the strip's pixels show the groups.
        TpToolsImage* image = dialog->strip()->image();
        EXPECT_EQ(image->buttonById(12)->state(), 2);
        palette.show();
        EXPECT_TRUE(palette.isVisible());
        EXPECT_TRUE(places.isToolPaletteVisible());
        // SWP_NOSIZE makes the two zeros for the size count for nothing, so this only moves the
        // window. The move alone must store the new place, as nothing else is called before it is
        // read back.
        SetWindowPos(dialog->getHwnd(), nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        int32_t x = 0, y = 0;
        places.getToolPalettePosition(x, y);
        EXPECT_EQ(x, 300);
        EXPECT_EQ(y, 200);
        // Hiding changes the stored visibility as well as the window, just as show() did above.
        palette.hide();
        EXPECT_FALSE(places.isToolPaletteVisible());
        // Undo and Redo look as they are told, the others ignore it.
        palette.setButtonEnabled(0, false);
        EXPECT_EQ(image->buttonById(0)->state(), 3);
        palette.setButtonEnabled(2, false);
        // Button 2 stays at state 0, since only Undo and Redo take a disabled look from the
        // controller.
        EXPECT_EQ(image->buttonById(2)->state(), 0);
        palette.setButtonChecked(17, true);
        EXPECT_EQ(image->buttonById(17)->state(), 0) << "a momentary button is never checked";
    }
    {
        // A stored place that shows the title bar is kept.
        TpWinToolPaletteController palette(main);
        RECT frame{};
        GetWindowRect(palette.dialog()->getHwnd(), &frame);
        // The place comes from the move in the block above, carried over by the manager although
        // that palette is gone.
        EXPECT_EQ(frame.left, 300);
        EXPECT_EQ(frame.top, 200);
    }
    // The main window owns the palettes' dialogs, so it is destroyed after both controllers have
    // gone.
    DestroyWindow(main);
}
