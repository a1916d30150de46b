/*
 * Checks shape layers first on their own and then inside a layer stack. A shape layer keeps its
 * shapes in a doubly linked list from bottom() to top(), holds a reference to each, and renders
 * them over an optional base image into its colour image. The list tests follow handles, links and
 * reference counts through inserting, removing, moving and copying. The rendering tests follow two
 * separate states: needsRefresh says that the colour image is out of date, while the content mark
 * says that it has changed and that no composite has taken the change in yet. Refreshing sets the
 * mark, and building a composite that contains the layer clears it.
 */
#include "Components/PaintCore/Layers/ShapeLayer.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Components/PaintCore/Brushes/Shape.h"
#include "Components/PaintCore/Brushes/ShapeImageParms.h"
#include "Components/PaintCore/Memory/ilConstImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "LayersTestSupport.h"

using namespace layertest;

namespace {

/// The zero pixel of 1 or 4 byte channels.
PixelValue zeroValueFor(int32_t channels) {
    return PixelValue(DataType::UChar, channels);
}

/// A new shape without curves over new parameters of the kind (count 0).
Shape* newShape(int32_t kind = ShapePaint) {
    // The parameters are handed to the shape. With a count of 0 the result needs a ResourceRef or
    // a layer to hold it, or nothing will release it.
    auto* parms = new ShapeImageParms(kind);
    return new Shape(nullptr, nullptr, nullptr, parms);
}

/// A paint shape layer (count 0) over a fresh colour image, with a base
/// image when given.
ShapeLayer* newShapeLayer(ilImage* base = nullptr, int32_t kind = ShapePaint, bool mask = false,
                          int32_t baseX = 0, int32_t baseY = 0) {
    // This reference ends with the function, which leaves the layer's own colorImage to keep the
    // image alive. A mask gets 1 channel, other kinds 4.
    ilImageRef color(new ilSmartImage(zeroValueFor(mask ? 1 : 4)));
    // The constructor takes the mask and stencil flags before the kind, while this helper takes
    // the kind before the mask flag.
    return new ShapeLayer(color.get(), nullptr, base, mask, false, kind, baseX, baseY);
}

/// The handles of the layer's shapes, bottom first, walking both ways.
std::vector<int32_t> handles(const ShapeLayer& layer) {
    // The list is walked once by next and once by prev. Prepending in the second walk turns it
    // back to bottom-first order, so a single wrong link in either direction makes the two vectors
    // differ. The checks are not fatal, and the caller still gets the upward order to compare.
    std::vector<int32_t> up, down;
    for (Shape* s = layer.bottom(); s; s = s->next)
        up.push_back(s->handle);
    for (Shape* s = layer.top(); s; s = s->prev)
        down.insert(down.begin(), s->handle);
    EXPECT_EQ(up, down) << "the links disagree";
    EXPECT_EQ(int32_t(up.size()), layer.shapeCount());
    return up;
}

class ShapeLayerTest : public LayersTest {};
// Tests on this fixture use build("P") to put a plain paint layer at position 1, which also serves
// as the layer that must refuse shapes.
class ShapeStackTest : public OneStackTest {};

} // namespace

// Names end in a running number that all kinds of layer share. The plain layer supplies the
// starting value: if it is PaintLayer-7, the cases must give PaintShapeLayer-8, MaskShapeLayer-9
// and so on. Making another layer in between would shift the numbers and fail the test.
TEST_F(ShapeLayerTest, ANewLayerIsNamedByKindAndHasNoShapes) {
    ResourceRef<Layer> plain(makeLayer());
    int32_t n = 0;
    // sscanf returns the number of converted fields, so 1 means that the prefix matched and a
    // number was read.
    ASSERT_EQ(std::sscanf(plain->name, "PaintLayer-%d", &n), 1);
    struct Case {
        bool mask, stencil;
        int32_t kind;
        const char* prefix;
    };
    const Case cases[] = {{false, false, ShapePaint, "PaintShapeLayer"},
                          {true, false, ShapeMask, "MaskShapeLayer"},
                          {false, true, ShapeStencil, "StencilShapeLayer"},
                          {false, false, ShapeWarp, "WarpShapeLayer"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        ilImageRef color(new ilSmartImage(zeroValueFor(c.mask || c.stencil ? 1 : 4)));
        ResourceRef<ShapeLayer> layer(
            new ShapeLayer(color.get(), nullptr, nullptr, c.mask, c.stencil, c.kind, 0, 0));
        EXPECT_EQ(std::string(layer->name), std::string(c.prefix) + "-" + std::to_string(++n));
        // Compared for equality, so a new shape layer must carry no other flag.
        EXPECT_EQ(layer->getFlags(), LayerFlags::Shape);
        EXPECT_EQ(layer->shapeCount(), 0);
        EXPECT_EQ(layer->bottom(), nullptr);
        EXPECT_EQ(ShapeLayer::asShapeLayer(layer.get()), layer.get());
        // Filled with ones beforehand, so the zeros checked below must have been written by
        // getShapeBounds.
        ImageBox box(1, 1, 1, 1, 1, 1);
        layer->getShapeBounds(&box);
        EXPECT_EQ(box, ImageBox(0, 0, 0, 0, 0, 0));
    }
    // A plain layer that carries the flag is still no shape layer.
    plain->setFlag(LayerFlags::Shape, true);
    EXPECT_EQ(ShapeLayer::asShapeLayer(plain.get()), nullptr);
    // Null is accepted and answered with null, so callers can pass on a failed lookup.
    EXPECT_EQ(ShapeLayer::asShapeLayer(nullptr), nullptr);
}

// The base offset moves the box and leaves its size alone: x is 2 + 10 = 12, y is 3 + 20 = 23, and
// the extent stays 5 by 6.
TEST_F(ShapeLayerTest, BaseImageBoundsAreMovedByTheBaseOffset) {
    ilImageRef base = filledImage(4, ImageBox(2, 3, 0, 5, 6, 1), kRed);
    ResourceRef<ShapeLayer> layer(newShapeLayer(base.get(), ShapeWarp, false, 10, 20));
    EXPECT_EQ(layer->getBaseImage(), base.get());
    ImageBox box;
    layer->getShapeBounds(&box);
    EXPECT_EQ(box, ImageBox(12, 23, 0, 5, 6, 1));
    // The second argument asks for the bounds of the shapes and base instead of those of the
    // rendered pixels.
    layer->getBounds(&box, 1);
    EXPECT_EQ(box, ImageBox(12, 23, 0, 5, 6, 1));
    // Without the flag: the colour image's data box (nothing yet).
    layer->getBounds(&box);
    // Nothing has called refresh, so the base has not been copied into the colour image.
    EXPECT_TRUE(box.isEmpty());
    // A base image that is not paged is not kept.
    ilImageRef constant(new ilConstImg(PixelValue(DataType::UChar, 4)));
    ResourceRef<ShapeLayer> plain(newShapeLayer(constant.get()));
    EXPECT_EQ(plain->getBaseImage(), nullptr);
}

// insertShape puts a shape directly above the one given, or at the bottom when that is null, and
// answers its handle or -1. The list grows as a; a b; c a b; c d a b, which takes it through an
// empty list, both ends and the middle.
TEST_F(ShapeLayerTest, InsertAndRemoveAtBothEndsAndInside) {
    ResourceRef<ShapeLayer> layer(newShapeLayer());
    ResourceRef<Shape> a(newShape()), b(newShape()), c(newShape()), d(newShape());
    EXPECT_EQ(layer->insertShape(a.get(), nullptr), a->handle); // empty list
    EXPECT_EQ(layer->insertShape(b.get(), a.get()), b->handle); // after the top
    EXPECT_EQ(layer->insertShape(c.get(), nullptr), c->handle); // at the bottom
    EXPECT_EQ(layer->insertShape(d.get(), c.get()), d->handle); // inside
    EXPECT_EQ(handles(*layer.get()),
              (std::vector<int32_t>{c->handle, d->handle, a->handle, b->handle}));
    EXPECT_EQ(a->layer, layer.get());
    // One reference is the test's and the other the layer's.
    EXPECT_EQ(a->getRefCount(), 2);
    // A second insert must be refused before any link is touched, because a shape has a single
    // pair of links and would tie the list into a loop.
    EXPECT_EQ(layer->insertShape(a.get(), nullptr), -1) << "already in the list";
    EXPECT_EQ(layer->insertShape(nullptr, nullptr), -1);

    // Positions count from 1 at the bottom, so in c d a b the shape a is at 3 and d at 2.
    EXPECT_EQ(layer->positionOfHandle(a->handle), 3);
    EXPECT_EQ(layer->positionOfHandle(12345678), -1);
    EXPECT_EQ(layer->handleAt(2), d->handle);
    EXPECT_EQ(layer->handleAt(9), -1);
    EXPECT_EQ(layer->findShapeByHandle(b->handle), b.get());
    EXPECT_EQ(layer->findShapeByHandle(-5), nullptr);

    EXPECT_TRUE(layer->removeShape(d.get())); // inside
    // Removal clears the back pointer and the links and gives up the layer's reference. A link
    // left behind could lead from a removed shape into a list it no longer belongs to.
    EXPECT_EQ(d->layer, nullptr);
    EXPECT_EQ(d->next, nullptr);
    EXPECT_EQ(d->getRefCount(), 1);
    EXPECT_TRUE(layer->removeShape(b.get())); // top
    EXPECT_TRUE(layer->removeShape(c.get())); // bottom
    EXPECT_EQ(handles(*layer.get()), (std::vector<int32_t>{a->handle}));
    // Taken out a moment ago, c belongs to no list and is refused.
    EXPECT_FALSE(layer->removeShape(c.get()));
    EXPECT_TRUE(layer->removeShape(a.get())); // the only one
    EXPECT_EQ(layer->bottom(), nullptr);
    EXPECT_EQ(layer->top(), nullptr);
    EXPECT_EQ(layer->shapeCount(), 0);

    // A shape of another list keeps its links.
    ResourceRef<ShapeLayer> other(newShapeLayer());
    other->insertShape(a.get(), nullptr);
    other->insertShape(b.get(), a.get());
    // Membership has to be checked before unlinking: a is valid and linked, but in the other
    // layer, whose list would otherwise lose its bottom shape.
    EXPECT_FALSE(layer->removeShape(a.get()));
    EXPECT_EQ(a->next, b.get());
    EXPECT_EQ(a->layer, other.get());
}

// Besides positions from 1 upwards, shapeAt takes -3 for the bottom shape and 0x7fffffff for the
// top one. On an empty list these two give null as well, and so do 0, -1 and a position past the
// end.
TEST_F(ShapeLayerTest, ShapeAtAnswersTheEndsAndPositions) {
    ResourceRef<ShapeLayer> layer(newShapeLayer());
    EXPECT_EQ(layer->shapeAt(1), nullptr);
    EXPECT_EQ(layer->shapeAt(-3), nullptr);
    EXPECT_EQ(layer->shapeAt(0x7fffffff), nullptr);
    ResourceRef<Shape> a(newShape()), b(newShape()), c(newShape());
    // For insertShapeAt the number says how many shapes stay below the new one: 0 is the bottom, 1
    // is above the first, and 0x7fffffff goes to the top. The list becomes a, then a b, then a c
    // b.
    layer->insertShapeAt(a.get(), 0);
    layer->insertShapeAt(b.get(), 0x7fffffff);
    layer->insertShapeAt(c.get(), 1); // above the first
    EXPECT_EQ(handles(*layer.get()), (std::vector<int32_t>{a->handle, c->handle, b->handle}));
    EXPECT_EQ(layer->shapeAt(-3), a.get());
    EXPECT_EQ(layer->shapeAt(0x7fffffff), b.get());
    EXPECT_EQ(layer->shapeAt(2), c.get());
    EXPECT_EQ(layer->shapeAt(0), nullptr);
    EXPECT_EQ(layer->shapeAt(-1), nullptr);
    EXPECT_EQ(layer->shapeAt(4), nullptr);
}

TEST_F(ShapeLayerTest, RefreshRunsOnlyWhenSomethingChanged) {
    ilImageRef base = filledImage(4, ImageBox(0, 0, 0, 4, 4, 1), kRed);
    ResourceRef<ShapeLayer> layer(newShapeLayer(base.get(), ShapePaint, false, 5, 6));
    ResourceRef<Shape> shape(newShape());
    // An active shape would ask for a render by itself, so it is switched off to let needsRefresh
    // settle to false.
    shape->setActive(false);
    layer->insertShape(shape.get(), nullptr);
    EXPECT_TRUE(layer->needsRefresh());
    layer->refresh(false, false);
    EXPECT_TRUE(layer->isContentChanged());
    EXPECT_FALSE(layer->needsRefresh());
    ilImage* color = layer->colorImage.get();
    // The base of 4 by 4 pixels at offset (5, 6) covers columns 5 to 8 and rows 6 to 9, so (5, 6)
    // is its first pixel and (4, 6) lies just outside.
    EXPECT_EQ(pixelAt(color, 5, 6), kRed);
    EXPECT_EQ(pixelAt(color, 4, 6), 0u);
    EXPECT_EQ(dataBox(color), ImageBox(5, 6, 0, 4, 4, 1));

    // Nothing changed: the pixels stay as they are, even painted over.
    layer->clearContentChanged();
    // Blue over the whole area works as a tracer: a render that should not happen would clear it.
    fillBox(color, ImageBox(0, 0, 0, 12, 12, 1), kBlue);
    layer->refresh(false, true);
    EXPECT_FALSE(layer->isContentChanged());
    EXPECT_EQ(pixelAt(color, 0, 0), kBlue);
    // Forced: cleared and the base copied in again.
    layer->prepareImage(true, true);
    EXPECT_TRUE(layer->isContentChanged());
    EXPECT_EQ(pixelAt(color, 0, 0), 0u);
    // The last base pixel, at 5 + 3 and 6 + 3, shows that the copy is complete.
    EXPECT_EQ(pixelAt(color, 8, 9), kRed);
    // An active shape asks for a render.
    shape->setActive(true);
    EXPECT_TRUE(layer->needsRefresh());
}

// On a paint layer invertMask must change neither the shapes nor the content mark. On a mask layer
// it flips the active shapes and passes over the inactive ones, and a second call flips them back.
TEST_F(ShapeLayerTest, OnlyAMaskShapeLayerInverts) {
    ResourceRef<ShapeLayer> paint(newShapeLayer());
    ResourceRef<Shape> shape(newShape());
    paint->insertShape(shape.get(), nullptr);
    paint->invertMask();
    EXPECT_FALSE(shape->getParms()->inverted());
    EXPECT_FALSE(paint->isContentChanged());

    ResourceRef<ShapeLayer> mask(newShapeLayer(nullptr, ShapeMask, true));
    ResourceRef<Shape> on(newShape(ShapeMask)), off(newShape(ShapeMask));
    off->setActive(false);
    mask->insertShape(on.get(), nullptr);
    mask->insertShape(off.get(), on.get());
    mask->invertMask();
    EXPECT_TRUE(on->getParms()->inverted());
    EXPECT_FALSE(off->getParms()->inverted());
    EXPECT_TRUE(mask->isContentChanged());
    mask->invertMask();
    EXPECT_FALSE(on->getParms()->inverted());
}

// A shape layer's offset stays at zero whatever is set, applied, previewed or committed. Its
// pixels are rendered from shapes and a base that has an offset of its own.
TEST_F(ShapeLayerTest, OffsetsAndTransformsLeaveItAlone) {
    ResourceRef<ShapeLayer> layer(newShapeLayer());
    layer->setOffset(7, 8);
    CanvasTransform t = makeTransform(3, 4, 2, 2, 0, 0, 30);
    layer->applyTransform(t, 9, 10);
    LayerPlacement placement;
    placement.x = 11;
    placement.y = 12;
    layer->applyTransformRecord(placement);
    layer->beginProxy(0, 0);
    EXPECT_FALSE(layer->proxyActive);
    layer->previewTransform(t, 1, 1);
    layer->commitTransform(t, 1, 1);
    // Starting from -1 proves that the getters write their zeros.
    float x = -1, y = -1;
    layer->getOffset(&x, &y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    int32_t ix = -1, iy = -1;
    layer->getOffsetInt(&ix, &iy);
    EXPECT_EQ(ix, 0);
    EXPECT_EQ(iy, 0);
    EXPECT_EQ(layer->getOffsetX(), 0);
    // The field is read as well, since the getters could answer 0 while a stored offset remained.
    EXPECT_EQ(layer->offsetX, 0.0f);
    // normalizeOrigin only recomputes the bounds.
    fillBox(layer->colorImage.get(), ImageBox(3, 3, 0, 2, 2, 1), kRed);
    layer->normalizeOrigin();
    EXPECT_EQ(pixelAt(layer->colorImage.get(), 3, 3), kRed);
}

TEST_F(ShapeLayerTest, CopiesKeepHandlesNamesAndOrder) {
    ilImageRef base = filledImage(4, ImageBox(0, 0, 0, 2, 2, 1), kRed);
    ResourceRef<ShapeLayer> layer(newShapeLayer(base.get(), ShapePaint, false, 1, 2));
    ResourceRef<Shape> a(newShape()), b(newShape()), c(newShape());
    layer->insertShape(a.get(), nullptr);
    layer->insertShape(b.get(), a.get());
    layer->insertShape(c.get(), b.get());
    // Set before cloning, so that the copy has a particular value to carry over.
    b->getParms()->setStrokeOpacity(0.25f);
    ResourceRef<Layer> copy(layer->clone());
    ShapeLayer* shapes = ShapeLayer::asShapeLayer(copy.get());
    ASSERT_NE(shapes, nullptr);
    EXPECT_EQ(handles(*shapes), handles(*layer.get()));
    EXPECT_STREQ(copy->name, layer->name);
    EXPECT_EQ(copy->handle, layer->handle);
    // The base image is shared between the two layers, while shapes and parameters are duplicated.
    EXPECT_EQ(shapes->getBaseImage(), base.get());
    EXPECT_EQ(shapes->getBaseOffsetX(), 1);
    EXPECT_EQ(shapes->getBaseOffsetY(), 2);
    // The loop stops at the end of the shorter list; the comparison of handles above has already
    // shown that both are equally long. Separate parameters matter because editing a shape of the
    // copy would otherwise alter the original too.
    for (Shape *s = shapes->bottom(), *o = layer->bottom(); s && o; s = s->next, o = o->next) {
        EXPECT_NE(s, o);
        EXPECT_STREQ(s->name, o->name);
        // The copied shapes must point to their new layer, as removal and moving depend on that
        // link.
        EXPECT_EQ(s->layer, shapes);
        EXPECT_NE(s->getParms(), o->getParms());
    }
    EXPECT_EQ(shapes->findShapeByHandle(b->handle)->getParms()->strokeOpacity(), 0.25f);
    // The source list is untouched.
    EXPECT_EQ(a->next, b.get());
    EXPECT_EQ(b->next, c.get());
    EXPECT_EQ(a->layer, layer.get());
    // A copy of a plain layer is an empty shape layer.
    ResourceRef<Layer> plain(makeLayer());
    ResourceRef<ShapeLayer> fromPlain(new ShapeLayer(*plain.get()));
    EXPECT_EQ(fromPlain->shapeCount(), 0);
    EXPECT_NE(fromPlain->getFlags() & LayerFlags::Shape, 0u);
}

// The layer gives up its references when it goes. The shape kept by the test survives with a count
// of 1, and its links must be cleared, because next pointed to a shape that went with the layer.
TEST_F(ShapeLayerTest, DestructionReleasesTheShapes) {
    ResourceRef<Shape> kept(newShape());
    {
        ResourceRef<ShapeLayer> layer(newShapeLayer());
        layer->insertShape(kept.get(), nullptr);
        // Made with a count of 0, this shape has the layer as its sole owner.
        layer->insertShape(newShape(), kept.get());
        EXPECT_EQ(kept->getRefCount(), 2);
    }
    EXPECT_EQ(kept->getRefCount(), 1);
    EXPECT_EQ(kept->layer, nullptr);
    EXPECT_EQ(kept->next, nullptr);
}

// The position -2 places a new layer above the current one, so what is current decides whether an
// insert is allowed. The source image becomes the base of the new layer, with its offset kept
// beside it.
TEST_F(ShapeStackTest, AddLayerBuildsShapeLayers) {
    build("P");
    ilImageRef source = filledImage(4, ImageBox(1, 1, 0, 3, 3, 1), kRed);
    const LayerPosition warp = stack->addLayer(source.get(), nullptr, false, false, 0, true,
                                               ShapeWarp, -2, false, 4, 5, false);
    ShapeLayer* layer = asShapeLayer(stack->findLayer(warp));
    ASSERT_NE(layer, nullptr);
    // rfind limited to position 0 tests for a prefix; the running number behind it depends on how
    // many layers were made before.
    EXPECT_EQ(std::string(layer->name).rfind("WarpShapeLayer-", 0), 0u);
    ASSERT_NE(layer->getBaseImage(), nullptr);
    // The two must be separate images: a render clears the colour image and copies the base in
    // again, which would lose the base if they were one.
    EXPECT_NE(layer->getBaseImage(), layer->colorImage.get());
    EXPECT_EQ(pixelAt(layer->getBaseImage(), 2, 2), kRed);
    EXPECT_EQ(layer->getBaseOffsetX(), 4);
    EXPECT_EQ(layer->getBaseOffsetY(), 5);

    // A mask cannot join a shape layer's group: not above the warp layer.
    EXPECT_EQ(stack->insertShapeLayer(nullptr, true, false, ShapeMask, -2, 0, 0), -1);
    // With the plain layer current, the same request as before succeeds and the mask lands at
    // position 2.
    stack->setCurrentLayer(1, false, false);
    const LayerPosition mask = stack->insertShapeLayer(nullptr, true, false, ShapeMask, -2, 0, 0);
    EXPECT_EQ(mask, 2);
    ShapeLayer* maskLayer = asShapeLayer(stack->findLayer(mask));
    ASSERT_NE(maskLayer, nullptr);
    EXPECT_TRUE(maskLayer->isMask);
    // No source image was passed, so there is no base, just an empty image of 1 channel.
    EXPECT_EQ(maskLayer->getBaseImage(), nullptr);
    EXPECT_EQ(maskLayer->colorImage->getChannels(), 1);
}

// The stack finds shapes by handle across its layers, while addShape and removeShape also take the
// position of a layer. Each refused call must leave the lists as they were, because the later
// checks build on the same order.
TEST_F(ShapeStackTest, ShapesAreAddedFoundMovedAndRemovedByTheStack) {
    build("P");
    const LayerPosition first =
        stack->insertShapeLayer(nullptr, false, false, ShapePaint, -2, 0, 0);
    const LayerPosition second =
        stack->insertShapeLayer(nullptr, false, false, ShapePaint, -2, 0, 0);
    ShapeLayer* lower = asShapeLayer(stack->findLayer(first));
    ShapeLayer* upper = asShapeLayer(stack->findLayer(second));
    ASSERT_TRUE(lower && upper);
    ResourceRef<Shape> a(newShape()), b(newShape()), c(newShape());
    EXPECT_EQ(stack->addShape(a.get(), 1, first), a->handle);
    // Here position 1 means the bottom, unlike insertShapeAt, where 0 does. The layer goes from a
    // to a b and then to c a b.
    EXPECT_EQ(stack->addShape(b.get(), 99, first), b->handle); // past the end: the top
    EXPECT_EQ(stack->addShape(c.get(), 1, first), c->handle);  // the bottom
    EXPECT_EQ(handles(*lower), (std::vector<int32_t>{c->handle, a->handle, b->handle}));
    EXPECT_EQ(stack->addShape(a.get(), 1, 1), -1) << "not a shape layer";

    EXPECT_EQ(stack->findShapeNode(b->handle), b.get());
    EXPECT_EQ(stack->getShapeById(-9), nullptr);
    LayerPosition position = 0;
    int32_t index = 0;
    EXPECT_EQ(stack->locateShapeNode(a->handle, &position, &index), first);
    EXPECT_EQ(position, first);
    // In c a b the shape a is second, counted from 1 at the bottom.
    EXPECT_EQ(index, 2);
    EXPECT_EQ(stack->locateShapeNode(-9, &position, &index), -1);
    // A failed search overwrites both outputs with -1, so no earlier result is left in them.
    EXPECT_EQ(position, -1);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(stack->getShapeIndex(b->handle, first), 3);
    // The shape exists in the stack but not in this layer, which counts as not found.
    EXPECT_EQ(stack->getShapeIndex(b->handle, second), -1);

    // Next to a shape of the same layer, below it; then into the other
    // layer; then back above a shape.
    EXPECT_TRUE(stack->moveShape(b->handle, c->handle, false));
    EXPECT_EQ(handles(*lower), (std::vector<int32_t>{b->handle, c->handle, a->handle}));
    EXPECT_TRUE(stack->moveShapeToLayer(c->handle, upper->handle));
    EXPECT_EQ(handles(*upper), (std::vector<int32_t>{c->handle}));
    EXPECT_EQ(c->layer, upper);
    EXPECT_TRUE(stack->moveShape(a->handle, c->handle, true));
    EXPECT_EQ(handles(*upper), (std::vector<int32_t>{c->handle, a->handle}));
    EXPECT_EQ(handles(*lower), (std::vector<int32_t>{b->handle}));
    // Still 2 after changing layers: the old layer's reference is gone and the new one has taken
    // its own.
    EXPECT_EQ(a->getRefCount(), 2);
    // A shape cannot be its own neighbour, and the next call shows that a plain layer cannot
    // receive one.
    EXPECT_FALSE(stack->moveShape(a->handle, a->handle, true));
    EXPECT_FALSE(stack->moveShapeToLayer(a->handle, stack->findLayer(1)->handle));

    // The shape now lives in the upper layer, so naming the lower one must fail without removing
    // it.
    EXPECT_FALSE(stack->removeShape(a.get(), first));
    EXPECT_TRUE(stack->removeShape(a.get(), second));
    EXPECT_EQ(a->getRefCount(), 1);
}

TEST_F(ShapeStackTest, SwitchingAShapeRendersItsLayerAgain) {
    build("P");
    const LayerPosition p = stack->insertShapeLayer(nullptr, false, false, ShapePaint, -2, 0, 0);
    ShapeLayer* layer = asShapeLayer(stack->findLayer(p));
    ResourceRef<Shape> shape(newShape());
    stack->addShape(shape.get(), 1, p);
    // Rendering and clearing the mark first means that a mark found later can come from
    // setShapeFlag alone.
    layer->refresh(false, true);
    layer->clearContentChanged();
    stack->setShapeFlag(shape->handle, true, false); // no change
    EXPECT_FALSE(layer->isContentChanged());
    stack->setShapeFlag(shape->handle, false, true);
    EXPECT_FALSE(shape->isActive());
    // Rendered again; the redraw's composites have read the mark since.
    EXPECT_FALSE(layer->needsRefresh());
}

// Each kind of composite must clear the marks of the layers it has read and leave the others set,
// or a changed layer would be skipped by the composite still waiting for it. From the bottom the
// stack holds a plain layer, a warp layer, a plain layer and a warp layer.
TEST_F(ShapeStackTest, CompositesClearTheContentMark) {
    ilImageRef base = filledImage(4, ImageBox(0, 0, 0, 4, 4, 1), kRed);
    build("P");
    const LayerPosition below = stack->addLayer(base.get(), nullptr, false, false, 0, true,
                                                ShapeWarp, -2, false, 2, 2, false);
    build("P");
    const LayerPosition above = stack->addLayer(base.get(), nullptr, false, false, 0, true,
                                                ShapeWarp, -2, false, 6, 6, false);
    ShapeLayer* lower = asShapeLayer(stack->findLayer(below));
    ShapeLayer* upper = asShapeLayer(stack->findLayer(above));
    ASSERT_TRUE(lower && upper);
    // The plain layer between the two warp layers becomes current, so one of them falls into the
    // below composite and the other into the above composite.
    stack->setCurrentLayer(below + 1, false, false);

    // Forced, because an unchanged layer would not be rendered and would get no mark.
    lower->refresh(true, true);
    upper->refresh(true, true);
    stack->rebuildBelowComposite();
    EXPECT_FALSE(lower->isContentChanged());
    EXPECT_TRUE(upper->isContentChanged());
    // The below composite shows the lower layer's base at its offset.
    ASSERT_TRUE(stack->belowComposite);
    EXPECT_EQ(pixelAt(stack->belowComposite.get(), 2, 2), kRed);

    // The first composite cleared this mark, so it is set again to show that the above composite
    // leaves it alone.
    lower->refresh(true, true);
    stack->rebuildAboveComposite();
    EXPECT_FALSE(upper->isContentChanged());
    EXPECT_TRUE(lower->isContentChanged());
    ASSERT_TRUE(stack->aboveComposite);
    // The upper base covers columns 6 to 9 and the lower one 2 to 5, so red at (6, 6) can come
    // from the upper layer alone.
    EXPECT_EQ(pixelAt(stack->aboveComposite.get(), 6, 6), kRed);

    upper->refresh(true, true);
    ilImageRef flat;
    stack->flattenLayers(flat, 0x1FF);
    // Flattening reads both layers; the lower one still carried its mark from the refresh before
    // the above composite.
    EXPECT_FALSE(upper->isContentChanged());
    EXPECT_FALSE(lower->isContentChanged());

    // The display pass clears the current layer's mark.
    stack->setCurrentLayer(below, false, false);
    lower->refresh(true, true);
    // The region covers columns and rows 0 to 7 and so takes in the layer's base at 2 to 5.
    stack->addDirtyRegion(ImageBox(0, 0, 0, 8, 8, 1));
    stack->redraw();
    EXPECT_FALSE(lower->isContentChanged());
}
