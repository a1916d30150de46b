// A drag's path as the window gets it: the press, then one move with the
// button held for every motion the pointer made, and nothing else. The
// motion that brings the pointer to where the press is made and the press
// itself are sent together, as a hand that presses the moment it arrives
// gives them (the server then stamps both with one millisecond).
#include "Components/Platform/tests/WindowTestSupport.h"

#include <vector>

using namespace WindowTestSupport;

namespace {

class X11PointerPath : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_STREQ(platWindowBackendName(), "x11") << "these tests need an X display";
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            platSyncDisplay();
            pump();
        }
    }
};

struct PathPoint {
    int x, y;
    bool operator==(const PathPoint&) const = default;
};

void PrintTo(const PathPoint& p, std::ostream* out) {
    *out << "(" << p.x << ", " << p.y << ")";
}

} // namespace

TEST_F(X11PointerPath, ADragGivesOneHeldMoveForEachMotionAndNoneForThePress) {
    struct Case {
        const char* name;
        PathPoint from;  // where the pointer rests before (screen)
        PathPoint press; // where it arrives and is pressed
        int dx, dy;      // each later motion's step
        int motions;
    };
    const Case cases[] = {
        {"arriving from elsewhere, dragged right", {150, 150}, {300, 300}, 4, 0, 12},
        {"already there, dragged right", {300, 300}, {300, 300}, 4, 0, 12},
        {"arriving from elsewhere, dragged up and left", {520, 420}, {400, 380}, -3, -5, 9},
        {"already there, one long step", {260, 330}, {260, 330}, 40, 10, 1},
    };
    HWND window = popup(200, 200, 400, 300);
    settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(platX11FakeMotion(c.from.x, c.from.y));
        settle();
        recorder().entries.clear();
        std::vector<PathPoint> sent;
        // The whole drag before the window reads any of it.
        ASSERT_TRUE(platX11FakeMotion(c.press.x, c.press.y));
        ASSERT_TRUE(platX11FakeButton(1, true));
        for (int i = 1; i <= c.motions; ++i) {
            const PathPoint p{c.press.x + i * c.dx, c.press.y + i * c.dy};
            ASSERT_TRUE(platX11FakeMotion(p.x, p.y));
            sent.push_back(PathPoint{p.x - 200, p.y - 200});
        }
        ASSERT_TRUE(platX11FakeButton(1, false));
        settle();

        std::vector<PathPoint> held;
        bool down = false, released = false;
        PathPoint pressedAt{-1, -1};
        for (const Entry& e : recorder().entries) {
            if (e.window != window)
                continue;
            const PathPoint at{GET_X_LPARAM(e.lParam), GET_Y_LPARAM(e.lParam)};
            if (e.message == WM_LBUTTONDOWN || e.message == WM_LBUTTONDBLCLK) {
                down = true;
                pressedAt = at;
            } else if (e.message == WM_LBUTTONUP) {
                released = true;
                break;
            } else if (e.message == WM_MOUSEMOVE && down && (e.wParam & MK_LBUTTON)) {
                held.push_back(at);
            }
        }
        EXPECT_TRUE(down);
        EXPECT_TRUE(released);
        EXPECT_EQ(pressedAt, (PathPoint{c.press.x - 200, c.press.y - 200}));
        EXPECT_EQ(held, sent);
    }
    DestroyWindow(window);
    settle();
}
