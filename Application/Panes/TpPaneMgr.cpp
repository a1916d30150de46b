#include "Application/Panes/TpPaneMgr.h"

#include "Application/Panes/TpPane.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Components/UI/ktUIFakeMainWindow.h"

namespace {

/// The program's main window as the toolkit sees it: the panes go first,
/// so that none outlives the window it is docked to and owned by.
class TpFakeMainWindow : public ktUI::FakeMainWindow {
public:
    ~TpFakeMainWindow() override { getPaneManager()->destroyAllPanes(); }
};

} // namespace

TpPaneMgr::TpPaneMgr() = default;

TpPaneMgr::~TpPaneMgr() {
    destroyAllPanes();
}

TpPane* TpPaneMgr::paneAt(int slot) const {
    return slot >= 0 && slot < SlotCount ? panes_[slot].get() : nullptr;
}

void TpPaneMgr::store(int slot, TpPane* pane) {
    if (slot >= 0 && slot < SlotCount)
        panes_[slot] = pane;
}

void TpPaneMgr::destroyAllPanes() {
    for (kt::RefPtr<TpPane>& pane : panes_) {
        if (!pane)
            continue;
        pane->close();
        pane.reset();
    }
}

TpPaneMgr* getPaneManager() {
    static TpPaneMgr manager;
    return &manager;
}

bool isPaneUIEnabled() {
    return TpModelessDialogManager::isPaneUIEnabled();
}

bool isPaletteUIEnabled() {
    return TpModelessDialogManager::isPaletteUIEnabled();
}

kt::RefPtr<ktUI::FakeMainWindow> makePaneMainWindow() {
    return kt::RefPtr<ktUI::FakeMainWindow>(new TpFakeMainWindow);
}
