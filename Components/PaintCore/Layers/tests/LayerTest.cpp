/*
 * Checks single layers with no stack around them: what a new layer holds, how its setters mark
 * cached images as out of date, how it finds its owner through hand-set above and below links, and
 * how clone, duplicate, baking and mask inversion treat pixels. Each test makes layers through
 * makeLayer, holds them in ResourceRef, writes pixels with fillBox and reads them back with
 * pixelAt. The handle counter, the name counter, the print sink and effectiveScratch are shared by
 * the whole process, so expected handles are worked out from values read in the same test.
 */
#include "Components/PaintCore/Layers/Layer.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "LayersTestSupport.h"

using namespace layertest;

namespace {

// The number at the end of a "Kind-%d" name.
int nameNumber(const Layer& layer) {
    // The last dash is the one that counts: "MaskLayer-12" gives 12. A name with no dash gives
    // -1000, a number the counter would not produce.
    const char* dash = std::strrchr(layer.name, '-');
    return dash ? std::atoi(dash + 1) : -1000;
}

// Collects what the code prints while the object lives. The sink holds the address of text, so the
// object has to stay where it was made. Only one may be alive at a time, because the destructor
// sets the sink to null and does not put back an earlier one.
struct Captured {
    Captured() {
        // A lambda without captures can be passed as a plain function pointer, so the string
        // travels through the context argument.
        setOXRPrintSink([](const char* t, void* c) { *static_cast<std::string*>(c) += t; }, &text);
    }
    ~Captured() { setOXRPrintSink(nullptr, nullptr); }
    std::string text;
};

} // namespace

// The order of these three constructions matters, since handles and name numbers are expected to
// rise by one from each layer to the next.
TEST(Layer, KindsNamesHandlesAndDefaults) {
    ResourceRef<Layer> paint(makeLayer(false, false, 0x20));
    ResourceRef<Layer> mask(makeLayer(true, false));
    ResourceRef<Layer> stencil(makeLayer(false, true));

    EXPECT_EQ(mask->handle, paint->handle + 1);
    EXPECT_EQ(stencil->handle, paint->handle + 2);
    EXPECT_EQ(Layer::peekNextHandle(), stencil->handle + 1);
    // All three kinds draw on one number sequence: if the first layer is PaintLayer-7, the next
    // two are MaskLayer-8 and StencilLayer-9. The start depends on the layers made earlier in the
    // process, so it is read from the first name.
    EXPECT_EQ(std::string(paint->name), "PaintLayer-" + std::to_string(nameNumber(*paint.get())));
    EXPECT_EQ(std::string(mask->name), "MaskLayer-" + std::to_string(nameNumber(*paint.get()) + 1));
    EXPECT_EQ(std::string(stencil->name),
              "StencilLayer-" + std::to_string(nameNumber(*paint.get()) + 2));
    EXPECT_TRUE(paint->isPaintLayer());
    EXPECT_TRUE(mask->isMask && !mask->isStencil);
    EXPECT_TRUE(stencil->isStencil && !stencil->isMask);
    EXPECT_EQ(paint->getFlags(), 0x20u);
    // The mask was made with makeLayer's default flags, while the paint layer above reports just
    // the 0x20 it was given.
    EXPECT_EQ(mask->getFlags(), 0xA1u);

    EXPECT_EQ(paint->opacity, 1.0f);
    EXPECT_EQ(paint->overlayOpacity, 0.5f);
    EXPECT_EQ(paint->overlayColor, ktColor(1, 0, 0, 1));
    EXPECT_TRUE(paint->visible && paint->maskShown && paint->stencilEnabled && paint->marked);
    EXPECT_FALSE(paint->locked);
    EXPECT_EQ(paint->thumbnailWidth, 110);
    EXPECT_EQ(paint->thumbnailHeight, 62);
    EXPECT_TRUE(paint->thumbnailDirty);
    EXPECT_TRUE(paint->combinedStencilDirty);

    // A layer made without a stencil has an open one: one channel, 255
    // everywhere, no pages.
    for (Layer* layer : {paint.get(), mask.get(), stencil.get()}) {
        ilImage* s = layer->stencilImage.get();
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(isSmartImage(s));
        EXPECT_EQ(s->getChannels(), 1);
        EXPECT_EQ(s->getFillValue().samples[0], 255);
        EXPECT_TRUE(dataBox(s).isEmpty());
    }

    // The name numbering restarts.
    Layer::resetNameCounter();
    ResourceRef<Layer> first(makeLayer());
    EXPECT_STREQ(first->name, "PaintLayer-0");
}

// Any one of the bits 0x1, 0x2, 0x4 and 0x40 lets a layer be moved. Without them both the
// constructor's offset and setOffset are ignored: the layer reads (0, 0) and nothing is marked as
// changed.
TEST(Layer, OnlyPositionedFlagsTakeAnOffset) {
    struct Case {
        uint32_t flags;
        bool takes;
    } cases[] = {{0x0, false}, {0x1, true},   {0x2, true},  {0x4, true},
                 {0x40, true}, {0x20, false}, {0x8, false}, {0x100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags);
        ilImageRef color(new ilSmartImage(zeroPixelRGBA));
        ResourceRef<Layer> layer(new Layer(color.get(), nullptr, false, false, c.flags, 10, 20));
        int32_t x = -1, y = -1;
        layer->getOffsetInt(&x, &y);
        EXPECT_EQ(x, c.takes ? 10 : 0);
        EXPECT_EQ(y, c.takes ? 20 : 0);
        // A new layer starts with both marks set, so they are cleared here to show what setOffset
        // alone does.
        layer->thumbnailDirty = false;
        layer->combinedStencilDirty = false;
        layer->setOffset(-2.75f, 3.5f);
        float fx = 0, fy = 0;
        layer->getOffset(&fx, &fy);
        EXPECT_EQ(fx, c.takes ? -2.75f : 0.0f);
        // The whole-number getters cut toward zero: -2.75 becomes -2, where rounding down would
        // give -3, and 3.5 becomes 3.
        EXPECT_EQ(layer->getOffsetX(), c.takes ? -2 : 0);
        EXPECT_EQ(layer->getOffsetY(), c.takes ? 3 : 0);
        EXPECT_EQ(layer->thumbnailDirty, c.takes);
        EXPECT_EQ(layer->combinedStencilDirty, c.takes);
    }
    // The same offset again marks the thumbnail but not the stencil.
    ResourceRef<Layer> text(makeLayer(false, false, 0x4));
    text->setOffset(1, 1);
    // The first call really moved the layer, so the mark is cleared before the call that changes
    // nothing.
    text->combinedStencilDirty = false;
    text->setOffset(1, 1);
    EXPECT_FALSE(text->combinedStencilDirty);
}

TEST(Layer, NamesLabelsAndOpacity) {
    ResourceRef<Layer> layer(makeLayer());
    const std::string longName(200, 'n');
    layer->setName(longName.c_str());
    // A name that is too long is cut, not refused: of 200 characters the first 127 stay.
    EXPECT_EQ(std::string(layer->name), longName.substr(0, 127));
    layer->setName(nullptr);
    EXPECT_STREQ(layer->name, "__NULL LAYER NAME__");

    layer->setColorLabel(5);
    // Labels outside the range are ignored and not clamped, so after 8 and -1 the label is still
    // 5.
    layer->setColorLabel(8);
    layer->setColorLabel(-1);
    EXPECT_EQ(layer->getColorLabel(), 5);

    // setFlags replaces the whole word, while setFlag changes only the bits named: 0x21 with 0x6
    // added is 0x27, and without 0x1 it is 0x26.
    layer->setFlags(0x21);
    layer->setFlag(0x6, true);
    layer->setFlag(0x1, false);
    EXPECT_EQ(layer->getFlags(), 0x26u);

    // Opacity marks the owner of a stencil layer, and nothing for a stencil
    // without a paint layer below it.
    ResourceRef<Layer> owner(makeLayer());
    ResourceRef<Layer> stencil(makeLayer(false, true));
    stencil->below = owner.get();
    owner->above = stencil.get();
    // Both layers start out marked, so both are cleared to show which one setOpacity picks.
    owner->combinedStencilDirty = stencil->combinedStencilDirty = false;
    stencil->setOpacity(0.4f);
    EXPECT_TRUE(owner->combinedStencilDirty);
    EXPECT_FALSE(stencil->combinedStencilDirty);
    owner->combinedStencilDirty = false;
    // The same opacity again is no change, so the owner stays unmarked.
    stencil->setOpacity(0.4f);
    EXPECT_FALSE(owner->combinedStencilDirty);
    // With the links gone there is no owner to mark, yet the new opacity must still be stored.
    stencil->below = owner->above = nullptr;
    stencil->setOpacity(0.3f);
    EXPECT_EQ(stencil->opacity, 0.3f);
    EXPECT_FALSE(stencil->combinedStencilDirty);
}

TEST(Layer, OwnerSearches) {
    // bottom: P, M, S, Q (hidden), M2
    ResourceRef<Layer> p(makeLayer()), m(makeLayer(true)), s(makeLayer(false, true)),
        q(makeLayer()), m2(makeLayer(true));
    Layer* chain[] = {p.get(), m.get(), s.get(), q.get(), m2.get()};
    for (int i = 0; i < 5; ++i) {
        chain[i]->below = i > 0 ? chain[i - 1] : nullptr;
        chain[i]->above = i < 4 ? chain[i + 1] : nullptr;
    }
    q->visible = false;
    // findOwner goes down the below links to the nearest paint layer and counts the layer itself:
    // the stencil passes the mask to reach p, while q answers with itself even though it is
    // hidden.
    EXPECT_EQ(s->findOwner(), p.get());
    EXPECT_EQ(m->findOwner(), p.get());
    EXPECT_EQ(q->findOwner(), q.get());
    // ownerOrSelf follows the links for masks only. The stencil gets itself back here, although
    // findOwner gives p for it.
    EXPECT_EQ(m->ownerOrSelf(), p.get());
    EXPECT_EQ(s->ownerOrSelf(), s.get());
    EXPECT_EQ(m2->ownerOrSelf(), q.get());
    // Passing true skips masks as well as hidden layers. From the stencil that leaves nothing,
    // because q is hidden and m2 is a mask; with false the search passes q and stops at m2.
    EXPECT_EQ(p->nextShownAbove(false), m.get());
    EXPECT_EQ(p->nextShownAbove(true), s.get());
    EXPECT_EQ(s->nextShownAbove(true), nullptr);
    EXPECT_EQ(s->nextShownAbove(false), m2.get());
    p->below = nullptr;
    // A mask with no paint layer below is its own.
    m->below = nullptr;
    EXPECT_EQ(m->ownerOrSelf(), m.get());
    // This is where the two searches differ for a mask without an owner: findOwner gives null, so
    // its callers must test the result, while ownerOrSelf falls back to the mask.
    EXPECT_EQ(m->findOwner(), nullptr);
    // The links are cleared before the references go, so no layer is left pointing at a neighbour
    // that has been destroyed.
    for (Layer* l : chain)
        l->above = l->below = nullptr;
}

TEST(Layer, StencilImagesAreChecked) {
    ResourceRef<Layer> layer(makeLayer());
    // Only the address is kept, for the comparison in the first block; the layer owns the image
    // and may let it go once a later block replaces it.
    ilImage* open = layer->stencilImage.get();
    {
        // A 4-channel image is refused; the stencil stays.
        Captured out;
        ilImageRef colour(new ilSmartImage(zeroPixelRGBA));
        layer->setStencilImage(colour.get());
        EXPECT_EQ(layer->stencilImage.get(), open);
        // The refusal is silent, unlike the message for an image that is accepted but is not a
        // smart one.
        EXPECT_EQ(out.text, "");
    }
    {
        // A one-channel memory image is taken, with a message.
        Captured out;
        ilImageRef memory(
            new ilDKMemoryImg(ilSize(4, 4, 1, 1), DataType::UChar, DimensionOrder::Interleaved));
        layer->setStencilImage(memory.get());
        EXPECT_EQ(layer->stencilImage.get(), memory.get());
        EXPECT_EQ(out.text, "New Stencil must be smart!\n");
    }
    {
        // Null gives a fresh open stencil.
        Captured out;
        // The message appears for null too, even though the stencil that results is a smart image.
        layer->setStencilImage(nullptr);
        ASSERT_TRUE(layer->stencilImage);
        EXPECT_TRUE(isSmartImage(layer->stencilImage.get()));
        EXPECT_EQ(out.text, "New Stencil must be smart!\n");
    }
    {
        // Opening an existing stencil fills it.
        fillBox(layer->stencilImage.get(), ImageBox(0, 0, 0, 8, 8, 1), 7);
        // The pixels written as 7 must read 255 again, and the fill value for everything outside
        // them must be 255 as well.
        layer->resetStencil();
        EXPECT_EQ(pixelAt(layer->stencilImage.get(), 3, 3), 255u);
        EXPECT_EQ(layer->stencilImage->getFillValue().samples[0], 255);
    }
    {
        Captured out;
        ilImageRef memory(
            new ilDKMemoryImg(ilSize(4, 4, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
        // The constructor checks both images, colour first and then stencil, with texts of its
        // own. A colour image that is not smart is reported but still used.
        ResourceRef<Layer> odd(new Layer(memory.get(), memory.get(), false, false, 0, 0, 0));
        EXPECT_EQ(out.text, "Color Img must be a smart image!\nStencil must be a smart image!\n");
        EXPECT_EQ(odd->colorImage.get(), memory.get());
    }
}

// clone gives a second view of the same layer: same handle, same images, same text object.
// duplicate gives an independent layer with a new handle and its own images and text.
TEST(Layer, CopiesShareAndDuplicatesOwn) {
    ResourceRef<Layer> source(makeLayer(false, false, 0x5));
    fillBox(source->colorImage.get(), ImageBox(0, 0, 0, 10, 10, 1), 0xFF0000FFu);
    source->setOffset(3, 4);
    source->opacity = 0.25f;
    source->marked = false;
    source->locked = true;
    source->note = strdup("note");
    char text[] = "words";
    char* texts[] = {text};
    const float position[2] = {1, 2};
    // The test keeps no reference to the text object, so from here on it belongs to the layer. The
    // arrays are locals, which works because the object copies its strings.
    source->setTextObject(new LayerTextObj(texts, nullptr, 1, 1, 1, 0, position));

    ResourceRef<Layer> copy(source->clone());
    EXPECT_EQ(copy->handle, source->handle);
    EXPECT_EQ(copy->colorImage.get(), source->colorImage.get());
    EXPECT_EQ(copy->stencilImage.get(), source->stencilImage.get());
    EXPECT_EQ(copy->textObject.get(), source->textObject.get());
    EXPECT_STREQ(copy->note, "note");
    // The note is not shared as the images are: the clone has its own string with the same words.
    EXPECT_NE(copy->note, source->note);
    EXPECT_STREQ(copy->name, source->name);
    EXPECT_FALSE(copy->marked);
    EXPECT_TRUE(copy->locked);
    EXPECT_EQ(copy->opacity, 0.25f);
    EXPECT_EQ(copy->getOffsetX(), 3);

    ResourceRef<Layer> dup(source->duplicate());
    EXPECT_NE(dup->handle, source->handle);
    EXPECT_GT(dup->handle, source->handle);
    EXPECT_NE(dup->colorImage.get(), source->colorImage.get());
    EXPECT_NE(dup->stencilImage.get(), source->stencilImage.get());
    EXPECT_STREQ(dup->name, source->name);
    // The mark is not carried over: the source has it off and the duplicate starts with it on,
    // while the lock is copied.
    EXPECT_TRUE(dup->marked);
    EXPECT_TRUE(dup->locked);
    EXPECT_EQ(dup->getOffsetX(), 3);
    EXPECT_EQ(dup->getOffsetY(), 4);
    EXPECT_EQ(dup->getFlags(), 0x5u);
    // Own pixels: a write to the duplicate leaves the source alone.
    EXPECT_EQ(pixelAt(dup->colorImage.get(), 5, 5), 0xFF0000FFu);
    // Writes are tried in both directions, first to the duplicate and then to the source, each
    // time over pixel (5, 5). Storage shared either way would show up in one of the two reads.
    fillBox(dup->colorImage.get(), ImageBox(0, 0, 0, 10, 10, 1), 0xFF00FF00u);
    EXPECT_EQ(pixelAt(source->colorImage.get(), 5, 5), 0xFF0000FFu);
    fillBox(source->colorImage.get(), ImageBox(4, 4, 0, 2, 2, 1), 0u);
    EXPECT_EQ(pixelAt(dup->colorImage.get(), 5, 5), 0xFF00FF00u);
    // The text object is a deep copy.
    ASSERT_TRUE(dup->textObject);
    EXPECT_NE(dup->textObject.get(), source->textObject.get());
    EXPECT_STREQ(dup->textObject->getText(0), "words");
    EXPECT_NE(dup->textObject->getText(0), source->textObject->getText(0));
}

// A thumbnail is passed on only while it is current. clone then shares the image and duplicate
// makes its own; once the source is marked dirty, a clone gets no thumbnail and an empty box.
TEST(Layer, ThumbnailsFollowTheirDirtyFlag) {
    ResourceRef<Layer> source(makeLayer());
    source->thumbnail = ilImageRef(
        new ilDKMemoryImg(ilSize(4, 4, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    source->thumbnailBox = ImageBox(1, 2, 0, 3, 4, 1);
    // A new layer counts as dirty, so without this line the thumbnail set above would not be
    // passed on.
    source->thumbnailDirty = false;
    ResourceRef<Layer> copy(source->clone());
    EXPECT_EQ(copy->thumbnail.get(), source->thumbnail.get());
    EXPECT_EQ(copy->thumbnailBox, source->thumbnailBox);
    ResourceRef<Layer> dup(source->duplicate());
    ASSERT_TRUE(dup->thumbnail);
    EXPECT_NE(dup->thumbnail.get(), source->thumbnail.get());
    source->thumbnailDirty = true;
    ResourceRef<Layer> stale(source->clone());
    EXPECT_FALSE(stale->thumbnail);
    EXPECT_EQ(stale->thumbnailBox, ImageBox(0, 0, 0, 0, 0, 1));
}

TEST(Layer, BakeOffsetMovesPixelsByWholeNumbers) {
    // The same offset of -3.2 moves content by -3 or by -4, because it is the resulting position
    // that is cut toward zero, not the offset. Content at y = 0 goes to -3.2, so -3; content at y
    // = 5 goes to 1.8, so 1, which is 4 less. In x, 0 + 10.7 gives 10 both times.
    struct Case {
        int32_t contentY;
        int32_t movedX, movedY;
    } cases[] = {{0, 10, -3}, {5, 10, -4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentY);
        ResourceRef<Layer> layer(makeLayer(false, false, 0x1));
        fillBox(layer->colorImage.get(), ImageBox(0, c.contentY, 0, 4, 4, 1), 0xFF112233u);
        fillBox(layer->stencilImage.get(), ImageBox(0, c.contentY, 0, 4, 4, 1), 9);
        layer->setOffset(10.7f, -3.2f);
        layer->bakeOffset();
        EXPECT_EQ(layer->offsetX, 0.0f);
        EXPECT_EQ(layer->offsetY, 0.0f);
        const int32_t x = c.movedX, y = c.contentY + c.movedY;
        EXPECT_EQ(pixelAt(layer->colorImage.get(), x, y), 0xFF112233u);
        EXPECT_EQ(pixelAt(layer->colorImage.get(), x + 3, y + 3), 0xFF112233u);
        // The pixels just left and right of the 4-wide block must be empty, so the move neither
        // widens nor smears it.
        EXPECT_EQ(pixelAt(layer->colorImage.get(), x - 1, y), 0u);
        EXPECT_EQ(pixelAt(layer->colorImage.get(), x + 4, y + 3), 0u);
        EXPECT_EQ(pixelAt(layer->colorImage.get(), 0, c.contentY), 0u);
        EXPECT_EQ(pixelAt(layer->stencilImage.get(), x + 1, y + 1), 9u);
        // The place the stencil's content left reads 255, its open value, where the colour image
        // reads 0.
        EXPECT_EQ(pixelAt(layer->stencilImage.get(), 0, c.contentY), 255u);
    }
    // No offset: nothing moves.
    ResourceRef<Layer> still(makeLayer());
    fillBox(still->colorImage.get(), ImageBox(2, 2, 0, 2, 2, 1), 0xFFFFFFFFu);
    still->bakeOffset();
    EXPECT_EQ(pixelAt(still->colorImage.get(), 2, 2), 0xFFFFFFFFu);
}

TEST(Layer, PivotFollowsTheContentUntilFixed) {
    ResourceRef<Layer> layer(makeLayer(false, false, 0x1));
    fillBox(layer->colorImage.get(), ImageBox(10, 0, 0, 101, 7, 1), 0xFFFFFFFFu);
    LayerPivot pivot = layer->getPivot();
    // The pivot lies halfway between the first and last content pixel: (10 + 110) / 2 = 60 across
    // and (0 + 6) / 2 = 3 down.
    EXPECT_EQ(pivot.x, 60.0f);
    EXPECT_EQ(pivot.y, 3.0f);
    EXPECT_FALSE(pivot.fixed);
    layer->setOffset(5, 0);
    EXPECT_EQ(layer->getPivot().x, 65.0f);
    layer->pivotX = 1;
    layer->pivotY = 2;
    // Once fixed, the stored pivot is given as it stands. The offset of 5 is no longer added, so x
    // is 1 and not 6.
    layer->pivotFixed = true;
    pivot = layer->getPivot();
    EXPECT_EQ(pivot.x, 1.0f);
    EXPECT_EQ(pivot.y, 2.0f);
    EXPECT_TRUE(pivot.fixed);
}

// A layer keeps one PaintOps object and points it at the new image when the colour image changes,
// so a pointer obtained earlier still works and draws into the current image.
TEST(Layer, PaintOpsFollowTheColourImage) {
    ResourceRef<Layer> layer(makeLayer());
    PaintOps* ops = layer->getPaintOps();
    ASSERT_NE(ops, nullptr);
    EXPECT_EQ(ops->getTarget(), layer->colorImage.get());
    EXPECT_EQ(layer->getPaintOps(), ops);
    ilImageRef other(new ilSmartImage(zeroPixelRGBA));
    layer->setColorImage(other.get());
    EXPECT_EQ(layer->getPaintOps(), ops);
    EXPECT_EQ(ops->getTarget(), other.get());
}

TEST(Layer, DestroyingALayerDropsTheEffectiveScratch) {
    Layer::effectiveScratch = ilImageRef(new ilSmartImage(zeroPixelRGBA));
    // Nothing has taken a reference to this layer yet, so the single unref destroys it. The
    // scratch image is static, and any layer's end empties it.
    makeLayer()->unref();
    EXPECT_FALSE(Layer::effectiveScratch);
}

TEST(Layer, InvertMaskInvertsCoverageAndFill) {
    ResourceRef<Layer> mask(makeLayer(true));
    fillBox(mask->colorImage.get(), ImageBox(0, 0, 0, 3, 3, 1), 200);
    // Written pixels go from 200 to 255 - 200 = 55. The fill value is inverted too, so (500, 500),
    // which was never written, goes from 0 to 255.
    mask->invertMask();
    EXPECT_EQ(pixelAt(mask->colorImage.get(), 1, 1), 55u);
    EXPECT_EQ(pixelAt(mask->colorImage.get(), 500, 500), 255u);
    ResourceRef<Layer> paint(makeLayer());
    fillBox(paint->colorImage.get(), ImageBox(0, 0, 0, 1, 1, 1), 0x01020304u);
    // On a layer that is not a mask the call must leave the pixels alone.
    paint->invertMask();
    EXPECT_EQ(pixelAt(paint->colorImage.get(), 0, 0), 0x01020304u);
}
