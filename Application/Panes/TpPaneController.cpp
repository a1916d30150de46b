/*
 * Opens, shows, hides, moves and modally runs the window that a concrete controller supplies
 * through window(). The operations ask for that window anew on each call, and a null one makes
 * them do nothing or answer a neutral value such as false, 0 or scale 1. moveBy reports its moves
 * to onMoved, while resetPanePosition leaves the placing to the pane itself.
 */
#include "Application/Panes/TpPaneController.h"

#include "Application/Panes/TpPane.h"
#include "Application/Shell/Win32/TpWin32Dialog.h"
#include "Components/UI/ktUIPanelWindow.h"

TpPaneController::TpPaneController() = default;

TpPaneController::~TpPaneController() = default;

bool TpPaneController::show() {
    ktUI::Window* w = window();
    if (!w)
        return false;
    if (w->isCreated())
        w->invalidate(true, ktUI::Rectangle());
    else
        w->open();
    w->show();
    return w->isShown();
}

void TpPaneController::hide() {
    if (ktUI::Window* w = window())
        w->hide();
}

int TpPaneController::runModal() {
    auto* panel = dynamic_cast<ktUI::PanelWindow*>(window());
    if (!panel)
        return 0;
    if (panel->isCreated()) {
        panel->invalidate(true, ktUI::Rectangle());
    } else {
        // Set before open(), so the panel is already layered when it opens; a panel created
        // earlier keeps the mode it has.
        panel->setLayered(true);
        panel->open();
    }
    // The modeless windows stay disabled while the pane runs.
    TpWin32Dialog::beginEndModal(true);
    const int result = panel->runModal();
    TpWin32Dialog::beginEndModal(false);
    return result;
}

void TpPaneController::endModal(int result) {
    if (auto* panel = dynamic_cast<ktUI::PanelWindow*>(window()))
        panel->endModal(result);
}

bool TpPaneController::isVisible() {
    ktUI::Window* w = window();
    return w && w->isShown();
}

void TpPaneController::onCloseRequested() {}

bool TpPaneController::moveBy(double dx, double dy) {
    ktUI::Window* w = window();
    if (!w || !w->isCreated())
        return false;
    ktUI::Rectangle g;
    w->frame(g);
    // Only the origin changes: a frame at (100, 50) moved by (5, -10) goes to (105, 40).
    w->setGeometry(ktUI::Rectangle(g.x() + dx, g.y() + dy, g.width(), g.height()));
    onMoved();
    return true;
}

void TpPaneController::onMoved() {}

ktUI::Rectangle TpPaneController::paneGeometry() {
    ktUI::Rectangle g;
    if (ktUI::Window* w = window())
        w->frame(g);
    return g;
}

float TpPaneController::scaleFactor() {
    ktUI::Window* w = window();
    return w ? w->scaleFactor() : 1.0f;
}

void resetPanePosition(TpPaneController* controller, TpPane* pane, bool showAfterwards) {
    if (!controller)
        return;
    if (pane)
        pane->beginRepositioning();
    controller->hide();
    if (pane)
        (void)pane->placePane();
    if (showAfterwards) {
        (void)controller->show();
        // placePane does nothing before the window is created, so for a pane first opened by
        // show() this is the call that places it.
        if (pane)
            (void)pane->placePane();
    }
    if (pane)
        pane->endRepositioning();
}
