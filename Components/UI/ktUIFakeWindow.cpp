/*
 * Reduces opening a window to a plain call to realize.
 */
#include "Components/UI/ktUIFakeWindow.h"

namespace ktUI {

FakeWindow::FakeWindow() = default;

FakeWindow::~FakeWindow() = default;

void FakeWindow::open() {
    realize();
}

} // namespace ktUI
