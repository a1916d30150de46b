/*
 * Answers whether a window may be resized at all; a null window is refused too, and the requested
 * size is ignored.
 */
#include "Components/UI/ktUIWindowResizeLimitedAlg.h"

#include "Components/UI/ktUIWindow.h"

namespace ktUI {

WindowResizeLimitedAlg::WindowResizeLimitedAlg() = default;

WindowResizeLimitedAlg::~WindowResizeLimitedAlg() = default;

bool WindowResizeLimitedAlg::allowResize(Window* window, double, double) {
    return window && !window->isMinimized() && window->isShown();
}

} // namespace ktUI
