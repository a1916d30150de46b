#include "Application/Panes/TpPane.h"

#include "Application/Panes/tests/PaneTestSupport.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIDockAttribute.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIWindowDockTargets.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"
#include "Components/UI/ktUIWindowPosAlg.h"
#include "Components/UI/ktUIWindowStyle.h"

#include <gtest/gtest.h>

using PaneTest::GripPane;
using PaneTest::PaneScene;
using PaneTest::RecordingController;
using Rect = ktUI::Rectangle;

namespace {

constexpr uint32_t kPaneBlue = 0xFF2850A0;
constexpr uint32_t kDockedGreyPixel = 0xFFC6C6C6;
constexpr uint32_t kOutline = 0xFFA8A8A8;

struct Radii {
    int topLeft, bottomLeft, topRight, bottomRight;
    bool operator==(const Radii&) const = default;
};

Radii radiiOf(ktUI::Window* w) {
    const ktUI::WindowStyle* s = w->style();
    return {s->topLeftRadius, s->bottomLeftRadius, s->topRightRadius, s->bottomRightRadius};
}

Rect frameOf(ktUI::Window* w) {
    Rect r;
    w->frame(r);
    return r;
}

int rootGrey(TpPane* pane) {
    int c[4] = {0, 0, 0, 0};
    if (ktUI::Color* color = pane->rootLayout()->rep()->color())
        color->components(c);
    return c[0] == c[1] && c[1] == c[2] ? c[0] : -1;
}

/// A left-button gesture on the pane given straight to its handler, at a
/// pane point (y up); the screen point follows the pane's frame.
ktUI::MouseEvent eventAt(TpPane* pane, double x, double y, int button, int buttons) {
    const Rect f = frameOf(pane);
    return ktUI::MouseEvent({x, y}, {x, f.height() - y}, {f.x() + x, f.y() + y}, button, buttons, 1,
                            0);
}

/// Keeps panes from moving right of a fixed x, as a wall would.
class RightWall : public ktUI::IWindowPosAlg {
public:
    explicit RightWall(double limit) : limit_(limit) {}
    bool adjustMove(ktUI::Window* window, double& dx, double&) override {
        Rect f;
        window->frame(f);
        if (f.x() + dx > limit_)
            dx = limit_ - f.x();
        return true;
    }
    bool windowMoved(ktUI::Window*) override { return true; }

private:
    double limit_;
};

} // namespace

// Docked to each side the corners on that side are square and the pane is
// grey without its close button; back afloat all corners are round and
// its own colour and close button return.
TEST(TpPane, DockingSquaresTheDockedCornersAndGreysThePane) {
    PaneScene scene;
    struct Case {
        int side;
        Radii radii;
    } cases[] = {
        {ktUI::DockSide::Top, {0, 8, 0, 8}},
        {ktUI::DockSide::Bottom, {8, 0, 8, 0}},
        {ktUI::DockSide::Left, {0, 0, 8, 8}},
        {ktUI::DockSide::Right, {8, 8, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        kt::RefPtr<GripPane> pane(new GripPane);
        RecordingController controller(pane.get());
        pane->side = c.side;
        ASSERT_TRUE(controller.show());
        PaneScene::pump();
        EXPECT_EQ(pane->dockSideTo(scene.main()), c.side);
        EXPECT_EQ(radiiOf(pane.get()), c.radii);
        EXPECT_EQ(rootGrey(pane.get()), TpPane::kDockedGrey);
        EXPECT_FALSE(pane->closeButton()->isVisible());
        EXPECT_EQ(PaneScene::pixel(pane.get(), 60, 50), kDockedGreyPixel);

        pane->dockTargets()->remove(scene.main());
        PaneScene::pump();
        EXPECT_EQ(radiiOf(pane.get()), (Radii{8, 8, 8, 8}));
        EXPECT_TRUE(pane->closeButton()->isVisible());
        EXPECT_EQ(PaneScene::pixel(pane.get(), 60, 50), kPaneBlue);
        pane->close();
    }
}

// Docked to the left, the left corners are drawn square (the outline
// reaches the corner pixel) and the right ones round (the colour key shows).
TEST(TpPane, TheDockedPaneIsDrawnWithItsSquareCorners) {
    PaneScene scene;
    kt::RefPtr<GripPane> pane(new GripPane);
    RecordingController controller(pane.get());
    pane->side = ktUI::DockSide::Left;
    ASSERT_TRUE(controller.show());
    PaneScene::pump();
    EXPECT_EQ(PaneScene::pixel(pane.get(), 0, 0), kOutline);
    EXPECT_EQ(PaneScene::pixel(pane.get(), 119, 0), 0u);
    pane->close();
}

// Over a grip a docked pane shows its own colour and its close button;
// leaving the grip greys it and hides the button again.
TEST(TpPane, AGripHighlightsADockedPane) {
    PaneScene scene;
    kt::RefPtr<GripPane> pane(new GripPane);
    RecordingController controller(pane.get());
    pane->side = ktUI::DockSide::Left;
    ASSERT_TRUE(controller.show());
    PaneScene::pump();
    PaneScene::send(pane.get(), WM_MOUSEMOVE, 0, 20, 10);
    PaneScene::pump();
    EXPECT_EQ(pane->hoverItem(), pane->grip);
    EXPECT_TRUE(pane->closeButton()->isVisible());
    EXPECT_EQ(PaneScene::pixel(pane.get(), 60, 50), kPaneBlue);
    PaneScene::send(pane.get(), WM_MOUSEMOVE, 0, 60, 50);
    PaneScene::pump();
    EXPECT_FALSE(pane->closeButton()->isVisible());
    EXPECT_EQ(PaneScene::pixel(pane.get(), 60, 50), kDockedGreyPixel);
    pane->close();
}

// The close button acts on the press: the controller hears it before any
// release, and the button is back in its normal state.
TEST(TpPane, TheCloseButtonActsOnThePress) {
    PaneScene scene;
    kt::RefPtr<GripPane> pane(new GripPane);
    RecordingController controller(pane.get());
    ASSERT_TRUE(controller.show());
    PaneScene::pump();
    PaneScene::send(pane.get(), WM_MOUSEMOVE, 0, 109, 9);
    EXPECT_EQ(pane->hoverItem(), pane->closeButton());
    EXPECT_EQ(pane->closeButton()->rep()->state(), ktUI::WindowLayoutItemRep::Over);
    // Straight to the window: motion that follows would show the pointer
    // over the button again.
    SendMessageW(PaneScene::hwndOf(pane.get()), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(109, 9));
    EXPECT_EQ(controller.closes, 1);
    EXPECT_EQ(pane->closeButton()->rep()->state(), ktUI::WindowLayoutItemRep::Normal);
    EXPECT_TRUE(pane->closeButton()->isVisible());
    PaneScene::send(pane.get(), WM_LBUTTONUP, 0, 109, 9);
    EXPECT_EQ(controller.closes, 1);
    pane->close();
}

// Dragging the grip with the left button moves the pane with the pointer;
// the right button, or two buttons, is taken without moving it.
TEST(TpPane, OnlyALeftButtonDragOfAGripMovesThePane) {
    PaneScene scene;
    kt::RefPtr<GripPane> pane(new GripPane);
    RecordingController controller(pane.get());
    ASSERT_TRUE(controller.show());
    PaneScene::pump();
    const Rect start = frameOf(pane.get());
    struct Case {
        const char* what;
        int button, held;
        double expectedDx;
    } cases[] = {
        {"right button", ktUI::MouseButton::Right, ktUI::MouseButton::Right, 0},
        {"left and right", ktUI::MouseButton::Left,
         ktUI::MouseButton::Left | ktUI::MouseButton::Right, 0},
        {"left button", ktUI::MouseButton::Left, ktUI::MouseButton::Left, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pane->setGeometry(start);
        ktUI::MouseEvent hover = eventAt(pane.get(), 20, 80, 0, 0);
        EXPECT_TRUE(pane->handleMouse(hover));
        ktUI::MouseEvent press = eventAt(pane.get(), 20, 80, c.button, c.button);
        EXPECT_TRUE(pane->handleMouse(press));
        ktUI::MouseEvent drag = eventAt(pane.get(), 60, 80, 0, c.held);
        EXPECT_TRUE(pane->handleMouse(drag));
        EXPECT_EQ(frameOf(pane.get()).x(), start.x() + c.expectedDx);
        EXPECT_EQ(frameOf(pane.get()).y(), start.y());
        ktUI::MouseEvent release = eventAt(pane.get(), 60, 80, c.button, 0);
        EXPECT_TRUE(pane->handleMouse(release));
    }
    EXPECT_EQ(controller.moves, 1);
    pane->close();
}

// Where the pane's position algorithms block a move, the drag anchor keeps
// its coordinate on that axis; on the free axis it follows the pointer.
TEST(TpPane, ABlockedAxisKeepsTheDragAnchor) {
    PaneScene scene;
    kt::RefPtr<GripPane> pane(new GripPane);
    RecordingController controller(pane.get());
    ASSERT_TRUE(controller.show());
    PaneScene::pump();
    const Rect start = frameOf(pane.get());
    pane->positionAlgorithms().append(new RightWall(start.x()));
    ktUI::MouseEvent hover = eventAt(pane.get(), 20, 80, 0, 0);
    (void)pane->handleMouse(hover);
    ktUI::MouseEvent press = eventAt(pane.get(), 20, 80, 1, 1);
    (void)pane->handleMouse(press);
    const ktLinear::Point2d anchor = pane->dragAnchor();
    ktUI::MouseEvent drag = eventAt(pane.get(), 50, 90, 0, 1);
    (void)pane->handleMouse(drag);
    EXPECT_EQ(frameOf(pane.get()).x(), start.x());
    EXPECT_EQ(frameOf(pane.get()).y(), start.y() + 10);
    EXPECT_EQ(pane->dragAnchor().x, anchor.x);
    EXPECT_EQ(pane->dragAnchor().y, anchor.y + 10);
    pane->close();
}

// A pane that fell behind the point it was grabbed by is pulled back under
// it by the next motion.
TEST(TpPane, ALaggingPaneCatchesUpWithTheGrabPoint) {
    PaneScene scene;
    kt::RefPtr<GripPane> pane(new GripPane);
    RecordingController controller(pane.get());
    ASSERT_TRUE(controller.show());
    PaneScene::pump();
    const Rect start = frameOf(pane.get());
    ktUI::MouseEvent hover = eventAt(pane.get(), 20, 80, 0, 0);
    (void)pane->handleMouse(hover);
    ktUI::MouseEvent press = eventAt(pane.get(), 20, 80, 1, 1);
    (void)pane->handleMouse(press);
    // The grab point on the screen stays where the press was.
    const ktLinear::Point2d grab = press.screenPosition();
    pane->setGeometry(Rect(start.x() - 5, start.y(), start.width(), start.height()));
    ktUI::MouseEvent drag({0, 0}, {0, 0}, {grab.x + 1, grab.y}, 0, 1, 1, 0);
    (void)pane->handleMouse(drag);
    EXPECT_EQ(frameOf(pane.get()).x(), start.x() + 1);
    EXPECT_EQ(frameOf(pane.get()).y(), start.y());
    pane->close();
}

// Placing needs a created window; dock sides outside 1..255 place the pane
// at its default position without docking it.
TEST(TpPane, PlacementNeedsAWindowAndAValidDockSide) {
    PaneScene scene;
    kt::RefPtr<GripPane> unopened(new GripPane);
    const Rect before = frameOf(unopened.get());
    EXPECT_FALSE(unopened->placePane());
    EXPECT_EQ(frameOf(unopened.get()), before);
    for (int side : {0, 256}) {
        SCOPED_TRACE(side);
        kt::RefPtr<GripPane> pane(new GripPane);
        RecordingController controller(pane.get());
        pane->side = side;
        ASSERT_TRUE(controller.show());
        PaneScene::pump();
        EXPECT_EQ(pane->dockTargets()->count(), 0);
        EXPECT_EQ(frameOf(pane.get()), Rect(300, 400, 120, 90));
        pane->close();
    }
}

// Rectangles of items in the window, and their overlap in the second
// item's coordinates.
TEST(TpPane, ItemRectanglesAndTheirOverlap) {
    PaneScene scene;
    kt::RefPtr<GripPane> pane(new GripPane);
    RecordingController controller(pane.get());
    ASSERT_TRUE(controller.show());
    kt::RefPtr<ktUI::WindowLayoutItem> a(new ktUI::WindowLayoutItem("a"));
    a->setGeometry(Rect(10, 10, 30, 30));
    kt::RefPtr<ktUI::WindowLayoutItem> b(new ktUI::WindowLayoutItem("b"));
    b->setGeometry(Rect(30, 20, 30, 30));
    kt::RefPtr<ktUI::WindowLayoutItem> far(new ktUI::WindowLayoutItem("far"));
    far->setGeometry(Rect(80, 5, 10, 10));
    pane->rootLayout()->append(a.get());
    pane->rootLayout()->append(b.get());
    pane->rootLayout()->append(far.get());

    Rect rect;
    ASSERT_TRUE(findItemRect(pane.get(), pane->closeButton(), rect));
    EXPECT_EQ(rect, Rect(103, 74, 13, 13));
    Rect rectB, overlap;
    ASSERT_TRUE(findItemOverlap(pane.get(), a.get(), b.get(), rectB, overlap));
    EXPECT_EQ(rectB, Rect(30, 20, 30, 30));
    EXPECT_EQ(overlap, Rect(0, 0, 10, 20));
    EXPECT_FALSE(findItemOverlap(pane.get(), a.get(), far.get(), rectB, overlap));
    EXPECT_EQ(rectB, Rect(80, 5, 10, 10));
    kt::RefPtr<ktUI::WindowLayoutItem> stranger(new ktUI::WindowLayoutItem("stranger"));
    EXPECT_FALSE(findItemRect(pane.get(), stranger.get(), rect));
    EXPECT_EQ(findNamedItemRect(pane.get(), "Pane.closeButton", rect), pane->closeButton());
    pane->close();
}

// Forgetting places and sizes spares what lies inside a kept item.
TEST(TpPane, UninitialisingKeepsTheInsideOfKeptItems) {
    kt::RefPtr<ktUI::WindowLayout> root(new ktUI::WindowLayout("root", 0));
    kt::RefPtr<ktUI::WindowLayout> kept(new ktUI::WindowLayout("kept", 0));
    kt::RefPtr<ktUI::WindowLayout> other(new ktUI::WindowLayout("other", 0));
    kt::RefPtr<ktUI::WindowLayoutItem> inside(new ktUI::WindowLayoutItem("inside"));
    for (ktUI::WindowLayoutItem* item :
         {(ktUI::WindowLayoutItem*)root.get(), (ktUI::WindowLayoutItem*)kept.get(),
          (ktUI::WindowLayoutItem*)other.get(), inside.get()})
        item->setGeometry(Rect(1, 2, 3, 4));
    kept->append(inside.get());
    root->append(kept.get());
    root->append(other.get());
    ktDynArrayOf<ktUI::WindowLayoutItem*> keep;
    keep.pushBack(kept.get());
    uninitPosAndSize(root.get(), keep);
    EXPECT_FALSE(root->isPositionSet());
    EXPECT_FALSE(root->isSizeSet());
    EXPECT_FALSE(kept->isPositionSet());
    EXPECT_TRUE(kept->isSizeSet());
    EXPECT_FALSE(other->isPositionSet());
    EXPECT_FALSE(other->isSizeSet());
    EXPECT_TRUE(inside->isPositionSet());
    EXPECT_TRUE(inside->isSizeSet());
}
