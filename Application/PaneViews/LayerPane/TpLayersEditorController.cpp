/*
 * Carries out the layer commands on a paint stack and runs the menus, dialogs and pen gestures
 * that lead to them. A request goes through executeOperation, which checks or confirms it, and
 * mostly on to recordOperation, which hands an action to the action manager; performOperation
 * holds the matching changes to the stack. Methods work on the stack named by stackHandle_, or on
 * the current one through kCurrent, and positions count from 1. Compound changes are wrapped in
 * blockUpdate pairs, which nest, so the rows are refreshed once at the end. Opacity has its own
 * path: a start value is remembered, live changes go straight to the layer and the final one
 * becomes a single action.
 */
#include "Application/PaneViews/LayerPane/TpLayersEditorController.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpEditTextLayerAction.h"
#include "Application/Actions/TpRenameLayerAction.h"
#include "Application/Actions/TpRenameLayerCommand.h"
#include "Application/Dialogs/Win32/TpWin32LayerNameEditor.h"
#include "Application/Dialogs/Win32/TpWin32LayerTransparencyDialog.h"
#include "Application/Dialogs/TpEditTextLayerController.h"
#include "Application/Dialogs/TpRtfConverter.h"
#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Actions/TpHideLayerCommand.h"
#include "Application/Actions/TpLayerTransparencyAction.h"
#include "Application/Actions/TpLockLayerCommand.h"
#include "Application/Actions/TpPreserveTransparencyCommand.h"
#include "Application/Actions/TpUndoBridge.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/PaneViews/LayerPane/TpLayersEditorOperationAction.h"
#include "Application/Shell/TpDrawImageText.h"
#include "Application/Shell/Win32/TpWin32DrawImage.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Components/Base/OS/ktMessageBox.h"
#include "Components/Base/OS/ktNumberFormat.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/OS/ktWaitCursor.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Layers/LayerTextObj.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilMemoryImg.h"
#include "Components/PaintCore/PaintOps/ImageBlender.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIImageDrawing.h"
#include "Components/UI/ktUIRectangle.h"
#include "Components/Base/Utility/ktColor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kEditorTextLayerFlag = 0x4;
constexpr uint32_t kEditorAuxiliaryLayerFlag = 0x40;
// A layer is recognised as the temporary selection only by this exact name. It is left out of the
// listed rows and shifts the match between rows and positions in isCurrentRow.
const char* const kTempSelectionName = "tempSelectionLayerName";

// Makes an empty picture of four bytes per pixel, all zero. For the 150 by 66 label of a rename,
// 39600 bytes are cleared; when there is no buffer the clearing is skipped.
ilImageRef newRowImage(int width, int height) {
    const ilSize size(width, height, 1, 4);
    ilImageRef made(new ilDKMemoryImg(size, DataType::UChar, DimensionOrder::Interleaved));
    auto* memory = static_cast<ilDKMemoryImg*>(made.get());
    memory->validate();
    if (memory->getBuffer())
        std::memset(memory->getBuffer(), 0, size_t(width) * size_t(height) * 4);
    return made;
}

void markDocumentModified() {
    if (actionHooks().setDocumentModified)
        actionHooks().setDocumentModified(true);
}

} // namespace

TpLayersEditorController::TpLayersEditorController() {
    // Rename, delete, add, duplicate, hide, lock, merge down, merge all; and
    // text layer, rasterize, transparency lock, the four blend modes (all
    // but normal in their not-selected look) and edit text.
    static const int32_t kInitial[2][8] = {{591, 592, 590, 599, 597, 595, 593, 594},
                                           {602, 621, 600, 620, 619, 618, 613, 603}};
    for (int menu = 0; menu < 2; ++menu)
        for (int i = 0; i < 8; ++i) {
            // Commands sit on the even ring items only: entry 3 of the first row, 599, lands on
            // item 6. updateMenu and the hook rely on this spacing.
            menus_[menu][2 * i] = kInitial[menu][i];
            menuEnabled_[menu][2 * i] = true;
        }
    (void)refreshLayerCount();
}

// The label may still be an overlay of the canvas view, so it is taken off before the editor goes
// away.
TpLayersEditorController::~TpLayersEditorController() { hideOpacityLabel(); }

void TpLayersEditorController::updateCursor() {}

void TpLayersEditorController::blockUpdate(bool block, bool refreshAfter) {
    // Blocks nest, and the count never falls below 0. After two blocks the first release leaves 1
    // and refreshes nothing; the second reaches 0 and refreshes if asked. A surplus release does
    // no harm to the count.
    blockCount_ = block ? blockCount_ + 1 : std::max(0, blockCount_ - 1);
    if (blockCount_ == 0 && refreshAfter)
        refresh(true, false);
}

bool TpLayersEditorController::isRefreshSuppressed() {
    if (!isVisible() || blockCount_ != 0)
        return true;
    PaintManager& paint = thePaintManager();
    // An editor bound to kCurrent follows whichever stack is current and is not held back here.
    // One bound to a fixed handle refreshes only while that stack is the current one.
    return stackHandle_ != PaintManager::kCurrent && paint.getCurrentStackHandle() != stackHandle_;
}

int32_t TpLayersEditorController::refreshLayerCount() {
    nextLayerNumber_ = thePaintManager().getLayerCount(stackHandle_);
    return nextLayerNumber_;
}

void TpLayersEditorController::selectLayer(int32_t position) {
    // Drops every open block, however deep. A caller that selects a layer inside its own block
    // loses the block from here on; its later release stays at 0.
    blockCount_ = 0;
    ktWaitCursor wait;
    const int32_t current = thePaintManager().getCurrentLayerIndex(stackHandle_);
    // Selecting the layer that is already current records no action.
    if (position != current)
        ktActionManager::instance().perform(new TpChangeLayerAction(true, position, current), true);
}

void TpLayersEditorController::selectLayerAbove() {
    PaintManager& paint = thePaintManager();
    const int32_t current = paint.getCurrentLayerIndex(stackHandle_);
    // Positions run from 1 to the layer count, so the top layer has nothing above it and the call
    // does nothing.
    if (current < paint.getLayerCount(stackHandle_))
        selectLayer(current + 1);
}

void TpLayersEditorController::selectLayerBelow() {
    const int32_t current = thePaintManager().getCurrentLayerIndex(stackHandle_);
    if (current > 1)
        selectLayer(current - 1);
}

// The brush is chosen before the layer is added, and only if the tool manager already exists, so
// that adding a layer does not create one.
void TpLayersEditorController::addLayer() {
    if (TpSketchToolManager::exists())
        TpSketchToolManager::instance().selectBrushForNewLayer();
    recordOperation(590, -1, "");
}

// The single way in for recorded layer commands. The text is taken as UTF-8; most commands pass an
// empty one, and 602 passes the RTF of the new text layer.
void TpLayersEditorController::recordOperation(int32_t command, int32_t position,
                                               const char* text) {
    ktActionManager::instance().perform(
        new TpLayersEditorOperationAction(command, position,
                                          ktString::IString(text, ktString::UTF8)),
        true);
}

// Makes the change itself, without recording an action. False means an unknown command, a layer
// that could not be added or a text that could not be made, and in those cases the rows are not
// refreshed.
bool TpLayersEditorController::performOperation(int32_t command, int32_t position,
                                                const char* text) {
    PaintManager& paint = thePaintManager();
    // Positions below 1, such as the -1 that many requests pass, mean the current layer.
    const int32_t target = position > 0 ? position : paint.getCurrentLayerIndex(stackHandle_);
    switch (command) {
    case 590: {
        ktWaitCursor wait;
        if (!paint.addEmptyLayer(stackHandle_, false))
            return false;
        // The new layer's row starts its picture afresh.
        paint.setLayerMarked(false, paint.getCurrentLayerIndex(stackHandle_), stackHandle_);
        break;
    }
    case 592:
        // Delete, duplicate, the merges and rasterize work on the current layer or the whole stack
        // and pay no attention to target. Whoever records them has to make the right layer current
        // first.
        paint.deleteCurrentLayer(stackHandle_);
        break;
    case 595:
    case 596:
        (void)lockLayer(command == 595, target);
        break;
    case 597:
    case 598:
        (void)hideLayer(command == 597, target);
        break;
    case 599:
        paint.duplicateCurrentLayer(true, PaintManager::kCurrent);
        break;
    case 600:
    case 601:
        (void)setPreserveTransparency(command == 600, target);
        break;
    case 593:
        mergeDownLayers();
        break;
    case 594:
        mergeAllLayers();
        break;
    case 621:
        rasterizeTextLayer();
        // Returns at once because rasterizeTextLayer has already done its own refresh.
        return true;
    case 602:
        if (!createTextLayerFromRtf(text))
            return false;
        break;
    case 639:
    case 640:
    case 641:
    case 642:
    case 643:
    case 644:
    case 645:
    case 646:
        // The label is the command less 639, so 641 means label 2. When the layer has it already,
        // neither the layer nor the document's modified state is touched.
        if (paint.getLayerColorLabel(target, stackHandle_) != command - 639) {
            paint.setLayerColorLabel(command - 639, target, stackHandle_);
            markDocumentModified();
        }
        break;
    case 613:
    case 614:
    case 615:
    case 616: {
        // Commands and paint core modes are in different orders: 613 is mode 0, 614 is 2, 615 is 1
        // and 616 is 3. The tests in updateMenu must agree with this table.
        static const int32_t modes[4] = {0, 2, 1, 3};
        // A blend mode chosen is a step of its own in the undo history: the
        // layer-stack record keeps every layer's mode.
        if (paint.isUndoEnabled())
            (void)paint.recordLayerStackUndo(stackHandle_, true);
        paint.setLayerBlendMode(modes[command - 613],
                                paint.getLayerHandle(target, PaintManager::kCurrent));
        paint.refreshCurrentStack(true, true);
        paint.redrawCurrentStack();
        break;
    }
    default:
        return false;
    }
    refresh(true, false);
    return true;
}

// Turns recorded RTF back into a text layer in the middle of the canvas. Empty RTF, RTF without
// text runs or a refused layer gives false, and no layer is added.
bool TpLayersEditorController::createTextLayerFromRtf(const char* rtf) {
    if (!rtf || !*rtf)
        return false;
    ResourceRef<LayerTextObj> text(getRtfConverter()->textObjectFromRtf(rtf, std::strlen(rtf)));
    if (!text || text->runCount == 0)
        return false;
    TpSketchViewController* view = TpSketchViewController::current();
    const float scale = view ? view->displayScale() : 1.0f;
    TpEditTextLayerController* textController = getEditTextLayerController();
    float newX = 0, newY = 0;
    textController->getNewTextPosition(newX, newY);
    PaintManager& paint = thePaintManager();
    if (paint.createTextLayer(text.get(), static_cast<int32_t>(newX), static_cast<int32_t>(newY)) <
        0)
        return false;
    TpEditTextLayerController::setCurrentTextObject(text.get());
    // Called here only to measure: the null arguments ask for no further output, and the width and
    // height become the text's pixel offset.
    int32_t width = 0, height = 0;
    (void)renderTextObject(text.get(), width, height, nullptr, nullptr);
    text->setPixelOffset(width, height);
    // The text sits in the middle of the canvas at the view's scale, so it
    // shows at its point size on the screen.
    int32_t x0 = 0, y0 = 0, canvasWidth = 0, canvasHeight = 0;
    paint.getCanvasBounds(&x0, &y0, &canvasWidth, &canvasHeight, stackHandle_);
    // Half of the space left over goes before the text. A canvas 1000 wide with text 200 wide at
    // scale 2 gives (1000 - 400) >> 1, which is 300; text wider than the canvas gives a negative
    // offset.
    const int32_t dx = (canvasWidth - static_cast<int32_t>(static_cast<float>(width) * scale)) >> 1;
    const int32_t dy =
        (canvasHeight - static_cast<int32_t>(static_cast<float>(height) * scale)) >> 1;
    const float centre[2] = {static_cast<float>(x0) + static_cast<float>(canvasWidth) / 2.0f,
                             static_cast<float>(y0) + static_cast<float>(canvasHeight) / 2.0f};
    text->setPosition(centre);
    text->setScale(scale, scale);
    LayerTransformInt move;
    move.x = x0 + dx;
    move.y = y0 + dy;
    move.position = PaintManager::kCurrent;
    move.freePlacement = true;
    // The :: in the next call picks the global function. The member of the same name would take
    // the text flag away and leave a plain paint layer.
    paint.moveLayerInt(move, stackHandle_);
    ::rasterizeTextLayer(PaintManager::kCurrent);
    paint.redrawCurrentStack();
    return true;
}

void TpLayersEditorController::addTextLayer() {
    // Refreshes are held back while the text dialog is open; the release at the end runs on both
    // the OK and the Cancel path.
    blockUpdate(true, true);
    ResourceRef<LayerTextObj> text;
    // OK without a text object (the text could not be read back) counts as
    // Cancel: no layer and nothing recorded.
    if (getEditTextLayerController()->editTextLayer(text) && text && text->runCount > 0) {
        // The text is recorded as RTF so that the action carries all it needs for
        // createTextLayerFromRtf to build the layer again.
        const ktString::IString rtf = getRtfConverter()->rtfFromTextObject(text.get());
        recordOperation(602, -1, rtf.asUTF8());
        refresh(true, false);
        if (TpSketchToolManager::exists())
            TpSketchToolManager::instance().setCurrentTool(4);
    }
    blockUpdate(false, true);
}

namespace {

/// What a rename keeps of the layer at the position: a copy of its label
/// picture (the layer keeps its own until the recorded change gives it the
/// copy) and whether its row shows the name and the thumbnail.
TpLayerLabel currentLabel(int32_t position, int32_t handle, int32_t stack) {
    PaintManager& paint = thePaintManager();
    TpLayerLabel label;
    if (ilImage* attached = paint.getLayerAttachedImage(handle, stack))
        label.image = ilImageRef(new ilMemoryImg(attached, false));
    else
        label.image = newRowImage(150, 66);
    // A marked layer carries its own choices in its flags, 0x80 for the name and 0x20 for the
    // thumbnail. An unmarked one follows the user preferences, where both default to shown.
    if (paint.isLayerMarked(position, stack)) {
        const uint32_t flags = paint.getLayerFlags(handle, stack);
        label.textVisible = (flags & 0x80) != 0;
        label.thumbnailVisible = (flags & 0x20) != 0;
    } else {
        label.textVisible = userPreferenceBool(u"Display Layer Text Name", true);
        label.thumbnailVisible = userPreferenceBool(u"Display Layer Thumbnail", true);
    }
    const char* utf8 = paint.getLayerName(position, stack);
    label.name = ktString::IString(utf8 ? utf8 : "", ktString::UTF8);
    return label;
}

} // namespace

// Lets the user edit a copy of the layer's label beside its row. An action is recorded only when
// the editor is accepted, but the rows are redrawn either way.
void TpLayersEditorController::renameCurrentLayer() {
    PaintManager& paint = thePaintManager();
    const int32_t current = paint.getCurrentLayerIndex(stackHandle_);
    const int32_t handle = paint.getLayerHandle(current, stackHandle_);
    if (handle < 0)
        return;
    TpLayerLabel label = currentLabel(current, handle, stackHandle_);
    int x = 0, y = 0;
    (void)rowScreenPosition(current, x, y);
    if (runLayerNameEditor(&label.textVisible, &label.thumbnailVisible, &label.name,
                           label.image.get(), x, y))
        ktActionManager::instance().perform(
            new TpRenameLayerAction(label.textVisible, label.thumbnailVisible, label.name,
                                    label.image.get(), current),
            true);
    refresh(true, false);
    paint.redrawCurrentStack();
}

// Renames without a dialog and keeps the picture and both display choices. False means no layer at
// the position, a name equal to the old one or a name that did not take effect.
bool TpLayersEditorController::renameLayer(int32_t position, const ktString::IString& name) {
    PaintManager& paint = thePaintManager();
    const int32_t handle = paint.getLayerHandle(position, stackHandle_);
    if (handle < 0)
        return false;
    TpLayerLabel label = currentLabel(position, handle, stackHandle_);
    if (label.name == name)
        return false;
    ktActionManager::instance().perform(new TpRenameLayerAction(label.textVisible,
                                                                label.thumbnailVisible, name,
                                                                label.image.get(), position),
                                        true);
    refresh(true, false);
    paint.redrawCurrentStack();
    // The name is read back from the stack, because performing the action does not by itself show
    // that the layer took the name.
    const char* now = paint.getLayerName(position, stackHandle_);
    return ktString::IString(now ? now : "", ktString::UTF8) == name;
}

void TpLayersEditorController::editTextLayer() {
    PaintManager& paint = thePaintManager();
    const int32_t current = paint.getCurrentLayerIndex(stackHandle_);
    if (!isTextLayerAt(current))
        return;
    LayerTextObj* layerText = paint.getLayerTextObj(PaintManager::kCurrent);
    if (!layerText)
        return;
    // The dialog works on a copy, so Cancel leaves the layer's own text object unchanged.
    ResourceRef<LayerTextObj> edited(new LayerTextObj(*layerText));
    if (!getEditTextLayerController()->editTextLayer(edited) || !edited)
        return;
    float scaleX = 1, scaleY = 1;
    edited->getScale(&scaleX, &scaleY);
    const float rotation = edited->getRotation();
    // The pixel offset must hold the unscaled, unrotated size, so the text is measured at scale 1
    // and rotation 0. Both are put back afterwards, or the edited text would lose its transform.
    edited->setScale(1, 1);
    edited->setRotation(0);
    int32_t width = 0, height = 0;
    (void)renderTextObject(edited.get(), width, height, nullptr, nullptr);
    edited->setPixelOffset(width, height);
    edited->setScale(scaleX, scaleY);
    edited->setRotation(rotation);
    // Pending tool edits are committed before the text is copied into before, so that undo returns
    // to the text as it stood after those edits.
    if (TpSketchToolManager::exists())
        TpSketchToolManager::instance().commitPendingEdits(true);
    ResourceRef<LayerTextObj> before(new LayerTextObj(*layerText));
    // The command places the layer for the new text, as its undo and redo
    // (and a replay of the recording) do.
    ktActionManager::instance().perform(new TpEditTextLayerAction(before.get(), edited.get()),
                                        true);
    paint.redrawCurrentStack();
    refresh(true, false);
    if (TpSketchToolManager::exists())
        TpSketchToolManager::instance().setCurrentTool(4);
}

// Opens a block and an undo group together, which makes the clearing, selecting and merging one
// step to undo. Each call needs a matching endMerge on the same path.
void TpLayersEditorController::beginMerge() {
    blockUpdate(true, true);
    setOpenUndoGroup(newUndoGroup("Merge Layers"));
}

void TpLayersEditorController::endMerge() {
    // The group is closed before the release, so the refresh that may follow is no longer part of
    // the merge step.
    setOpenUndoGroup(nullptr);
    blockUpdate(false, true);
}

void TpLayersEditorController::mergeDownLayers() {
    PaintManager& paint = thePaintManager();
    beginMerge();
    const int32_t c = paint.getCurrentLayerIndex(stackHandle_);
    // Hidden layers give nothing to the merge: their pixels go first.
    if (!paint.isLayerVisible(c, stackHandle_))
        paint.clearCurrentLayer(stackHandle_);
    // Clearing works only on the current layer, so the lower one is made current for a moment.
    // With c at 3 and layer 2 hidden, layer 2 is selected and cleared, and then 3 is selected
    // again for the merge.
    if (c >= 2 && !paint.isLayerVisible(c - 1, stackHandle_)) {
        (void)paint.setCurrentLayer(c - 1, stackHandle_, false, true);
        paint.clearCurrentLayer(stackHandle_);
        (void)paint.setCurrentLayer(c, stackHandle_, false, true);
    }
    paint.mergeLayerDown(
        paint.getLayerHandle(paint.getCurrentLayerIndex(stackHandle_), stackHandle_));
    // The merged pixels no longer match a text object, so a result that still has the text flag is
    // turned into a plain paint layer.
    if (isTextLayerAt(paint.getCurrentLayerIndex(stackHandle_)))
        rasterizeTextLayer();
    endMerge();
}

void TpLayersEditorController::mergeAllLayers() {
    PaintManager& paint = thePaintManager();
    beginMerge();
    // Runs from the top down so that a deletion does not shift positions still to be visited. With
    // layers 2 and 4 of 4 hidden, 4 is deleted first and 2 is still at position 2.
    for (int32_t n = paint.getLayerCount(stackHandle_); n >= 1; --n) {
        if (paint.isLayerVisible(n, stackHandle_))
            continue;
        (void)paint.setCurrentLayer(n, stackHandle_, false, true);
        paint.deleteCurrentLayer(stackHandle_);
    }
    paint.mergeAllLayers(stackHandle_);
    const int32_t current = paint.getCurrentLayerIndex(stackHandle_);
    // The one remaining layer may have kept the label picture, visibility or lock of its former
    // state. The picture is dropped, and the layer is made visible and unlocked.
    paint.setLayerAttachedImage(nullptr, paint.getLayerHandle(current, stackHandle_), stackHandle_);
    paint.setLayerVisible(true, current, stackHandle_, 1);
    paint.setLayerLocked(false, current, stackHandle_);
    (void)refreshLayerCount();
    if (isTextLayerAt(current))
        rasterizeTextLayer();
    endMerge();
}

// Makes the current layer a plain one by replacing its whole flag word. 0xA1 has 0x80 and 0x20
// set, which show the name and the thumbnail, and lacks 0x4, the text bit.
void TpLayersEditorController::rasterizeTextLayer() {
    PaintManager& paint = thePaintManager();
    blockUpdate(true, true);
    // The layer-stack record keeps the flag word, so undo gives the text
    // layer back.
    if (paint.isUndoEnabled())
        (void)paint.recordLayerStackUndo(stackHandle_, true);
    // A plain paint layer showing its thumbnail and its name: no text flag.
    paint.setLayerFlags(
        0xA1, paint.getLayerHandle(paint.getCurrentLayerIndex(stackHandle_), stackHandle_));
    blockUpdate(false, true);
    (void)paint.updateLayerFlagBits(stackHandle_);
    refresh(false, false);
}

void TpLayersEditorController::requestBlendMode(int32_t command) {
    // The position is recorded as a number instead of -1, so the action names the layer that was
    // current when the mode was chosen.
    recordOperation(command, thePaintManager().getCurrentLayerIndex(stackHandle_), "");
    markDocumentModified();
    updateCursor();
}

namespace {

void refreshToolCursor() {
    if (layerPaneHooks().updateToolCursor)
        layerPaneHooks().updateToolCursor();
}

} // namespace

void TpLayersEditorController::requestDeleteLayer() {
    recordOperation(592, -1, "");
}

void TpLayersEditorController::requestLayerState(int32_t command) {
    // 599 lies inside the range but duplicates a layer instead of changing its state, so it is
    // turned away along with commands outside 595 to 601.
    if (command < 595 || command > 601 || command == 599)
        return;
    recordOperation(command, thePaintManager().getCurrentLayerIndex(stackHandle_), "");
    refreshToolCursor();
}

void TpLayersEditorController::requestDuplicateLayer() {
    recordOperation(599, thePaintManager().getCurrentLayerIndex(stackHandle_), "");
}

void TpLayersEditorController::requestRasterizeTextLayer() {
    // For a layer that is not text nothing is recorded, which keeps an empty step out of the
    // action history.
    if (isTextLayerAt(thePaintManager().getCurrentLayerIndex(stackHandle_)))
        recordOperation(621, -1, "");
}

void TpLayersEditorController::requestReorder(int32_t source, int32_t destination) {
    ktActionManager::instance().perform(new TpReorderLayersAction(source, destination), true);
}

bool TpLayersEditorController::confirmMerge(bool all) {
    PaintManager& paint = thePaintManager();
    auto ask = [](const char16_t* message, const char16_t* detail) {
        // Without a resource manager the English text itself is shown.
        ktResourceManager* resources = ktResourceManager::instance();
        const ktString::IString text =
            resources ? resources->localizedString(message) : ktString::IString(message);
        const ktString::IString more =
            resources ? resources->localizedString(detail) : ktString::IString(detail);
        return !ktMessageBox::isCancel(showMessageBox(text, more, ktMessageBox::IconWarning,
                                                      ktMessageBox::ButtonsOKCancel,
                                                      ktMessageBox::ResultOK, ktString::IString()));
    };
    if (!all) {
        const int32_t current = paint.getCurrentLayerIndex(stackHandle_);
        // The bottom layer has nothing to merge into, so the answer is false without a question.
        if (current <= 1)
            return false;
        if (paint.isLayerVisible(current, stackHandle_) &&
            paint.isLayerVisible(current - 1, stackHandle_))
            return true;
        return ask(u"Warning: Merging hidden layer",
                   u"The information on the hidden layer(s) will be lost.");
    }
    const int32_t count = paint.getLayerCount(stackHandle_);
    // The first locked or hidden layer found brings up the question, and its answer decides for
    // the whole stack. The user is asked at most once.
    for (int32_t position = 1; position <= count; ++position)
        if (paint.isLayerLocked(position, stackHandle_) ||
            !paint.isLayerVisible(position, stackHandle_))
            return ask(u"Warning: Merging locked/hidden layer",
                       u"One or more layers are hidden and/or locked.\nInformation on hidden "
                       u"layers will be lost.\nInformation on locked layers will be flattened "
                       u"into the image.");
    return true;
}

void TpLayersEditorController::mergeDown() {
    if (confirmMerge(false))
        recordOperation(593, -1, "");
}

void TpLayersEditorController::mergeAll() {
    if (confirmMerge(true))
        recordOperation(594, -1, "");
}

// The paint core moves only the current layer, so the source is selected first. Moving 2 to 5
// passes 6, because the place is counted while the layer is still in the stack; moving 5 to 2
// passes 2.
void TpLayersEditorController::moveLayer(int32_t source, int32_t destination) {
    if (source == destination)
        return;
    PaintManager& paint = thePaintManager();
    blockUpdate(true, true);
    (void)paint.setCurrentLayer(source, stackHandle_, false, true);
    // The paint core inserts before the position it is given, so a layer
    // moving up names the place above its destination.
    paint.moveCurrentLayer(source < destination ? destination + 1 : destination);
    blockUpdate(false, true);
    (void)paint.updateLayerFlagBits(stackHandle_);
    refresh(false, false);
}

void TpLayersEditorController::executeOperation(int32_t command) {
    // Unfinished paint is written out first, so the command works on the layer's final pixels.
    thePaintManager().flushPendingPaint();
    switch (command) {
    case 591:
        renameCurrentLayer();
        return;
    case 602:
        if (TpSketchToolManager::exists()) {
            TpSketchToolManager::instance().suspendCurrentTool();
            TpSketchToolManager::instance().closeGuides();
        }
        addTextLayer();
        return;
    case 603:
        if (TpSketchToolManager::exists())
            TpSketchToolManager::instance().closeGuides();
        editTextLayer();
        return;
    case 613:
    case 614:
    case 615:
    case 616:
        requestBlendMode(command);
        return;
    case 593:
    case 594:
        // The question comes before willChangeLayers, so a cancelled merge leaves no announcement
        // without its didChangeLayers.
        if (!confirmMerge(command == 594))
            return;
        willChangeLayers();
        recordOperation(command, -1, "");
        didChangeLayers();
        return;
    case 590:
    case 592:
    case 595:
    case 596:
    case 597:
    case 598:
    case 599:
    case 600:
    case 601:
    case 621:
        break;
    default:
        return;
    }
    // Shared by add, delete, duplicate, rasterize and the state commands. didChangeLayers follows
    // even when the request recorded nothing, as with rasterizing a layer that is not text.
    willChangeLayers();
    if (command == 590)
        addLayer();
    else if (command == 592)
        requestDeleteLayer();
    else if (command == 599)
        requestDuplicateLayer();
    else if (command == 621)
        requestRasterizeTextLayer();
    else
        requestLayerState(command);
    didChangeLayers();
}

// Brings one of the two menus in line with the current layer. Only entries that depend on the
// layer are written, so the rest keep what the constructor gave them.
void TpLayersEditorController::updateMenu(Menu menu) {
    PaintManager& paint = thePaintManager();
    const int32_t p = paint.getCurrentLayerIndex(stackHandle_);
    const int32_t handle = paint.getLayerHandle(p, stackHandle_);
    const bool locked = paint.isLayerLocked(p, stackHandle_);
    const bool visible = paint.isLayerVisible(p, stackHandle_);
    int32_t* items = menus_[menu];
    bool* enabled = menuEnabled_[menu];
    if (menu == kLayerCommandsMenu) {
        const int32_t n = paint.getLayerCount(PaintManager::kCurrent);
        // Merge all needs two layers; delete also needs an unlocked one. Merge down further needs
        // an unlocked layer below that is not text, and the p > 1 test comes before the reads at p
        // - 1.
        enabled[14] = n > 1;
        enabled[2] = n > 1 && !locked;
        enabled[12] = n > 1 && !locked && p > 1 && !paint.isLayerLocked(p - 1, stackHandle_) &&
                      !isTextLayerAt(p - 1);
        items[10] = locked ? 596 : 595;
        items[8] = visible ? 597 : 598;
        return;
    }
    const bool text = (paint.getLayerFlags(handle, stackHandle_) & kEditorTextLayerFlag) != 0;
    const bool transparencyLocked = paint.getLayerPreserveTransparency(p, stackHandle_) == 1;
    // The transparency lock is not offered for text layers. Editing text is stricter than
    // rasterizing: it also needs a visible layer without that lock.
    enabled[4] = !text;
    items[4] = transparencyLocked ? 601 : 600;
    enabled[14] = text && !locked && visible && !transparencyLocked;
    enabled[2] = text && !locked;
    // The selected blend mode shows in its highlighted look (613-616), the
    // others in their plain one (617-620).
    const int32_t mode = paint.getLayerBlendMode(handle, stackHandle_);
    // One item at most gets the highlighted command. In mode 2, item 10 holds 614 while items 12,
    // 8 and 6 hold 617, 619 and 620.
    items[12] = mode == 0 ? 613 : 617;
    items[10] = mode == 2 ? 614 : 618;
    items[8] = mode == 1 ? 615 : 619;
    items[6] = mode == 3 ? 616 : 620;
}

int32_t TpLayersEditorController::runMenu(Menu menu, float x, float y) {
    updateMenu(menu);
    const TpLayerPaneHooks& hooks = layerPaneHooks();
    if (!hooks.runMarkingMenu)
        return -1;
    int32_t choice = hooks.runMarkingMenu(menus_[menu], menuEnabled_[menu], x, y, false);
    // A plain blend item stands for the highlighted command four below it, so 618 becomes 614.
    // Without this, executeOperation would ignore the choice.
    if (choice >= 617 && choice <= 620)
        choice -= 4;
    if (choice > 0)
        executeOperation(choice);
    // Every answer that is not a command becomes -1, so kMenuPressedAgain does not reach callers
    // of this method.
    return choice > 0 ? choice : -1;
}

// Must come before setOpacity, which compares with the start value taken here. A locked or hidden
// layer is refused; a transparency lock is refused with an extra bit so the caller can tell the
// reason.
uint32_t TpLayersEditorController::beginOpacityChange() {
    PaintManager& paint = thePaintManager();
    const int32_t current = paint.getCurrentLayerIndex(stackHandle_);
    if (paint.isLayerLocked(current, stackHandle_) || !paint.isLayerVisible(current, stackHandle_))
        return kOpacityRefused;
    if (paint.getLayerPreserveTransparency(current, stackHandle_) != 0)
        return kOpacityRefused | kTransparencyLocked;
    opacityStart_ = currentOpacity();
    opacityEditing_ = true;
    showOpacityLabel();
    return kOpacityStarted;
}

void TpLayersEditorController::setOpacity(float opacity, bool final) {
    const float f = std::clamp(opacity, 0.0f, 1.0f);
    PaintManager& paint = thePaintManager();
    const int32_t current = paint.getCurrentLayerIndex(stackHandle_);
    // Live values change the layer directly and leave no action. The final one records a single
    // action from the start value: a drag from 1.0 through 0.8 to 0.5 is undone in one step back
    // to 1.0.
    if (final) {
        if (f != opacityStart_) {
            ktActionManager::instance().perform(
                new TpLayerTransparencyAction(f, opacityStart_, current), true);
            // The final value becomes the new start, so a further change without another begin is
            // recorded from here.
            opacityStart_ = f;
        }
    } else {
        paint.setLayerOpacity(f, current, stackHandle_);
        markDocumentModified();
    }
    updateOpacityLabel();
    refresh(false, false);
}

void TpLayersEditorController::reset() {
    hideOpacityLabel();
    opacityEditing_ = false;
}

// --- The opacity label over the canvas -------------------------------------------

bool (*TpLayersEditorController::opacityLabelNearBottom)() = nullptr;
// When set, this function chooses the view that carries the label; otherwise labelView uses the
// current sketch view, which may be null.
TpLayerStackView* (*TpLayersEditorController::opacityLabelView)() = nullptr;

namespace {

const char16_t* const kOpacitySuffix = u" (Opacity)";

TpLayerStackView* labelView() {
    if (TpLayersEditorController::opacityLabelView)
        return TpLayersEditorController::opacityLabelView();
    const TpSketchViewController* controller = TpSketchViewController::current();
    return controller ? controller->layerStackView() : nullptr;
}

float labelScale() {
    const TpSketchViewController* controller = TpSketchViewController::current();
    return controller ? controller->displayScale() : 1.0f;
}

} // namespace

ktString::IString TpLayersEditorController::opacityLabelText(float opacity) {
    ktNumberFormat format;
    format.kind = ktNumberFormat::Percent;
    format.decimals = 0;
    // The opacity is a fraction and the formatter is given the percentage: 0.5 is passed as 50 and
    // shown without decimals.
    ktString::IString text = format.format(double(opacity) * 100.0);
    text += ktString::IString(kOpacitySuffix);
    return text;
}

// Centres the label across the view, 20 pixels from an edge. In a view of 800 by 600 at 0, 0, a
// label of 100 by 20 goes to 349, 559, or to 349, 19 with nearBottom, so small y values are at the
// bottom.
TpOverlayPosition TpLayersEditorController::placeOpacityLabel(const ImageBox& view, int32_t width,
                                                              int32_t height, bool nearBottom) {
    const float cx = float(view.x) + float(view.nx) / 2.0f;
    const float edge = nearBottom ? float(view.y + 20 + height) : float(view.y + view.ny - 20);
    return TpOverlayPosition{int32_t(cx - 1.0f) - width / 2, int32_t(edge - 1.0f) - height};
}

void TpLayersEditorController::showOpacityLabel() {
    if (!opacityLabel_) {
        // Made once for the widest text, so every later value fits the box.
        ktString::IString widest(u"100% ");
        widest += ktString::IString(kOpacitySuffix);
        // A null picture asks for a new one; updateOpacityLabel later passes this same picture
        // back to be drawn over. If none could be made, the opacity still changes without a label.
        opacityLabel_ = ilImageRef(renderLabelImage(nullptr, widest, labelScale()));
        if (!opacityLabel_)
            return;
    }
    updateOpacityLabel();
}

void TpLayersEditorController::updateOpacityLabel() {
    // The cast gives null when there is no label as well, so setOpacity may call this even when
    // the label was never shown.
    auto* picture = dynamic_cast<TpWin32DrawImage*>(opacityLabel_.get());
    if (!picture)
        return;
    (void)renderLabelImage(picture, opacityLabelText(currentOpacity()), labelScale());
    TpLayerStackView* view = labelView();
    if (!view)
        return;
    const TpOverlayPosition position =
        placeOpacityLabel(view->viewBox(), picture->getWidth(), picture->getHeight(),
                          opacityLabelNearBottom && opacityLabelNearBottom());
    // The picture is added to the view once and only moved after that, so repeated updates during
    // a drag do not stack up overlays.
    if (view->hasOverlay(picture))
        (void)view->moveOverlay(picture, position, true);
    else
        (void)view->addOverlay(picture, position, true, 1.0f, true);
}

void TpLayersEditorController::hideOpacityLabel() {
    if (!opacityLabel_)
        return;
    if (TpLayerStackView* view = labelView())
        (void)view->removeOverlay(opacityLabel_.get(), true, true);
    // Released even when no view is left to remove it from. The next showOpacityLabel then renders
    // a new one at the scale of that moment.
    opacityLabel_.reset();
}

void TpLayersEditorController::openOpacityDialog() {
    // The dialog's final setOpacity needs the value from before any live change as the start of
    // its action.
    opacityStart_ = currentOpacity();
    opacityEditing_ = true;
    int x = 0, y = 0;
    (void)rowScreenPosition(thePaintManager().getCurrentLayerIndex(stackHandle_), x, y);
    showLayerOpacityDialog(x, y);
}

float TpLayersEditorController::currentOpacity() {
    PaintManager& paint = thePaintManager();
    return paint.getLayerOpacity(paint.getCurrentLayerIndex(stackHandle_), stackHandle_);
}

// Counts the layers that get a row. The temporary selection layer and layers with the auxiliary
// flag are passed over, so the result can be below the stack's layer count.
int32_t TpLayersEditorController::visibleLayerCount() {
    PaintManager& paint = thePaintManager();
    const int32_t count = paint.getLayerCount(stackHandle_);
    int32_t listed = 0;
    for (int32_t p = 1; p <= count; ++p) {
        const char* name = paint.getLayerName(p, stackHandle_);
        if (name && std::strcmp(name, kTempSelectionName) == 0)
            continue;
        if (paint.getLayerFlags(paint.getLayerHandle(p, stackHandle_), stackHandle_) &
            kEditorAuxiliaryLayerFlag)
            continue;
        ++listed;
    }
    return listed;
}

// Finds the first layer with the reserved name. -1 means none, and since positions start at 1,
// callers may test for a value below 1.
int32_t TpLayersEditorController::temporarySelectionLayerPosition() {
    PaintManager& paint = thePaintManager();
    const int32_t count = paint.getLayerCount(stackHandle_);
    for (int32_t p = 1; p <= count; ++p) {
        const char* name = paint.getLayerName(p, stackHandle_);
        if (name && std::strcmp(name, kTempSelectionName) == 0)
            return p;
    }
    return -1;
}

bool TpLayersEditorController::isCurrentRow(int32_t row) {
    const int32_t current = thePaintManager().getCurrentLayerIndex(stackHandle_);
    // While a temporary selection layer exists, the current index is one above the row it belongs
    // to: with index 3, row 2 counts as current.
    return temporarySelectionLayerPosition() < 1 ? row == current : current == row + 1;
}

// Looks in the current stack, not in stackHandle_. A position without a layer has a negative
// handle and answers false.
bool TpLayersEditorController::isTextLayerAt(int32_t position) {
    PaintManager& paint = thePaintManager();
    const int32_t handle = paint.getLayerHandle(position, PaintManager::kCurrent);
    return handle >= 0 &&
           (paint.getLayerFlags(handle, PaintManager::kCurrent) & kEditorTextLayerFlag);
}

void TpLayersEditorController::setCursorMode(int mode) {
    cursorMode_ = mode;
    updateCursor();
}

void TpLayersEditorController::updateMoveHover(float x, float y, bool rowIsCurrent) {
    const float d = float(rowWidth());
    // x and y are fractions of the row, so the pixel limit 119 is divided by the row width: in a
    // row 150 wide, the move area starts at about 0.79. With a single layer there is nothing to
    // reorder and the cursor mode stays 0.
    const bool overMove = rowIsCurrent && x > 119.0f / d && y < 0.5f &&
                          thePaintManager().getLayerCount(PaintManager::kCurrent) > 1;
    setCursorMode(overMove ? 1 : 0);
}

void TpLayersEditorController::rowToScreen(int32_t position, float x, float y, float& screenX,
                                           float& screenY) {
    int cornerX = 0, cornerY = 0;
    (void)rowScreenPosition(position, cornerX, cornerY);
    // The fraction is scaled by the row size and added to the row's corner: x 0.5 in a row 150
    // wide with its corner at 200 gives 275.
    screenX = float(rowWidth()) * x + float(cornerX);
    screenY = float(rowHeight()) * y + float(cornerY);
}

// Divides the row into areas by x and answers what the press started. menuResult stays -1 unless a
// menu ran and a command was chosen, so the caller needs both values.
int32_t TpLayersEditorController::handlePenDown(int32_t position, float x, float y,
                                                bool rowWasCurrent, int32_t& menuResult) {
    PaintManager& paint = thePaintManager();
    paint.flushPendingPaint();
    updateMoveHover(x, y, true);
    menuResult = -1;
    const float d = float(rowWidth());
    float screenX = 0, screenY = 0;
    if (x > 119.0f / d) {
        // The upper half of the right area starts a drag, but only on a row that was already
        // current and with another layer to move past. The lower half opens the properties menu.
        if (y < 0.5f)
            return rowWasCurrent && paint.getLayerCount(PaintManager::kCurrent) > 1 ? kPressDrag
                                                                                    : kPressNothing;
        rowToScreen(position, x, y, screenX, screenY);
        menuResult = runMenu(kLayerPropertiesMenu, screenX, screenY);
        return kPressPropertiesMenu;
    }
    // The strip from 104 to 119 pixels changes the opacity of a row that was already current. If
    // the row was not, or the drag is refused, the press goes on to the layer commands menu below.
    if (x >= 104.0f / d && rowWasCurrent && beginOpacityDrag())
        return kPressOpacity;
    rowToScreen(position, x, y, screenX, screenY);
    menuResult = runMenu(kLayerCommandsMenu, screenX, screenY);
    // The menu has already closed and run its command, so no gesture is left to follow; the choice
    // is in menuResult.
    return kPressNothing;
}
