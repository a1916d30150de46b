/*
 * Answers false to geometry changes asked of the main window and, on initialize, appends a docking
 * algorithm to its position algorithms.
 */
#include "Components/UI/ktUIFakeMainWindow.h"

#include "Components/UI/ktUIWindowPosDockAlg.h"

namespace ktUI {

FakeMainWindow::FakeMainWindow() = default;

FakeMainWindow::~FakeMainWindow() = default;

bool FakeMainWindow::geometryChanging(const Rectangle&, const Rectangle&) {
    return false;
}

void FakeMainWindow::initialize() {
    positionAlgorithms().append(new WindowPosDockAlg);
}

} // namespace ktUI
