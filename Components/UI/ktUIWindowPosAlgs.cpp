/*
 * Runs a window's position algorithms as a chain in the order they were appended. adjustMove
 * passes one displacement through them until one refuses, and windowMoved stops at the first that
 * handled the move.
 */
#include "Components/UI/ktUIWindowPosAlgs.h"

namespace ktUI {

WindowPosAlgs::WindowPosAlgs() = default;

WindowPosAlgs::~WindowPosAlgs() {
    algorithms_.clear();
}

bool WindowPosAlgs::adjustMove(Window* window, double& dx, double& dy) {
    // A copy, so that an algorithm may change the list while it is asked.
    const ktDynArrayOf<kt::RefPtr<IWindowPosAlg>> algorithms = algorithms_;
    for (const kt::RefPtr<IWindowPosAlg>& algorithm : algorithms) {
        // Changes made before a refusal stay in the caller's dx and dy.
        if (algorithm && !algorithm->adjustMove(window, dx, dy))
            return false;
    }
    return true;
}

bool WindowPosAlgs::windowMoved(Window* window) {
    // The copied references also keep the algorithms alive if the list is cleared during the walk.
    const ktDynArrayOf<kt::RefPtr<IWindowPosAlg>> algorithms = algorithms_;
    for (const kt::RefPtr<IWindowPosAlg>& algorithm : algorithms) {
        if (algorithm && algorithm->windowMoved(window))
            return true;
    }
    return false;
}

void WindowPosAlgs::append(IWindowPosAlg* algorithm) {
    algorithms_.pushBack(kt::RefPtr<IWindowPosAlg>(algorithm));
}

} // namespace ktUI
