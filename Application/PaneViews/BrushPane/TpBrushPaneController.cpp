/*
 * Links the brush pane to the preset library, the palette controller and the stored pane
 * preferences. Requests reach it from the pane and, through a table of hooks, from the brush
 * library layouts; most are checked here and passed on to the preset library. A brush choice goes
 * first to the palette controller and then back to the pane, which is marked from the resulting
 * current brush. Changes to the sets go through a timer that rebuilds the library part of the
 * pane. The pane can be replaced during the controller's life, so it is fetched through pane()
 * each time instead of being kept.
 */
#include "Application/PaneViews/BrushPane/TpBrushPaneController.h"

#include "Application/Actions/TpActionHooks.h"

#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLibraryHooks.h"
#include "Application/PaneViews/BrushLibrary/TpBrushPaletteControllerProxy.h"
#include "Application/PaneViews/BrushPane/TpBrushMM.h"
#include "Application/PaneViews/BrushPane/TpBrushPane.h"
#include "Application/Panes/TpPaneMgr.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Components/UI/ktUIFactory.h"
#include "Components/UI/ktUITimer.h"

#include <algorithm>
#include <cmath>

namespace {

// The controller the hooks answer to: the one constructed last, or null once that one is
// destroyed.
TpBrushPaneController* gLiveBrushPaneController = nullptr;

// The lambdas look up the live controller when called, not when installed, and use it without a
// null test. The pointer must therefore be set for as long as the hooks are filled.
void fillBrushPaneHooks() {
    TpBrushLibraryHooks& hooks = brushLibraryHooks();
    hooks.selectBrushPreset = [](int32_t id) { gLiveBrushPaneController->changeBrush(id); };
    hooks.renameGroup = [](int32_t index, const ktString::IString& name) {
        return gLiveBrushPaneController->renameSet(index, name);
    };
    hooks.popupGroupMenu = [](int32_t x, int32_t y) {
        return gLiveBrushPaneController->popupBrushMenu(x, y);
    };
    hooks.scheduleLibraryRefresh = [] { gLiveBrushPaneController->scheduleSetChange(); };
    hooks.paletteController = [] { return gLiveBrushPaneController->paletteController(); };
    hooks.refreshAll = [] { gLiveBrushPaneController->pane()->refreshAll(); };
    hooks.applyVisibility = [] { gLiveBrushPaneController->applyVisibility(); };
    hooks.redrawPane = [] { gLiveBrushPaneController->pane()->redraw(); };
    hooks.resetPlacement = [] { gLiveBrushPaneController->resetPlacement(); };
}

} // namespace

TpBrushPaneController::TpBrushPaneController() {
    (void)pane();
    palette_ = std::make_unique<TpBrushPaletteControllerProxy>();
    brushMenu_ = new TpBrushMM;
    setChangeTimer_ = new ktUI::Timer(0.05);
    ktRTB::connect(setChangeTimer_->timeout,
                   ktRTB::makeFunction<ktUI::Timer*, TpBrushPaneController>(
                       this, &TpBrushPaneController::onSetChangeTimer),
                   connections);
    // Set last, after the palette, menu and timer exist, because an installed hook may use any of
    // them.
    gLiveBrushPaneController = this;
    fillBrushPaneHooks();
}

TpBrushPaneController::~TpBrushPaneController() {
    // A newer controller may have taken over the hooks; destroying an older one must then leave
    // them alone.
    if (gLiveBrushPaneController == this) {
        gLiveBrushPaneController = nullptr;
        brushLibraryHooks() = TpBrushLibraryHooks{};
    }
    // The timer's handler uses palette_, so the timer stops before the palette goes.
    setChangeTimer_->stop();
    palette_.reset();
}

// Binds the pane to this controller on first use and again whenever the manager hands out a new
// one. Going round this method could leave a fresh pane without its controller and data provider.
TpBrushPane* TpBrushPaneController::pane() const {
    TpBrushPane* brushPane = getPaneManager()->pane<TpBrushPane>(TpPaneMgr::BrushPane);
    // The panes go with the main window and a new one is made on the next
    // request: it answers to this controller as the first did.
    if (brushPane->controller() != this) {
        auto* self = const_cast<TpBrushPaneController*>(this);
        brushPane->setController(self);
        brushPane->setDataProvider(self);
    }
    return brushPane;
}

ktUI::Window* TpBrushPaneController::window() {
    return pane();
}

// The pane is marked after the base show, so a brush changed while it was hidden is picked up now.
bool TpBrushPaneController::show() {
    const bool shown = TpPaneController::show();
    TpModelessDialogManager::instance().setBrushPaletteVisible(true);
    followCurrentBrush();
    return shown;
}

void TpBrushPaneController::hide() {
    TpPaneController::hide();
    TpModelessDialogManager::instance().setBrushPaletteVisible(false);
}

void TpBrushPaneController::onCloseRequested() {
    hide();
}

void TpBrushPaneController::onMoved() {
    storePlacement();
}

void TpBrushPaneController::quickAccessBrushes(TpBrushItemInfoList& records, bool refresh) {
    records_.quickAccessBrushes(records, refresh);
}

bool TpBrushPaneController::brushSets(TpBrushGroupInfoList& records) {
    return records_.brushSets(records);
}

// The set is looked up from the preset, so callers pass only the id. The pane is marked last
// because followCurrentBrush() reads the current id back instead of taking presetId.
void TpBrushPaneController::changeBrush(int32_t presetId) {
    const int32_t set = TpBrushPresetLibrary::instance().groupIndexOf(presetId);
    palette_->setCurrentBrush(presetId, set, false);
    TpBrushPaletteController::selectBrush(presetId);
    followCurrentBrush();
}

void TpBrushPaneController::followCurrentBrush() {
    pane()->selectBrush(currentBrushId(), false);
}

// Whether a set accepts drops also decides whether its name can change. The index is tested first,
// so acceptsDrop() sees only valid ones.
bool TpBrushPaneController::renameSet(int32_t setIndex, const ktString::IString& name) {
    TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
    if (!library.isGroupIndex(setIndex) || !library.acceptsDrop(setIndex))
        return false;
    return library.renameGroup(setIndex, name);
}

void TpBrushPaneController::renameBrush(int32_t presetId, const ktString::IString& name) {
    TpBrushPresetLibrary::instance().renamePreset(presetId, name);
}

bool TpBrushPaneController::isCurrentBrushPreset() const {
    return TpBrushPresetLibrary::instance().hasPreset(currentBrushId());
}

ktString::IString TpBrushPaneController::brushTypeName(int32_t presetId) const {
    return TpBrushPresetLibrary::instance().typeName(presetId);
}

ktString::IString TpBrushPaneController::setName(int32_t setIndex) const {
    const TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
    return library.isGroupIndex(setIndex) ? library.groupName(setIndex) : ktString::IString();
}

// An unknown index other than -1 counts as not full, so false alone does not mean that the set
// exists; setTakesBrushes() does test that.
bool TpBrushPaneController::isSetFull(int32_t setIndex) const {
    const TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
    if (setIndex != -1 && !library.isGroupIndex(setIndex))
        return false;
    return library.isFull(setIndex);
}

bool TpBrushPaneController::setTakesBrushes(int32_t setIndex) const {
    const TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
    return library.isGroupIndex(setIndex) && library.acceptsDrop(setIndex);
}

bool TpBrushPaneController::setReleasesBrushes(int32_t setIndex) const {
    const TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
    return library.isGroupIndex(setIndex) && library.allowsDragOut(setIndex);
}

// With a column of 3, 5, 8: dropping 8 on 5 moves 8 within the column, dropping 12 on 5 puts 12 in
// place of 5, and dropping 12 on 9 returns false because 9 has no place there.
bool TpBrushPaneController::moveQuickBrush(int32_t presetId, int32_t beforeId) {
    TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
    const std::vector<int32_t>& quick = library.quickGroup();
    if (presetId == beforeId)
        return false;
    if (std::find(quick.begin(), quick.end(), presetId) != quick.end())
        return library.moveQuickBrush(presetId, beforeId);
    // A brush from the library: the column keeps its number of places, so
    // the brush takes the place of the one it was dropped on.
    if (std::find(quick.begin(), quick.end(), beforeId) == quick.end())
        return false;
    return library.replaceInQuickGroup(presetId, beforeId);
}

bool TpBrushPaneController::moveBrushToSet(int32_t presetId, int32_t setIndex, int32_t beforeId) {
    if (presetId == beforeId)
        return false;
    return TpBrushPresetLibrary::instance().movePreset(presetId, setIndex, beforeId);
}

void TpBrushPaneController::setColor() {
    // paneAt() is asked first, so a colour change does not bring a pane into being through pane().
    if (getPaneManager()->paneAt(TpPaneMgr::BrushPane) && isVisible())
        pane()->refreshPreview();
}

void TpBrushPaneController::resetPlacement() {
    resetPanePosition(this, pane(), TpModelessDialogManager::instance().isBrushPaletteVisible());
}

// The rebuild runs from the timer, not inside this call, so a layout that asks for it through the
// hook is not replaced while its own code is still running.
void TpBrushPaneController::scheduleSetChange() {
    setChangeTimer_->start();
}

void TpBrushPaneController::onSetChangeTimer(ktUI::Timer*) {
    // Stopped at once, so that one request does not keep rebuilding the library.
    setChangeTimer_->stop();
    // Read before the rebuild, since selecting the brush below also selects that brush's own set;
    // the saved set is put back afterwards in both the palette and the pane.
    const int32_t set = palette_->currentSet();
    TpBrushPane* brushPane = pane();
    brushPane->rebuildLibrary();
    // Forced, because the current id is usually unchanged while the icons that showed it as
    // pressed are new.
    brushPane->selectBrush(currentBrushId(), true);
    palette_->setCurrentSet(set);
    brushPane->openLibrarySet(set);
}

int32_t TpBrushPaneController::popupBrushMenu(int32_t x, int32_t y) {
    return brushMenu_->popup(*palette_, x, y);
}

// Skipped while the pane is being repositioned, so places it passes through do not overwrite the
// stored one.
void TpBrushPaneController::storePlacement() {
    TpBrushPane* brushPane = getPaneManager()->paneAt(TpPaneMgr::BrushPane) ? pane() : nullptr;
    if (!brushPane || brushPane->isRepositioning())
        return;
    // Only the column counts: a two-column pane is stored as 83 wide even when the open library
    // makes it 860.
    const ktUI::Rectangle r = brushPane->columnRect();
    TpModelessDialogManager& places = TpModelessDialogManager::instance();
    // Fractions are cut toward zero, so 12.9 is stored as 12 and -3.7 as -3.
    places.setBrushPalettePosition(int32_t(std::trunc(r.x())), int32_t(std::trunc(r.y())));
    places.setBrushPaletteSize(int32_t(std::trunc(r.width())), int32_t(std::trunc(r.height())));
    ktUI::Factory* factory = ktUI::Factory::instance();
    ktUI::Window* main = factory ? factory->mainWindow() : nullptr;
    // Without a main window there is nothing to dock to, and side 0 is stored.
    places.setBrushPaletteDockPosition(main ? brushPane->dockSideTo(main) : 0);
}

// Both branches write the preference again with the value just read, so it stays as it was.
void TpBrushPaneController::applyVisibility() {
    if (TpModelessDialogManager::instance().isBrushPaletteVisible())
        (void)show();
    else
        hide();
}

// Construction already fetches the pane, so the pane manager must be usable at the first call.
TpBrushPaneController& getBrushPaneController() {
    static TpBrushPaneController controller;
    return controller;
}

// An unset hook counts as hidden, so toggleBrushEditor() then asks for the editor to be shown.
bool TpBrushPaneController::isBrushEditorShown() {
    const TpActionHooks& hooks = actionHooks();
    return hooks.isBrushEditorShown && hooks.isBrushEditorShown();
}

void TpBrushPaneController::showBrushEditorIfHidden() {
    const TpActionHooks& hooks = actionHooks();
    if (!isBrushEditorShown() && hooks.setBrushEditorShown)
        hooks.setBrushEditorShown(true);
}

void TpBrushPaneController::toggleBrushEditor() {
    const TpActionHooks& hooks = actionHooks();
    if (hooks.setBrushEditorShown)
        hooks.setBrushEditorShown(!isBrushEditorShown());
}
