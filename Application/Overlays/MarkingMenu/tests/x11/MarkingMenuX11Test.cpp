// The marking menu on a real X server: XTest presses, moves and releases
// over a window of this process, and the pixels that the display shows.
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkImageItem.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkMenu.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkPopup.h"
#include "Application/Overlays/MarkingMenu/tests/MarkMenuTestSupport.h"

#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The window under the menu: vertical bands of four colours, so that a
// copy of the screen shifted or missing shows at once.
constexpr int kLeft = 200, kTop = 150, kWidth = 480, kHeight = 360;
const COLORREF kBands[4] = {RGB(200, 40, 40), RGB(40, 160, 60), RGB(50, 70, 200),
                            RGB(230, 200, 40)};

ktWinMarkMenu* gMenu = nullptr;
int gResult = -2;
int gPresses = 0;
std::function<void(HWND, double)> gDuringPopup;
Clock::time_point gOpened;

LRESULT bandsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        for (int x = 0, i = 0; x < kWidth; x += 24, ++i) {
            RECT band{x, 0, x + 24, kHeight};
            HBRUSH brush = CreateSolidBrush(kBands[i % 4]);
            FillRect(dc, &band, brush);
            DeleteObject(brush);
        }
        EndPaint(window, &ps);
        return 0;
    }
    case WM_RBUTTONDOWN: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(window, &p);
        gOpened = Clock::now();
        ++gPresses;
        gResult = gMenu->popup(static_cast<float>(p.x), static_cast<float>(p.y), true);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void duringPopup(HWND popup) {
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - gOpened).count();
    if (ms > 10000.0) {
        ADD_FAILURE() << "the popup did not end";
        DestroyWindow(popup);
        return;
    }
    if (gDuringPopup)
        gDuringPopup(popup, ms);
}

// Turns of the loop (at least `turns`) until the thread is at rest: the
// server has answered, no message or due timer waits, nothing to paint.
void pump(int turns) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; i < turns || !platThreadIdle(); ++i) {
        if (i >= turns) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ADD_FAILURE() << "the thread did not come to rest within 60 s: "
                              << platThreadBusyWith();
                return;
            }
            platWaitForQueue(10);
        }
        platSyncDisplay();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// Turns of the loop until `done` holds; false after 10 s without.
template <typename Done>
bool pumpUntil(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        pump(1);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        platWaitForQueue(10);
    }
}

// What the screen shows over the rectangle, as 0xRRGGBB.
std::vector<uint32_t> screenPixels(const RECT& r) {
    platSyncDisplay();
    std::vector<uint32_t> out;
    HDC screen = GetDC(nullptr);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const COLORREF c = GetPixel(screen, x, y);
            out.push_back(static_cast<uint32_t>(GetRValue(c)) << 16 |
                          static_cast<uint32_t>(GetGValue(c)) << 8 | GetBValue(c));
        }
    ReleaseDC(nullptr, screen);
    return out;
}

class MarkingMenuX11 : public testing::Test {
protected:
    void SetUp() override {
        if (std::string(platWindowBackendName()) != "x11")
            GTEST_SKIP() << "needs an X server";
        static ULONG_PTR token = 0;
        if (!token) {
            Gdiplus::GdiplusStartupInput input;
            Gdiplus::GdiplusStartup(&token, &input, nullptr);
            WNDCLASSEXW wc;
            wc.lpfnWndProc = bandsProc;
            wc.lpszClassName = u"MarkMenuBands";
            RegisterClassExW(&wc);
        }
        ktWinMarkImageItem::setImageLoader(&markMenuTest::solidImageLoader);
        menu.clampToScreen = false;
        menu.addImageItem(u"F0F0F0/32", u"101010/32", u"808080/32", u"East", 10, 0);
        menu.addImageItem(u"F0F000/32", u"00F0F0/32", u"808080/32", u"North", 40, 4);
        gMenu = &menu;
        gResult = -2;
        window = CreateWindowExW(0, u"MarkMenuBands", u"bands", WS_POPUP | WS_VISIBLE, kLeft, kTop,
                                 kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        UpdateWindow(window);
        pump(10);
        // Under a window manager the window shows once the manager maps it.
        const RECT corner{kLeft + 12, kTop + 12, kLeft + 13, kTop + 13};
        ASSERT_TRUE(pumpUntil([&] { return screenPixels(corner)[0] == 0xC82828u; }))
            << "the window is on the screen";
        ktWinMarkPopup::setTurnHook(&duringPopup);
    }
    void TearDown() override {
        ktWinMarkPopup::setTurnHook(nullptr);
        gDuringPopup = nullptr;
        gMenu = nullptr;
        if (window)
            DestroyWindow(window);
        pump(3);
    }

    // A right press at the centre point through the X server.
    void rightPressAt(POINT centre) {
        platX11FakeMotion(centre.x, centre.y);
        pump(2);
        pressOpensThePopup([] { platX11FakeButton(2, true); });
    }

    // The press opens the popup, whose loop runs inside these turns: a
    // window manager that watches the buttons lets it through a moment
    // later.
    template <typename Press>
    void pressOpensThePopup(Press press) {
        const int before = gPresses;
        press();
        EXPECT_TRUE(pumpUntil([&] { return gPresses > before; })) << "the press reaches the window";
        pump(4);
    }

    ktWinMarkMenu menu;
    HWND window = nullptr;
};

} // namespace

TEST_F(MarkingMenuX11, AFlickOverTheScreenChoosesAndLeavesItAsItWas) {
    const POINT centre{kLeft + 200, kTop + 180};
    const RECT under{centre.x - 100, centre.y - 100, centre.x + 100, centre.y + 100};
    const std::vector<uint32_t> before = screenPixels(under);
    ASSERT_EQ(before.size(), 40000u);

    std::vector<uint32_t> shown;
    int shownWidth = 0, shownHeight = 0;
    RECT popupRect{};
    bool flicked = false;
    gDuringPopup = [&](HWND popup, double) {
        if (flicked)
            return;
        // The popup's first picture: the screen beneath, no item yet.
        UpdateWindow(popup);
        platSyncDisplay();
        GetWindowRect(popup, &popupRect);
        platReadNativeWindow(popup, &shown, &shownWidth, &shownHeight);
        // A quick stroke east and a release before the pen rests.
        platX11FakeMotion(centre.x + 30, centre.y);
        platX11FakeMotion(centre.x + 70, centre.y + 2);
        platX11FakeButton(2, false);
        flicked = true;
    };
    rightPressAt(centre);
    pump(10);
    EXPECT_TRUE(flicked);
    EXPECT_EQ(gResult, 10);
    EXPECT_EQ(popupRect.left, under.left);
    EXPECT_EQ(popupRect.top, under.top);
    ASSERT_EQ(shownWidth, 200);
    ASSERT_EQ(shownHeight, 200);
    // Away from its centre (where the rubber band starts) the popup showed
    // exactly what lay beneath it.
    int differing = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            if (std::abs(x - 100) < 6 && std::abs(y - 100) < 6)
                continue;
            differing += markMenuTest::rgbOf(shown[static_cast<size_t>(y) * 200 + x]) !=
                         before[static_cast<size_t>(y) * 200 + x];
        }
    EXPECT_EQ(differing, 0);
    // Once it has closed, the screen is what it was.
    platX11FakeMotion(centre.x, centre.y + 150);
    pump(10);
    const std::vector<uint32_t> after = screenPixels(under);
    EXPECT_EQ(after, before);
}

namespace {

// The other program of the focus test, started with a pipe each way: it
// says "ready" once its window shows and takes the focus when told.
class FocusClient {
public:
    bool start(const std::vector<std::string>& arguments) {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0)
            return false;
        if (pipe(fromChild) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(KT_FOCUS_WINDOW));
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int spawned =
            posix_spawn(&pid_, KT_FOCUS_WINDOW, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        input_ = toChild[1];
        output_ = fdopen(fromChild[0], "r");
        if (spawned != 0)
            pid_ = -1;
        return spawned == 0 && output_;
    }
    std::string readLine() {
        char line[32] = {};
        if (!output_ || !std::fgets(line, sizeof(line), output_))
            return {};
        return line;
    }
    bool tell(const char* line) {
        const size_t length = std::strlen(line);
        return input_ >= 0 && write(input_, line, length) == static_cast<ssize_t>(length);
    }
    // Closing its input ends it.
    ~FocusClient() {
        if (input_ >= 0)
            close(input_);
        if (output_)
            std::fclose(output_);
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    FILE* output_ = nullptr;
};

} // namespace

TEST_F(MarkingMenuX11, AnotherClientTakingTheFocusClosesTheMenu) {
    FocusClient other;
    ASSERT_TRUE(other.start({"1000", "800", "120", "120"}));
    ASSERT_EQ(other.readLine(), "ready\n");
    const POINT centre{kLeft + 200, kTop + 180};
    bool moved = false, told = false;
    gDuringPopup = [&](HWND, double) {
        if (!moved) {
            platX11FakeMotion(centre.x + 30, centre.y);
            platX11FakeMotion(centre.x + 70, centre.y);
            moved = true;
        }
        // Once the menu shows its items with east highlighted, the other
        // program takes the focus: until then nothing else may end it.
        ktMarkItem* highlighted = menu.highlightedItem();
        if (!told && menu.areItemsShown() && highlighted && highlighted->data == 10)
            told = other.tell("focus\n");
    };
    rightPressAt(centre);
    // The popup's loop has ended with the button still held: the menu was
    // showing its items with east highlighted when the other program took
    // the focus, and that item is the answer.
    const double endedAt =
        std::chrono::duration<double, std::milli>(Clock::now() - gOpened).count();
    EXPECT_TRUE(told) << "the menu ended before the other program took the focus";
    EXPECT_EQ(gResult, 10);
    EXPECT_LT(endedAt, 9000.0);
    platX11FakeButton(2, false);
    pump(5);
}

namespace {

// Light pixels (the box) and dark ones (its text) inside a window's border.
void countTipPixels(const std::vector<uint32_t>& pixels, int width, int height, int* light,
                    int* dark, int* inside) {
    *light = *dark = *inside = 0;
    for (int y = 2; y < height - 2; ++y)
        for (int x = 2; x < width - 2; ++x) {
            const uint32_t p = markMenuTest::rgbOf(pixels[static_cast<size_t>(y) * width + x]);
            const int sum = static_cast<int>((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF));
            *light += sum > 600;
            *dark += sum < 200;
            ++*inside;
        }
}

} // namespace

// Resting on an item shows its tip beside it: a light box with the item's
// text written dark on it, as the display shows it.
TEST_F(MarkingMenuX11, RestingOnAnItemShowsItsTipAsLightBoxWithDarkText) {
    struct Case {
        const char* name;
        int data;
        const char16_t* tip;
    };
    const Case cases[] = {{"east", 10, u"East"}, {"north", 40, u"North"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const POINT centre{kLeft + 200, kTop + 180};
        ktMarkItem* item = nullptr;
        for (ktMarkItem* each : menu.items)
            if (each->data == c.data)
                item = each;
        ASSERT_NE(item, nullptr);
        const POINT over{centre.x + static_cast<int>(item->centre().x()),
                         centre.y - static_cast<int>(item->centre().y())};
        bool moved = false, released = false;
        int light = 0, dark = 0, inside = 0;
        gDuringPopup = [&](HWND, double) {
            if (released)
                return;
            if (!moved) {
                platX11FakeMotion((centre.x + over.x) / 2, (centre.y + over.y) / 2);
                platX11FakeMotion(over.x, over.y);
                moved = true;
                return;
            }
            // The tip as the display shows it, until it has its text on it
            // (the popup gives up on its own after ten seconds).
            HWND shown = FindWindowW(TOOLTIPS_CLASSW, c.tip);
            if (!shown || !IsWindowVisible(shown))
                return;
            platSyncDisplay();
            std::vector<uint32_t> pixels;
            int width = 0, height = 0;
            if (!platReadNativeWindow(shown, &pixels, &width, &height) || width < 10 || height < 8)
                return;
            countTipPixels(pixels, width, height, &light, &dark, &inside);
            if (light > inside / 2 && dark > 10 && dark < inside / 2) {
                platX11FakeButton(2, false);
                released = true;
            }
        };
        rightPressAt(centre);
        pump(5);
        EXPECT_TRUE(released) << "light " << light << " dark " << dark << " of " << inside;
        EXPECT_EQ(gResult, c.data);
        gDuringPopup = nullptr;
        if (!released)
            platX11FakeButton(2, false);
        platX11FakeMotion(centre.x, centre.y + 150);
        pump(5);
    }
}

// Escape closes the menu once its ring shows, choosing nothing: with the
// button still held over an item, and after a click so quick that its
// release was queued before the menu opened (the ring then stays up with
// no button down). The screen is left as it was.
TEST_F(MarkingMenuX11, EscapeClosesTheRingChoosingNothing) {
    struct Case {
        const char* name;
        bool quickClick;
    };
    const Case cases[] = {{"held over an item", false}, {"after a quick click", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const POINT centre{kLeft + 200, kTop + 180};
        const RECT under{centre.x - 100, centre.y - 100, centre.x + 100, centre.y + 100};
        platX11FakeMotion(centre.x, centre.y);
        pump(2);
        const std::vector<uint32_t> before = screenPixels(under);
        SetFocus(window);
        bool moved = false, escaped = false;
        gDuringPopup = [&](HWND, double) {
            if (escaped)
                return;
            if (!c.quickClick && !moved) {
                platX11FakeMotion(centre.x + 30, centre.y);
                platX11FakeMotion(centre.x + 60, centre.y);
                moved = true;
                return;
            }
            if (!menu.areItemsShown())
                return;
            platX11FakeKey(VK_ESCAPE, true);
            platX11FakeKey(VK_ESCAPE, false);
            escaped = true;
        };
        pressOpensThePopup([&] {
            platX11FakeButton(2, true);
            if (c.quickClick)
                platX11FakeButton(2, false);
        });
        EXPECT_TRUE(escaped);
        EXPECT_EQ(gResult, -1);
        gDuringPopup = nullptr;
        if (!c.quickClick)
            platX11FakeButton(2, false);
        pump(5);
        EXPECT_EQ(screenPixels(under), before);
        // Under a window manager the keyboard comes back once the manager
        // has given the window its focus again, in its own time.
        EXPECT_TRUE(pumpUntil([&] { return GetFocus() == window; }))
            << "the keys go back to the window, not " << GetFocus();
    }
}
