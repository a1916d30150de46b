#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinDibDrawImpl.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIPanelWindow.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"
#include "Components/UI/ktUIWindowStyle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A panel of one colour with a rounded top-left corner; a click turns it
// green.
class ClickPanel : public ktUI::PanelWindow {
public:
    ClickPanel() {
        style()->topLeftRadius = 24;
        rep_ = new ktUI::WindowLayoutItemRep("background");
        rep_->setColor(new ktUI::Color(200, 60, 60, 255));
        rootLayout()->setRep(rep_.get());
    }
    bool handleMouse(ktUI::MouseEvent& event) override {
        if (event.isButtonPress()) {
            ++clicks;
            rep_->setColor(new ktUI::Color(40, 180, 60, 255));
            redraw();
        }
        return true;
    }
    int clicks = 0;

private:
    kt::RefPtr<ktUI::WindowLayoutItemRep> rep_;
};

void settlePanel() {
    programX11::settleProgram(10);
}

} // namespace

// The running program on a 1600 x 1000 screen: its frame lies inside the
// work area; a panel opened over it shows with its rounded corner (the
// frame's own pixels show through the corner), takes a real click, and
// leaves the frame as it was when it hides.
TEST(ToolkitPanelX11Session, APanelOverTheFrameShowsTakesAClickAndLeavesNoTrace) {
    if (!std::getenv("TOOLKIT_PANEL_SESSION"))
        GTEST_SKIP() << "only as the session of the toolkit panel test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qpanel"));
    const std::string& folder = program.folder();
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        HWND frameWindow = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&frameWindow));
        settlePanel();
        RECT frame{};
        GetWindowRect(frameWindow, &frame);
        RECT workArea{};
        ASSERT_TRUE(programX11::workAreaOf(frameWindow, &workArea));
        EXPECT_GE(frame.left, workArea.left);
        EXPECT_GE(frame.top, workArea.top);
        EXPECT_LE(frame.right, workArea.right);
        EXPECT_LE(frame.bottom, workArea.bottom);
        // The pointer rests away from where the panel goes.
        platX11FakeMotion(frame.right - 20, frame.bottom - 20);
        settlePanel();
        // View > Fit to View (Ctrl+0): the canvas, as large as the view,
        // shrinks into it with a margin.
        programX11::pressChord({VK_CONTROL, '0'});
        settlePanel();
        const programX11::WindowPixels before = programX11::screenPixelsOverWindow(frameWindow);
        ASSERT_GT(before.width, 0);
        // The view around the canvas is one grey; the canvas keeps its white.
        RECT client{};
        GetClientRect(frameWindow, &client);
        POINT origin{0, 0};
        ClientToScreen(frameWindow, &origin);
        const int cx = origin.x - frame.left + client.right / 2;
        const int cy = origin.y - frame.top + client.bottom / 2;
        EXPECT_EQ(before.at(cx, cy), 0xFFFFFFu) << "the canvas in the middle";
        struct Probe {
            int x, y;
        } surround[] = {{cx - client.right / 2 + 2, cy},
                        {cx + client.right / 2 - 3, cy},
                        {cx, cy - client.bottom / 2 + 1},
                        {cx, cy + client.bottom / 2 - 2}};
        for (const Probe& probe : surround) {
            SCOPED_TRACE(probe.x * 10000 + probe.y);
            EXPECT_EQ(before.at(probe.x, probe.y), 0x808080u);
        }

        // Over the frame at (100, 120) from its top left, 180 x 110.
        const int H = workArea.bottom - workArea.top;
        const int left = frame.left + 100, top = frame.top + 120;
        kt::RefPtr<ClickPanel> panel(new ClickPanel);
        panel->setGeometry(ktUI::Rectangle(left, H - (top + 110), 180, 110));
        panel->open();
        panel->show();
        settlePanel();
        auto* native = dynamic_cast<ktUI::WinPanelWindow*>(panel->implementation());
        ASSERT_NE(native, nullptr);
        // A window manager maps the panel in its own time, and the display
        // shows what the panel drew a moment after; the manager cuts its
        // frame to the panel's rounded shape later still.
        const int px = 100, py = 120;
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            if (!programX11::shownWhereHeld(native->hwnd()))
                return false;
            const programX11::WindowPixels now = programX11::screenPixelsOverWindow(frameWindow);
            return now.at(px + 90, py + 55) == 0xC83C3Cu && now.at(px + 178, py) == 0xA8A8A8u &&
                   now.at(px + 1, py + 1) == before.at(px + 1, py + 1);
        })) << "the panel never showed with its rounded corner";
        EXPECT_EQ(GetWindow(native->hwnd(), GW_OWNER), frameWindow);
        const programX11::WindowPixels shown = programX11::screenPixelsOverWindow(frameWindow);
        EXPECT_EQ(shown.at(px + 90, py + 55), 0xC83C3Cu) << "the panel's colour in its middle";
        EXPECT_EQ(shown.at(px + 1, py + 1), before.at(px + 1, py + 1))
            << "the frame shows through the rounded corner";
        EXPECT_EQ(shown.at(px + 178, py), 0xA8A8A8u) << "the square corner's outline";

        // A real click in the panel.
        programX11::clickScreenPoint(left + 90, top + 55);
        settlePanel();
        EXPECT_EQ(panel->clicks, 1);
        const programX11::WindowPixels clicked = programX11::screenPixelsOverWindow(frameWindow);
        EXPECT_EQ(clicked.at(px + 90, py + 55), 0x28B43Cu) << "the click turned it green";

        // Hidden, the frame shows what it showed before.
        platX11FakeMotion(frame.right - 20, frame.bottom - 20);
        panel->hide();
        // The brush's hover dab at the resting pointer is drawn afresh.
        const int restX = frame.right - 20 - frame.left, restY = frame.bottom - 20 - frame.top;
        auto changedSinceBefore = [&](const programX11::WindowPixels& now) {
            int changed = 0;
            for (int y = 0; y < now.height; ++y)
                for (int x = 0; x < now.width; ++x)
                    if (std::abs(x - restX) > 24 || std::abs(y - restY) > 24)
                        changed += now.at(x, y) != before.at(x, y);
            return changed;
        };
        // A manager takes the panel's frame off the screen in its own time.
        programX11::settleProgramUntil([&] {
            const programX11::WindowPixels now = programX11::screenPixelsOverWindow(frameWindow);
            return now.pixels.size() == before.pixels.size() && changedSinceBefore(now) == 0;
        });
        const programX11::WindowPixels after = programX11::screenPixelsOverWindow(frameWindow);
        ASSERT_EQ(after.pixels.size(), before.pixels.size());
        EXPECT_EQ(changedSinceBefore(after), 0) << "the hidden panel left a trace";
        programX11::keepSnapshotOnFailure(frameWindow, folder, "after.png");
        panel = nullptr;
    }
    program.stop();
}

TEST(ToolkitPanelX11, APanelOverTheFrameShowsTakesAClickAndLeavesNoTrace) {
    programX11::expectSessionPasses(
        "ToolkitPanelX11Session.APanelOverTheFrameShowsTakesAClickAndLeavesNoTrace",
        "TOOLKIT_PANEL_SESSION");
}
