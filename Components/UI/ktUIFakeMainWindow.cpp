#include "Components/UI/ktUIFakeMainWindow.h"

namespace ktUI {

FakeMainWindow::FakeMainWindow() = default;

FakeMainWindow::~FakeMainWindow() = default;

bool FakeMainWindow::geometryChanging(const Rectangle&, const Rectangle&) {
    return false;
}

} // namespace ktUI
