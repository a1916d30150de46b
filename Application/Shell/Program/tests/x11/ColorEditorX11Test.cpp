#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Editors/TpColorEditorController.h"
#include "Application/Editors/Win32/TpWin32ColorEditorDialog.h"
#include "Application/Editors/Win32/TpWinColorEditorController.h"
#include "Application/Editors/Win32/TpWinColorPaletteDibWindow.h"
#include "Application/Editors/Win32/ktColorWheel.h"
#include "Application/Editors/ktColorPalette.h"
#include "Application/Overlays/Lagoon/TpSketchLagoon.h"
#include "Application/Shell/Program/TpLagoonSetup.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Platform/tests/HelperProcess.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Menus.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr UINT kColorEditorItem = 33054;
constexpr int kEyeDropperTool = 9;

void colorEditorSettle() {
    programX11::settleProgram(8);
}

// An item of the Window menu, by clicks on the menu bar and the item.
void chooseWindowMenuItem(HWND window, UINT id) {
    ASSERT_TRUE(programX11::chooseMenuItemById(window, u"&Window", id));
    colorEditorSettle();
}

TpWin32ColorEditorDialog* colorEditorDialog() {
    auto* controller = dynamic_cast<TpWinColorEditorController*>(existingColorEditorController());
    return controller ? controller->dialog() : nullptr;
}

// A control's pixels as 0xRRGGBB, top row first.
programX11::WindowPixels colorEditorPixelsOf(HWND control) {
    programX11::WindowPixels p = programX11::storedPixelsOf(control);
    for (uint32_t& word : p.pixels)
        word &= 0xFFFFFF;
    return p;
}

int channelOf(uint32_t rgb, int shift) {
    return int((rgb >> shift) & 0xFF);
}

POINT colorEditorScreenPointOf(HWND control, int x, int y) {
    POINT p{x, y};
    ClientToScreen(control, &p);
    return p;
}

// A press, a few moves and a release between two screen points.
// A drag with the real pointer. The press is held until the program has it:
// a window manager that watches the button lets it through a moment later,
// and moves made before would be lost. The release goes once the moves are
// seen, and the drag is over once the program has seen the release.
void dragScreen(POINT from, POINT to) {
    programX11::pressAt(from);
    for (int i = 1; i <= 8; ++i) {
        platX11FakeMotion(from.x + (to.x - from.x) * i / 8, from.y + (to.y - from.y) * i / 8);
        programX11::settleProgram(1);
    }
    programX11::settleProgram(3);
    platX11FakeButton(1, false);
    programX11::settleProgramUntil([] { return GetAsyncKeyState(VK_LBUTTON) >= 0; });
    programX11::settleProgram(3);
}

ktColor paintColour() {
    TpSketchLagoon* lagoon = programLagoon();
    return lagoon ? lagoon->currentColor() : ktColor();
}

// How many pixels of the wheel's disc differ from its picture by more than
// a step, leaving out the hue marker's line along the given angle.
int discPixelsAmiss(const programX11::WindowPixels& shown, float hueDegrees) {
    std::vector<uint32_t> disc(132 * 132);
    ktColorWheel::renderWheelPixels(disc.data(), 132, GetSysColor(COLOR_BTNFACE) & 0xFFFFFF);
    const float a = hueDegrees * 3.14159265f / 180.0f;
    int amiss = 0;
    for (int y = 0; y < 132; ++y)
        for (int x = 0; x < 132; ++x) {
            // Near the marker's line from radius 32 to 66.
            const float dx = float(x) - 66.0f, dy = 66.0f - float(y);
            const float along = dx * std::cos(a) + dy * std::sin(a);
            const float across = -dx * std::sin(a) + dy * std::cos(a);
            if (along > 30.0f && std::fabs(across) < 2.5f)
                continue;
            const uint32_t want = disc[size_t(y) * 132 + size_t(x)];
            const uint32_t got = shown.at(x, y);
            // The face colour is swapped for the screen; compare channels.
            const int wr = channelOf(want, 16), wg = channelOf(want, 8), wb = channelOf(want, 0);
            if (std::abs(channelOf(got, 16) - wr) > 2 || std::abs(channelOf(got, 8) - wg) > 2 ||
                std::abs(channelOf(got, 0) - wb) > 2)
                ++amiss;
        }
    return amiss;
}

} // namespace

// The running program: Window > "Color Editor" opens the editor beside the
// canvas; its wheel shows the hue disc; a click on the ring's green makes
// green the paint colour, shown in the swatch, and the next stroke paints
// green; the eye dropper picks the stroke's colour back from the canvas
// after red was chosen; the wheel's bar folds the disc away and the window
// shrinks; a drag from the swatch onto the palette fills a swatch; the
// menu item closes the editor again.
TEST(ColorEditorX11Session, TheEditorPicksColoursFromWheelCanvasAndPalette) {
    if (!std::getenv("COLOR_EDITOR_SESSION"))
        GTEST_SKIP() << "only as the session of the colour editor test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qcoloreditor"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        colorEditorSettle();
        const POINT centre = programX11::clientCentreOnScreen(window);
        programX11::pressChord({VK_CONTROL, 'N'});
        colorEditorSettle();
        ASSERT_NE(controller.document(), nullptr);

        ASSERT_NO_FATAL_FAILURE(chooseWindowMenuItem(window, kColorEditorItem));
        programX11::settleProgramUntil([] {
            return existingColorEditorController() && existingColorEditorController()->isShown();
        });
        TpWin32ColorEditorDialog* dialog = colorEditorDialog();
        ASSERT_NE(dialog, nullptr);
        HWND editor = dialog->getHwnd();
        ASSERT_TRUE(IsWindowVisible(editor));
        // Clicked once the display shows it: a window manager maps it in its
        // own time, and a click before would go to what lay there.
        ASSERT_TRUE(programX11::settleProgramUntil(
            [editor] { return programX11::shownWhereHeld(editor); }, 20.0))
            << "the colour editor never came on the screen";
        char16_t caption[16] = {};
        GetWindowTextW(editor, caption, 16);
        EXPECT_EQ(std::u16string(caption), u"Colors");
        HWND wheel = GetDlgItem(editor, TpWin32ColorEditorDialog::kWheelItem);
        HWND swatch = GetDlgItem(editor, TpWin32ColorEditorDialog::kSwatchItem);
        ASSERT_TRUE(wheel && swatch && dialog->paletteWindow());
        HWND palette = dialog->paletteWindow()->getHwnd();

        // The disc as the wheel draws it, the marker at hue 0 (black).
        programX11::settleProgramUntil(
            [&] { return discPixelsAmiss(colorEditorPixelsOf(wheel), 0) < 40; });
        EXPECT_LT(discPixelsAmiss(colorEditorPixelsOf(wheel), 0), 40);
        programX11::keepSnapshotOnFailure(editor, program.folder(), "opened.png");

        // Every swatch of a new profile is empty: its middle shows the
        // empty colour.
        const programX11::WindowPixels emptyPalette = colorEditorPixelsOf(palette);
        ASSERT_GE(emptyPalette.height, 30);
        EXPECT_EQ(emptyPalette.at(18, 18), 0xD8D5D5u);

        // A click on the ring at 120 degrees: green.
        const float a = 120.0f * 3.14159265f / 180.0f;
        const POINT green =
            colorEditorScreenPointOf(wheel, int(66 + 50 * std::cos(a)), int(66 - 50 * std::sin(a)));
        programX11::clickScreenPoint(green.x, green.y);
        programX11::settleProgramUntil([] { return paintColour().green > 0.9f; });
        ktColor paint = paintColour();
        EXPECT_LT(paint.red, 0.1f);
        EXPECT_GT(paint.green, 0.9f);
        EXPECT_LT(paint.blue, 0.1f);
        const uint32_t shownGreen = colorEditorPixelsOf(swatch).at(4, 4);
        EXPECT_EQ(channelOf(shownGreen, 8), 255) << "the swatch shows the new colour";
        EXPECT_LT(channelOf(shownGreen, 16) + channelOf(shownGreen, 0), 12)
            << std::hex << shownGreen;
        EXPECT_TRUE(TpSketchToolManager::instance().isCurrentTool(0)) << "back to the brush";

        // A stroke on the canvas, left of the editor, paints green.
        const int row = centre.y + 60;
        programX11::dragAlongRow(row, centre.x - 260, centre.x - 60);
        platX11FakeMotion(centre.x - 150, centre.y + 150);
        colorEditorSettle();
        ASSERT_GT(opaquePixels(*controller.document()), 100);
        const programX11::WindowPixels stroke = programX11::displayedPixelsOf(window);
        RECT frame;
        GetWindowRect(window, &frame);
        const uint32_t middle = stroke.at(centre.x - 160 - frame.left, row - frame.top);
        EXPECT_GT(channelOf(middle, 8), channelOf(middle, 16) + 60) << std::hex << middle;
        programX11::keepSnapshotOnFailure(window, program.folder(), "stroke.png");

        // Red from the sector disc, then the eye dropper takes the green
        // back from the stroke.
        const POINT red = colorEditorScreenPointOf(wheel, 66 + 20, 66);
        programX11::clickScreenPoint(red.x, red.y);
        programX11::settleProgramUntil([] { return paintColour().red > 0.9f; });
        EXPECT_GT(paintColour().red, 0.9f);
        EXPECT_LT(paintColour().green, 0.1f);
        programX11::clickCentreOf([&] {
            RECT r;
            GetWindowRect(GetDlgItem(editor, TpWin32ColorEditorDialog::kEyeDropperItem), &r);
            return r;
        }());
        programX11::settleProgramUntil(
            [] { return TpSketchToolManager::instance().isCurrentTool(kEyeDropperTool); });
        ASSERT_TRUE(TpSketchToolManager::instance().isCurrentTool(kEyeDropperTool));
        EXPECT_TRUE(dialog->eyeDropperButton().isOn());
        programX11::clickScreenPoint(centre.x - 160, row);
        programX11::settleProgramUntil([] { return paintColour().green > 0.5f; });
        // The stroke's soft edge lies over white: a light green.
        paint = paintColour();
        EXPECT_GT(paint.green, 0.9f);
        EXPECT_GT(paint.green, paint.red + 0.3f);
        EXPECT_GT(channelOf(colorEditorPixelsOf(swatch).at(4, 4), 8), 128)
            << "the swatch shows the pick";
        EXPECT_FALSE(dialog->eyeDropperButton().isOn()) << "the pick returned to the brush";

        // The swatch's colour dragged onto the palette's first swatch.
        RECT swatchBox;
        GetWindowRect(swatch, &swatchBox);
        const POINT from{(swatchBox.left + swatchBox.right) / 2,
                         (swatchBox.top + swatchBox.bottom) / 2};
        dragScreen(from, colorEditorScreenPointOf(palette, 18, 18));
        programX11::settleProgramUntil(
            [&] { return channelOf(colorEditorPixelsOf(palette).at(18, 18), 8) > 128; });
        const programX11::WindowPixels filled = colorEditorPixelsOf(palette);
        EXPECT_GT(channelOf(filled.at(18, 18), 8), 128) << std::hex << filled.at(18, 18);
        EXPECT_GT(channelOf(filled.at(18, 18), 8), channelOf(filled.at(18, 18), 16) + 60);
        EXPECT_FALSE(dialog->paletteWindow()->palette().isEmpty(0));
        programX11::keepSnapshotOnFailure(editor, program.folder(), "palette.png");

        // The wheel's bar folds the disc: the window is 138 pixels lower
        // and the wheel shows the grey bar at its top.
        RECT before;
        GetWindowRect(editor, &before);
        RECT barBox;
        GetWindowRect(GetDlgItem(editor, TpWin32ColorEditorDialog::kWheelBarItem), &barBox);
        platX11FakeMotion(barBox.left + 20, (barBox.top + barBox.bottom) / 2);
        colorEditorSettle();
        programX11::clickScreenPoint(barBox.left + 20, (barBox.top + barBox.bottom) / 2);
        programX11::settleProgramUntil([] { return !ktColorWheel::isWheelShown(); });
        EXPECT_FALSE(ktColorWheel::isWheelShown());
        RECT after;
        GetWindowRect(editor, &after);
        EXPECT_EQ((before.bottom - before.top) - (after.bottom - after.top), 138);
        colorEditorSettle();
        const programX11::WindowPixels folded = colorEditorPixelsOf(wheel);
        EXPECT_EQ(folded.height, 110);
        EXPECT_EQ(folded.at(8, 5), 0xFFFFFFu) << "the grey bar's white cell at the top";
        EXPECT_EQ(folded.at(8, 105), 0x000000u) << "its black cell at the bottom";
        programX11::keepSnapshotOnFailure(editor, program.folder(), "folded.png");

        // The menu item again hides the editor.
        ASSERT_NO_FATAL_FAILURE(chooseWindowMenuItem(window, kColorEditorItem));
        programX11::settleProgramUntil([&] { return !IsWindowVisible(editor); });
        EXPECT_FALSE(IsWindowVisible(editor));
    }
    program.stop();
}

TEST(ColorEditorX11, TheEditorPicksColoursFromWheelCanvasAndPalette) {
    programX11::expectSessionPasses(
        "ColorEditorX11Session.TheEditorPicksColoursFromWheelCanvasAndPalette",
        "COLOR_EDITOR_SESSION");
}

// Typing into the red field of the editor on the default black, where the
// other two fields read 0: each key changes the colour the swatch shows, an
// emptied field shows a selected 0 that the next digit replaces, and a
// number past 255 shows 255. Once the focus has gone to the green field,
// the emptied red field looks as the blue one that was never touched.
TEST(ColorEditorX11Session, TypingIntoTheNumberFieldsChangesTheColourAndKeepsTheProgram) {
    if (!std::getenv("COLOR_EDITOR_TYPING_SESSION"))
        GTEST_SKIP() << "only as the session of the colour editor's typing test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qcolortyping"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        colorEditorSettle();
        ASSERT_NO_FATAL_FAILURE(chooseWindowMenuItem(window, kColorEditorItem));
        programX11::settleProgramUntil([] {
            return existingColorEditorController() && existingColorEditorController()->isShown();
        });
        TpWin32ColorEditorDialog* dialog = colorEditorDialog();
        ASSERT_NE(dialog, nullptr);
        HWND editor = dialog->getHwnd();
        HWND swatch = GetDlgItem(editor, TpWin32ColorEditorDialog::kSwatchItem);
        auto* wheel = dynamic_cast<ktColorWheel*>(TpWin32Window::windowFromHandle(
            GetDlgItem(editor, TpWin32ColorEditorDialog::kWheelItem)));
        ASSERT_TRUE(swatch && wheel);
        HWND red = wheel->numberField(0), green = wheel->numberField(1),
             blue = wheel->numberField(2);
        ASSERT_TRUE(red && green && blue);
        programX11::settleProgramUntil(
            [&] { return colorEditorPixelsOf(swatch).at(4, 4) == 0x000000u; });
        ASSERT_EQ(colorEditorPixelsOf(swatch).at(4, 4), 0x000000u) << "black at start";
        const programX11::WindowPixels untouchedBlue = colorEditorPixelsOf(blue);

        // A manager maps the editor in its own time; a click given before
        // reaches whatever lay under the field.
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return programX11::shownWhereHeld(editor); }, 20.0))
            << "the colour editor came on the screen";
        RECT box;
        GetWindowRect(red, &box);
        programX11::clickCentreOf(box);
        programX11::settleProgramUntil([&] { return GetFocus() == red; });
        ASSERT_EQ(GetFocus(), red);

        struct Case {
            const char* name;
            std::vector<UINT> keys;
            const char16_t* shown;
            int red;
            bool selected; // the number shows highlighted
        };
        const Case cases[] = {
            {"emptied with Backspace", {VK_END, VK_BACK}, u"0", 0, true},
            {"a digit replaces the selected 0", {'7'}, u"7", 7, false},
            {"two more digits, past 255", {'0', '0'}, u"255", 255, true},
            {"emptied again", {VK_BACK, VK_BACK, VK_BACK}, u"0", 0, true},
            {"digits on black", {'4', '2'}, u"42", 42, false},
            {"one digit taken back", {VK_END, VK_BACK}, u"4", 4, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            for (UINT key : c.keys) {
                programX11::pressChord({key});
                programX11::settleProgram(2);
            }
            const uint32_t want = uint32_t(c.red) << 16;
            programX11::settleProgramUntil(
                [&] { return colorEditorPixelsOf(swatch).at(4, 4) == want; });
            EXPECT_EQ(colorEditorPixelsOf(swatch).at(4, 4), want)
                << std::hex << colorEditorPixelsOf(swatch).at(4, 4);
            char16_t text[17] = {};
            GetWindowTextW(red, text, 16);
            EXPECT_EQ(std::u16string(text), std::u16string(c.shown));
            // The field draws its number: on the highlight when selected,
            // in dark ink on its white otherwise.
            const uint32_t mark = GetSysColor(COLOR_HIGHLIGHT);
            const uint32_t highlight =
                ((mark & 0xFF) << 16) | (mark & 0xFF00) | ((mark >> 16) & 0xFF);
            const programX11::WindowPixels field = colorEditorPixelsOf(red);
            int lit = 0, ink = 0, left = field.width, right = -1;
            for (int y = 0; y < field.height; ++y)
                for (int x = 0; x < field.width; ++x) {
                    const uint32_t px = field.at(x, y);
                    if (px == highlight) {
                        ++lit;
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                    ink += channelOf(px, 16) + channelOf(px, 8) + channelOf(px, 0) < 200;
                }
            if (c.selected) {
                EXPECT_GT(lit, 20) << "the number shows selected";
                // Its digits stand out of the highlight.
                int glyph = 0;
                for (int y = 0; y < field.height; ++y)
                    for (int x = left; x <= right; ++x)
                        glyph += channelOf(field.at(x, y), 16) > 200 &&
                                 channelOf(field.at(x, y), 0) > 200;
                EXPECT_GT(glyph, 4) << "the selected number is drawn";
            } else {
                EXPECT_EQ(lit, 0) << "nothing shows selected";
                EXPECT_GT(ink, 4) << "the field shows its number";
            }
            EXPECT_EQ(GetFocus(), red) << "the field keeps the focus";
        }

        // Emptied, then left for the green field: it reads 0 as the blue
        // one does, pixel for pixel.
        programX11::pressChord({VK_BACK});
        programX11::settleProgramUntil(
            [&] { return colorEditorPixelsOf(swatch).at(4, 4) == 0x000000u; });
        GetWindowRect(green, &box);
        programX11::clickCentreOf(box);
        programX11::settleProgramUntil([&] { return GetFocus() == green; });
        programX11::settleProgramUntil(
            [&] { return colorEditorPixelsOf(red).pixels == untouchedBlue.pixels; });
        EXPECT_EQ(colorEditorPixelsOf(red).pixels, untouchedBlue.pixels);
        EXPECT_EQ(colorEditorPixelsOf(blue).pixels, untouchedBlue.pixels);
        EXPECT_EQ(colorEditorPixelsOf(swatch).at(4, 4), 0x000000u);
        programX11::keepSnapshotOnFailure(editor, program.folder(), "typed.png");
    }
    program.stop();
}

TEST(ColorEditorX11, TypingIntoTheNumberFieldsChangesTheColourAndKeepsTheProgram) {
    programX11::expectSessionPasses(
        "ColorEditorX11Session.TypingIntoTheNumberFieldsChangesTheColourAndKeepsTheProgram",
        "COLOR_EDITOR_TYPING_SESSION");
}

// Two runs of the program on one profile. The first opens the editor,
// picks blue on the ring and drags it from the swatch onto the palette's
// third swatch, and quits with the editor open; the second shows the
// editor at start-up at the same place with the blue swatch in its
// palette.
TEST(ColorEditorX11Session, PaletteSwatchesAndTheOpenEditorSurviveARestart) {
    const char* folder = std::getenv("COLOR_EDITOR_RESTART_FOLDER");
    const char* run = std::getenv("COLOR_EDITOR_RESTART_RUN");
    if (!folder || !run)
        GTEST_SKIP() << "only as a session of the colour editor's restart test";
    const bool first = std::string(run) == "first";
    const std::string placeFile = std::string(folder) + "/editor-place";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepareIn(folder));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        colorEditorSettle();
        if (first) {
            EXPECT_EQ(existingColorEditorController(), nullptr) << "closed on a new profile";
            ASSERT_NO_FATAL_FAILURE(chooseWindowMenuItem(window, kColorEditorItem));
        }
        programX11::settleProgramUntil([] {
            return existingColorEditorController() && existingColorEditorController()->isShown();
        });
        TpWin32ColorEditorDialog* dialog = colorEditorDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(IsWindowVisible(dialog->getHwnd()));
        ASSERT_TRUE(programX11::settleProgramUntil(
            [dialog] { return programX11::shownWhereHeld(dialog->getHwnd()); }, 20.0))
            << "the colour editor never came on the screen";
        HWND palette = dialog->paletteWindow()->getHwnd();
        RECT frame;
        GetWindowRect(dialog->getHwnd(), &frame);
        if (first) {
            HWND wheel = GetDlgItem(dialog->getHwnd(), TpWin32ColorEditorDialog::kWheelItem);
            HWND swatch = GetDlgItem(dialog->getHwnd(), TpWin32ColorEditorDialog::kSwatchItem);
            const float a = 240.0f * 3.14159265f / 180.0f;
            const POINT blue = colorEditorScreenPointOf(wheel, int(66 + 50 * std::cos(a)),
                                                        int(66 - 50 * std::sin(a)));
            programX11::clickScreenPoint(blue.x, blue.y);
            programX11::settleProgramUntil([] { return paintColour().blue > 0.9f; });
            RECT swatchBox;
            GetWindowRect(swatch, &swatchBox);
            dragScreen(POINT{(swatchBox.left + swatchBox.right) / 2,
                             (swatchBox.top + swatchBox.bottom) / 2},
                       colorEditorScreenPointOf(palette, 72 + 18, 18));
            colorEditorSettle();
            EXPECT_FALSE(dialog->paletteWindow()->palette().isEmpty(2));
            FILE* out = std::fopen(placeFile.c_str(), "w");
            ASSERT_NE(out, nullptr);
            std::fprintf(out, "%ld %ld\n", long(frame.left), long(frame.top));
            std::fclose(out);
        } else {
            const programX11::WindowPixels shown = colorEditorPixelsOf(palette);
            const uint32_t third = shown.at(72 + 18, 18);
            EXPECT_GT(channelOf(third, 0), 200) << std::hex << third;
            EXPECT_LT(channelOf(third, 16) + channelOf(third, 8), 60) << std::hex << third;
            EXPECT_EQ(shown.at(18, 18), 0xD8D5D5u) << "the first swatch stayed empty";
            long x = 0, y = 0;
            FILE* in = std::fopen(placeFile.c_str(), "r");
            ASSERT_NE(in, nullptr);
            ASSERT_EQ(std::fscanf(in, "%ld %ld", &x, &y), 2);
            std::fclose(in);
            EXPECT_EQ(frame.left, x);
            EXPECT_EQ(frame.top, y);
            programX11::keepSnapshotOnFailure(dialog->getHwnd(), program.folder(), "restarted.png");
        }
    }
    program.stop();
}

TEST(ColorEditorX11, PaletteSwatchesAndTheOpenEditorSurviveARestart) {
    programX11::expectSessionPassesAcrossARestart(
        "ColorEditorX11Session.PaletteSwatchesAndTheOpenEditorSurviveARestart",
        "/tmp/qcoloreditorrestart-XXXXXX", "COLOR_EDITOR_RESTART_FOLDER",
        "COLOR_EDITOR_RESTART_RUN");
}
