/*
 * Joins the layer pane to the paint core: rows ask it about layers, and their requests leave
 * through it. Questions are answered by the paint manager for the proxy's stack handle, while most
 * changes go to the proxy or become actions for the action manager. A menu is prepared from the
 * layer's state just before the runMarkingMenu hook shows it, and the chosen command then comes
 * back to executeOperation or recordColorLabel. One controller lives in a static holder, owns the
 * proxy and is registered for preference resets during its lifetime. Hooks may be unset, so each
 * is tested before it is called.
 */
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpClearAction.h"
#include "Application/Actions/TpDisplayEditorsAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Dialogs/TpLayersIntroController.h"
#include "Application/Panes/TpPaneMgr.h"
#include "Application/PaneViews/LayerPane/TpLayerPane.h"
#include "Application/PaneViews/LayerPane/TpLayersEditorControllerProxy.h"
#include "Application/PaneViews/LayerPane/TpLayersEditorOperationAction.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/PaneViews/LayerPane/TpLayersLayout.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/UI/ktUIRectangle.h"

#include <memory>

namespace {

// Tested against the word from getLayerFlags; isTextLayer and prepareLayerMenu both depend on this
// bit.
constexpr uint32_t kPaneTextLayerFlag = 0x4;
constexpr uint32_t kPaneAuxiliaryLayerFlag = 0x40;

// The holder is a local static, so it is built at the first call and frees the controller at exit.
// Both accessors share it, which lets existingLayerPaneController look without creating anything.
std::unique_ptr<TpLayerPaneController>& controllerHolder() {
    static std::unique_ptr<TpLayerPaneController> held;
    return held;
}

PaintManager& paint() {
    return thePaintManager();
}

} // namespace

TpLayerPaneHooks& layerPaneHooks() {
    static TpLayerPaneHooks hooks;
    return hooks;
}

// The holder stays empty until the constructor has returned. Code running inside that constructor
// therefore still gets null from existingLayerPaneController and must not call this function,
// which would start a second controller.
TpLayerPaneController* getLayerPaneController() {
    std::unique_ptr<TpLayerPaneController>& held = controllerHolder();
    if (!held)
        held.reset(new TpLayerPaneController);
    return held.get();
}

TpLayerPaneController* existingLayerPaneController() {
    return controllerHolder().get();
}

TpLayerPaneController::TpLayerPaneController() {
    editor_ = new TpLayersEditorControllerProxy;
    // The layer operations menu: duplicate, add, delete, hide, rename, lock,
    // rasterize and edit text, on the ring items 6, 4, 2, 8, 0, 10, 12, 14.
    static const int kLayerItems[8] = {6, 4, 2, 8, 0, 10, 12, 14};
    // Paired by index with kLayerItems: entry 0 puts command 599 on ring item 6, entry 1 puts 590
    // on item 4. The odd items keep 0, which means no command.
    static const int32_t kLayerCommands[8] = {599, 590, 592, 597, 591, 595, 621, 603};
    for (int i = 0; i < 8; ++i) {
        layerMenu_[kLayerItems[i]] = kLayerCommands[i];
        // Every used item starts enabled. Later prepareLayerMenu touches only the flags of items
        // 2, 12 and 14, so add, duplicate, hide, rename and lock stay on.
        layerMenuEnabled_[kLayerItems[i]] = true;
    }
    (void)pane();
    // Registered last, when the proxy, the menus and the pane exist, because a reset may call back
    // into this object.
    addPreferenceResetHandler(this);
}

TpLayerPaneController::~TpLayerPaneController() {
    // Must match the registration in the constructor, or a later preference reset would call a
    // destroyed controller. It comes before the proxy is deleted so that no callback meets a
    // half-dismantled object.
    removePreferenceResetHandler(this);
    delete editor_;
    editor_ = nullptr;
}

TpLayerPane* TpLayerPaneController::pane() {
    // The manager may have let its panes go (the main window went): a new
    // pane is made and bound to this controller.
    TpLayerPane* layerPane = getPaneManager()->pane<TpLayerPane>(TpPaneMgr::LayerPane);
    // The qualified call reads the controller kept by the TpPane base, even if TpLayerPane has a
    // member of the same name. Binding happens only when it differs, so repeated calls to pane()
    // stay cheap.
    if (layerPane->TpPane::controller() != this)
        layerPane->setController(this);
    return layerPane;
}

ktUI::Window* TpLayerPaneController::window() {
    return pane();
}

// The answer is the base class's result; neither the stored visibility nor the intro dialog
// changes it.
bool TpLayerPaneController::show() {
    const bool shown = TpPaneController::show();
    TpModelessDialogManager::instance().setLayersEditorVisible(true);
    // The first opening in a run (or the first after the preference
    // changed) explains the layer tools.
    (void)TpLayersIntroController::instance().showOnPaneOpening();
    return shown;
}

// Stores the visibility as false, which applyVisibilityPreference reads back after a preference
// reset.
void TpLayerPaneController::hide() {
    TpPaneController::hide();
    TpModelessDialogManager::instance().setLayersEditorVisible(false);
}

// The close button runs the display action through the action manager instead of calling hide()
// directly.
void TpLayerPaneController::onCloseRequested() {
    ktActionManager::instance().perform(new TpDisplayEditorsAction(1), true);
}

void TpLayerPaneController::savePosition() {
    TpLayerPane* p = pane();
    // Moves made while the pane is being repositioned or set up are not the user's, and storing
    // them would overwrite the remembered place.
    if (p->isRepositioning() || !p->isInitialized())
        return;
    const ktUI::Rectangle g = paneGeometry();
    // The stored point is the x edge and y plus the height, with fractions cut off: a pane at x
    // 50.7, y 100 and height 300 is kept as 50, 400. Code that restores the position has to use
    // the same corner.
    TpModelessDialogManager::instance().setLayersEditorPosition(int32_t(g.x()),
                                                                int32_t(g.y() + g.height()));
}

// The kind of reset is ignored, so the visibility and place are applied again after any of them.
void TpLayerPaneController::onPreferencesResetDone(int32_t) {
    // The palette interface shows the floating layers editor instead.
    if (TpModelessDialogManager::isPaneUIEnabled())
        applyVisibilityPreference();
}

void TpLayerPaneController::applyVisibilityPreference() {
    resetPanePosition(this, pane(), TpModelessDialogManager::instance().isLayersEditorVisible());
}

// --- Refreshing --------------------------------------------------------------------

void TpLayerPaneController::showLayer(bool force) {
    pane()->rebuild(force, true);
}

void TpLayerPaneController::followNewStack() {
    // Rows of the same count would otherwise pass for the new stack's:
    // their names, pictures and states are the old stack's.
    if (TpLayersLayout* list = pane()->layerList())
        list->forgetRows();
    // The count is brought up to date before the forced rebuild, so that the rebuild does not work
    // with the old stack's number.
    refreshLayerCount();
    showLayer(true);
}

void TpLayerPaneController::blockUpdate(bool block, bool refresh) {
    // The editor's own refresh at the end of a block answers as showLayer.
    editor_->blockUpdate(block, refresh);
}

bool TpLayerPaneController::isUpdateBlocked() const {
    return editor_->isUpdateBlocked();
}

bool TpLayerPaneController::shouldSkipRefresh() {
    return editor_->isRefreshSuppressed();
}

void TpLayerPaneController::refreshLayerCount() {
    (void)editor_->refreshLayerCount();
}

// An unset hook means that nothing holds the view update.
bool TpLayerPaneController::isViewUpdateHeld() {
    const TpLayerPaneHooks& hooks = layerPaneHooks();
    return hooks.isViewUpdateHeld && hooks.isViewUpdateHeld();
}

// The cast drops any fraction, so the editor works with whole scale factors.
void TpLayerPaneController::syncScale() {
    editor_->setScaleFactor(int(pane()->scaleFactor()));
}

// --- Geometry ---------------------------------------------------------------------

int TpLayerPaneController::rowWidth() const {
    return editor_->rowWidth();
}

int TpLayerPaneController::rowHeight() const {
    return editor_->rowHeight();
}

int32_t TpLayerPaneController::listedLayerCount() {
    return editor_->visibleLayerCount();
}

// Counts the whole stack, including a temporary selection layer and auxiliary layers;
// listedLayerCount is the number to use for rows.
int32_t TpLayerPaneController::layerCount() {
    return paint().getLayerCount(editor_->stackHandle());
}

int32_t TpLayerPaneController::tempSelectionIndex() {
    return editor_->temporarySelectionLayerPosition();
}

bool TpLayerPaneController::hasManyMarkedLayers() {
    return paint().countMarkedLayers(editor_->stackHandle()) > 1;
}

// --- Layer state ------------------------------------------------------------------

int32_t TpLayerPaneController::currentLayerIndex() {
    return paint().getCurrentLayerIndex(editor_->stackHandle());
}

bool TpLayerPaneController::isCurrentLayer(int32_t position) {
    return editor_->isCurrentRow(position);
}

// A negative handle means there is no layer at the position. It is tested first so that flags are
// not read for it, and the answer is then false.
bool TpLayerPaneController::isTextLayer(int32_t position) {
    const int32_t stack = editor_->stackHandle();
    const int32_t handle = paint().getLayerHandle(position, stack);
    return handle >= 0 && (paint().getLayerFlags(handle, stack) & kPaneTextLayerFlag) != 0;
}

bool TpLayerPaneController::isAuxiliaryLayer(int32_t position) {
    const int32_t stack = editor_->stackHandle();
    const int32_t handle = paint().getLayerHandle(position, stack);
    return handle >= 0 && (paint().getLayerFlags(handle, stack) & kPaneAuxiliaryLayerFlag) != 0;
}

int32_t TpLayerPaneController::colorLabel(int32_t position) {
    return paint().getLayerColorLabel(position, editor_->stackHandle());
}

bool TpLayerPaneController::isLayerLocked(int32_t position) {
    return paint().isLayerLocked(position, editor_->stackHandle());
}

bool TpLayerPaneController::isLayerHidden(int32_t position) {
    return !paint().isLayerVisible(position, editor_->stackHandle());
}

// Any non-zero value counts as locked here, while prepareLayerMenu compares with exactly 1.
bool TpLayerPaneController::isTransparencyLocked(int32_t position) {
    return paint().getLayerPreserveTransparency(position, editor_->stackHandle()) != 0;
}

// Answers -1 when the stack has no current layer; 0 is a real blend mode and cannot stand for
// none.
int32_t TpLayerPaneController::currentBlendMode() {
    const int32_t stack = editor_->stackHandle();
    const int32_t handle = paint().getLayerHandle(currentLayerIndex(), stack);
    return handle >= 0 ? paint().getLayerBlendMode(handle, stack) : -1;
}

float TpLayerPaneController::currentOpacity() {
    return editor_->currentOpacity();
}

// --- Requests --------------------------------------------------------------------

void TpLayerPaneController::selectLayer(int32_t position) {
    editor_->selectLayer(position);
}

void TpLayerPaneController::reorderLayer(int32_t from, int32_t to) {
    ktActionManager::instance().perform(new TpReorderLayersAction(from, to), true);
}

void TpLayerPaneController::moveLayerNow(int32_t from, int32_t to) {
    editor_->moveLayer(from, to);
}

void TpLayerPaneController::selectLayerAbove() {
    editor_->selectLayerAbove();
}

void TpLayerPaneController::selectLayerBelow() {
    editor_->selectLayerBelow();
}

void TpLayerPaneController::addLayer() {
    // The selection is committed while the old layer is still current, because the add makes the
    // new layer current and the pixels would then belong elsewhere.
    commitSelection();
    editor_->addLayer();
    // The index is read after the add, so the selection tool is pointed at the new layer.
    updateSelectionTool(currentLayerIndex(), false);
}

uint32_t TpLayerPaneController::beginOpacityChange() {
    return editor_->beginOpacityChange();
}

void TpLayerPaneController::setOpacity(float opacity, bool final) {
    editor_->setOpacity(opacity, final);
}

void TpLayerPaneController::resetLayersEditor() {
    editor_->reset();
}

ilImageRef TpLayerPaneController::renderThumbnail(int32_t position, bool highlighted,
                                                  bool dropAbove, bool dropBelow) {
    return editor_->renderPaneRow(position, highlighted, dropAbove, dropBelow);
}

void TpLayerPaneController::setColorLabel(int32_t position, int32_t label) {
    const int32_t stack = editor_->stackHandle();
    // Choosing the label a layer already has leaves the document unmodified.
    if (label == paint().getLayerColorLabel(position, stack))
        return;
    // The paint manager takes the label first and the position second, the reverse of this
    // method's own order. Both are int32_t, so a swap would compile.
    paint().setLayerColorLabel(label, position, stack);
    if (actionHooks().setDocumentModified)
        actionHooks().setDocumentModified(true);
}

// Only 613 to 616 are passed on as blend modes. The pane is refreshed for other commands as well.
void TpLayerPaneController::setBlendOperation(int32_t command) {
    if (command >= 613 && command <= 616)
        editor_->requestBlendMode(command);
    showLayer(false);
}

void TpLayerPaneController::selectRow(int32_t position) {
    if (TpLayersLayout* list = pane()->layerList())
        list->selectRow(position);
}

// The shared path of the row commands: it records the command for the given position with no text,
// since none of these commands needs any.
void TpLayerPaneController::recordRowOperation(int32_t command, int32_t position) {
    editor_->recordOperation(command, position, "");
}

void TpLayerPaneController::recordVisibility(bool hide, int32_t position) {
    recordRowOperation(hide ? 597 : 598, position);
}

void TpLayerPaneController::recordTransparencyLock(int32_t position) {
    recordRowOperation(600, position);
    // Called after the operation, so the cursor can follow the layer's new lock state.
    if (layerPaneHooks().updateToolCursor)
        layerPaneHooks().updateToolCursor();
}

void TpLayerPaneController::recordTransparencyUnlock(int32_t position) {
    recordRowOperation(601, position);
    if (layerPaneHooks().updateToolCursor)
        layerPaneHooks().updateToolCursor();
}

void TpLayerPaneController::importImageCommand() {
    if (layerPaneHooks().executeCommand)
        layerPaneHooks().executeCommand(544);
}

void TpLayerPaneController::addTextLayerCommand() {
    if (layerPaneHooks().executeCommand)
        layerPaneHooks().executeCommand(602);
}

void TpLayerPaneController::clearCommand() {
    ktActionManager::instance().perform(new TpClearAction, true);
}

// The rows are refreshed only when the operation succeeded, and without force. A false answer
// leaves the pane as it was.
bool TpLayerPaneController::performOperation(int32_t command, int32_t position, const char* text) {
    const bool done = editor_->performOperation(command, position, text);
    if (done)
        showLayer(false);
    return done;
}

bool TpLayerPaneController::confirmMerge(bool all) {
    return editor_->confirmMerge(all);
}

void TpLayerPaneController::executeOperation(int32_t command) {
    editor_->executeOperation(command);
}

// --- Marking menus -------------------------------------------------------------

namespace {

/// The ring item showing each colour label 0..7.
constexpr int kLabelItems[8] = {4, 2, 0, 14, 12, 10, 8, 6};

} // namespace

// Lock, visibility and transparency state are read from the given position, but the text flag is
// read from the current layer. The two describe the same layer only when the row at the position
// is the current one.
void TpLayerPaneController::prepareLayerMenu(int32_t position) {
    const int32_t stack = editor_->stackHandle();
    const int32_t current = currentLayerIndex();
    const uint32_t flags = paint().getLayerFlags(paint().getLayerHandle(current, stack), stack);
    const bool unlocked = !isLayerLocked(position);
    const bool visible = !isLayerHidden(position);
    // Editing text needs a text layer that is unlocked, visible and without a transparency lock.
    layerMenuEnabled_[14] = unlocked && visible &&
                            paint().getLayerPreserveTransparency(position, stack) != 1 &&
                            (flags & kPaneTextLayerFlag) != 0;
    if (flags & kPaneTextLayerFlag)
        layerMenuEnabled_[12] = unlocked;
    // The last layer of a stack cannot be deleted: with a count of 1 the item is off even when the
    // layer is unlocked.
    layerMenuEnabled_[2] = paint().getLayerCount(PaintManager::kCurrent) > 1 && unlocked;
    // The item offers the opposite of the present state: 595 locks an unlocked layer and 596
    // unlocks a locked one. Item 8 does the same with 597 to hide and 598 to show.
    layerMenu_[10] = unlocked ? 595 : 596;
    layerMenu_[8] = visible ? 597 : 598;
}

// Each label has two commands eight apart, the selected look from 639 and the plain look from 647.
// For a layer with label 2, item 0 gets 641 and item 14, which is label 3, gets 650.
void TpLayerPaneController::prepareColorLabelMenu(int32_t position) {
    const int32_t label = colorLabel(position);
    for (int k = 0; k < 8; ++k)
        colorMenu_[kLabelItems[k]] = k == label ? 639 + k : 647 + k;
}

int32_t TpLayerPaneController::showRowMenu(int32_t position, float x, float y, bool menuFlag) {
    prepareLayerMenu(position);
    const TpLayerPaneHooks& hooks = layerPaneHooks();
    if (!hooks.runMarkingMenu)
        return -1;
    const int32_t choice = hooks.runMarkingMenu(layerMenu_, layerMenuEnabled_, x, y, menuFlag);
    // Negative answers run nothing but are still returned as they are, so the caller can tell
    // kMenuPressedAgain (-2) from a plain -1.
    if (choice > 0)
        executeOperation(choice);
    return choice;
}

int32_t TpLayerPaneController::showColorLabelMenu(int32_t position, float x, float y) {
    prepareColorLabelMenu(position);
    const TpLayerPaneHooks& hooks = layerPaneHooks();
    if (!hooks.runMarkingMenu)
        return -1;
    // The flags follow from the commands: the eight even items have one and are enabled, the odd
    // ones hold 0 and are not.
    bool enabled[16];
    for (int i = 0; i < 16; ++i)
        enabled[i] = colorMenu_[i] != 0;
    int32_t choice = hooks.runMarkingMenu(colorMenu_, enabled, x, y, false);
    // An unselected label's look carries the label's own command.
    if (choice >= 647 && choice <= 654)
        choice -= 8;
    // After the shift by eight, a plain 650 has become 643 and is recorded like a selected label.
    // Other answers, the negative ones among them, pass through unrecorded.
    if (choice >= 639 && choice <= 646)
        recordColorLabel(choice, position);
    return choice;
}

void TpLayerPaneController::recordColorLabel(int32_t command, int32_t position) {
    recordRowOperation(command, position);
    if (layerPaneHooks().updateToolCursor)
        layerPaneHooks().updateToolCursor();
}

// --- Enable tests ---------------------------------------------------------------

bool TpLayerPaneController::canDeleteLayer() {
    const int32_t n = paint().getLayerCount(PaintManager::kCurrent);
    const int32_t t = tempSelectionIndex() > 0 ? 1 : 0;
    // t is 1 while a temporary selection layer exists; it is neither counted as a real layer nor
    // taken as the target. With 3 layers, one of them temporary, 2 < 3 allows the delete; with 2
    // layers, 2 < 2 forbids it.
    return t + 1 < n && !isLayerLocked(currentLayerIndex() - t);
}

bool TpLayerPaneController::canMergeDown() {
    const int32_t n = paint().getLayerCount(PaintManager::kCurrent);
    const int32_t t = tempSelectionIndex() > 0 ? 1 : 0;
    const int32_t c = currentLayerIndex() - t;
    // c is the current position less the temporary layer. With 3 layers, a temporary one and
    // current index 3, c is 2: layers 2 and 1 must be unlocked, and layer 1 must not be a text
    // layer, since it receives the pixels.
    return t + 1 < n && c >= 2 && !isLayerLocked(c) && !isLayerLocked(c - 1) && !isTextLayer(c - 1);
}

bool TpLayerPaneController::canMergeAll() {
    const int32_t n = paint().getLayerCount(PaintManager::kCurrent);
    const int32_t t = tempSelectionIndex() > 0 ? 1 : 0;
    // At least two layers must remain after the temporary one is left out. Locked and hidden
    // layers do not disable the command, because confirmMerge asks about them.
    return t + 1 < n;
}

// --- Selection tool -----------------------------------------------------------------

void TpLayerPaneController::commitSelection() {
    const TpLayerPaneHooks& hooks = layerPaneHooks();
    // Both the query and the commit hook must be set; a program that supplies only one gets no
    // commit.
    if (hooks.hasSelection && hooks.hasSelection() && hooks.commitSelection)
        hooks.commitSelection();
}

void TpLayerPaneController::updateSelectionTool(int32_t position, bool force) {
    const TpLayerPaneHooks& hooks = layerPaneHooks();
    // A floating selection cannot stay on a layer that is locked or hidden, so it is dropped
    // there. With force set, the layer's state is not even asked for.
    if (force || isLayerLocked(position) || isLayerHidden(position)) {
        if (hooks.dropFloatingSelection)
            hooks.dropFloatingSelection();
    } else if (hooks.retargetSelection) {
        // Reached for a visible, unlocked layer only, where the selection may carry on.
        hooks.retargetSelection();
    }
}
