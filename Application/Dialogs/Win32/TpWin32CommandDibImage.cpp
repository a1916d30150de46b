/*
 * Shows one candidate icon of the Lagoon page in a small child window and, on a pen press, assigns
 * that candidate through the controller. Painting refreshes the shared background colour, composes
 * the candidate's picture over it and lets the base window put the result on screen.
 * createCommandIcon registers the class, makes the object and then its window.
 */
#include "Application/Dialogs/Win32/TpWin32CommandDibImage.h"

#include "Application/Dialogs/TpLagoonEditorController.h"
#include "Application/Dialogs/Win32/TpWin32PreferencesSheet.h"

#include "Components/Platform/Window/Monitors.h"

#include <new>

namespace {

// Shared by the ten icons: they sit side by side on one page.
uint32_t gBackground = 0;
uint32_t gLastMenuColour = 0;
bool gSample = true;

} // namespace

TpWin32CommandDibImage::TpWin32CommandDibImage(TpLagoonEditorController& controller,
                                               TpWin32PreferencesSheet* sheet,
                                               int32_t candidateIndex)
    : TpWin32LagoonDibImage(controller, sheet), candidateIndex_(candidateIndex) {
    // Each new icon starts the shared colours again from the current menu colour, so the icons
    // made last set the state for all.
    gBackground = gLastMenuColour = static_cast<uint32_t>(GetSysColor(COLOR_MENU));
    gSample = true;
}

void TpWin32CommandDibImage::onPaint() {
    updateBackground(gBackground, gLastMenuColour, gSample);
    // The local reference holds the picture while compose reads it.
    ilImageRef picture = controller_.candidateImage(candidateIndex_);
    compose(gBackground, picture.get(), true);
    // The base paint comes last, after the image has been composed.
    TpWin32DibWindow::onPaint();
}

void TpWin32CommandDibImage::onPenDown(const TpPenEvent&) {
    (void)controller_.replaceMenuIcon(candidateIndex_);
    // The sheet's Lagoon picture is refreshed after the replacement so that it can show the new
    // icon.
    if (sheet_)
        sheet_->refreshLagoonImage();
}

TpWin32CommandDibImage* createCommandIcon(int32_t x, int32_t y, int32_t width, int32_t height,
                                          int32_t candidateIndex, HWND parent,
                                          TpWin32PreferencesSheet* sheet,
                                          TpLagoonEditorController& controller) {
    TpWin32Window::registerWindowClass(TpWin32LagoonDibImage::kClassName, nullptr, nullptr, nullptr,
                                       CS_VREDRAW | CS_HREDRAW);
    auto* window = new (std::nothrow) TpWin32CommandDibImage(controller, sheet, candidateIndex);
    if (!window)
        return nullptr;
    // The rectangle holds edges, not a size: x 10 and width 32 give a right edge of 42.
    if (window->create(TpWin32LagoonDibImage::kClassName, parent, nullptr,
                       RECT{x, y, x + width, y + height}, WS_CHILD | WS_VISIBLE, 0, u"")) {
        TpWin32Window::setTabletPenServiceProperty(window->getHwnd(), false, false);
        // Above the picture frame of the page that it sits in.
        SetWindowPos(window->getHwnd(), HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return window;
}
