/*
 * Supplies the default windowMoved, whose false lets WindowPosAlgs go on to the next algorithm.
 */
#include "Components/UI/ktUIWindowPosAlg.h"

namespace ktUI {

IWindowPosAlg::~IWindowPosAlg() = default;

bool IWindowPosAlg::windowMoved(Window*) {
    return false;
}

} // namespace ktUI
