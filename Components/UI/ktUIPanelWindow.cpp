/*
 * Asks the global factory for a panel's native side on opening, and passes modal runs on to the
 * attached implementation.
 */
#include "Components/UI/ktUIPanelWindow.h"

#include "Components/UI/ktUIFactory.h"
#include "Components/UI/ktUIToolkitImpl.h"

namespace ktUI {

PanelWindow::PanelWindow() = default;

PanelWindow::~PanelWindow() = default;

bool PanelWindow::isPanel() const {
    return true;
}

void PanelWindow::open() {
    Factory* factory = Factory::instance();
    ToolkitPanelWindowImpl* implementation =
        factory ? factory->createPanelWindowImpl(this) : nullptr;
    if (!implementation)
        return;
    attachImplementation(implementation);
    realize();
}

int PanelWindow::runModal() {
    int result = 0;
    if (ToolkitWindowImpl* impl = implementation()) {
        // The modal run returns only once its loop has ended, so the panel has to be shown and
        // unminimized before it starts.
        setShown(true);
        setMinimizedFlags(false, false);
        result = impl->runModal();
    }
    hide();
    return result;
}

void PanelWindow::endModal(int result) {
    if (ToolkitWindowImpl* impl = implementation())
        impl->endModal(result);
}

} // namespace ktUI
