/*
 * Builds and tears down the scene the pane tests run in, and gives them a simple pane to act on.
 * The scene's constructor sets up the screen, resources, factory, host window and main window in
 * that order, and the destructor releases the panes before the things they depend on. Tests then
 * drive a pane through send, which delivers a message and pumps the queue, and check the outcome
 * with pixel.
 */
#include "Application/Panes/tests/PaneTestSupport.h"

#include "Application/Panes/TpPaneMgr.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/UI/Win32/ktUIWinDibDrawImpl.h"
#include "Components/UI/Win32/ktUIWinFakeMainWindow.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIDockAttribute.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIWindowDockStyle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace PaneTest {

namespace {

LRESULT paneHostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(w, m, wp, lp);
}

} // namespace

GripPane::GripPane() {
    setColor(new ktUI::Color(40, 80, 160, 255));
    setLayered(true);
    dockStyle()->addMainWindowTarget(ktUI::DockMode::Inside,
                                     ktUI::DockSide::Top | ktUI::DockSide::Bottom |
                                         ktUI::DockSide::Left | ktUI::DockSide::Right);
    setGeometry(ktUI::Rectangle(0, 0, 120, 90));
}

// The base class runs first, because the close button and root layout are used below.
void GripPane::initialize() {
    TpPane::initialize();
    grip = new ktUI::WindowLayout("Test.grip", ktUI::WindowLayout::Horizontal);
    grip->setInteractive(true);
    // With y pointing up, 70 + 20 = 90 puts the grip against the top edge of the 90 high pane.
    grip->setPosition(0, 70);
    grip->setSize(120, 20);
    // The position is within the grip: a 13 wide button at 103 ends at 116, which leaves 4 units
    // free at the right of the 120.
    closeButton()->setPosition(103, 4);
    grip->append(closeButton());
    rootLayout()->append(grip);
}

// Only the grip itself counts; the close button inside it is a different item, so it is no drag
// handle.
bool GripPane::isDragHandle(ktUI::WindowLayoutItem* item) {
    return item && item == grip;
}

bool GripPane::defaultPosition(ktLinear::Point2d& p) {
    p = position;
    return true;
}

PaneScene::PaneScene() {
    EXPECT_TRUE(platSetHeadlessScreen("1600x1000+0+0"));
    platSetProgramFileName(KT_PROGRAM_FILE);
    factory_ = new ktUI::WinFactory(true);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &paneHostProc;
    wc.lpszClassName = u"PaneTestHost";
    // The result is ignored because a later scene in the same process registers the same class
    // name again, which fails while the first registration still serves.
    RegisterClassExW(&wc);
    // Top left (100, 200) on the screen: toolkit (100, 100), 1000 x 700.
    host_ = CreateWindowExW(0, u"PaneTestHost", u"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 200,
                            1000, 700, nullptr, nullptr, nullptr, nullptr);
    // The frame above spans 200 to 900 from the top of a 1000 high screen, so its bottom edge is
    // at 1000 - 900 = 100 in toolkit coordinates.
    main_ = makePaneMainWindow();
    factory_->setMainWindow(main_.get());
    factory_->fakeMainWindow()->attachHostWindow(host_);
    pump();
}

// Panes go first, while the host window and factory still exist. The file name and screen are
// reset last, so that the next test starts without them.
PaneScene::~PaneScene() {
    getPaneManager()->destroyAllPanes();
    // A test may have destroyed the host window already.
    if (IsWindow(host_))
        DestroyWindow(host_);
    factory_->releaseHostBinding();
    main_ = nullptr;
    factory_ = nullptr;
    platSetProgramFileName(nullptr);
    platSetHeadlessScreen(nullptr);
}

// Empties the queue three times with a 12 ms pause after each, so a call takes at least 36 ms.
void PaneScene::pump() {
    // A few turns with short pauses, so that timers due now fire too.
    for (int turn = 0; turn < 3; ++turn) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(12));
    }
}

// Gives null when the window's implementation is not a panel window.
HWND PaneScene::hwndOf(ktUI::Window* window) {
    auto* impl = dynamic_cast<ktUI::WinPanelWindow*>(window->implementation());
    return impl ? impl->hwnd() : nullptr;
}

// The window must have a panel implementation and the point must lie inside its buffer; neither is
// checked. Rows are stored bottom up, so y is flipped: in a 120 x 90 buffer, (5, 0) reads index 89
// * 120 + 5 = 10685.
uint32_t PaneScene::pixel(ktUI::Window* window, int x, int y) {
    auto* impl = dynamic_cast<ktUI::WinPanelWindow*>(window->implementation());
    auto* d = static_cast<ktUI::WinDibDrawImpl*>(impl->draw());
    return d->pixels()[size_t(d->height() - 1 - y) * size_t(d->width()) + size_t(x)];
}

void PaneScene::send(ktUI::Window* window, UINT message, WPARAM keys, int x, int y) {
    // The pointer is put there too, or the window hears that it left.
    POINT onScreen{x, y};
    // The cursor is set in screen coordinates, while the message below carries the client ones.
    ClientToScreen(hwndOf(window), &onScreen);
    SetCursorPos(onScreen.x, onScreen.y);
    SendMessageW(hwndOf(window), message, keys, MAKELPARAM(x, y));
    // Motion waits for the coalescing delay; the tests want it now.
    window->flushDeferred();
    pump();
}

} // namespace PaneTest
