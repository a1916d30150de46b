#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Application/Shell/TpModelessDialogManager.h"
#include "Components/Base/Values/ktUserPreference.h"

#include "Application/Actions/TpActionCatalogue.h"
#include "Application/BrushTool/Model/BrushDefinitions.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/BrushTool/TpBrushAction.h"
#include "Application/BrushTool/TpStrokeEvents.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWin32SketchView.h"
#include "Application/Document/Win32/TpWinSketchViewController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Overlays/Lagoon/TpSketchLagoon.h"
#include "Application/Shell/Program/TpLagoonSetup.h"
#include "Application/Shell/Program/TpAppRunner.h"
#include "Application/Shell/Program/TpApplication.h"
#include "Application/Shell/Program/TpProgramHooks.h"
#include "Application/Shell/Program/TpStartupOptions.h"
#include "Application/Shell/Win32/TpWin32MessageRouting.h"
#include "Application/Panes/TpPane.h"
#include "Application/PaneViews/LayerPane/TpLayerLayout.h"
#include "Application/PaneViews/LayerPane/TpLayerLayoutItem.h"
#include "Application/PaneViews/LayerPane/TpLayerPane.h"
#include "Application/PaneViews/LayerPane/TpLayersLayout.h"
#include "Components/UI/Win32/ktUIWinGeometry.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIImageDrawing.h"
#include "Components/UI/ktUIRectangle.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Menus.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/tests/HelperProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <unistd.h>

namespace programX11 {

void pumpProgram(bool* quitSeen) {
    platSyncDisplay();
    MSG msg;
    for (int i = 0; i < 2000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT) {
            if (quitSeen)
                *quitSeen = true;
            continue;
        }
        if (routeKeyboardMessage(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void settleProgram(int turns) {
    for (int i = 0; i < turns; ++i)
        pumpProgram();
    // Until the program has drawn all it was given and will do nothing by
    // itself soon: every answer of the server read, every message handled,
    // every window painted and no timer about to act. A program that never
    // gets there (a window that asks to be painted forever, a timer that
    // acts for ever) fails the test here, saying what kept it busy.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto untilIdle = [&] {
        for (std::string busy = platThreadBusyWith(); !busy.empty(); busy = platThreadBusyWith()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ADD_FAILURE() << "the program did not come to rest within 60 s: " << busy;
                return false;
            }
            // Until the next message, event or timer comes, at most 10 ms.
            platWaitForQueue(10);
            pumpProgram();
        }
        return true;
    };
    // Then until the window manager has handled what the program's windows
    // did, and the program what the manager did about it. A manager maps,
    // shapes, stacks and takes down frames in its own time: on a busy
    // machine a window's frame still shows the shape it had, or a hidden
    // window's frame stays up, after the program has come to rest. What
    // the manager then does can give the program more to do (a window it
    // uncovers is told to draw again), so the two are waited on in turn.
    while (untilIdle()) {
        if (!platX11WindowManagerCaughtUp(20000)) {
            ADD_FAILURE() << "the window manager did not answer within 20 s";
            return;
        }
        if (platThreadBusyWith().empty())
            return;
    }
}

bool settleProgramUntil(Condition done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        settleProgram(1);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Until the program gets something (a message, an event of the
        // server, a timer), or at most 10 ms: what the test waits for may
        // come from another thread or the server without a message.
        platWaitForQueue(10);
    }
}

void pressChord(std::initializer_list<UINT> keys, bool pumpEachKey) {
    for (UINT key : keys) {
        platX11FakeKey(key, true);
        if (pumpEachKey)
            pumpProgram();
    }
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) {
        platX11FakeKey(*it, false);
        if (pumpEachKey)
            pumpProgram();
    }
}

namespace {

// A press and its release. A window manager that watches the button (to
// focus or raise what is clicked) lets the press through a moment later;
// the release follows once the program has read the press, not yet handled
// it: the two then wait together, as on a bare server, and a press that
// opens a loop of its own finds its release there.
void pressAndRelease() {
    platX11FakeButton(1, true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (platSyncDisplay(); GetAsyncKeyState(VK_LBUTTON) >= 0 &&
                            std::chrono::steady_clock::now() < until;
         platSyncDisplay())
        platWaitForQueue(10);
    platX11FakeButton(1, false);
}

} // namespace

void clickScreenPoint(int x, int y) {
    platX11FakeMotion(x, y);
    pumpProgram();
    pressAndRelease();
}

void clickCentreOf(const RECT& r) {
    clickScreenPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// A double click where the display shows the window the program holds
// there: an edit box just taken down leaves its window manager's frame on
// the screen a moment longer, and a press on that frame goes to the manager.
// The two clicks are given at once, as a hand gives them: the display
// stamps each event as it makes it, and those stamps, not when the program
// reads them, make the two clicks a double click. A manager that watches
// the button holds each press back until it has looked at it and then lets
// it through with its stamp, so a click waited on until the program had it
// would put the manager's delay between the two presses, and a busy
// manager's delay is longer than a double click. The caller waits for what
// the double click does.
void doubleClickAt(POINT p) {
    platX11FakeMotion(p.x, p.y);
    programX11::settleProgramUntil(
        [&] {
            HWND held = WindowFromPoint(p);
            return held && platX11TopLevelUnderPointer() == GetAncestor(held, GA_ROOT);
        },
        10.0);
    for (int click = 0; click < 2; ++click) {
        platX11FakeButton(1, true);
        platX11FakeButton(1, false);
    }
    platSyncDisplay();
}

namespace {

// The popup of that bar title opened by a click, its item found by `find`
// and clicked.
bool chooseMenuItemWhere(HWND window, const std::u16string& barTitle,
                         const std::function<int(HMENU)>& find) {
    HMENU bar = GetMenu(window);
    int title = -1;
    for (int i = 0; i < GetMenuItemCount(bar) && title < 0; ++i) {
        char16_t label[64] = {};
        GetMenuStringW(bar, UINT(i), label, 64, MF_BYPOSITION);
        if (std::u16string(label) == barTitle)
            title = i;
    }
    RECT titleRect;
    if (title < 0 || !GetMenuItemRect(window, bar, UINT(title), &titleRect))
        return false;
    clickCentreOf(titleRect);
    HMENU popup = GetSubMenu(bar, title);
    const int item = find(popup);
    RECT itemRect;
    // The popup opens once the click has come back from the display (later
    // under a window manager, which sees the pointer first).
    if (item < 0 ||
        !settleProgramUntil([&] { return GetMenuItemRect(window, popup, UINT(item), &itemRect); },
                            10.0))
        return false;
    clickCentreOf(itemRect);
    return true;
}

} // namespace

bool chooseMenuItem(HWND window, const std::u16string& barTitle, const std::u16string& itemLabel) {
    return chooseMenuItemWhere(window, barTitle, [&](HMENU popup) {
        for (int i = 0; i < GetMenuItemCount(popup); ++i) {
            char16_t label[64] = {};
            GetMenuStringW(popup, UINT(i), label, 64, MF_BYPOSITION);
            if (std::u16string(label) == itemLabel)
                return i;
        }
        return -1;
    });
}

bool chooseMenuItemById(HWND window, const std::u16string& barTitle, UINT id) {
    return chooseMenuItemWhere(window, barTitle, [&](HMENU popup) {
        for (int i = 0; i < GetMenuItemCount(popup); ++i)
            if (GetMenuItemID(popup, i) == id)
                return i;
        return -1;
    });
}

void tapKey(UINT virtualKey) {
    platX11FakeKey(virtualKey, true);
    platX11FakeKey(virtualKey, false);
}

void clickItemCentre(HWND item) {
    RECT r;
    GetWindowRect(item, &r);
    platX11FakeMotion((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    pressAndRelease();
}

bool pumpDialogUntil(HWND dialog, Condition done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        platSyncDisplay();
        MSG msg;
        for (int i = 0; i < 2000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
            if (!IsDialogMessageW(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        platWaitForQueue(10);
    }
}

bool dialogShownBeforeItEnds(HWND dialog, double seconds) {
    return pumpDialogUntil(
               dialog, [&] { return platDialogEnded(dialog) || shownWhereHeld(dialog); },
               seconds) &&
           !platDialogEnded(dialog);
}

bool heldClickAt(int x, int y, double seconds) {
    platX11FakeMotion(x, y);
    pumpProgram();
    platX11FakeButton(1, true);
    const bool pressed =
        settleProgramUntil([] { return GetAsyncKeyState(VK_LBUTTON) < 0; }, seconds);
    platX11FakeButton(1, false);
    const bool released =
        settleProgramUntil([] { return GetAsyncKeyState(VK_LBUTTON) >= 0; }, seconds);
    return pressed && released;
}

HWND openMenuBarPopup(HWND window, int holder, int index, RECT* item) {
    HMENU bar = GetMenu(window);
    HMENU popup = GetSubMenu(bar, holder);
    RECT title;
    if (!popup || !GetMenuItemRect(window, bar, UINT(holder), &title))
        return nullptr;
    if (!heldClickAt((title.left + title.right) / 2, (title.top + title.bottom) / 2))
        return nullptr;
    HWND shown = nullptr;
    (void)settleProgramUntil(
        [&] {
            if (!GetMenuItemRect(window, popup, UINT(index), item))
                return false;
            HWND under = WindowFromPoint(
                POINT{(item->left + item->right) / 2, (item->top + item->bottom) / 2});
            if (!under || GetAncestor(under, GA_ROOT) == window || !shownWhereHeld(under))
                return false;
            shown = under;
            return true;
        },
        10.0);
    if (shown)
        settleProgram(4);
    return shown;
}

bool retypeDialogField(HWND dialog, int id, const std::string& text) {
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    EnumChildWindows(
        dialog,
        [](HWND w, LPARAM into) -> BOOL {
            auto* s = reinterpret_cast<Search*>(into);
            if (GetDlgCtrlID(w) == s->id && IsWindowVisible(w)) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    HWND field = search.found;
    if (!field)
        return false;
    clickItemCentre(field);
    if (!pumpDialogUntil(
            dialog, [&] { return GetFocus() == field; }, 10.0))
        return false;
    tapKey(VK_END);
    for (int i = 0; i < 12; ++i)
        tapKey(VK_BACK);
    // A letter's key is its capital; unshifted it types the small letter.
    for (char c : text)
        tapKey(c == '-' ? VK_OEM_MINUS : (c >= 'a' && c <= 'z') ? UINT(c - 'a' + 'A') : UINT(c));
    return pumpDialogUntil(
        dialog,
        [&] {
            char16_t shown[64] = {};
            GetWindowTextW(field, shown, 63);
            std::string narrow;
            for (const char16_t* t = shown; *t; ++t)
                narrow += char(*t);
            return narrow == text;
        },
        20.0);
}

bool heldClickInDialogAt(HWND dialog, POINT point, double seconds) {
    HWND top = GetAncestor(dialog, GA_ROOT);
    if (!pumpDialogUntil(dialog, [&] { return shownWhereHeld(top ? top : dialog); }, seconds))
        return false;
    platX11FakeMotion(point.x, point.y);
    platSyncDisplay();
    platX11FakeButton(1, true);
    const bool pressed = pumpDialogUntil(
        dialog, [&] { return GetAsyncKeyState(VK_LBUTTON) < 0 || platDialogEnded(dialog); },
        seconds);
    platX11FakeButton(1, false);
    const bool released = pumpDialogUntil(
        dialog, [&] { return GetAsyncKeyState(VK_LBUTTON) >= 0 || platDialogEnded(dialog); },
        seconds);
    return pressed && released;
}

bool heldClickInDialog(HWND dialog, HWND item, double seconds) {
    if (!item)
        return false;
    // The item's place once the dialog shows where it is held.
    HWND top = GetAncestor(dialog, GA_ROOT);
    if (!pumpDialogUntil(dialog, [&] { return shownWhereHeld(top ? top : dialog); }, seconds))
        return false;
    RECT r{};
    GetWindowRect(item, &r);
    return heldClickInDialogAt(dialog, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2},
                               seconds);
}

bool answerDialog(HWND dialog, int buttonId, double seconds) {
    const bool clicked = heldClickInDialog(dialog, GetDlgItem(dialog, buttonId), seconds);
    const bool ended = pumpDialogUntil(dialog, [&] { return platDialogEnded(dialog); }, seconds);
    if (!ended)
        EndDialog(dialog, buttonId);
    return clicked && ended;
}

bool pressArrives(double seconds) {
    return settleProgramUntil([] { return GetAsyncKeyState(VK_LBUTTON) < 0; }, seconds);
}

namespace {

// The release has reached the program, after every move given before it.
void releaseArrives() {
    (void)settleProgramUntil([] { return GetAsyncKeyState(VK_LBUTTON) >= 0; }, 5.0);
}

} // namespace

void dragAlongRow(int y, int fromX, int toX) {
    platX11FakeMotion(fromX, y);
    pumpProgram();
    platX11FakeButton(1, true);
    (void)pressArrives();
    for (int x = fromX; x <= toX; x += 8) {
        platX11FakeMotion(x, y);
        pumpProgram();
    }
    platX11FakeButton(1, false);
    releaseArrives();
}

POINT clientCentreOnScreen(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    POINT centre{client.right / 2, client.bottom / 2};
    ClientToScreen(window, &centre);
    return centre;
}

bool shownWhereHeld(HWND window) {
    POINT held{}, native{};
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    return platWindowStoreOrigin(window, &held) && platNativeWindowOrigin(window, &native) &&
           held.x == native.x && held.y == native.y &&
           platReadNativeWindow(window, &pixels, &width, &height);
}

bool workAreaOf(HWND window, RECT* area) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
        return false;
    *area = monitor.rcWork;
    return true;
}

namespace {

// The memory context and the DIB that screen reads copy into, kept from
// read to read while the size stays: a session reads the whole screen many
// times a second, and a fresh picture's pages cost more than the copy.
struct SupportScreenTarget {
    HDC memory = nullptr;
    HBITMAP dib = nullptr;
    HGDIOBJ old = nullptr;
    void* bits = nullptr;
    int width = 0, height = 0;
};

SupportScreenTarget& supportScreenTargetOf(HDC screen, int width, int height) {
    // Kept to the process's end.
    static auto* target = new SupportScreenTarget;
    if (target->dib && target->width == width && target->height == height)
        return *target;
    if (target->dib) {
        SelectObject(target->memory, target->old);
        DeleteDC(target->memory);
        DeleteObject(target->dib);
        *target = SupportScreenTarget();
    }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    target->dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &target->bits, nullptr, 0);
    target->memory = CreateCompatibleDC(screen);
    target->old = SelectObject(target->memory, target->dib);
    target->width = width;
    target->height = height;
    return *target;
}

} // namespace

void readScreenPixelsOver(const RECT& r, WindowPixels* into) {
    into->width = r.right - r.left;
    into->height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    SupportScreenTarget& target = supportScreenTargetOf(screen, into->width, into->height);
    EXPECT_TRUE(
        BitBlt(target.memory, 0, 0, into->width, into->height, screen, r.left, r.top, SRCCOPY));
    ReleaseDC(nullptr, screen);
    // A whole screen a pixel at a time: through the optimised loop, as
    // sessions read the screen many times a second.
    readOpaqueRgb(static_cast<const uint32_t*>(target.bits),
                  size_t(into->width) * size_t(into->height), &into->pixels);
}

WindowPixels screenPixelsOver(const RECT& r) {
    WindowPixels s;
    readScreenPixelsOver(r, &s);
    return s;
}

WindowPixels screenPixelsOverWindow(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    WindowPixels shown = screenPixelsOver(r);
    // The frame a window manager draws around the window is left black, as
    // in the window's pictures below.
    POINT origin{};
    std::vector<uint32_t> stored;
    int width = 0, height = 0;
    if (!platWindowStoreOrigin(window, &origin) ||
        !platSnapshotWindow(window, &stored, &width, &height))
        return shown;
    const RECT inner{origin.x - r.left, origin.y - r.top, origin.x - r.left + width,
                     origin.y - r.top + height};
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            if (!insideBox(inner, x, y))
                shown.pixels[size_t(y) * size_t(shown.width) + size_t(x)] = 0u;
    return shown;
}

namespace {

// A top-level window's picture (its store's size) laid on the window's
// rectangle on the screen: under a window manager the rectangle takes in the
// frame the manager draws around the store, and the tests find their points
// by the rectangle. The frame is left black: the manager draws it as it
// likes (a title bar turns pale while a menu holds the keyboard), and no
// test is about it. Without a manager the two are one and the picture stays
// as it is.
void onWindowRect(HWND window, WindowPixels* picture) {
    RECT frame{};
    POINT origin{};
    if (!GetWindowRect(window, &frame) || !platWindowStoreOrigin(window, &origin))
        return;
    const int width = int(frame.right - frame.left), height = int(frame.bottom - frame.top);
    if (origin.x == frame.left && origin.y == frame.top && picture->width == width &&
        picture->height == height)
        return;
    WindowPixels whole;
    whole.width = width;
    whole.height = height;
    whole.pixels.assign(size_t(width) * size_t(height), 0u);
    const int dx = int(origin.x - frame.left), dy = int(origin.y - frame.top);
    for (int y = 0; y < picture->height; ++y) {
        if (y + dy < 0 || y + dy >= height)
            continue;
        for (int x = 0; x < picture->width; ++x)
            if (x + dx >= 0 && x + dx < width)
                whole.pixels[size_t(y + dy) * size_t(width) + size_t(x + dx)] = picture->at(x, y);
    }
    *picture = std::move(whole);
}

} // namespace

WindowPixels storedPixelsOf(HWND window) {
    WindowPixels s;
    EXPECT_TRUE(platSnapshotWindow(window, &s.pixels, &s.width, &s.height));
    onWindowRect(window, &s);
    return s;
}

WindowPixels displayedPixelsOf(HWND window) {
    WindowPixels s;
    EXPECT_TRUE(platReadNativeWindow(window, &s.pixels, &s.width, &s.height));
    onWindowRect(window, &s);
    return s;
}

int brightnessOf(uint32_t bgra) {
    return int(bgra & 0xFF) + int((bgra >> 8) & 0xFF) + int((bgra >> 16) & 0xFF);
}

int darkestAlongRow(const WindowPixels& picture, const RECT& frame, int row, int fromX, int toX) {
    int darkest = 3 * 255;
    for (int x = fromX; x <= toX; ++x)
        darkest = std::min(darkest, brightnessOf(picture.at(x - frame.left, row - frame.top)));
    return darkest;
}

int changedPixels(const WindowPixels& a, const WindowPixels& b, const RECT& frame, const RECT& box,
                  bool inside) {
    const int within = changedWithin(a, b, int(box.left - frame.left), int(box.top - frame.top),
                                     int(box.right - frame.left), int(box.bottom - frame.top));
    return inside ? within : changedWithin(a, b, 0, 0, a.width, a.height) - within;
}

uint32_t pixelAt(const WindowPixels& picture, const RECT& frame, POINT p) {
    return picture.at(int(p.x - frame.left), int(p.y - frame.top));
}

bool anyNear(const WindowPixels& picture, const RECT& frame, POINT p, int r,
             bool (*test)(uint32_t)) {
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (test(pixelAt(picture, frame, POINT{p.x + dx, p.y + dy})))
                return true;
    return false;
}

bool changedNear(const WindowPixels& a, const WindowPixels& b, const RECT& frame, POINT p, int r) {
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const POINT q{p.x + dx, p.y + dy};
            if (pixelAt(a, frame, q) != pixelAt(b, frame, q))
                return true;
        }
    return false;
}

int darkestNear(const WindowPixels& picture, const RECT& frame, POINT p, int r) {
    int darkest = 3 * 255;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            darkest =
                std::min(darkest, brightnessOf(pixelAt(picture, frame, POINT{p.x + dx, p.y + dy})));
    return darkest;
}

void pressAt(POINT p) {
    platX11FakeMotion(int(p.x), int(p.y));
    pumpProgram();
    platX11FakeButton(1, true);
    (void)pressArrives();
}

void moveTo(POINT from, POINT to) {
    const int steps = int(std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) / 6 + 1);
    for (int i = 1; i <= steps; ++i) {
        platX11FakeMotion(int(from.x + (to.x - from.x) * i / steps),
                          int(from.y + (to.y - from.y) * i / steps));
        pumpProgram();
    }
}

RECT lagoonBoxOnScreen() {
    TpSketchLagoon* lagoon = programLagoon();
    auto* view = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
    if (!lagoon || !view || !view->window())
        return RECT{0, 0, 0, 0};
    HWND canvas = view->window()->getHwnd();
    RECT client;
    GetClientRect(canvas, &client);
    POINT origin{0, 0};
    ClientToScreen(canvas, &origin);
    const int left = origin.x + lagoon->offsetX();
    const int bottom = origin.y + client.bottom - lagoon->offsetY();
    return RECT{left, bottom - lagoon->height(), left + lagoon->width(), bottom};
}

void expectStrokeAlongRowOnly(const WindowPixels& before, const WindowPixels& after,
                              const RECT& frame, int row, int fromX, int toX) {
    ASSERT_EQ(after.pixels.size(), before.pixels.size());
    // Window pixels of the screen row, away from the stroke's ends.
    const int y = row - frame.top;
    int inked = 0, along = 0;
    for (int x = fromX + 20 - frame.left; x <= toX - 20 - frame.left; x += 4) {
        ++along;
        inked += brightnessOf(after.at(x, y)) + 60 < brightnessOf(before.at(x, y));
    }
    EXPECT_GT(along, 40);
    EXPECT_EQ(inked, along) << "the stroke darkens the canvas along its path";
    // Away from the stroke the window shows what it showed, but for the
    // lagoon, whose undo button follows the undo state, and the brush's
    // hover dab under the resting pointer, drawn afresh after the stroke and
    // free to fall a level apart.
    const RECT lagoon = lagoonBoxOnScreen();
    POINT pointer{-1000, -1000};
    (void)GetCursorPos(&pointer);
    int moved = 0;
    for (int wy = 0; wy < before.height; ++wy)
        for (int wx = 0; wx < before.width; ++wx) {
            const int sx = wx + frame.left, sy = wy + frame.top;
            if (std::abs(sy - row) < 40 && sx > fromX - 40 && sx < toX + 40)
                continue;
            if (insideBox(lagoon, sx, sy))
                continue;
            if (std::abs(sx - pointer.x) <= 12 && std::abs(sy - pointer.y) <= 12)
                continue;
            moved += after.at(wx, wy) != before.at(wx, wy);
        }
    EXPECT_EQ(moved, 0) << "the window changed away from the stroke";
}

void keepSnapshotOnFailure(HWND window, const std::string& folder, const char* name) {
    if (!::testing::Test::HasFailure())
        return;
    platSnapshotWindowToPng(window, folder + "/" + name);
    std::printf("snapshot kept in %s\n", folder.c_str());
}

void expectSessionPasses(const char* sessionTest, const char* enablingVariable) {
    ASSERT_STREQ(platWindowBackendName(), "x11") << "this test needs an X display";
    PlatformTestSupport::HelperProcess session(sessionTest, {std::string(enablingVariable) + "=1"});
    ASSERT_TRUE(session.started());
    EXPECT_TRUE(session.finish()) << session.output();
    EXPECT_NE(session.output().find("[  PASSED  ] 1 test"), std::string::npos) << session.output();
}

void expectSessionPassesAcrossARestart(const char* sessionTest, const char* folderTemplate,
                                       const char* folderVariable, const char* runVariable) {
    ASSERT_STREQ(platWindowBackendName(), "x11") << "this test needs an X display";
    std::string folder = folderTemplate;
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    for (const char* run : {"first", "second"}) {
        SCOPED_TRACE(run);
        PlatformTestSupport::HelperProcess session(
            sessionTest,
            {std::string(folderVariable) + "=" + folder, std::string(runVariable) + "=" + run});
        ASSERT_TRUE(session.started());
        EXPECT_TRUE(session.finish()) << session.output();
        EXPECT_NE(session.output().find("[  PASSED  ] 1 test"), std::string::npos)
            << session.output();
    }
    if (!::testing::Test::HasFailure())
        std::filesystem::remove_all(folder);
}

ProgramSession::ProgramSession() = default;

ProgramSession::~ProgramSession() {
    if (!stopped_)
        stop();
}

void ProgramSession::prepare(const char* folderPrefix) {
    ASSERT_STREQ(platWindowBackendName(), "x11") << "this test needs an X display";
    platSetProgramFileName(KT_PROGRAM_PATH);
    ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
    stopped_ = false;
    std::string pattern = std::string("/tmp/") + folderPrefix + "-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    setenv("XDG_DATA_HOME", folder_.c_str(), 1);
}

void ProgramSession::prepareIn(const std::string& folder) {
    ASSERT_STREQ(platWindowBackendName(), "x11") << "this test needs an X display";
    platSetProgramFileName(KT_PROGRAM_PATH);
    ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
    stopped_ = false;
    keepFolder_ = true;
    folder_ = folder;
    setenv("XDG_DATA_HOME", folder_.c_str(), 1);
}

void ProgramSession::launch(const std::function<void()>& beforeRun) {
    installProgramHooks();
    registerActionCatalogue();
    registerStrokeEvents();
    registerBrushAction();
    // The window starts bare: the tool pane, shown at start-up by default,
    // would lie over the canvas the sessions click on. A session that
    // wants it asks for it in beforeRun.
    TpModelessDialogManager::instance().setToolPaletteVisible(false);
    // Nor does the splash hold the start up; a session that shows it asks.
    TpStartupOptions::instance().splash = false;
    // The layers introduction would cover the canvas and take the keys at
    // the first opening of the layer pane: off unless a session asks.
    userPreferenceBool(u"Display Layers Introduction", true) = false;
    if (beforeRun)
        beforeRun();
    runner_ = std::make_unique<TpAppRunner>();
    initPaintCoreAtStartup(*runner_);
    TpStartupOptions& options = TpStartupOptions::instance();
    options.windowWidth = 640;
    options.windowHeight = 480;
    application_ = TpApplication::instance();
    application_->init();
    ASSERT_TRUE(application_->run());
    // Under a window manager the window maps (maximised, framed) a moment
    // after it is shown, and takes the keyboard then: the session starts
    // once the display has it where the layer holds it.
    HWND main = controller().mainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(
        settleProgramUntil([&] { return shownWhereHeld(main) && platX11KeyboardIsOurs(); }, 20.0))
        << "the main window never showed with the keyboard";
}

TpWinSketchWindowController& ProgramSession::controller() const {
    return *dynamic_cast<TpWinSketchWindowController*>(application_->getWindowController());
}

void ProgramSession::findMainWindow(HWND* window) const {
    *window = controller().mainWindow();
    ASSERT_NE(*window, nullptr);
}

void ProgramSession::stop() {
    if (stopped_)
        return;
    stopped_ = true;
    const bool failed = ::testing::Test::HasFailure();
    if (application_)
        application_->shutdown();
    TpStartupOptions::instance() = TpStartupOptions();
    platSetAutoAnswerRulesText("");
    platSetFileDialogRulesText("");
    platSetProgramFileName(nullptr);
    gdiplusShutdown();
    if (!failed && !keepFolder_ && !folder_.empty())
        std::filesystem::remove_all(folder_);
}

bool sameRgb(const WindowPixels& a, const WindowPixels& b) {
    if (a.width != b.width || a.height != b.height)
        return false;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        if ((a.pixels[i] & 0xFFFFFF) != (b.pixels[i] & 0xFFFFFF))
            return false;
    return true;
}

bool inkedOnWhite(uint32_t bgra) {
    return brightnessOf(bgra) < 3 * 255 - 150;
}

void launchWithTheLayerPane(ProgramSession& program, bool layeredPanels) {
    if (!layeredPanels) {
        ASSERT_NO_FATAL_FAILURE(program.launch([] {
            ktUI::setLayeredPanelDefault(false);
            TpModelessDialogManager::instance().setLayersEditorVisible(true);
            TpModelessDialogManager::instance().setLayersEditorPosition(32767, 32767);
        }));
        return;
    }
    ASSERT_NO_FATAL_FAILURE(program.launch([] {
        TpModelessDialogManager::instance().setLayersEditorVisible(true);
        TpModelessDialogManager::instance().setLayersEditorPosition(32767, 32767);
    }));
}

bool layerMoveHandleOnScreen(TpLayerPane* pane, int32_t position, POINT* at) {
    auto* native = pane ? dynamic_cast<ktUI::WinPanelWindow*>(pane->implementation()) : nullptr;
    TpLayerLayout* row = pane ? pane->layerList()->rowFor(position) : nullptr;
    ktUI::Rectangle handle, frame;
    if (!native || !row || !findItemRect(pane, row->moveHandle(), handle))
        return false;
    RECT placed{};
    GetWindowRect(native->hwnd(), &placed);
    pane->frame(frame);
    // The pane counts y up from its bottom edge.
    at->x = placed.left + int(handle.x() + handle.width() / 2);
    at->y = placed.top + int(frame.height() - (handle.y() + handle.height() / 2));
    return true;
}

void openNewPictureAtRest(ProgramSession& program, HWND* window, POINT* centre, RECT* frame,
                          POINT rest, void (*settle)()) {
    auto settleOnce = [settle] {
        if (settle)
            settle();
        else
            settleProgram(8);
    };
    ASSERT_NO_FATAL_FAILURE(program.findMainWindow(window));
    settleOnce();
    *centre = clientCentreOnScreen(*window);
    if (frame)
        GetWindowRect(*window, frame);
    platX11FakeMotion(centre->x + rest.x, centre->y + rest.y);
    pressChord({VK_CONTROL, 'N'});
    settleOnce();
}

void openNewPictureBesideTheLayerPane(ProgramSession& program, HWND* window) {
    ASSERT_NO_FATAL_FAILURE(launchWithTheLayerPane(program));
    ASSERT_NO_FATAL_FAILURE(program.findMainWindow(window));
    settleProgram(8);
    pressChord({VK_CONTROL, 'N'});
    settleProgram(8);
}

void openPenCanvasAtActualSize(ProgramSession& program, HWND window, PenCanvas* canvas) {
    TpWinSketchWindowController& controller = program.controller();
    settleProgram(8);
    GetWindowRect(window, &canvas->frame);
    canvas->rest = POINT{canvas->frame.left + 2, canvas->frame.top + 2};
    platX11FakeMotion(canvas->rest.x, canvas->rest.y);

    TpSketchDocument::Preferences& p = TpSketchDocument::preferences();
    p.newCanvasSizeFromWindow = false;
    p.newCanvasWidth = 900;
    p.newCanvasWidthUnit = u"pixels";
    p.newCanvasHeight = 400;
    p.newCanvasHeightUnit = u"pixels";
    pressChord({VK_CONTROL, 'N'});
    ASSERT_TRUE(settleProgramUntil(
        [&] { return controller.document() && controller.document()->canvasWidth() == 900; },
        10.0));
    pressChord({VK_CONTROL, VK_MENU, '0'});
    setCurrentBrushParameters(brushTemplate(1));
    const POINT c = clientCentreOnScreen(window);
    const RECT& frame = canvas->frame;
    ASSERT_TRUE(settleProgramUntil([&] {
        const WindowPixels s = displayedPixelsOf(window);
        return (pixelAt(s, frame, POINT{c.x - 440, c.y}) & 0xFFFFFF) == 0xFFFFFF &&
               (pixelAt(s, frame, POINT{c.x + 440, c.y}) & 0xFFFFFF) == 0xFFFFFF;
    })) << "the canvas does not show at actual size";
    canvas->centre = c;
}

std::vector<POINT> captionInk(ilImage* caption, int rowHeight) {
    const int w = int(caption->getWidth()), h = int(caption->getHeight());
    std::vector<uint32_t> canvas(size_t(w) * size_t(h), 0);
    kt::RefPtr<ktUI::Image> target = ktUI::imageFromPixels(w, h, canvas.data());
    kt::RefPtr<ktUI::Image> picture(new ktUI::Image(caption, 1.0f));
    (void)ktUI::drawImageAt(target.get(), picture.get(), 0, 0);
    std::vector<POINT> ink;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            // Picture rows count from the bottom.
            if ((canvas[size_t(h - 1 - y) * size_t(w) + size_t(x)] >> 24) >= 0xC0)
                ink.push_back(POINT{25 + x, rowHeight - h + y});
    return ink;
}

} // namespace programX11
