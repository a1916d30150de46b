// The zoom figure of the main window's title, as the X server holds the
// title for a window manager to show, against the scale at which the
// canvas shows in the window: after Fit to View, Actual Size and the open
// of a saved picture the figure is the canvas's shown width over its own.
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The figure before "%" in the title, -1 when there is none.
int zoomTitleFigure(const std::u16string& title) {
    const size_t at = title.find(u" @ ");
    if (at == std::u16string::npos)
        return -1;
    int n = 0;
    size_t i = at + 3;
    for (; i < title.size() && title[i] >= u'0' && title[i] <= u'9'; ++i)
        n = n * 10 + int(title[i] - u'0');
    return i < title.size() && title[i] == u'%' && i > at + 3 ? n : -1;
}

std::u16string zoomTitleOnServer(HWND window) {
    std::u16string title;
    (void)platX11WindowTitle(window, &title);
    return title;
}

// The length of the run of white canvas pixels through the window's
// client centre along its row, in screen pixels.
int zoomTitleShownWidth(HWND window) {
    RECT frame;
    GetWindowRect(window, &frame);
    const POINT c = programX11::clientCentreOnScreen(window);
    const programX11::WindowPixels s = programX11::displayedPixelsOf(window);
    auto white = [&](LONG x) {
        return (programX11::pixelAt(s, frame, POINT{x, c.y}) & 0xFFFFFF) == 0xFFFFFF;
    };
    if (!white(c.x))
        return 0;
    LONG left = c.x, right = c.x;
    while (left - 1 > frame.left && white(left - 1))
        --left;
    while (right + 1 < frame.right - 1 && white(right + 1))
        ++right;
    return int(right - left + 1);
}

} // namespace

TEST(ZoomTitleX11Session, TheTitleShowsTheZoomTheCanvasShowsAt) {
    if (!std::getenv("ZOOM_TITLE_SESSION"))
        GTEST_SKIP() << "only as the session of the zoom title test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qzoomtitle"));
    const std::string& folder = program.folder();
    setenv("XDG_STATE_HOME", folder.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::settleProgram(8);
        RECT frame;
        GetWindowRect(window, &frame);
        // The pointer rests on the window's frame, away from the canvas.
        platX11FakeMotion(frame.left + 2, frame.top + 2);

        TpSketchDocument::Preferences& p = TpSketchDocument::preferences();
        p.newCanvasSizeFromWindow = false;
        p.newCanvasWidth = 300;
        p.newCanvasWidthUnit = u"pixels";
        p.newCanvasHeight = 200;
        p.newCanvasHeightUnit = u"pixels";
        programX11::pressChord({VK_CONTROL, 'N'});
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return controller.document() && controller.document()->canvasWidth() == 300; },
            10.0));
        // Saved, to be opened again below.
        const std::string saved = folder + "/page.png";
        platSetAutoAnswerRulesText("messagebox \"*layers*\" ok\n");
        platSetFileDialogRulesText("savefile * " + saved + "\n");
        programX11::pressChord({VK_CONTROL, VK_SHIFT, 'S'});
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return std::filesystem::exists(saved); }));

        struct Step {
            const char* name;
            std::vector<UINT> keys;
            bool open; // the open dialog answers with the saved picture
        };
        const Step steps[] = {
            {"Fit to View", {VK_CONTROL, '0'}, false},
            {"Actual Size", {VK_CONTROL, VK_MENU, '0'}, false},
            {"Fit to View again", {VK_CONTROL, '0'}, false},
            {"the saved picture opened", {VK_CONTROL, 'O'}, true},
            {"Fit to View after the open", {VK_CONTROL, '0'}, false},
        };
        int lastFigure = -1;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            if (step.open)
                platSetFileDialogRulesText("openfile * " + saved + "\n");
            for (UINT key : step.keys)
                platX11FakeKey(key, true);
            for (auto key = step.keys.rbegin(); key != step.keys.rend(); ++key)
                platX11FakeKey(*key, false);
            // The canvas settles at its new scale; the title then names it.
            int shown = 0, figure = -1, want = 0;
            const bool agreed = programX11::settleProgramUntil(
                [&] {
                    shown = zoomTitleShownWidth(window);
                    want = int(std::lround(100.0 * shown / 300.0));
                    figure = zoomTitleFigure(zoomTitleOnServer(window));
                    return shown > 0 && std::abs(figure - want) <= 1;
                },
                10.0);
            EXPECT_TRUE(agreed) << "the canvas shows " << shown << " of 300 pixels wide (" << want
                                << " %), the title says " << figure << " %";
            if (step.open) {
                EXPECT_EQ(want, 100) << "an open shows the picture at actual size";
            } else if (std::string(step.name).rfind("Fit", 0) == 0) {
                EXPECT_GT(want, 150) << "a fit fills the window";
            }
            if (lastFigure >= 0) {
                EXPECT_NE(figure, lastFigure) << "each step changes the scale";
            }
            lastFigure = figure;
        }
        programX11::keepSnapshotOnFailure(window, folder, "zoom-title.png");
    }
    program.stop();
}

TEST(ZoomTitleX11, TheTitleShowsTheZoomTheCanvasShowsAt) {
    programX11::expectSessionPasses("ZoomTitleX11Session.TheTitleShowsTheZoomTheCanvasShowsAt",
                                    "ZOOM_TITLE_SESSION");
}
