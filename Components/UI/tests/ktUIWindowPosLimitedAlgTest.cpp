/*
 * Checks how a window's move is cut down to keep it within limits. The first test feeds plain
 * rectangles and deltas straight to the algorithm. The second goes through a real pane, whose
 * constrainMove asks its list of position algorithms, with the limits coming from the main window
 * attached to the factory. In both, the wanted move goes in by reference and comes back corrected,
 * and the return value says whether the window may move.
 */
#include "Components/UI/ktUIWindowPosLimitedAlg.h"

#include "Components/UI/ktUIFakeMainWindow.h"
#include "Components/UI/ktUIPanelWindow.h"
#include "Components/UI/ktUIRectangle.h"
#include "Components/UI/ktUIWindowResizeLimitedAlg.h"
#include "Components/UI/tests/ktUITestSupport.h"

#include <gtest/gtest.h>

using Rect = ktUI::Rectangle;

TEST(ktUIWindowPosLimitedAlg, MovesStayInsideTheLimits) {
    kt::RefPtr<ktUI::WindowPosLimitedAlg> alg(new ktUI::WindowPosLimitedAlg);
    const Rect limits(0, 0, 200, 100);
    struct Case {
        const char* what;
        Rect window;
        double dx, dy;
        bool allowed;
        double wantDx, wantDy;
    };
    // Y grows upwards, so the top edge is y plus height: a window at y 10, 50 high, has its top at
    // 60 and only 40 left below 100, which is what a move of 70 becomes. A window already outside
    // is brought back whatever the drag: at y 70 its top is 120, so a move of 4 up turns into 20
    // down. Windows too big for the limits are refused with their deltas untouched.
    const Case cases[] = {
        {"wider than the limits", {0, 0, 300, 50}, 5, 0, false, 5, 0},
        {"higher than the limits", {0, 0, 50, 101}, 0, 5, false, 0, 5},
        {"inside and staying inside", {10, 10, 50, 50}, 20, 5, true, 20, 5},
        {"50 past the right edge stops on it", {100, 10, 50, 50}, 100, 0, true, 50, 0},
        {"past the left edge stops on it", {10, 10, 50, 50}, -30, 0, true, -10, 0},
        {"past the top edge stops on it", {10, 10, 50, 50}, 0, 70, true, 0, 40},
        {"past the bottom edge stops on it", {10, 10, 50, 50}, 3, -30, true, 3, -10},
        {"20 left of the limits, dragged 5 further left", {-20, 10, 50, 50}, -5, 0, true, 20, 0},
        {"above the limits comes back down", {10, 70, 50, 50}, 0, 4, true, 0, -20},
        {"resting on the right edge, dragged right", {150, 10, 50, 50}, 10, 0, true, 0, 0},
        {"resting on the top edge, dragged up", {10, 50, 50, 50}, 0, 7, true, 0, 0},
        {"filling the limits exactly", {0, 0, 200, 100}, -3, 3, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // limitMove writes through its arguments, so the constant case is copied first.
        double dx = c.dx, dy = c.dy;
        EXPECT_EQ(alg->limitMove(limits, c.window, dx, dy), c.allowed);
        EXPECT_EQ(dx, c.wantDx);
        EXPECT_EQ(dy, c.wantDy);
    }
}

TEST(ktUIWindowPosLimitedAlg, TheMainWindowGivesTheLimits) {
    UITest::ScopedFactory factory;
    kt::RefPtr<ktUI::FakeMainWindow> main(new ktUI::FakeMainWindow);
    factory->setMainWindow(main.get());
    factory->attachHost(main.get());
    main->setGeometry(Rect(0, 0, 400, 350)); // usable: (0, 0, 400, 301)
    kt::RefPtr<ktUI::PanelWindow> pane(new ktUI::PanelWindow);
    pane->positionAlgorithms().append(new ktUI::WindowPosLimitedAlg);
    pane->open();
    pane->setGeometry(Rect(300, 200, 50, 50));

    // The pane ends at x 350 and y 250; against usable limits of 400 by 301 that leaves 50 and 51
    // of the 100 asked.
    double dx = 100, dy = 100;
    EXPECT_TRUE(pane->constrainMove(dx, dy));
    EXPECT_EQ(dx, 50);
    EXPECT_EQ(dy, 51);

    // The cast holds because the list's sole entry is the algorithm appended above.
    auto* alg = static_cast<ktUI::WindowPosLimitedAlg*>(pane->positionAlgorithms().at(0));
    EXPECT_FALSE(alg->dockTo(pane.get(), main.get(), 0, 1));
    kt::RefPtr<ktUI::WindowResizeLimitedAlg> resize(new ktUI::WindowResizeLimitedAlg);
    EXPECT_TRUE(resize->allowResize(pane.get(), 10, 10));

    // A main window lower than 51 pixels sets no limits: every move passes.
    main->setGeometry(Rect(0, 0, 400, 50));
    dx = 1000;
    dy = -1000;
    EXPECT_TRUE(pane->constrainMove(dx, dy));
    EXPECT_EQ(dx, 1000);
    EXPECT_EQ(dy, -1000);

    // A hidden window does not move.
    pane->hide();
    EXPECT_FALSE(pane->constrainMove(dx, dy));
    EXPECT_FALSE(resize->allowResize(pane.get(), 10, 10));
}
