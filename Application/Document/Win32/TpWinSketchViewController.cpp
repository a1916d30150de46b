#include "Application/Document/Win32/TpWinSketchViewController.h"

#include "Application/Document/TpCanvasHooks.h"
#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/Win32/TpWin32SketchView.h"

#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Input.h"

#include <map>
#include <string>

TpWinSketchViewController::TpWinSketchViewController() = default;

TpWinSketchViewController::~TpWinSketchViewController() {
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
