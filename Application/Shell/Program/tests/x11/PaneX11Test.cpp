// A pane on a real X server over the running program: docked to the main
// window's left edge it is grey with its left corners square and no close
// button; dragged off by its grip with real input it floats with four
// round corners, its own colour and its close button. Each time the
// screen shows exactly the picture drawn from the pane's colours and the
// program's own close-button art.
#include "Application/Panes/TpPane.h"
#include "Application/Panes/TpPaneController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIDockAttribute.h"
#include "Components/UI/ktUIFactory.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIImageDrawing.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIWindowDockStyle.h"
#include "Components/UI/ktUIWindowDockTargets.h"
#include "Components/UI/ktUIWindowLayout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 120, kHeight = 90;
// The close button's top-left corner in the pane, from its top left.
constexpr int kCloseX = 90, kCloseY = 17;
const int kPaneBlue[3] = {40, 80, 160};

/// A pane with a grip across its top 20 rows and the close button below it.
class GripPane : public TpPane {
public:
    GripPane() {
        setColor(new ktUI::Color(kPaneBlue[0], kPaneBlue[1], kPaneBlue[2], 255));
        setLayered(true);
        dockStyle()->addMainWindowTarget(ktUI::DockMode::Inside, ktUI::DockSide::Left);
        setGeometry(ktUI::Rectangle(0, 0, kWidth, kHeight));
    }
    void initialize() override {
        TpPane::initialize();
        grip = new ktUI::WindowLayout("Test.grip", ktUI::WindowLayout::Horizontal);
        grip->setInteractive(true);
        grip->setPosition(0, kHeight - 20);
        grip->setSize(kWidth, 20);
        rootLayout()->append(grip);
        closeButton()->setPosition(kCloseX, kHeight - kCloseY - 13);
        rootLayout()->append(closeButton());
    }
    bool isDragHandle(ktUI::WindowLayoutItem* item) override { return item && item == grip; }
    bool defaultPosition(ktLinear::Point2d& p) override {
        p = position;
        return true;
    }
    int dockSide() override { return ktUI::DockSide::Left; }

    ktUI::WindowLayout* grip = nullptr;
    ktLinear::Point2d position{0.0, 0.0};
};

class PaneController : public TpPaneController {
public:
    explicit PaneController(TpPane* pane) : pane_(pane) { pane->setController(this); }
    ktUI::Window* window() override { return pane_; }

private:
    TpPane* pane_;
};

RECT paneRect(TpPane* pane) {
    RECT r{};
    auto* native = dynamic_cast<ktUI::WinPanelWindow*>(pane->implementation());
    if (native)
        GetWindowRect(native->hwnd(), &r);
    return r;
}

/// Whether the display shows the pane's window where the program holds it.
bool paneShown(TpPane* pane) {
    auto* native = dynamic_cast<ktUI::WinPanelWindow*>(pane->implementation());
    return native && programX11::shownWhereHeld(native->hwnd());
}

/// What the pane must show, as 0xRRGGBB from its top left: its colour all
/// over and, when asked, the program's close-button picture composed over
/// it through the toolkit's own drawing.
std::vector<uint32_t> paneExpectedPane(const int rgb[3], bool withCloseButton) {
    std::vector<uint32_t> canvas(size_t(kWidth) * kHeight, 0xFF000000u | uint32_t(rgb[0]) << 16 |
                                                               uint32_t(rgb[1]) << 8 |
                                                               uint32_t(rgb[2]));
    kt::RefPtr<ktUI::Image> target = ktUI::imageFromPixels(kWidth, kHeight, canvas.data());
    if (withCloseButton) {
        ilImageRef art = ktResourceManager::instance()->loadImage(u"pane_close.png");
        EXPECT_TRUE(art.get() != nullptr);
        kt::RefPtr<ktUI::Image> picture(new ktUI::Image(art.get(), 1.0f));
        // Image rows count from the bottom.
        (void)ktUI::drawImageAt(target.get(), picture.get(), kCloseX, kHeight - kCloseY - 13);
    }
    std::vector<uint32_t> rows(canvas.size());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            rows[size_t(y) * kWidth + x] = canvas[size_t(kHeight - 1 - y) * kWidth + x] & 0xFFFFFF;
    return rows;
}

/// Compares the screen over the pane with the expected picture inside the
/// frame's outline and away from the round corners; answers the mismatches.
int mismatchesInside(const programX11::WindowPixels& shown, const std::vector<uint32_t>& want) {
    int bad = 0;
    for (int y = 1; y < kHeight - 1; ++y) {
        for (int x = 1; x < kWidth - 1; ++x) {
            const bool nearCorner = (x < 8 || x >= kWidth - 8) && (y < 8 || y >= kHeight - 8);
            if (!nearCorner && shown.at(x, y) != want[size_t(y) * kWidth + x])
                ++bad;
        }
    }
    return bad;
}

void paneSettle() {
    programX11::settleProgram(10);
}

} // namespace

TEST(PaneX11Session, APaneDockedLeftIsDraggedOffAndFloatsRounded) {
    if (!std::getenv("PANE_SESSION"))
        GTEST_SKIP() << "only as the session of the pane test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qpane"));
    const std::string& folder = program.folder();
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        HWND frameWindow = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&frameWindow));
        paneSettle();
        RECT frame{};
        GetWindowRect(frameWindow, &frame);
        platX11FakeMotion(frame.right - 20, frame.bottom - 20);
        paneSettle();
        const programX11::WindowPixels before = programX11::screenPixelsOver(frame);
        ASSERT_GT(before.width, 0);
        auto underneath = [&](int sx, int sy) {
            return before.at(sx - frame.left, sy - frame.top);
        };

        kt::RefPtr<GripPane> pane(new GripPane);
        PaneController controller(pane.get());
        ASSERT_TRUE(controller.show());
        const int grey[3] = {TpPane::kDockedGrey, TpPane::kDockedGrey, TpPane::kDockedGrey};
        // Read once the display shows the pane as drawn, its corners too: a
        // manager maps it in its own time, and the outline at its corners
        // comes with the shape the window takes once docked.
        programX11::settleProgramUntil(
            [&] {
                const RECT r = paneRect(pane.get());
                if (!paneShown(pane.get()))
                    return false;
                const programX11::WindowPixels shot = programX11::screenPixelsOver(r);
                return mismatchesInside(shot, paneExpectedPane(grey, false)) == 0 &&
                       shot.at(0, 0) == 0xA8A8A8u &&
                       shot.at(kWidth - 1, 0) == underneath(r.right - 1, r.top);
            },
            20.0);
        const RECT docked = paneRect(pane.get());
        ASSERT_EQ(docked.right - docked.left, kWidth);
        EXPECT_EQ(pane->dockSideTo(ktUI::Factory::instance()->mainWindow()), ktUI::DockSide::Left);
        EXPECT_GE(docked.left, frame.left);
        EXPECT_LE(docked.left, frame.left + 10) << "on the frame's left edge";
        const programX11::WindowPixels dockedShot = programX11::screenPixelsOver(docked);
        EXPECT_EQ(mismatchesInside(dockedShot, paneExpectedPane(grey, false)), 0);
        EXPECT_EQ(dockedShot.at(0, 0), 0xA8A8A8u) << "the square top-left corner's outline";
        EXPECT_EQ(dockedShot.at(kWidth - 1, 0), underneath(docked.right - 1, docked.top))
            << "the frame shows through the round top-right corner";
        programX11::keepSnapshotOnFailure(frameWindow, folder, "docked.png");

        // Dragged by its grip 200 pixels to the right with the real pointer.
        const int row = docked.top + 10;
        programX11::dragAlongRow(row, docked.left + 30, docked.left + 230);
        // The pointer goes back where it rested for the first picture.
        platX11FakeMotion(frame.right - 20, frame.bottom - 20);
        struct Corner {
            int x, y;
        } corners[] = {{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}};
        // The release and the move seen, and the display showing the pane
        // where it was let go, as drawn, with the round corners the manager
        // cuts its frame to once it has seen the floating pane's new shape.
        programX11::settleProgramUntil(
            [&] {
                const RECT r = paneRect(pane.get());
                POINT at{};
                if (GetAsyncKeyState(VK_LBUTTON) < 0 || !GetCursorPos(&at) ||
                    at.x != frame.right - 20 || at.y != frame.bottom - 20 ||
                    r.left != docked.left + 200 || !paneShown(pane.get()))
                    return false;
                const programX11::WindowPixels shot = programX11::screenPixelsOver(r);
                if (mismatchesInside(shot, paneExpectedPane(kPaneBlue, true)) != 0)
                    return false;
                for (const Corner& c : corners)
                    if (shot.at(c.x, c.y) != underneath(r.left + c.x, r.top + c.y))
                        return false;
                return true;
            },
            20.0);
        const RECT floating = paneRect(pane.get());
        EXPECT_EQ(floating.left, docked.left + 200);
        // Within a pixel: the pane is pulled under the point it was grabbed by,
        // which the docked place may have left a rounding step away.
        EXPECT_NEAR(floating.top, docked.top, 1);
        EXPECT_EQ(pane->dockTargets()->count(), 0);
        const programX11::WindowPixels floatingShot = programX11::screenPixelsOver(floating);
        EXPECT_EQ(mismatchesInside(floatingShot, paneExpectedPane(kPaneBlue, true)), 0);
        for (const Corner& c : corners) {
            SCOPED_TRACE(c.x * 1000 + c.y);
            EXPECT_EQ(floatingShot.at(c.x, c.y),
                      underneath(floating.left + c.x, floating.top + c.y))
                << "every corner is round";
        }
        programX11::keepSnapshotOnFailure(frameWindow, folder, "floating.png");
        pane->close();
        pane = nullptr;
    }
    program.stop();
}

TEST(PaneX11, APaneDockedLeftIsDraggedOffAndFloatsRounded) {
    programX11::expectSessionPasses("PaneX11Session.APaneDockedLeftIsDraggedOffAndFloatsRounded",
                                    "PANE_SESSION");
}
