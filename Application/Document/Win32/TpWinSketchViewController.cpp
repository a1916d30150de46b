#include "Application/Document/Win32/TpWinSketchViewController.h"

#include "Application/Document/TpCanvasHooks.h"
#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/Win32/TpWin32SketchView.h"

#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/Windows.h"

#include <algorithm>
#include <map>
#include <string>

namespace {

// Longer tips wrap at this width, as the panes' tips do.
constexpr int kTooltipWidth = 200;
// The tip's top edge sits this far below the pointer's hot spot, clear of
// the arrow; when the screen ends there it goes above, this far from it.
constexpr int kTooltipBelow = 20;
constexpr int kTooltipAbove = 4;

} // namespace

TpWinSketchViewController::TpWinSketchViewController() = default;

TpWinSketchViewController::~TpWinSketchViewController() {
    destroyTooltip();
    window_.reset();
}

bool TpWinSketchViewController::buildWindow(HWND mainWindow) {
    window_ = std::make_unique<TpWin32SketchView>(this);
    const bool rotate = canvasHooks().canRotateCanvas && canvasHooks().canRotateCanvas();
    if (!window_->build(mainWindow, rotate)) {
        window_.reset();
        return false;
    }
    setViewSize(window_->clientWidth(), window_->clientHeight());
    (void)layerStackView();
    // The canvas's scroll bars show by the user's preference from the start.
    setScrollBarsVisible(useScrollBar());
    return true;
}

TpLayerStackView* TpWinSketchViewController::layerStackView() const {
    TpLayerStackView* view = TpSketchViewController::layerStackView();
    if (!window_ || view == window_->view())
        return view;
    // Another stack became current: its view takes the window.
    if (TpLayerStackView* shown = window_->view())
        shown->setWindow(nullptr);
    if (view) {
        view->setWindow(window_.get());
        view->invalidateAll(false);
    }
    return view;
}

void TpWinSketchViewController::viewRect(int32_t& x, int32_t& y, int32_t& width,
                                         int32_t& height) const {
    x = y = width = height = 0;
    if (!window_ || !window_->getHwnd())
        return;
    RECT r{};
    GetWindowRect(window_->getHwnd(), &r);
    x = r.left;
    y = r.top;
    width = r.right - r.left;
    height = r.bottom - r.top;
}

void TpWinSketchViewController::clientToScreen(int32_t& x, int32_t& y) const {
    if (!window_ || !window_->getHwnd())
        return;
    POINT p{x, y};
    ClientToScreen(window_->getHwnd(), &p);
    x = p.x;
    y = p.y;
}

void TpWinSketchViewController::screenToClient(int32_t& x, int32_t& y) const {
    if (!window_ || !window_->getHwnd())
        return;
    POINT p{x, y};
    ScreenToClient(window_->getHwnd(), &p);
    x = p.x;
    y = p.y;
}

bool TpWinSketchViewController::pointerClientPosition(int32_t& x, int32_t& y) const {
    POINT p{};
    if (!window_ || !window_->getHwnd() || !GetCursorPos(&p))
        return false;
    ScreenToClient(window_->getHwnd(), &p);
    x = p.x;
    y = p.y;
    return true;
}

void TpWinSketchViewController::showCursor(const char16_t* file) {
    if (!window_)
        return;
    // Cursors are loaded once and kept for the process.
    static std::map<std::u16string, HCURSOR> loaded;
    HCURSOR cursor = nullptr;
    if (file) {
        auto it = loaded.find(file);
        if (it == loaded.end()) {
            ktWinResourceManager* resources = ktWinResourceManager::fromInstance();
            it = loaded.emplace(file, resources ? resources->loadCursor(file) : nullptr).first;
        }
        cursor = it->second;
    }
    window_->setCanvasCursor(cursor);
}

void TpWinSketchViewController::showScrollBars(bool visible) {
    if (!window_ || visible)
        return;
    window_->hideScrollBar(false);
    window_->hideScrollBar(true);
}

void TpWinSketchViewController::setScrollBar(bool vertical, float position, float visibleFraction) {
    if (window_)
        window_->setScrollView(vertical, position, visibleFraction);
}

void TpWinSketchViewController::refreshPenDevices() {
    if (window_)
        window_->refreshPressureCurves();
}

bool TpWinSketchViewController::canRotate() const {
    // A turned canvas needs OpenGL; the DIB path shows it unturned.
    return TpSketchViewController::canRotate() && window_ && window_->painter().hasGL();
}

// ---------------------------------------------------------------------------
// Tooltip: a tracking tool of a tooltip control, so that the view
// controller's own delays decide when it shows and goes, and the tip shows
// where the pointer rests rather than where a tool rectangle lies.

void TpWinSketchViewController::destroyTooltip() {
    if (tooltipWindow_ && IsWindow(tooltipWindow_))
        DestroyWindow(tooltipWindow_);
    tooltipWindow_ = nullptr;
    tooltipText_.clear();
}

void TpWinSketchViewController::presentTooltip(const ktString::IString* text) {
    HWND canvas = window_ ? window_->getHwnd() : nullptr;
    if (!canvas)
        return;
    if (!text && !tooltipWindow_)
        return;
    if (!tooltipWindow_) {
        // Owned by the main window, so that it goes with it; topmost, so
        // that the canvas never covers it.
        tooltipWindow_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, u"",
                                         WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                         GetAncestor(canvas, GA_ROOT), nullptr,
                                         GetModuleHandleW(nullptr), nullptr);
        if (!tooltipWindow_)
            return;
        SendMessageW(tooltipWindow_, TTM_SETMAXTIPWIDTH, 0, kTooltipWidth);
        TOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
        tool.hwnd = canvas;
        tool.uId = reinterpret_cast<UINT_PTR>(canvas);
        tool.hinst = GetModuleHandleW(nullptr);
        tool.lpszText = tooltipText_.data();
        SendMessageW(tooltipWindow_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = canvas;
    tool.uId = reinterpret_cast<UINT_PTR>(canvas);
    tool.hinst = GetModuleHandleW(nullptr);
    if (!text) {
        SendMessageW(tooltipWindow_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
        return;
    }
    tooltipText_ = std::u16string(text->asWChar(), size_t(text->length()));
    tool.lpszText = tooltipText_.data();
    SendMessageW(tooltipWindow_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));

    // Its size comes from its text: a hidden tip is shown off the screen
    // to measure it (a shown one took its new size with the text). Then it
    // is placed below the pointer on the pointer's monitor, above it where
    // the monitor ends.
    if (!IsWindowVisible(tooltipWindow_)) {
        SendMessageW(tooltipWindow_, TTM_TRACKPOSITION, 0, MAKELPARAM(32000, 32000));
        SendMessageW(tooltipWindow_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    }
    RECT tip{};
    GetWindowRect(tooltipWindow_, &tip);
    const int width = tip.right - tip.left, height = tip.bottom - tip.top;
    POINT pointer{};
    if (!GetCursorPos(&pointer)) {
        RECT r{};
        GetWindowRect(canvas, &r);
        pointer = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    RECT area{};
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(MonitorFromPoint(pointer, MONITOR_DEFAULTTONEAREST), &info))
        area = info.rcWork;
    else
        GetWindowRect(GetDesktopWindow(), &area);
    int x = std::clamp<int>(pointer.x, area.left, std::max<int>(area.left, area.right - width));
    int y = pointer.y + kTooltipBelow;
    if (y + height > area.bottom)
        y = std::max<int>(area.top, pointer.y - kTooltipAbove - height);
    SendMessageW(tooltipWindow_, TTM_TRACKPOSITION, 0, MAKELPARAM(x, y));
    SendMessageW(tooltipWindow_, TTM_UPDATE, 0, 0);
}
