// Layer lookups and properties through the paint manager: each operation
// resolves the stack, finds the layer and hands on to the stack or the
// layer, answering the absent value when either is missing.
#include "Components/PaintCore/Manager/PaintManager.h"

#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerTextObj.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

// Gives access to layers and stacks through handles and positions, mostly as thin forwarders that
// turn a stack handle into a LayerStack and pass the call on. A layer can be named by its position
// in a stack, by its handle within a given stack, or by its handle alone, in which case the slots
// are searched for it. The lookup helpers at the top serve the getters and setters below and give
// null for a missing layer, which the getters turn into a neutral value and the setters into no
// action. Getters that return images, names or notes hand out bare pointers without taking a
// reference for the caller. The one longer routine puts a temporary layer into the stack,
// refreshes and takes it out again.
constexpr char kTemporaryLayerName[] = "_______Temporary_Layer_______";

} // namespace

// ---------------------------------------------------------------------------
// Finding layers

Layer* PaintManager::layerAt(int32_t position, int32_t stack) {
    // resolveStack takes the address of the local copy of the handle, so whatever it writes back
    // does not reach the caller. The same holds throughout these methods.
    LayerStack* s = resolveStack(&stack);
    return s ? s->findLayer(position) : nullptr;
}

// Searches only the given stack; a layer that lives in another slot is not found.
Layer* PaintManager::layerByHandle(int32_t layerHandle, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    return s ? s->findLayerByHandle(layerHandle) : nullptr;
}

// Finds the position by searching the slots, then reads that position in the given stack. The
// answer is the named layer when it lives in that stack, so callers must pass a matching pair.
// kCurrent also works, as locateLayer turns it into the current position.
Layer* PaintManager::layerByLocatedHandle(int32_t layerHandle, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return nullptr;
    int32_t position = -1, holder = -1;
    locateLayer(layerHandle, &position, &holder);
    return s->findLayer(position);
}

// Needs no stack from the caller, because the slot that locateLayer found is the one resolved. For
// a handle that is in no slot the position is -1, and findLayer is asked for that.
Layer* PaintManager::layerAnywhere(int32_t layerHandle) {
    int32_t position = -1, holder = -1;
    locateLayer(layerHandle, &position, &holder);
    LayerStack* s = resolveStack(&holder);
    return s ? s->findLayer(position) : nullptr;
}

// Writes the position and the holding stack's handle. On a miss the position is -1, but the stack
// handle still names the last slot tried, so callers must judge success by the position alone.
void PaintManager::locateLayer(int32_t layerHandle, int32_t* position, int32_t* stackHandle) {
    *position = -1;
    if (layerHandle == kCurrent) {
        *stackHandle = currentHandle;
        // Without a current stack the position stays -1, while the stack handle is still set to
        // the current one.
        if (currentHandle != kNone && currentStack)
            *position = currentStack->getCurrentLayerIndex();
        return;
    }
    // A slot's index serves as its stack handle, and the search stops at the first match. For a
    // layer held in slot 2, slots 0 and 1 give -1 or are empty, and the search ends with the stack
    // handle at 2.
    for (int32_t i = 0; i < kSlotCount; ++i) {
        *stackHandle = i;
        if (!slots[i])
            continue;
        *position = slots[i]->indexOfHandle(layerHandle);
        if (*position != -1)
            return;
    }
}

// The counterpart of locateLayer for callers who need only the stack. For kCurrent it returns the
// current stack without searching, and that may be null.
LayerStack* PaintManager::findStackOfLayer(int32_t layerHandle) {
    if (layerHandle == kCurrent)
        return currentStack;
    for (LayerStack* stack : slots)
        if (stack && stack->indexOfHandle(layerHandle) != -1)
            return stack;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Lookups

int32_t PaintManager::getLayerCount(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    // A missing stack counts as empty, so loops over the layers simply do not run.
    return s ? s->getLayerCount() : 0;
}

int32_t PaintManager::getCurrentLayerIndex(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    // The answer is -1 for a missing stack; valid positions start at 1.
    return s ? s->getCurrentLayerIndex() : -1;
}

void PaintManager::setCurrentLayerIndexCached(int32_t position, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->setCachedCurrentPosition(position);
}

int32_t PaintManager::getLayerHandle(int32_t position, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    return s ? s->getLayerHandle(position) : -1;
}

int32_t PaintManager::getTopLayerHandle(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    // An empty stack gives -1 as well, the same as a missing one.
    return s && s->topLayer ? s->topLayer->handle : -1;
}

int32_t PaintManager::getBottomLayerHandle(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    return s ? s->getBottomLayerHandle() : -1;
}

int32_t PaintManager::getSelectionLayerHandle(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    // The selection layer is kept in a member of its own and is not part of the layer count, so it
    // needs this separate way to its handle.
    return s && s->selectionLayer ? s->selectionLayer->handle : -1;
}

bool PaintManager::isSelectionLayerCurrent(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    // Compares the layers themselves, not their handles. The test for a current layer comes first,
    // so two null pointers do not count as a match.
    return s && s->currentLayer && s->currentLayer == s->selectionLayer.get();
}

ilImage* PaintManager::getCurrentLayerImage(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    // The image still belongs to the layer. A caller who keeps it beyond the layer's life must
    // take a reference.
    return s && s->currentLayer ? s->currentLayer->colorImage.get() : nullptr;
}

ilImage* PaintManager::getLayerImageAndOffset(int32_t* x, int32_t* y, int32_t layerHandle) {
    LayerStack* s = findStackOfLayer(layerHandle);
    // When no stack holds the layer, x and y are left unwritten, so a caller must check the image
    // before using them.
    return s ? s->getLayerImage(x, y, layerHandle) : nullptr;
}

ilImage* PaintManager::getLayerAttachedImage(int32_t layerHandle, int32_t stack) {
    Layer* l = layerByHandle(layerHandle, stack);
    return l ? l->attachedImage.get() : nullptr;
}

void PaintManager::setLayerAttachedImage(ilImage* image, int32_t layerHandle, int32_t stack) {
    if (Layer* l = layerByHandle(layerHandle, stack))
        l->setAttachedImage(image);
}

LayerTextObj* PaintManager::getLayerTextObj(int32_t layerHandle) {
    Layer* l = layerAnywhere(layerHandle);
    return l ? l->textObject.get() : nullptr;
}

void PaintManager::setLayerTextObj(LayerTextObj* object, int32_t layerHandle) {
    if (Layer* l = layerAnywhere(layerHandle))
        l->setTextObject(object);
}

bool PaintManager::isTextLayer(int32_t position, int32_t stack) {
    Layer* l = layerAt(position, stack);
    // Tests the single text bit, so other bits in the flag word do not matter. It looks at the
    // flags and not at whether a text object is attached.
    return l && (l->getFlags() & LayerFlags::Text) != 0;
}

void PaintManager::getLayerBounds(int32_t* x, int32_t* y, int32_t* width, int32_t* height,
                                  bool shrinkWrap, int32_t position, int32_t stack, bool option) {
    *x = *y = *width = *height = 0;
    // The four outputs were set to 0 beforehand, so a missing stack yields an empty box at 0, 0
    // instead of leaving old values.
    if (LayerStack* s = resolveStack(&stack))
        s->getLayerBounds(x, y, width, height, shrinkWrap, position, true, option);
}

void PaintManager::getLayerPosition(float* x, float* y, bool* flag, int32_t position,
                                    int32_t stack) {
    *x = *y = 0;
    *flag = false;
    // As with the bounds, the outputs are cleared first. The values come from the layer's pivot,
    // which is separate from the offset read by the methods further down.
    if (LayerStack* s = resolveStack(&stack))
        s->getLayerPivot(x, y, flag, position);
}

void PaintManager::setLayerPosition(float x, float y, int32_t flag, int32_t position,
                                    int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->setLayerPivot(x, y, flag != 0, position);
}

// Unlike getLayerBounds, this does not clear the outputs first. If the stack is missing they keep
// the caller's values, so they should be initialised before the call.
void PaintManager::getLayerOffset(int32_t* x, int32_t* y, int32_t position, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->getLayerOffset(x, y, position);
}

void PaintManager::getLayerOffsetF(float* x, float* y, int32_t position, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->getLayerOffsetF(x, y, position);
}

// Finds the layer in whichever slot holds it. As with the lookup by position, x and y stay as they
// were if there is no such layer.
void PaintManager::getLayerOffsetByHandle(int32_t* x, int32_t* y, int32_t layerHandle) {
    if (Layer* l = layerAnywhere(layerHandle))
        l->getOffsetInt(x, y);
}

void PaintManager::getLayerOffsetFByHandle(float* x, float* y, int32_t layerHandle) {
    if (Layer* l = layerAnywhere(layerHandle))
        l->getOffset(x, y);
}

// ---------------------------------------------------------------------------
// Properties by position

const char* PaintManager::getLayerName(int32_t position, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    // Null means that the stack is missing, so callers must test the name before using it as text.
    return s ? s->getLayerName(position) : nullptr;
}

bool PaintManager::isLayerVisible(int32_t position, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    return s && s->isLayerVisible(position);
}

bool PaintManager::isLayerShown(int32_t position, int32_t stack) {
    Layer* l = layerAt(position, stack);
    return l && l->maskShown;
}

// Switches a layer's mask overlay, not the visibility of the layer itself, which setLayerVisible
// handles.
void PaintManager::setLayerShown(bool shown, int32_t position, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    Layer* l = s ? s->findLayer(position) : nullptr;
    // Leaving early when nothing changes avoids marking the layer and, for the selection layer, a
    // needless redraw.
    if (!l || l->maskShown == shown)
        return;
    l->maskShown = shown;
    l->maskShownChanged = 1;
    s->markLayerChanged(l);
    // Only the selection layer causes a refresh here. The paint mask is brought up to date before
    // it, so the redraw sees the new state. For other layers the change is only marked.
    if (l == s->selectionLayer.get()) {
        // The selection overlay is drawn above the current layer.
        s->updatePaintMask();
        s->refresh(false, true);
    }
}

bool PaintManager::isLayerEnabled(int32_t position, int32_t stack) {
    Layer* l = layerAt(position, stack);
    // Reads the stencil switch, so for a layer it says whether its stencil is on and not whether
    // the layer is shown.
    return l && l->stencilEnabled;
}

void PaintManager::setLayerEnabled(bool enabled, int32_t position, int32_t stack) {
    Layer* l = layerAt(position, stack);
    if (l && l->stencilEnabled != enabled)
        l->stencilEnabled = enabled;
}

bool PaintManager::isLayerLocked(int32_t position, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    return s && s->isLayerLocked(position);
}

void PaintManager::setLayerLocked(bool locked, int32_t position, int32_t stack) {
    // The stack's answer is dropped on purpose; a caller who needs to know the outcome can ask
    // isLayerLocked afterwards.
    if (LayerStack* s = resolveStack(&stack))
        (void)s->setLayerLocked(locked, position);
}

bool PaintManager::isLayerMarked(int32_t position, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    return s && s->isLayerMarked(position);
}

void PaintManager::setLayerMarked(bool marked, int32_t position, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->setLayerMarked(marked, position);
}

int32_t PaintManager::getLayerPreserveTransparency(int32_t position, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    return s ? s->getLayerPreserveTransparency(position) : 0;
}

void PaintManager::setLayerPreserveTransparency(int32_t value, int32_t position, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->setLayerPreserveTransparency(value, position);
}

float PaintManager::getLayerOpacity(int32_t position, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    // The -1 lies outside the range of real opacities, so a missing stack can be told apart from a
    // fully transparent layer at 0.
    return s ? s->getLayerOpacity(position) : -1.0f;
}

int32_t PaintManager::getLayerColorLabel(int32_t position, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    return s ? s->getLayerColorLabel(position) : 0;
}

float PaintManager::getLayerParam(int32_t position, int32_t stack) {
    Layer* l = layerAt(position, stack);
    // The fallback for a missing layer is a half-strength overlay. It looks like a real value, so
    // this getter cannot be used to test whether a layer exists.
    return l ? l->overlayOpacity : 0.5f;
}

void PaintManager::setLayerParam(float value, int32_t position, int32_t stack) {
    // Writes the field only. No layer is marked as changed and nothing is redrawn here.
    if (Layer* l = layerAt(position, stack))
        l->overlayOpacity = value;
}

ktColor PaintManager::getLayerColor(int32_t position, int32_t stack) {
    Layer* l = layerAt(position, stack);
    // A missing layer gives the same half red at half alpha that getStackColorB uses for a missing
    // stack.
    return l ? l->overlayColor : ktColor(0.5f, 0, 0, 0.5f);
}

void PaintManager::setLayerColor(const ktColor& color, int32_t position, int32_t stack) {
    if (Layer* l = layerAt(position, stack))
        l->overlayColor = color;
}

bool PaintManager::isMaskLayer(int32_t position, int32_t stack) {
    Layer* l = layerAt(position, stack);
    return l && l->isMask;
}

bool PaintManager::isStencilLayer(int32_t position, int32_t stack) {
    Layer* l = layerAt(position, stack);
    return l && l->isStencil;
}

// True only if the stencil image exists and its data bounds are not empty. A stencil image without
// data gives the same answer as no stencil image.
bool PaintManager::testLayerSecondImage(int32_t position, int32_t stack) {
    Layer* l = layerAt(position, stack);
    if (!l || !l->stencilImage)
        return false;
    return !imageDataBounds(l->stencilImage.get()).isEmpty();
}

// ---------------------------------------------------------------------------
// Properties by handle

bool PaintManager::isLayerChanged(int32_t layerHandle, int32_t stack) {
    // The changed state by handle is the thumbnail's dirty mark, which getLayerThumbnailUpdated
    // uses to decide whether pending paint must be flushed.
    Layer* l = layerByHandle(layerHandle, stack);
    return l && l->thumbnailDirty;
}

// Sets the dirty mark alone and does not go through the stack's own markLayerChanged.
void PaintManager::markLayerChanged(int32_t layerHandle, int32_t stack) {
    if (Layer* l = layerByHandle(layerHandle, stack))
        l->thumbnailDirty = true;
}

uint32_t PaintManager::getLayerFlags(int32_t layerHandle, int32_t stack) {
    // The located lookup is used so that kCurrent is accepted as the layer handle; the handle and
    // the stack must belong together.
    Layer* l = layerByLocatedHandle(layerHandle, stack);
    return l ? l->getFlags() : 0;
}

int32_t PaintManager::getLayerBlendMode(int32_t layerHandle, int32_t stack) {
    Layer* l = layerByLocatedHandle(layerHandle, stack);
    return l ? l->getBlendMode() : 0;
}

const char* PaintManager::getLayerNote(int32_t layerHandle, int32_t stack) {
    Layer* l = layerByLocatedHandle(layerHandle, stack);
    // The text belongs to the layer, and the pointer is good only as long as the layer keeps that
    // note.
    return l ? l->note : nullptr;
}

// ---------------------------------------------------------------------------
// Stack-level helpers

void PaintManager::getStackOrigin(int32_t* x, int32_t* y, int32_t stack) {
    // Leaves x and y untouched if the stack is missing, so the caller should set them beforehand.
    if (LayerStack* s = resolveStack(&stack)) {
        *x = s->originX;
        *y = s->originY;
    }
}

void PaintManager::setStackOrigin(int32_t x, int32_t y, int32_t stack) {
    // Stores the origin without moving any layer or refreshing the view.
    if (LayerStack* s = resolveStack(&stack)) {
        s->originX = x;
        s->originY = y;
    }
}

const char* PaintManager::getStackNote(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    return s ? s->getNote() : nullptr;
}

void PaintManager::setStackNote(const char* text, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->setNote(text);
}

bool PaintManager::getStackSoloMode(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    return s && s->getSoloMode();
}

void PaintManager::setStackSoloMode(bool on, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->setSoloMode(on);
}

ktColor PaintManager::getStackColorA(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    // Colour A is the selection overlay's colour, with a half blue at half alpha as the answer for
    // a missing stack.
    return s ? s->selectionColor : ktColor(0, 0, 0.5f, 0.5f);
}

void PaintManager::setStackColorA(const ktColor& color, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->setSelectionColor(color);
}

ktColor PaintManager::getStackColorB(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    // Colour B is the mask overlay's colour. Its fallback is red where colour A's is blue, so the
    // two overlays stay distinct.
    return s ? s->maskColor : ktColor(0.5f, 0, 0, 0.5f);
}

void PaintManager::setStackColorB(const ktColor& color, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->setMaskColor(color);
}

// Sets the mask overlay's opacity, the value that getStackParamB reads. getStackParamA reads the
// selection's opacity, which this setter does not touch.
void PaintManager::setStackParam(float value, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->setMaskOverlayOpacity(value);
}

float PaintManager::getStackParamA(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    return s ? s->selectionOpacity : 0.5f;
}

float PaintManager::getStackParamB(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    return s ? s->maskOverlayOpacity : 0.5f;
}

bool PaintManager::getStackViewOption(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    return s && s->getViewOption();
}

void PaintManager::setStackViewOption(bool on, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->setViewOption(on);
}

int32_t PaintManager::updateLayerFlagBits(int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->updateLayerFlags();
    // The result is 0 with or without a stack, so it carries no information.
    return 0;
}

ilImage* PaintManager::getRetainedImage(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    // This is the stack's cached composite, and it can be null even for a valid stack, for
    // instance after applyLayerTransform has dropped it.
    return s ? s->getCachedComposite() : nullptr;
}

void PaintManager::createCurrentLayerPaintOps(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    // Called only for its effect of having the layer's paint operations in place; the result is
    // not needed.
    if (s && s->currentLayer)
        (void)s->currentLayer->getPaintOps();
}

void PaintManager::runTemporaryLayerPass(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (!s || !s->currentLayer)
        return;
    // The pass composites the stack with an empty layer over the current
    // one, which shows the layers below and above as they composite around
    // a fresh layer; the stack is left as it was.
    Layer* current = s->currentLayer;
    ilImageRef image(new ilSmartImage(zeroPixelRGBA));
    // This reference keeps the temporary layer alive to the end of the method, after the list's
    // reference has been given back.
    ResourceRef<Layer> temporary(new Layer(image.get(), nullptr, false, false, 0, 0, 0));
    temporary->setName(kTemporaryLayerName);
    temporary->ref(); // the list's reference
    // The position is read while the stack still has its original order, so the empty layer lands
    // directly after the current one.
    s->insertLayerAfter(temporary.get(), false, s->positionOf(current));
    // The member is set directly instead of through setCurrentLayer, so the pass does not go
    // through the steps of a real change of layer. The old pointer is kept and put back below.
    s->currentLayer = temporary.get();
    s->refresh(true, true);
    // The layer is unlinked before the list's reference is returned. Until the old current layer
    // is put back, the stack still points at the temporary one, which stays valid through the
    // local reference.
    s->unlinkLayer(temporary.get());
    temporary->unref();
    s->currentLayer = current;
    // The first refresh drew the stack with the extra layer, so a second one is needed to draw it
    // again without it.
    s->refresh(true, true);
}

void PaintManager::setSelectionActive(bool active, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->setSelectionActive(active);
}

bool PaintManager::isSelectionActive(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    return s && s->isSelectionActive();
}

bool PaintManager::isSelectionShown(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    // Tells whether the selection's overlay is drawn. isSelectionActive is a separate question,
    // answered by the stack.
    return s && s->selectionLayer && s->selectionLayer->maskShown;
}

// ---------------------------------------------------------------------------
// Setters handed to the stack's edits

void PaintManager::setLayerName(const char* name, int32_t position, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->setLayerName(name, position);
}

void PaintManager::setLayerVisible(bool visible, int32_t position, int32_t stack, int32_t kind) {
    // The stack takes the position first and the value second, the reverse of this method. Both
    // convert to each other silently, so a swapped call would still compile.
    if (LayerStack* s = resolveStack(&stack))
        s->setLayerVisible(position, visible, kind);
}

void PaintManager::setLayerOpacity(float opacity, int32_t position, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->setLayerOpacity(position, opacity);
}

void PaintManager::setLayerColorLabel(int32_t label, int32_t position, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->setLayerColorLabel(label, position);
}

// The layer is named by handle alone, so its stack and position are found first. If no slot holds
// it, the position passed on is -1.
void PaintManager::setLayerFlags(uint32_t flags, int32_t layerHandle) {
    int32_t position = -1, holder = -1;
    locateLayer(layerHandle, &position, &holder);
    if (LayerStack* s = resolveStack(&holder))
        s->setLayerFlags(flags, position);
    updateLayerFlagBits(kCurrent);
}

void PaintManager::setLayerBlendMode(int32_t mode, int32_t layerHandle) {
    int32_t position = -1, holder = -1;
    locateLayer(layerHandle, &position, &holder);
    // The holder found by locateLayer is used here, so the layer may be in a stack other than the
    // current one.
    if (LayerStack* s = resolveStack(&holder))
        s->setLayerBlendMode(mode, position);
}

void PaintManager::setLayerNote(const char* text, int32_t layerHandle) {
    int32_t position = -1, holder = -1;
    locateLayer(layerHandle, &position, &holder);
    if (LayerStack* s = resolveStack(&holder))
        s->setLayerNote(text, position);
}

ilImageRef& PaintManager::getLayerThumbnail(ilImageRef& out, int32_t layerHandle, int32_t stack,
                                            float scale) {
    // Emptied first, so that a missing stack or layer leaves no thumbnail from an earlier call in
    // the caller's reference.
    out.reset();
    LayerStack* s = resolveStack(&stack);
    // The handle is checked before it is turned into a position, because the stack's thumbnail
    // method works by position and should not be handed -1.
    if (s && s->findLayerByHandle(layerHandle))
        s->getLayerThumbnail(out, s->indexOfHandle(layerHandle), scale);
    return out;
}

ilImageRef& PaintManager::getLayerThumbnailUpdated(ilImageRef& out, int32_t layerHandle,
                                                   int32_t stack, float scale) {
    // Paint still pending would be missing from the picture, so it is flushed first. This is done
    // only for a layer marked dirty, which spares the others the cost.
    if (isLayerChanged(layerHandle, stack))
        flushPendingPaint();
    return getLayerThumbnail(out, layerHandle, stack, scale);
}

// The two unnamed flags have no effect. If no stack holds the layer, the image comes back empty
// and x and y are not written.
ilImageRef& PaintManager::extractLayerImage(ilImageRef& out, int32_t* x, int32_t* y,
                                            int32_t layerHandle, bool selectedOnly, bool, bool) {
    out.reset();
    if (LayerStack* s = findStackOfLayer(layerHandle))
        s->extractLayerImage(out, x, y, layerHandle, selectedOnly);
    return out;
}

int32_t PaintManager::countMarkedLayers(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    // Counts layers whose thumbnail is due, which is not the marked state that isLayerMarked
    // reports.
    return s ? s->countLayersNeedingThumbnail() : 0;
}

void PaintManager::setOtherLayersVisible(bool visible, int32_t stack, int32_t kind) {
    if (LayerStack* s = resolveStack(&stack))
        s->setOtherLayersVisible(visible, kind);
}

void PaintManager::setLayerThumbnailSize(int32_t width, int32_t height, int32_t layerHandle,
                                         int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->setLayerThumbnailSize(width, height, layerHandle);
}

void PaintManager::copyStackContent(int32_t target, int32_t source) {
    LayerStack* t = resolveStack(&target);
    LayerStack* s = resolveStack(&source);
    // Both stacks must exist, otherwise nothing is copied. The target comes first, both here and
    // in the stack's function.
    if (t && s)
        LayerStack::copyStackContent(t, s);
}

void PaintManager::copyLayerFromStack(int32_t layerHandle, int32_t target) {
    // Only the target stack is resolved here. The source is known just by the layer's handle, and
    // finding it is left to the target stack.
    if (LayerStack* t = resolveStack(&target))
        t->copyLayerFromStack(layerHandle);
}

void PaintManager::makeSelectionCurrent(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    // Returns early if the selection layer is already current, so no needless change of layer is
    // made.
    if (!s || !s->selectionLayer || s->currentLayer == s->selectionLayer.get())
        return;
    // The selection layer is addressed as the position after the last counted layer, so in a stack
    // of 3 layers it is selected as 4.
    s->setCurrentLayer(s->getLayerCount() + 1, true, false);
}
