// The program on a painter's desktop, where a window manager frames and
// places its windows (the X11 tests run under one unless told otherwise):
// the menu bar shows once the window maps, File opens under the bar, the
// keys of a closed menu leave no modifier held, the window and its boxes lie
// inside the work area and over their owner, and a first start prints
// nothing on the console. Every check reads what the screen shows.
#include "Application/Actions/TpActionCatalogue.h"
#include "Application/BrushTool/Model/BrushDefinitions.h"
#include "Application/BrushTool/TpBrushAction.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/BrushTool/TpStrokeEvents.h"
#include "Application/Document/Win32/TpSketchMenuIds.h"
#include "Application/Document/Win32/TpSketchWindowHooks.h"
#include "Application/Document/Win32/TpWin32SketchView.h"
#include "Application/Document/Win32/TpWinSketchViewController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/TpAppRunner.h"
#include "Application/Shell/Program/TpApplication.h"
#include "Application/Shell/Program/TpProgramHooks.h"
#include "Application/Shell/Program/TpStartupOptions.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Shell/TpGLDriverCheck.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/ktTool.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Menus.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/Platform/Dialogs/MessageBox.h"
#include "Components/Platform/Resources/Resources.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace desktop {

using programX11::settleProgram;
using programX11::settleProgramUntil;
using programX11::WindowPixels;

uint32_t rgbOf(uint32_t pixel) {
    return pixel & 0x00FFFFFFu;
}

// A system colour (0x00BBGGRR) as the screen gives it (0xRRGGBB).
uint32_t screenColour(int index) {
    const COLORREF c = GetSysColor(index);
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

std::string describeRect(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// Whether the display has the top-level window where the layer holds it
// (its store's origin), and the screen over a rectangle of it (screen
// coordinates) shows what the window's store holds there: the window is
// placed, painted and uncovered there. `why` says what differs.
bool screenShowsStore(HWND window, const RECT& area, std::string* why) {
    POINT held{}, native{};
    if (!platWindowStoreOrigin(window, &held) || !platNativeWindowOrigin(window, &native)) {
        *why = "no native window";
        return false;
    }
    if (held.x != native.x || held.y != native.y) {
        *why = "the layer holds the window at " + std::to_string(held.x) + "," +
               std::to_string(held.y) + ", the display has it at " + std::to_string(native.x) +
               "," + std::to_string(native.y);
        return false;
    }
    WindowPixels stored;
    if (!platSnapshotWindow(window, &stored.pixels, &stored.width, &stored.height)) {
        *why = "no snapshot";
        return false;
    }
    const WindowPixels shown = programX11::screenPixelsOver(area);
    int differ = 0, outside = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const int sx = x - held.x, sy = y - held.y;
            if (sx < 0 || sy < 0 || sx >= stored.width || sy >= stored.height) {
                ++outside;
                continue;
            }
            differ += rgbOf(stored.at(sx, sy)) != rgbOf(shown.at(x - area.left, y - area.top));
        }
    RECT frame{};
    GetWindowRect(window, &frame);
    *why = std::to_string(differ) + " pixels differ from the store, " + std::to_string(outside) +
           " lie outside it (area " + describeRect(area) + ", store at " + std::to_string(held.x) +
           "," + std::to_string(held.y) + " of " + std::to_string(stored.width) + "x" +
           std::to_string(stored.height) + ", window " + describeRect(frame) + ")";
    return differ == 0 && outside == 0;
}

// The store's rectangle on the screen.
RECT storeOnScreen(HWND window) {
    POINT o{};
    WindowPixels stored;
    if (!platWindowStoreOrigin(window, &o) ||
        !platSnapshotWindow(window, &stored.pixels, &stored.width, &stored.height))
        return RECT{};
    return RECT{o.x, o.y, o.x + stored.width, o.y + stored.height};
}

// A window's class and caption, for a failure's message.
std::string describeWindow(HWND window) {
    char16_t cls[64] = {}, caption[64] = {};
    GetClassNameW(window, cls, 64);
    GetWindowTextW(window, caption, 64);
    std::ostringstream out;
    out << window << " (" << platToUtf8(cls) << " \"" << platToUtf8(caption) << "\")";
    return out.str();
}

// The menu bar's band on the screen: from its first title to its last.
RECT barBand(HWND window) {
    HMENU bar = GetMenu(window);
    RECT first{}, last{};
    const int count = GetMenuItemCount(bar);
    if (count <= 0 || !GetMenuItemRect(window, bar, 0, &first) ||
        !GetMenuItemRect(window, bar, UINT(count - 1), &last))
        return RECT{};
    return RECT{first.left, first.top, last.right, first.bottom};
}

// The open popup menu, if any.
HWND openMenu() {
    HWND popup = FindWindowW(u"#32768", nullptr);
    return popup && IsWindowVisible(popup) ? popup : nullptr;
}

bool insideRect(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

RECT workAreaOf(HWND window) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
}

// A visible dialog owned by the window, if any.
HWND ownedDialog(HWND owner) {
    struct Search {
        HWND owner;
        HWND found;
    } search{owner, nullptr};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            char16_t cls[16] = {};
            GetClassNameW(w, cls, 16);
            if (std::u16string(cls) == u"#32770" && IsWindowVisible(w) &&
                GetWindow(w, GW_OWNER) == s->owner) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class DesktopX11 : public ::testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite() {
        static bool once = false;
        if (once)
            return;
        once = true;
        platSetProgramFileName(KT_PROGRAM_PATH);
        ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
        installProgramHooks();
        registerActionCatalogue();
        registerStrokeEvents();
        registerBrushAction();
        static TpAppRunner runner;
        initPaintCoreAtStartup(runner);
    }

    void SetUp() override {
        ASSERT_STREQ(platWindowBackendName(), "x11") << "this test needs an X display";
        char pattern[] = "/tmp/qdesktop-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home_ = pattern;
        setenv("XDG_DATA_HOME", home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
        TpGLDriverCheck::instance().hardwareDriver = GetParam();
    }

    void TearDown() override {
        platSetDialogIdleHook(nullptr);
        if (application_) {
            application_->shutdown();
            application_ = nullptr;
        }
        TpStartupOptions::instance() = TpStartupOptions();
        std::filesystem::remove_all(home_);
    }

    // The program as a user starts it (the window's size its own), without
    // the tool pane, and without the splash unless asked for.
    void start(bool splash = false) {
        TpStartupOptions::instance() = TpStartupOptions();
        TpStartupOptions::instance().splash = splash;
        TpModelessDialogManager::instance().setToolPaletteVisible(false);
        application_ = TpApplication::instance();
        application_->init();
        ASSERT_TRUE(application_->run());
        auto* controller =
            dynamic_cast<TpWinSketchWindowController*>(application_->getWindowController());
        ASSERT_NE(controller, nullptr);
        window_ = controller->mainWindow();
        ASSERT_NE(window_, nullptr);
        if (ktTool* tool = TpSketchToolManager::instance().currentTool())
            (void)tool->activate();
        TpSketchWindowHooks& pucks = sketchWindowHooks();
        if (pucks.isColorPuckShown && pucks.isColorPuckShown())
            pucks.toggleColorPuck();
        if (pucks.isBrushPuckShown && pucks.isBrushPuckShown())
            pucks.toggleBrushPuck();
    }

    // Waits until the screen shows the menu bar as the window holds it.
    void expectBarShown() {
        std::string why;
        const bool shown = settleProgramUntil(
            [&] {
                const RECT band = barBand(window_);
                return band.right > band.left && screenShowsStore(window_, band, &why);
            },
            20.0);
        EXPECT_TRUE(shown) << "the menu bar does not show as painted: " << why;
    }

    std::string home_;
    TpApplication* application_ = nullptr;
    HWND window_ = nullptr;
};

std::string pathName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "OpenGL" : "Dib";
}

// Right after start the screen shows the menu bar in its colour with its
// titles, where the layer holds it: no black band before a first dialog.
TEST_P(DesktopX11, MenuBarShowsAfterStart) {
    ASSERT_NO_FATAL_FAILURE(start());
    expectBarShown();
    const RECT band = barBand(window_);
    const WindowPixels shown = programX11::screenPixelsOver(band);
    const uint32_t barColour = screenColour(COLOR_MENUBAR);
    int plain = 0, dark = 0;
    for (uint32_t p : shown.pixels) {
        plain += rgbOf(p) == barColour;
        dark += programX11::brightnessOf(p) < 250;
    }
    EXPECT_GT(plain, int(shown.pixels.size()) / 2) << "the band is not the bar's colour";
    EXPECT_GT(dark, 30) << "the titles do not show";
    EXPECT_EQ(platNativeWindowType(window_), "_NET_WM_WINDOW_TYPE_NORMAL");
}

// A click on File opens its menu right under its title, drawn and on top,
// as a menu the window manager leaves alone; Escape closes it.
TEST_P(DesktopX11, FileOpensUnderTheBarOnAClick) {
    ASSERT_NO_FATAL_FAILURE(start());
    expectBarShown();
    RECT title{};
    ASSERT_TRUE(GetMenuItemRect(window_, GetMenu(window_), 0, &title));
    programX11::clickCentreOf(title);
    HWND popup = nullptr;
    ASSERT_TRUE(settleProgramUntil([&] { return (popup = openMenu()) != nullptr; }, 10.0))
        << "File did not open";
    RECT placed{};
    GetWindowRect(popup, &placed);
    EXPECT_EQ(placed.left, title.left) << describeRect(placed) << " under " << describeRect(title);
    EXPECT_EQ(placed.top, title.bottom) << describeRect(placed) << " under " << describeRect(title);
    std::string why;
    EXPECT_TRUE(settleProgramUntil(
        [&] { return screenShowsStore(popup, storeOnScreen(popup), &why); }, 10.0))
        << "the menu does not show where it is held: " << why;
    EXPECT_EQ(platNativeWindowType(popup), "_NET_WM_WINDOW_TYPE_POPUP_MENU");
    // Escape closes the menu, a second one leaves the bar.
    programX11::tapKey(VK_ESCAPE);
    EXPECT_TRUE(settleProgramUntil([&] { return openMenu() == nullptr; }, 10.0));
    programX11::tapKey(VK_ESCAPE);
    EXPECT_TRUE(settleProgramUntil([&] { return !platMenuLoopState().active; }, 10.0))
        << "the bar kept the keyboard";
}

// Alt+F opens File; Escape twice closes it and leaves the bar. The next
// drag still paints (no Alt held over from the menu turns the brush into
// the eyedropper).
TEST_P(DesktopX11, StrokesPaintAfterAMenuOpenedByKeysIsClosed) {
    ASSERT_NO_FATAL_FAILURE(start());
    expectBarShown();
    // Keys reach the window once the display gives it the keyboard (a
    // manager may do so a moment after mapping it).
    ASSERT_TRUE(settleProgramUntil([&] { return platX11KeyboardIsOurs(); }, 10.0))
        << "the window never got the keyboard";
    programX11::pressChord({VK_CONTROL, 'N'});
    settleProgram(10);
    // The pen's dark line shows a stroke plainly; the pencil the program
    // starts with draws a pale one-pixel line.
    setCurrentBrushParameters(brushTemplate(1));
    programX11::pressChord({VK_MENU, 'F'});
    ASSERT_TRUE(settleProgramUntil([&] { return openMenu() != nullptr; }, 10.0))
        << "Alt+F did not open File (active " << describeWindow(GetActiveWindow()) << ", focus "
        << describeWindow(GetFocus()) << ", main " << window_ << ")";
    programX11::tapKey(VK_ESCAPE);
    ASSERT_TRUE(settleProgramUntil([&] { return openMenu() == nullptr; }, 10.0));
    programX11::tapKey(VK_ESCAPE);
    EXPECT_TRUE(settleProgramUntil([&] { return !platMenuLoopState().active; }, 10.0))
        << "the bar kept the keyboard";
    EXPECT_GE(GetAsyncKeyState(VK_MENU), 0) << "Alt is held after the menu closed";

    RECT client{};
    GetClientRect(window_, &client);
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    const RECT area{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    const int row = origin.y + client.bottom / 2;
    const int fromX = origin.x + client.right / 4, toX = origin.x + client.right / 2;
    const WindowPixels before = programX11::screenPixelsOver(area);
    // The whole drag is given before the program handles any of it: a
    // brush turned eyedropper would wait for the button's release inside
    // the press.
    platX11FakeMotion(fromX, row);
    settleProgram(2);
    platX11FakeButton(1, true);
    for (int x = fromX; x <= toX; x += 8)
        platX11FakeMotion(x, row);
    platX11FakeButton(1, false);
    int inked = 0, along = 0;
    const bool painted = settleProgramUntil(
        [&] {
            const WindowPixels after = programX11::screenPixelsOver(area);
            inked = along = 0;
            for (int x = fromX + 10; x < toX - 10; ++x) {
                const int ax = x - area.left, ay = row - area.top;
                ++along;
                inked += programX11::brightnessOf(after.at(ax, ay)) + 60 <
                         programX11::brightnessOf(before.at(ax, ay));
            }
            return inked * 10 >= along * 8;
        },
        10.0);
    // A brush turned eyedropper would pick the canvas's white and darken
    // nothing; the stroke's own ends and dabs may leave a pixel or two.
    EXPECT_TRUE(painted) << inked << " of " << along << " pixels along the stroke darkened";
}

// A frameless panel of the window's, made while the window holds the
// keyboard and left inactive, leaves it the keys: a manager that focuses a
// window mapped over the one it is transient for (xfwm4 does) does not take
// them from it, and Alt+F still opens File.
TEST_P(DesktopX11, APanelLeftInactiveLeavesTheWindowTheKeys) {
    ASSERT_NO_FATAL_FAILURE(start());
    expectBarShown();
    // The program leaves its brush palette active at start.
    SetForegroundWindow(window_);
    ASSERT_TRUE(settleProgramUntil(
        [&] { return GetActiveWindow() == window_ && platX11KeyboardIsOurs(); }, 10.0))
        << "the window never got the keyboard (active " << describeWindow(GetActiveWindow())
        << ")";
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = u"DesktopX11.Panel";
    RegisterClassExW(&wc);
    RECT frame{};
    GetWindowRect(window_, &frame);
    // Made visible, the panel is activated as it is made; the window takes
    // the activation back at once, before the manager has mapped the panel.
    HWND panel = CreateWindowExW(WS_EX_TOOLWINDOW, u"DesktopX11.Panel", nullptr,
                                 WS_POPUP | WS_VISIBLE, frame.left + 100, frame.top + 120, 160,
                                 120, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(panel, nullptr);
    SetForegroundWindow(window_);
    SetFocus(window_);
    EXPECT_TRUE(settleProgramUntil([&] { return programX11::shownWhereHeld(panel); }, 10.0))
        << "the panel never showed";
    settleProgram(10);
    EXPECT_EQ(GetActiveWindow(), window_) << "active " << describeWindow(GetActiveWindow());
    programX11::pressChord({VK_MENU, 'F'});
    EXPECT_TRUE(settleProgramUntil([&] { return openMenu() != nullptr; }, 10.0))
        << "Alt+F did not open File (active " << describeWindow(GetActiveWindow()) << ", focus "
        << describeWindow(GetFocus()) << ", keyboard ours " << platX11KeyboardIsOurs() << ")";
    programX11::tapKey(VK_ESCAPE);
    programX11::tapKey(VK_ESCAPE);
    EXPECT_TRUE(settleProgramUntil([&] { return !platMenuLoopState().active; }, 10.0));
    DestroyWindow(panel);
    settleProgram(2);
}

// Started with the splash, a modal window over the main window that holds
// the start up until it goes: the first drag once it has gone paints, under
// a manager as on a bare server. The main window gets the keyboard and the
// pointer back from it, and the press that follows is the stroke's, not
// one the manager or the program takes for bringing the window forward.
TEST_P(DesktopX11, TheFirstDragAfterTheSplashPaints) {
    ASSERT_NO_FATAL_FAILURE(start(true));
    expectBarShown();
    ASSERT_TRUE(settleProgramUntil([&] { return platX11KeyboardIsOurs(); }, 10.0))
        << "the window never got the keyboard back";
    programX11::pressChord({VK_CONTROL, 'N'});
    settleProgram(10);
    setCurrentBrushParameters(brushTemplate(1));
    RECT client{};
    GetClientRect(window_, &client);
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    const RECT area{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    const int row = origin.y + client.bottom / 2;
    const int fromX = origin.x + client.right / 4, toX = origin.x + client.right / 2;
    const WindowPixels before = programX11::screenPixelsOver(area);
    programX11::dragAlongRow(row, fromX, toX);
    int inked = 0, along = 0;
    const bool painted = settleProgramUntil(
        [&] {
            const WindowPixels after = programX11::screenPixelsOver(area);
            inked = along = 0;
            for (int x = fromX + 10; x < toX - 10; ++x) {
                const int ax = x - area.left, ay = row - area.top;
                ++along;
                inked += programX11::brightnessOf(after.at(ax, ay)) + 60 <
                         programX11::brightnessOf(before.at(ax, ay));
            }
            return inked * 10 >= along * 8;
        },
        10.0);
    EXPECT_TRUE(painted) << inked << " of " << along << " pixels along the stroke darkened";
}

// The window as started lies inside the work area and shows whole; each
// box and dialog opens over it, centred on it, inside the work area, named
// to the manager as a dialog of the main window, and shows uncovered.
TEST_P(DesktopX11, WindowAndItsDialogsLieInsideTheWorkAreaOverTheirOwner) {
    ASSERT_NO_FATAL_FAILURE(start());
    expectBarShown();
    const RECT work = workAreaOf(window_);
    RECT frame{};
    GetWindowRect(window_, &frame);
    EXPECT_TRUE(insideRect(work, frame))
        << describeRect(frame) << " outside " << describeRect(work);
    // The display has the window where the layer holds it, and all of it
    // lies on the work area (nothing under a panel or past the screen's
    // edge).
    POINT held{}, native{};
    ASSERT_TRUE(platWindowStoreOrigin(window_, &held));
    ASSERT_TRUE(platNativeWindowOrigin(window_, &native));
    EXPECT_EQ(held.x, native.x);
    EXPECT_EQ(held.y, native.y);
    EXPECT_TRUE(insideRect(work, storeOnScreen(window_)))
        << describeRect(storeOnScreen(window_)) << " outside " << describeRect(work);

    const struct {
        const char* name;
        int32_t command; // 0: the save question as a message box
        bool modal;
    } cases[] = {
        {"save question", 0, true},
        {"Canvas Size", TpSketchMenuIds::kCanvasSize, true},
        {"Image Size", TpSketchMenuIds::kImageSize, true},
        {"About", TpSketchMenuIds::kAbout, true},
        {"Stylus Responsiveness", TpSketchMenuIds::kStylusResponsiveness, false},
        {"Steady Stroke", TpSketchMenuIds::kSteadyStrokeSettings, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        auto check = [&](HWND box) {
            if (seen)
                return;
            seen = true;
            std::string shownWhy;
            EXPECT_TRUE(settleProgramUntil(
                [&] { return screenShowsStore(box, storeOnScreen(box), &shownWhy); }, 10.0))
                << "the box does not show uncovered where it is held: " << shownWhy;
            RECT owner{}, own{};
            GetWindowRect(window_, &owner);
            GetWindowRect(box, &own);
            // Centred on the owner's window or on its client area, the box
            // with its frame or its content alone (a box that places itself
            // may choose either).
            RECT client{};
            GetClientRect(window_, &client);
            POINT clientOrigin{0, 0};
            ClientToScreen(window_, &clientOrigin);
            const POINT centre{(own.left + own.right) / 2, (own.top + own.bottom) / 2};
            const RECT content = storeOnScreen(box);
            const POINT inner{(content.left + content.right) / 2,
                              (content.top + content.bottom) / 2};
            auto near = [&](POINT p, LONG cx, LONG cy) {
                return std::abs(p.x - cx) <= 2 && std::abs(p.y - cy) <= 2;
            };
            const LONG ownerX = (owner.left + owner.right) / 2;
            const LONG ownerY = (owner.top + owner.bottom) / 2;
            const LONG clientX = clientOrigin.x + client.right / 2;
            const LONG clientY = clientOrigin.y + client.bottom / 2;
            EXPECT_TRUE(near(centre, ownerX, ownerY) || near(centre, clientX, clientY) ||
                        near(inner, ownerX, ownerY) || near(inner, clientX, clientY))
                << describeRect(own) << " over " << describeRect(owner);
            EXPECT_TRUE(insideRect(work, own))
                << describeRect(own) << " outside " << describeRect(work);
            EXPECT_EQ(platNativeTransientFor(box), window_);
            EXPECT_EQ(platNativeWindowType(box), "_NET_WM_WINDOW_TYPE_DIALOG");
        };
        if (c.modal) {
            platSetDialogIdleHook([&](HWND box, uint32_t) {
                check(box);
                PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
            });
            if (c.command)
                SendMessageW(window_, WM_COMMAND, WPARAM(c.command), 0);
            else
                MessageBoxW(window_, u"Do you want to save the changes?", u"Quillmere",
                            MB_YESNOCANCEL | MB_ICONQUESTION);
            platSetDialogIdleHook(nullptr);
        } else {
            // A modeless box stays open beside the window: found among the
            // main window's visible dialogs, then closed.
            SendMessageW(window_, WM_COMMAND, WPARAM(c.command), 0);
            HWND box = nullptr;
            (void)settleProgramUntil([&] { return (box = ownedDialog(window_)) != nullptr; }, 10.0);
            if (box) {
                check(box);
                SendMessageW(box, WM_CLOSE, 0, 0);
                EXPECT_TRUE(settleProgramUntil([&] { return !IsWindowVisible(box); }, 10.0));
            }
        }
        EXPECT_TRUE(seen) << "it did not open";
        settleProgram(4);
    }
}

// The lowest bottom edge among the box's visible controls, on the screen.
LONG lowestControlBottom(HWND box) {
    LONG lowest = 0;
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r{};
        if (IsWindowVisible(c) && GetWindowRect(c, &r))
            lowest = std::max(lowest, r.bottom);
    }
    return lowest;
}

// A box the user cannot resize shows, below its last row of buttons, its
// own background down to the bottom of its frame, as thick there as along
// its sides: no resize handle with grip lines, no unpainted strip.
TEST_P(DesktopX11, BoxesShowTheirBackgroundBelowTheirLastButtons) {
    ASSERT_NO_FATAL_FAILURE(start());
    expectBarShown();
    const uint32_t face = screenColour(COLOR_BTNFACE);
    const struct {
        const char* name;
        int32_t command; // 0: the save question as a message box
    } cases[] = {
        {"save question", 0},
        {"Canvas Size", TpSketchMenuIds::kCanvasSize},
        {"Image Size", TpSketchMenuIds::kImageSize},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        platSetDialogIdleHook([&](HWND box, uint32_t) {
            if (seen)
                return;
            seen = true;
            PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
            std::string why;
            ASSERT_TRUE(settleProgramUntil(
                [&] { return screenShowsStore(box, storeOnScreen(box), &why); }, 10.0))
                << "the box does not show where it is held: " << why;
            const RECT content = storeOnScreen(box);
            RECT outer{};
            GetWindowRect(box, &outer);
            // The frame's side edge, as thick as the bottom one should be.
            const LONG side = content.left - outer.left;
            const LONG buttons = lowestControlBottom(box);
            ASSERT_GT(buttons, content.top);
            ASSERT_LT(buttons, content.bottom);
            const RECT strip{content.left, buttons, content.right, outer.bottom - side};
            const WindowPixels shown = programX11::screenPixelsOver(strip);
            int other = 0, firstRow = -1;
            for (int y = 0; y < shown.height; ++y)
                for (int x = 0; x < shown.width; ++x)
                    if (rgbOf(shown.at(x, y)) != face) {
                        ++other;
                        if (firstRow < 0)
                            firstRow = y;
                    }
            EXPECT_EQ(other, 0) << "of the strip " << describeRect(strip) << " under the buttons, "
                                << other << " pixels are not the background, from row "
                                << firstRow << " (content " << describeRect(content)
                                << ", frame " << describeRect(outer) << ")";
        });
        if (c.command)
            SendMessageW(window_, WM_COMMAND, WPARAM(c.command), 0);
        else
            MessageBoxW(window_, u"Do you want to save the changes?", u"Quillmere",
                        MB_YESNOCANCEL | MB_ICONQUESTION);
        platSetDialogIdleHook(nullptr);
        EXPECT_TRUE(seen) << "it did not open";
        settleProgram(4);
    }
}

// The canvas's client area on the screen (empty without a canvas).
RECT canvasOnScreen() {
    auto* view = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
    if (!view || !view->window())
        return RECT{};
    HWND canvas = view->window()->getHwnd();
    RECT client{};
    GetClientRect(canvas, &client);
    POINT origin{0, 0};
    ClientToScreen(canvas, &origin);
    return RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

bool hasState(HWND window, const char* state) {
    for (const std::string& s : platNativeWindowStates(window))
        if (s == state)
            return true;
    return false;
}

// View > Full Screen: the window manager records the window as full screen
// and the screen shows the canvas over all of it, no frame, bar or panel
// left; Ctrl+Alt+J brings the window back where it was, framed, with its
// bar.
TEST_P(DesktopX11, FullScreenShowsTheCanvasOverTheWholeScreenAndComesBack) {
    ASSERT_NO_FATAL_FAILURE(start());
    expectBarShown();
    ASSERT_TRUE(settleProgramUntil([&] { return platX11KeyboardIsOurs(); }, 10.0))
        << "the window never got the keyboard";
    programX11::pressChord({VK_CONTROL, 'N'});
    settleProgram(10);
    RECT before{};
    GetWindowRect(window_, &before);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT screen = monitor.rcMonitor;
    // A manager that frames windows keeps its own record of the state.
    const bool managed = GetSystemMetrics(SM_CYCAPTION) > 0;

    ASSERT_TRUE(programX11::chooseMenuItemById(window_, u"&View", 33133));
    // Where the title bar, the menu bar and the frame's right edge were, the
    // screen shows the canvas (the corner lagoon, a window of its own, lies
    // over the canvas's lower left).
    const RECT top{screen.left, screen.top, screen.right, screen.top + 60};
    const RECT right{screen.right - 40, screen.top, screen.right, screen.bottom};
    std::string why;
    const bool full = settleProgramUntil(
        [&] {
            const RECT canvas = canvasOnScreen();
            return (!managed || hasState(window_, "_NET_WM_STATE_FULLSCREEN")) &&
                   insideRect(canvas, screen) && screenShowsStore(window_, top, &why) &&
                   screenShowsStore(window_, right, &why);
        },
        20.0);
    EXPECT_TRUE(full) << "the canvas does not cover the screen: canvas "
                      << describeRect(canvasOnScreen()) << ", " << why;
    EXPECT_EQ(GetMenu(window_), nullptr);

    ASSERT_TRUE(settleProgramUntil([&] { return platX11KeyboardIsOurs(); }, 10.0))
        << "the full-screen window does not have the keyboard";
    programX11::pressChord({VK_CONTROL, VK_MENU, 'J'});
    const bool back = settleProgramUntil(
        [&] {
            RECT now{};
            GetWindowRect(window_, &now);
            return !hasState(window_, "_NET_WM_STATE_FULLSCREEN") && now.left == before.left &&
                   now.top == before.top && now.right == before.right &&
                   now.bottom == before.bottom &&
                   GetMenu(window_) != nullptr;
        },
        20.0);
    RECT now{};
    GetWindowRect(window_, &now);
    EXPECT_TRUE(back) << describeRect(now) << " after full screen, " << describeRect(before)
                      << " before";
    expectBarShown();
}

INSTANTIATE_TEST_SUITE_P(Paths, DesktopX11, ::testing::Values(true, false), pathName);

std::string contentsOf(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program started for the first time, by a user with empty folders,
// prints nothing on standard output or standard error by the time its
// window shows.
TEST(DesktopX11Console, QuietAtFirstStart) {
    ASSERT_STREQ(platWindowBackendName(), "x11") << "this test needs an X display";
    char pattern[] = "/tmp/qconsole-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    for (const char* sub : {"/config", "/data", "/state", "/cache", "/run"})
        std::filesystem::create_directory(home + sub);
    std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all);
    const std::string out = home + "/stdout.txt", err = home + "/stderr.txt";

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name == "HOME" || name.rfind("XDG_", 0) == 0 || name == "PLAT_REGISTRY_DIR")
            continue;
        env.push_back(entry);
    }
    env.push_back("HOME=" + home);
    env.push_back("XDG_CONFIG_HOME=" + home + "/config");
    env.push_back("XDG_DATA_HOME=" + home + "/data");
    env.push_back("XDG_STATE_HOME=" + home + "/state");
    env.push_back("XDG_CACHE_HOME=" + home + "/cache");
    env.push_back("XDG_RUNTIME_DIR=" + home + "/run");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = KT_PROGRAM_PATH;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    const bool shown = settleProgramUntil([&] { return platX11ProcessWindowShown(pid); }, 120.0);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(shown) << "the program's window never showed; it said:\n" << contentsOf(err);
    EXPECT_EQ(contentsOf(out), "");
    EXPECT_EQ(contentsOf(err), "");
    if (!::testing::Test::HasFailure())
        std::filesystem::remove_all(home);
}

} // namespace desktop
