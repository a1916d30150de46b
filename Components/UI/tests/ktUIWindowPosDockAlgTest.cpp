/*
 * Tests docking of panes to the edges of the main window, in screen coordinates with y growing
 * upwards. Dragging goes through constrainMove, which adjusts the offsets so that near edges snap,
 * while a finished move records the docked side both on the main window and on the pane. Those
 * records are then used to carry the panes when the main window moves or is resized. DockScene
 * sets up the windows for most of the tests, and the last ones check the relation records and
 * their offsets directly.
 */
#include "Components/UI/ktUIWindowPosDockAlg.h"

#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/UI/ktUIDockAttribute.h"
#include "Components/UI/ktUIFakeMainWindow.h"
#include "Components/UI/ktUIPanelWindow.h"
#include "Components/UI/ktUIWindowDockStyle.h"
#include "Components/UI/ktUIWindowDockTargets.h"
#include "Components/UI/ktUIWindowManager.h"
#include "Components/UI/tests/ktUITestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ktUI::DockSide;
using Rect = ktUI::Rectangle;

namespace {

/// A main window at (100, 100), 800 x 600: with the default top inset of 50
/// its usable rectangle is (100, 100, 800, 551), top edge at 651.
struct DockScene {
    explicit DockScene(const Rect& mainFrame = Rect(100, 100, 800, 600)) {
        main = new ktUI::FakeMainWindow;
        factory->setMainWindow(main.get());
        factory->attachHost(main.get());
        main->setGeometry(mainFrame);
    }
    ~DockScene() {
        panes.clear();
        main.reset();
    }
    /// A shown pane allowed to dock to the main window's sides, with its
    /// docking algorithm.
    ktUI::PanelWindow* pane(int sides, const Rect& frame) {
        // Style and algorithm must be in place before the final setGeometry, because that move is
        // what records the docking the tests look for. The scene keeps the reference, so the
        // returned pointer is good only while the pane stays in the list.
        kt::RefPtr<ktUI::PanelWindow> p(new ktUI::PanelWindow);
        p->setOwner(main.get());
        p->dockStyle()->addMainWindowTarget(ktUI::DockMode::Inside, sides);
        p->positionAlgorithms().append(new ktUI::WindowPosDockAlg);
        p->open();
        p->setGeometry(frame);
        panes.push_back(p);
        return p.get();
    }
    // Declared first and therefore destroyed last, so the factory outlives the main window and the
    // panes.
    UITest::ScopedFactory factory;
    kt::RefPtr<ktUI::FakeMainWindow> main;
    std::vector<kt::RefPtr<ktUI::PanelWindow>> panes;
};

Rect frameOf(ktUI::Window* w) {
    Rect r;
    w->frame(r);
    return r;
}

/// The side the pane is recorded as docked to on the main window, 0 when
/// none; both sets must agree.
int dockedSide(DockScene& scene, ktUI::Window* pane) {
    ktUI::DockAttribute* here = scene.main->dockedHere()->find(pane);
    ktUI::DockAttribute* there = pane->dockTargets()->find(scene.main.get());
    // These are EXPECT checks because ASSERT macros cannot be used in a function that returns a
    // value; the test below therefore has to guard against a missing record itself.
    EXPECT_EQ(here == nullptr, there == nullptr);
    if (!here || !there)
        return 0;
    EXPECT_EQ(here->sides, there->sides);
    EXPECT_EQ(there->kind, 0);
    return here->sides;
}

} // namespace

TEST(ktUIWindowPosDockAlg, TheMainWindowsUsableRectangle) {
    DockScene scene;
    Rect r;
    ASSERT_TRUE(ktUI::mainWindowRect(r));
    // The top inset comes off the height and one pixel is added: 600 - 50 + 1 = 551, which puts
    // the top edge at 100 + 551 = 651.
    EXPECT_EQ(r, Rect(100, 100, 800, 551));
    scene.main->setTopInset(30);
    scene.main->setFrameSize(4, 6);
    ASSERT_TRUE(ktUI::mainWindowRect(r));
    // The frame width 4 comes off on the left and the right, while the frame height 6 comes off
    // only at the bottom, since the inset stands for the top.
    EXPECT_EQ(r, Rect(104, 106, 792, 600 - 30 - 6 + 1));
    scene.main->setGeometry(Rect(0, 0, 500, 50));
    // A window this low has no usable rectangle. The call returns false but still fills in the
    // whole frame.
    EXPECT_FALSE(ktUI::mainWindowRect(r));
    EXPECT_EQ(r, Rect(0, 0, 500, 50));
}

TEST(ktUIWindowPosDockAlg, DraggedEdgesSnapWithinTheMagnetDistance) {
    struct Case {
        const char* what;
        double paneY; // pane 100 x 50 at x 300
        double dy;
        double wantDy;
    };
    // The magnet reaches 8 pixels to either side. With y 550 the pane's top is at 600, so a drag
    // of 46 brings it to 646, 5 short of 651, and is stretched to 51; a drag of 42 ends 9 short
    // and stays. The same reach holds a resting pane until it is pulled 9 away.
    const Case cases[] = {
        {"top dragged to 5 below the top edge snaps", 550, 46, 51},
        {"top dragged to 9 below does not", 550, 42, 42},
        {"top dragged to 8 above snaps back onto it", 550, 59, 51},
        {"resting on the top edge, 6 down, stays", 601, -6, 0},
        {"resting on the top edge, 9 down, leaves", 601, -9, -9},
        {"bottom dragged to 3 above the bottom edge snaps", 300, -197, -200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DockScene scene;
        ktUI::PanelWindow* pane =
            scene.pane(DockSide::Top | DockSide::Bottom, Rect(300, c.paneY, 100, 50));
        double dx = 7, dy = c.dy;
        EXPECT_TRUE(pane->constrainMove(dx, dy));
        // Only top and bottom are allowed for this pane, so the horizontal offset passes through
        // unchanged.
        EXPECT_EQ(dx, 7);
        EXPECT_EQ(dy, c.wantDy);
    }
}

TEST(ktUIWindowPosDockAlg, CornersSnapBothWaysAndHiddenPanesDoNotMove) {
    DockScene scene;
    ktUI::PanelWindow* pane = scene.pane(DockSide::TopLeft, Rect(300, 300, 100, 50));
    // Top-left corner dragged to (104, 648): within 8 of (100, 651).
    double dx = 104 - 300, dy = 648 - 350;
    EXPECT_TRUE(pane->constrainMove(dx, dy));
    // Both offsets are corrected in one call: the left edge goes from 300 to 100 and the top from
    // 350 to 651.
    EXPECT_EQ(dx, -200);
    EXPECT_EQ(dy, 301);
    pane->hide();
    dx = 1;
    EXPECT_FALSE(pane->constrainMove(dx, dy));
}

TEST(ktUIWindowPosDockAlg, AMoveRecordsTheSidesWithinOnePixel) {
    struct Case {
        const char* what;
        int sides;
        Rect frame;
        int docked;
    };
    // Recording is much stricter than snapping: at y 600 the top is at 650, one pixel off 651, and
    // docks, while at 599 it is two off and does not. Sides 3 allow top and bottom, 12 left and
    // right, and 255 the corners as well.
    const Case cases[] = {
        {"dropped 1 below the top edge", 3, {300, 600, 100, 50}, DockSide::Top},
        {"dropped 2 below the top edge", 3, {300, 599, 100, 50}, 0},
        {"on the bottom edge", 3, {300, 100, 100, 50}, DockSide::Bottom},
        {"on the left edge, allowed top and bottom", 3, {100, 300, 100, 50}, 0},
        {"on the left edge, allowed left and right", 12, {100, 300, 100, 50}, DockSide::Left},
        {"1 inside the right edge", 12, {799, 300, 100, 50}, DockSide::Right},
        {"in the top-left corner: the corner is recorded last",
         255,
         {100, 601, 100, 50},
         DockSide::TopLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DockScene scene;
        ktUI::PanelWindow* pane = scene.pane(c.sides, c.frame);
        EXPECT_EQ(dockedSide(scene, pane), c.docked);
        // The move recorded the relation; it does not move the pane.
        EXPECT_EQ(frameOf(pane), c.frame);
    }
}

TEST(ktUIWindowPosDockAlg, NothingDocksToAMainWindowTooLow) {
    DockScene scene(Rect(100, 100, 800, 50));
    // The pane lies exactly on the main window's bottom edge and may dock there, so only the main
    // window's height can prevent it.
    ktUI::PanelWindow* pane = scene.pane(3, Rect(300, 100, 100, 50));
    EXPECT_EQ(dockedSide(scene, pane), 0);
    double dx = 0, dy = 2;
    EXPECT_TRUE(pane->constrainMove(dx, dy));
    // With a usable edge at hand, 2 pixels would have snapped back to 0.
    EXPECT_EQ(dy, 2);
    // The cast is unchecked and relies on the algorithm appended by pane() being the one at index
    // 0.
    auto* dock = static_cast<ktUI::WindowPosDockAlg*>(pane->positionAlgorithms().at(0));
    EXPECT_FALSE(dock->dockTo(pane, scene.main.get(), 0, DockSide::Top));
}

TEST(ktUIWindowPosDockAlg, MovingTheMainWindowCarriesItsDockedPanes) {
    DockScene scene;
    ktUI::PanelWindow* top = scene.pane(3, Rect(300, 601, 100, 50));
    ktUI::PanelWindow* bottom = scene.pane(3, Rect(500, 100, 80, 40));
    ktUI::PanelWindow* right = scene.pane(12, Rect(840, 200, 60, 300));
    ktUI::PanelWindow* loose = scene.pane(3, Rect(400, 300, 50, 50));
    ASSERT_EQ(dockedSide(scene, top), DockSide::Top);
    ASSERT_EQ(dockedSide(scene, bottom), DockSide::Bottom);
    ASSERT_EQ(dockedSide(scene, right), DockSide::Right);
    ASSERT_EQ(dockedSide(scene, loose), 0);

    // The main window moves by (30, -10) and so does each docked pane, while the undocked one
    // stays where it is.
    scene.main->setGeometry(Rect(130, 90, 800, 600));
    EXPECT_EQ(frameOf(top), Rect(330, 591, 100, 50));
    EXPECT_EQ(frameOf(bottom), Rect(530, 90, 80, 40));
    EXPECT_EQ(frameOf(right), Rect(870, 190, 60, 300));
    EXPECT_EQ(frameOf(loose), Rect(400, 300, 50, 50));
    // Carried panes are not re-docked: their relations stay.
    EXPECT_EQ(dockedSide(scene, top), DockSide::Top);
    EXPECT_EQ(top->positionAlgorithms().leader(), nullptr);

    // A resize of the main window keeps each pane on its own edge.
    scene.main->setGeometry(Rect(130, 90, 700, 500));
    // The usable top edge is now 90 + 500 - 50 + 1 = 541, and the pane's top is 491 + 50 = 541.
    EXPECT_EQ(frameOf(top), Rect(330, 491, 100, 50));
    // The right edge is at 130 + 700 = 830, so x is 830 - 60 = 770. Vertically the pane keeps its
    // distance from the top edge, which fell by 100, so y goes from 190 to 90.
    EXPECT_EQ(frameOf(right), Rect(770, 90, 60, 300));

    // A pane dragged off the edge by its user ends its relation.
    top->setGeometry(Rect(330, 400, 100, 50));
    EXPECT_EQ(dockedSide(scene, top), 0);
}

TEST(ktUIWindowPosDockAlg, DockToPlacesAPaneOnASideOfTheMainWindow) {
    DockScene scene;
    ktUI::PanelWindow* pane = scene.pane(12, Rect(300, 300, 100, 50));
    auto* dock = static_cast<ktUI::WindowPosDockAlg*>(pane->positionAlgorithms().at(0));
    EXPECT_TRUE(dock->dockTo(pane, scene.main.get(), 0, DockSide::Right));
    // Only x is changed, to 900 - 100 = 800; along the edge the pane keeps its place.
    EXPECT_EQ(frameOf(pane), Rect(800, 300, 100, 50));
    EXPECT_EQ(dockedSide(scene, pane), DockSide::Right);
    // Sides the style does not allow, another mode: no zone.
    EXPECT_FALSE(dock->dockTo(pane, scene.main.get(), 0, DockSide::Top));
    EXPECT_FALSE(dock->dockTo(pane, scene.main.get(), 1, DockSide::Left));
    pane->setMinimized(true, false);
    // The left side is allowed by the style and the mode fits, so the refusal comes from the pane
    // being minimized.
    EXPECT_FALSE(dock->dockTo(pane, scene.main.get(), 0, DockSide::Left));
}

TEST(ktUIWindowPosDockAlg, PanesOnAMonitorOfAnotherHeightFollowTheFlip) {
    // Two monitors side by side, 800 and 1000 pixels high.
    ASSERT_TRUE(platSetHeadlessScreen("1000x800+0+0,1000x1000+1000+0"));
    {
        // The middle is at 600 + 400 = 1000, the very start of the second monitor, and at 1030
        // after the move, so the main window counts as being on the taller one throughout.
        DockScene scene(Rect(600, 100, 800, 600));
        // The main window's middle lies on the taller monitor; the pane docked
        // to its left edge lies on the lower one.
        ktUI::PanelWindow* left = scene.pane(12, Rect(600, 200, 100, 100));
        ASSERT_EQ(dockedSide(scene, left), DockSide::Left);
        scene.main->setGeometry(Rect(630, 90, 800, 600));
        // Carried by (30, -10), plus the difference of the flips: 800 - 1000.
        EXPECT_EQ(frameOf(left), Rect(630, 190 - 200, 100, 100));
    }
    ASSERT_TRUE(platSetHeadlessScreen(nullptr));
}

TEST(ktUIWindowDockTargets, AnnouncesEveryRelationThatBeginsChangesOrEnds) {
    UITest::ScopedFactory factory;
    kt::RefPtr<ktUI::PanelWindow> a(new ktUI::PanelWindow), b(new ktUI::PanelWindow);
    kt::RefPtr<ktUI::WindowDockTargets> targets(new ktUI::WindowDockTargets);
    struct Log {
        std::vector<std::string> lines;
        ktRTB::Signal tracking;
        void changed(ktUI::DockAttribute* attribute, bool docked) {
            lines.push_back(std::to_string(attribute->sides) + (docked ? " on" : " off"));
        }
    } log;
    ktRTB::connect(targets->changed,
                   ktRTB::makeFunction<ktUI::DockAttribute*, bool, Log>(&log, &Log::changed),
                   log.tracking);
    ktUI::DockAttribute* first = targets->set(a.get(), 0, DockSide::Top);
    // Setting an equal relation again returns the same record and announces nothing. A new side
    // for the same window changes that record in place and is announced as on, without an off for
    // the old side.
    EXPECT_EQ(targets->set(a.get(), 0, DockSide::Top), first);
    EXPECT_EQ(targets->set(a.get(), 0, DockSide::Left), first);
    EXPECT_EQ(first->kind, 2);
    targets->set(b.get(), 0, DockSide::Bottom);
    EXPECT_EQ(targets->count(), 2);

    // The three arrays run in parallel: entry i of each describes one relation.
    ktDynArrayOf<ktUI::Window*> windows;
    ktDynArrayOf<int> modes, sides;
    windows.pushBack(b.get());
    modes.pushBack(0);
    sides.pushBack(DockSide::Bottom);
    // The new list replaces the old one: a is missing from it and ends with an off, while b is
    // unchanged and stays silent.
    targets->setAll(windows, modes, sides);
    EXPECT_EQ(targets->find(a.get()), nullptr);
    // The relation with a has already ended, so this removal adds no line to the log.
    targets->remove(a.get());
    targets->remove(b.get());
    EXPECT_EQ(log.lines, std::vector<std::string>({"1 on", "4 on", "2 on", "4 off", "2 off"}));
    EXPECT_EQ(targets->count(), 0);
}

TEST(ktUIDockAttribute, OffsetsFollowTheAnchorsOfTheSides) {
    UITest::ScopedFactory factory;
    const Rect target(100, 100, 800, 600); // right 900, top 700
    const Rect window(120, 620, 50, 60);   // right 170, top 680
    struct Case {
        int sides;
        double offsetX, offsetY;
    };
    // An offset is the window's anchor minus the target's. Across, the anchors are the right edges
    // for right-hand sides (170 - 900 = -730) and the left edges otherwise (120 - 100 = 20).
    // Upwards they are the bottom edges for bottom sides (620 - 100 = 520) and the top edges
    // otherwise (680 - 700 = -20).
    const Case cases[] = {
        {DockSide::Top, 20, -20},
        {DockSide::Bottom, 20, 520},
        {DockSide::Left, 20, -20},
        {DockSide::Right, -730, -20},
        {DockSide::TopLeft, 20, -20},
        {DockSide::BottomLeft, 20, 520},
        {DockSide::TopRight, -730, -20},
        {DockSide::BottomRight, -730, 520},
        {3, 0, 0}, // not a single side: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sides);
        kt::RefPtr<ktUI::DockAttribute> attribute(new ktUI::DockAttribute(nullptr, 0, c.sides));
        attribute->computeOffset(window, target);
        EXPECT_EQ(attribute->offsetX, c.offsetX);
        EXPECT_EQ(attribute->offsetY, c.offsetY);
        // The relation holds again after the target moved and grew.
        const Rect moved(50, 20, 900, 700);
        Rect carried = window;
        // Applied to the target it was computed from, the offset must give back the same
        // rectangle.
        attribute->applyOffset(target, carried);
        EXPECT_EQ(carried, window);
        attribute->applyOffset(moved, carried);
        EXPECT_EQ(carried.width(), 50);
        if (c.sides != 3) {
            // Computing the offsets anew from the carried rectangle must give the same numbers.
            // For the right side the new right edge 950 and top 720 give a window ending at 220
            // and 700, so again -730 and -20.
            Rect check = carried;
            kt::RefPtr<ktUI::DockAttribute> again(new ktUI::DockAttribute(nullptr, 0, c.sides));
            again->computeOffset(check, moved);
            EXPECT_EQ(again->offsetX, c.offsetX);
            EXPECT_EQ(again->offsetY, c.offsetY);
        }
    }
}

TEST(ktUIWindow, DestroyingAWindowEndsTheDockRelationsOthersHaveWithIt) {
    DockScene scene;
    // A second reference, so that clearing the scene's list leaves this one as the pane's owner
    // and the reset below destroys the pane at a known point.
    kt::RefPtr<ktUI::PanelWindow> pane(scene.pane(3, Rect(300, 601, 100, 50)));
    scene.panes.clear();
    ASSERT_NE(scene.main->dockedHere()->find(pane.get()), nullptr);
    pane.reset();
    EXPECT_EQ(scene.main->dockedHere()->count(), 0);
    // Moving the main window now touches no dead pane.
    scene.main->setGeometry(Rect(0, 0, 800, 600));
}
