#include "Components/PaintCore/Manager/PntUndoStroke.h"

#include "Components/Base/OS/ktDebugOutput.h"
#include "Components/PaintCore/Manager/PaintCoreDiagnostics.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Manager/PntUndoDatabase.h"
#include "Components/PaintCore/Pixel/FloatRounding.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

// A snapshot reading through to the image: a new smart image with the image
// as its seed (the snapshot holds the seed).
ilImageRef snapshotOf(ilImage* image) {
    if (!ilSmartImage::asSmartImage(image))
        return ilImageRef();
    return ilImageRef(new ilSmartImage(image));
}

ilImage* seedOf(ilImage* snapshot) {
    ilSmartImage* smart = ilSmartImage::asSmartImage(snapshot);
    return smart ? smart->getSource() : nullptr;
}

struct PairTexts {
    const char* missing;
    const char* missingSeed;
    const char* broken;
    const char* cannotCollapse;
};

const PairTexts kColorTexts = {
    "PaintCore:Undo:Invalid ilImage (1)\n", "Invalid ilImage (missing seed image)\n",
    "PaintCore:Undo:Broken ilImage Chain\n", "PaintCore:Undo:Can't collapse seed image!\n"};
const PairTexts kStencilTexts = {"Invalid ilImage (stencil)\n", "PaintCore:Undo: Invalid ilImage\n",
                                 "Broken ilImage Chain\n",
                                 "PaintCore:Undo:Can't collapse seed image\n"};

// The image that reads through to the parent: the child itself, or an
// image further down the child's chain. Edits recorded on the whole stack
// (a canvas flip, a rotation) give each layer a snapshot of its own image
// and change that; the next stroke's snapshot then reads through to it, and
// it reads through to the parent.
ilSmartImage* readerOf(ilImage* parent, ilImage* child) {
    // A chain is short; the bound only keeps a damaged one from looping.
    constexpr int kLongestChain = 64;
    ilSmartImage* reader = ilSmartImage::asSmartImage(child);
    for (int i = 0; reader && reader->getSource() != parent && i < kLongestChain; ++i)
        reader = ilSmartImage::asSmartImage(reader->getSource());
    return reader && reader->getSource() == parent ? reader : nullptr;
}

// Folds the parent snapshot's own pages into its seed, which the image that
// read through to the parent then reads through to instead.
void collapsePair(ilImage* parent, ilImage* child, const PairTexts& texts) {
    if (!parent || !child) {
        paintCorePrintf("%s", texts.missing);
        return;
    }
    if (!ilSmartImage::asSmartImage(seedOf(parent)))
        paintCorePrintf("%s", texts.missingSeed);
    ilSmartImage* childImage = readerOf(parent, child);
    if (!childImage) {
        // Nothing reads through the parent: the layer's image was replaced
        // whole between the two records (a new selection mask is). Held by
        // the record alone, the parent goes with the record: there is
        // nothing to fold and no page worth realizing. Held elsewhere too
        // (a layer shows it, a record restores it), the chain is said to be
        // broken and the parent's pages are realized where they are.
        if (parent->refCount <= 1)
            return;
        paintCorePrintf("%s", texts.broken);
        if (ilSmartImage* p = ilSmartImage::asSmartImage(parent))
            p->clearRegion(nullptr);
        return;
    }
    if (!childImage->collapseSource())
        paintCorePrintf("%s", texts.cannotCollapse);
}

} // namespace

PntUndoStroke::PntUndoStroke(PaintManager* manager, int32_t stackHandle, int32_t position,
                             LayerStack* stack, Layer* layer, ilImage* colorImage,
                             ilImage* stencilImage, const char* name)
    : PntUndoLayer(manager, stackHandle, position, stack, layer, name) {
    addType("OxrStroke");
    colorSnapshot_ = snapshotOf(colorImage);
    stencilSnapshot_ = snapshotOf(stencilImage);
    if (layer_)
        layer_->getOffset(&x0_, &y0_);
    (void)install(colorSnapshot_.get(), stencilSnapshot_.get(), x0_, y0_, true);
    if (paintUndoTracing())
        paintUndoTrace().printUnindented(
            "\n ================================== \nnew PntUndoStroke[%d] refImage[%p] "
            "newImage[%p]\n",
            undoHandle(), static_cast<void*>(colorImage), static_cast<void*>(colorSnapshot_.get()));
}

PntUndoStroke::~PntUndoStroke() {
    if (paintUndoTracing())
        paintUndoTrace().printUnindented("~PntUndoStroke[%d] newImage[%p]\n", undoHandle(),
                                         static_cast<void*>(colorSnapshot_.get()));
}

bool PntUndoStroke::install(ilImage* colorImage, ilImage* stencilImage, float x, float y,
                            bool first) {
    if (!manager_ || !layer_)
        return false;
    int32_t handle = stackHandle_;
    LayerStack* stack = manager_->resolveStack(&handle);
    if (!stack || stack != stack_.get())
        return false;
    Layer* layer = layer_.get();
    if (colorImage)
        layer->setColorImage(colorImage);
    if (stencilImage)
        layer->setStencilImage(stencilImage);
    if (stack->getCurrentLayerIndex() == position_) {
        const int32_t mode = manager_->getShapeMode();
        ilImage* target =
            (mode == 3 || mode == 4) ? layer->stencilImage.get() : layer->colorImage.get();
        (void)stack->getPaintOps();
        if (stack->layerOps && stack->layerOps->getTarget() != target)
            stack->layerOps->setTarget(target, first, true);
    }
    layer->setOffset(float(Pixel::truncateToInt(double(x))),
                     float(Pixel::truncateToInt(double(y))));
    manager_->afterEdit();
    stack->markLayerChanged(layer);
    return true;
}

void PntUndoStroke::afterExchange(bool installed, bool* changed) {
    if (!installed)
        return;
    manager_->firstStrokeSinceInit = true;
    if (changed) {
        *changed = true;
        return;
    }
    const int32_t previous = manager_->getCurrentStackHandle();
    manager_->setCurrentStack(stackHandle_);
    stack_->refresh(true, true);
    manager_->setCurrentStack(previous);
}

bool PntUndoStroke::undo(bool* changed) {
    if (layer_)
        layer_->getOffset(&x1_, &y1_);
    const bool installed =
        install(seedOf(colorSnapshot_.get()), seedOf(stencilSnapshot_.get()), x0_, y0_, false);
    afterExchange(installed, changed);
    undone_ = true;
    return true;
}

bool PntUndoStroke::redo(bool* changed) {
    const bool installed = install(colorSnapshot_.get(), stencilSnapshot_.get(), x1_, y1_, false);
    afterExchange(installed, changed);
    undone_ = false;
    return true;
}

void PntUndoStroke::release(PntUndoDatabase* database) {
    if (undone_ || !database)
        return;
    // The next record of the same layer, after this (the oldest) one.
    PntUndoStroke* next = nullptr;
    bool first = true;
    for (PntUndoOper* record : database->records()) {
        if (first) {
            first = false;
            continue;
        }
        if (PntUndoOper* match = matchKind(record)) {
            next = dynamic_cast<PntUndoStroke*>(match);
            break;
        }
    }
    if (!next)
        return;
    if (paintUndoTracing()) {
        ilImage* seed = seedOf(colorSnapshot_.get());
        paintCorePrintf("PaintCore:Undo:   Archiving undoHandle[%d] nextUH[%d], child[%p] "
                        "parent[%p] this[%p]\n",
                        undoHandle(), next->undoHandle(),
                        static_cast<void*>(next->colorSnapshot_.get()),
                        static_cast<void*>(ilSmartImage::asSmartImage(seed) ? seed : nullptr),
                        static_cast<void*>(colorSnapshot_.get()));
    }
    collapsePair(colorSnapshot_.get(), next->colorSnapshot_.get(), kColorTexts);
    collapsePair(stencilSnapshot_.get(), next->stencilSnapshot_.get(), kStencilTexts);
    if (paintUndoTracing())
        paintUndoTrace().printUnindented("Archive[%d] newImage[%p]\n", undoHandle(),
                                         static_cast<void*>(colorSnapshot_.get()));
}
