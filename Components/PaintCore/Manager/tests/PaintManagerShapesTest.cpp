// The paint manager's shape entries: lookups by handle, adding shapes (with
// the shape layers made for them and the refusals), deleting and moving
// them, and the undo records they leave.
#include "Components/PaintCore/Manager/PaintManager.h"

#include <string>
#include <vector>

#include "Components/PaintCore/Brushes/Shape.h"
#include "Components/PaintCore/Brushes/ShapeImageParms.h"
#include "Components/PaintCore/Layers/ShapeLayer.h"
#include "Components/PaintCore/Manager/PntUndoShape.h"
#include "UndoTestSupport.h"

using namespace managertest;

namespace {

// The tests pass these as plain int32_t to ShapeImageParms and createShapeLayer, so the numbers
// themselves matter, not the names.
enum Kind { kPaint = 0, kMask = 1, kStencil = 2, kWarp = 3 };

// The third and sixth arguments are the depth position and extent: a flat box starts at 0 and is 1
// deep, since a depth of 0 would hold no pixels.
ImageBox shapeBox(int32_t x, int32_t y, int32_t w, int32_t h) {
    return ImageBox(x, y, 0, w, h, 1);
}

// Each test starts with one stack whose single layer, at position 1, is a plain one holding a
// small opaque patch. Tests build shapes through add(), usually unrecorded when they are only
// preparation, and then judge an operation by its result, the stack's layer count and the newest
// undo record.
class PaintManagerShapes : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        handle = newStack(); // a 32 x 24 canvas
        plain = addLayer(stack(), makeLayer(0xA1));
        // The patch covers columns and rows 2 to 5, so pixel (3, 3) lies inside it; the warp layer
        // test looks for that pixel in the copied image.
        fillBox(plain->colorImage.get(), shapeBox(2, 2, 4, 4), 0xFF0000FFu);
    }

    // Looked up at each call instead of being kept, because handle can be pointed at another
    // stack, as the refusal test does, and because the stack object in a slot can be replaced.
    LayerStack* stack() { return manager.getStack(handle); }
    /// A shape of the kind onto the layer at the position (recorded); its
    /// handle.
    int32_t add(int32_t kind, int32_t position, bool record = true, int32_t index = 0x7fff) {
        // The default index 0x7fff lies far past the shapes used here and so appends: onto a layer
        // with one shape, the new shape gets index 2.
        ResourceRef<ShapeImageParms> description(new ShapeImageParms(kind));
        return manager.addShape(description.get(), index, record, position, handle);
    }
    /// The position of the layer holding the shape; -1 when none does.
    int32_t layerOf(int32_t shapeHandle) {
        // locateShape searches all stacks, and this helper drops the slot it reports. The position
        // is therefore only meaningful together with the stack the test knows the shape to be in.
        int32_t index = -1, position = -1, slot = -1;
        manager.locateShape(shapeHandle, &index, &position, &slot);
        return position;
    }
    // Shape a has index 1 and b index 2 in the layer at position. Neither add leaves an undo
    // record, so a test may count records from zero.
    struct TwoShapes {
        int32_t a, b, position;
    };
    /// Two paint shapes (unrecorded) in a new paint shape layer.
    TwoShapes twoPaintShapes() {
        // Position 1 is the plain layer, so this add makes a shape layer. Its position has to be
        // read before b is added, because b must be aimed at that layer to join it.
        const int32_t a = add(kPaint, 1, false);
        const int32_t position = layerOf(a);
        return {a, add(kPaint, position, false), position};
    }
    // A handle identifies the layer even when a layer inserted beside it shifts the positions,
    // which is what the stencil test relies on.
    int32_t currentHandle() { return stack()->currentLayer->handle; }
    // The undone handle stays in handed. A test that undoes two steps must pop it in between, or
    // the same record would be undone again.
    bool undoLast() {
        bool changed = false;
        return list->undo(handed.back(), &changed);
    }
    /// The types of the last record.
    bool lastIs(const char* type) { return !handed.empty() && list->isKind(handed.back(), type); }

    int32_t handle = -1;
    Layer* plain = nullptr;
};

} // namespace

// ---------------------------------------------------------------------------
// Lookups

TEST_F(PaintManagerShapes, ShapesAreFoundByHandleInEveryStack) {
    const int32_t first = add(kPaint, 1, false);
    ASSERT_NE(first, -1);
    const int32_t position = layerOf(first);
    ASSERT_NE(position, -1);
    const int32_t second = add(kPaint, position, false);
    EXPECT_EQ(layerOf(second), position) << "a paint shape layer takes the next paint shape";

    int32_t index = -1, at = -1, slot = -1;
    manager.locateShape(second, &index, &at, &slot);
    // Shapes count from 1 within their layer, so the second one has index 2 and -1 is free to mean
    // that the shape is not there.
    EXPECT_EQ(index, 2);
    EXPECT_EQ(at, position);
    EXPECT_EQ(slot, handle);
    EXPECT_EQ(manager.getShapeIndex(first, position, handle), 1);
    EXPECT_EQ(manager.getShapeIndex(first, 1, handle), -1) << "not on the plain layer";
    EXPECT_EQ(manager.getLayerShapeCount(position, handle), 2);
    EXPECT_EQ(manager.getLayerShapeCount(1, handle), 0);
    EXPECT_TRUE(manager.layerHasShapes(position, handle));
    EXPECT_EQ(manager.getLayerShape(position, handle)->handle, first);
    EXPECT_EQ(manager.getLayerShape2(position, handle)->handle, second);
    EXPECT_EQ(manager.getLayerShape(1, handle), nullptr);
    // The lookup confined to one layer and the search through all stacks must end at the same
    // object, not at equal copies.
    EXPECT_EQ(manager.getShapeById(second, position, handle),
              manager.findShapeNodeAnywhere(second));
    EXPECT_FALSE(manager.isWarpShapeLayer(position, handle));
    // hasShapes takes a layer handle, unlike layerHasShapes, which takes a position and a stack.
    EXPECT_TRUE(manager.hasShapes(stack()->findLayer(position)->handle));
    EXPECT_FALSE(manager.hasShapes(plain->handle));

    // A shape in a second stack is found there, slots in order.
    const int32_t other = newStack();
    addLayer(manager.getStack(other), makeLayer(0xA1));
    ResourceRef<ShapeImageParms> warp(new ShapeImageParms(kWarp));
    const int32_t far = manager.addShape(warp.get(), 1, false, 1, other);
    ASSERT_NE(far, -1);
    manager.locateShape(far, &index, &at, &slot);
    EXPECT_EQ(slot, other);
    // The count starts again in each layer, so this index is 1 although the first stack already
    // holds two shapes.
    EXPECT_EQ(index, 1);
    // The position in at now belongs to the second stack, so it must be passed with other and not
    // with handle.
    EXPECT_TRUE(manager.isWarpShapeLayer(at, other));

    // No stack holds a handle that was never given.
    manager.locateShape(far + 100, &index, &at, &slot);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(at, -1);
    // A failed search leaves the slot at 511, the last slot number, and not at -1. Only the index
    // or the position tells that nothing was found.
    EXPECT_EQ(slot, 511);
    EXPECT_EQ(manager.findShapeNodeAnywhere(far + 100), nullptr);
    EXPECT_EQ(manager.getShapeName(far + 100), nullptr);
    EXPECT_FALSE(manager.getShapeFlag(far + 100));
}

TEST_F(PaintManagerShapes, NamesAreCutToSixtyThreeCharacters) {
    const int32_t id = add(kPaint, 1, false);
    char expected[16];
    // The default name carries the handle as eight hexadecimal digits: 6 + 8 characters and the
    // terminator take 15 of the 16 bytes.
    std::snprintf(expected, sizeof expected, "Shape-%08X", unsigned(id));
    EXPECT_STREQ(manager.getShapeName(id), expected);
    // The counter is set up after the add, so it sees the renaming alone.
    SignalCounter changes(manager.layersChangedSignal);
    // Seventy characters are seven more than the name keeps, so the last seven must be lost.
    const std::string longName(70, 'n');
    manager.setShapeName(longName.c_str(), id);
    EXPECT_EQ(std::string(manager.getShapeName(id)), longName.substr(0, 63));
    EXPECT_EQ(changes.count(), 1) << "the stack tells that its layers changed";
    // A null name is ignored; it does not clear the name the shape already has.
    manager.setShapeName(nullptr, id);
    EXPECT_EQ(std::string(manager.getShapeName(id)), longName.substr(0, 63));
}

TEST_F(PaintManagerShapes, FlagsSwitchShapesOnAndOff) {
    const int32_t id = add(kPaint, 1, false);
    EXPECT_TRUE(manager.getShapeFlag(id));
    // The last argument is true here and false in the next call, and the flag has to switch in
    // both cases.
    manager.setShapeFlag(id, false, true);
    EXPECT_FALSE(manager.getShapeFlag(id));
    manager.setShapeFlag(id, true, false);
    EXPECT_TRUE(manager.getShapeFlag(id));
}

TEST_F(PaintManagerShapes, ShapesAskTheCanvasBoxInTheirLayersCoordinates) {
    // With the layer at (5, 3) on the canvas, the canvas corner lies at 0 - 5 = -5 and 0 - 3 = -3
    // in layer coordinates. The size stays that of the canvas, not of the layer's patch.
    plain->setOffset(5, 3);
    const ImageBox canvas = manager.layerCanvasBox(plain->handle);
    EXPECT_EQ(canvas.x, -5);
    EXPECT_EQ(canvas.y, -3);
    EXPECT_EQ(canvas.nx, 32);
    EXPECT_EQ(canvas.ny, 24);
    EXPECT_EQ(manager.layerCanvasBox(-2).x, -5) << "-2 is the current layer";
    // An unknown layer handle yields an empty box, so a caller can tell it from a real canvas.
    EXPECT_TRUE(manager.layerCanvasBox(123456).isEmpty());

    int32_t x = -1, y = -1, w = -1, h = -1;
    manager.stackCanvasBounds(&x, &y, &w, &h, handle);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 24);
    // Starting from ones makes sure that the zero sum comes from values the manager wrote.
    float colour[4] = {1, 1, 1, 1};
    manager.getWarpGridColor(colour);
    EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 0.0f);
    EXPECT_EQ(manager.warpGridOpacity(), 0.5f);
}

// ---------------------------------------------------------------------------
// Adding

TEST_F(PaintManagerShapes, EachRefusalIsReportedOnceAndChangesNothing) {
    // The layer the shape is offered to, built by a first shape of a kind
    // onto a plain layer (-1: a plain mask layer).
    const struct {
        // The kind of the shape that builds the target layer, or -1 for a mask layer without any
        // shapes.
        int32_t layerKind;
        int32_t shapeKind;
        const char* text;
    } cases[] = {
        {-1, kWarp, "Cannot warp a shape or mask layer.\n"},
        {kPaint, kWarp, "Cannot warp a shape or mask layer.\n"},
        {kPaint, kStencil, "Cannot create shape stencil into a shape layer.\n"},
        {kMask, kStencil, "Cannot create shape stencil into a shape mask layer.\n"},
        {kWarp, kStencil, "Cannot create shape stencil into a warp layer.\n"},
        {kPaint, kMask, "Cannot create shape mask into a shape layer.\n"},
        {kStencil, kMask, "Cannot create shape mask into a shape stencil layer.\n"},
        {kWarp, kMask, "Cannot create shape mask into a warp layer.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh stack for each case keeps the layers of one case out of the next. From here on
        // the fixture's plain layer is no longer in the stack that handle names.
        handle = newStack();
        addLayer(stack(), makeLayer(0xA1));
        int32_t target = 1;
        if (c.layerKind == -1) {
            addLayer(stack(), makeLayer(0xA1, true));
            // The mask layer was added second, above the plain one, so it sits at position 2.
            target = 2;
        } else {
            // Building the target unrecorded keeps the undo list free of records that have nothing
            // to do with the refusal.
            target = layerOf(add(c.layerKind, 1, false));
            ASSERT_NE(target, -1);
        }
        // Whatever the preparation reported is dropped, so the exact comparison below sees only
        // the refusal.
        host.reports.clear();
        host.reportPlaces.clear();
        const int32_t layers = stack()->getLayerCount();
        const int32_t shapes = manager.getLayerShapeCount(target, handle);
        const int32_t records = list->count();
        // The address is kept as well as the counts, because a stack swapped for another with the
        // same number of layers and shapes would pass the counts.
        LayerStack* before = stack();

        // This add asks for recording, so an undo record made before the refusal would show up in
        // the list's count.
        EXPECT_EQ(add(c.shapeKind, target), -1);
        EXPECT_EQ(host.reports, std::vector<std::string>{c.text});
        EXPECT_EQ(host.reportPlaces, (std::vector<std::vector<int32_t>>{{-1, -1, 16}}));
        EXPECT_EQ(stack(), before) << "no stack record";
        EXPECT_EQ(stack()->getLayerCount(), layers);
        EXPECT_EQ(manager.getLayerShapeCount(target, handle), shapes);
        EXPECT_EQ(list->count(), records);
    }
}

TEST_F(PaintManagerShapes, AStencilShapeOntoAPlainLayerMakesAStencilShapeLayer) {
    const int32_t current = currentHandle();
    const int32_t id = add(kStencil, 1);
    ASSERT_NE(id, -1);
    ASSERT_EQ(stack()->getLayerCount(), 2);
    Layer* made = stack()->findLayer(layerOf(id));
    ASSERT_NE(asShapeLayer(made), nullptr);
    EXPECT_TRUE(made->isStencil);
    EXPECT_FALSE(made->isMask);
    EXPECT_EQ(currentHandle(), current) << "the plain layer stays current";
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(lastIs("OxrCombo"));
    // The combo answers to its own type and to the types of the records inside it. That is why a
    // lone record is recognised below by two checks: it has the shape type and is not a combo.
    const PntUndoOper* combo = list->find(handed.back());
    EXPECT_TRUE(combo->hasType("OxrLayerStack"));
    EXPECT_TRUE(combo->hasType("OxrShapeAdd"));

    // A second stencil shape goes into that layer, with a lone record.
    const int32_t second = add(kStencil, layerOf(id));
    EXPECT_EQ(layerOf(second), layerOf(id));
    EXPECT_TRUE(lastIs("OxrShapeAdd"));
    EXPECT_FALSE(lastIs("OxrCombo"));

    // Undo of both: the shape leaves, then the layer.
    ASSERT_TRUE(undoLast());
    EXPECT_EQ(manager.findShapeNodeAnywhere(second), nullptr);
    // Taking the second shape's handle off makes the combo the newest record again.
    handed.pop_back();
    ASSERT_TRUE(undoLast());
    // One undo of the combo removes the shape and the layer made for it, leaving the plain layer
    // alone.
    EXPECT_EQ(stack()->getLayerCount(), 1);
    EXPECT_EQ(manager.findShapeNodeAnywhere(id), nullptr);
}

TEST_F(PaintManagerShapes, PaintAndWarpShapesMakeTheirLayersAboveTheCurrentOne) {
    const int32_t paint = add(kPaint, 1);
    const int32_t paintLayer = layerOf(paint);
    EXPECT_EQ(paintLayer, 2);
    EXPECT_TRUE(lastIs("OxrCombo"));
    // Index 1 is held by the first paint shape, so the new shape has to be inserted before it
    // instead of being appended.
    const int32_t onto = add(kPaint, paintLayer, true, 1);
    EXPECT_TRUE(lastIs("OxrShapeAdd"));
    EXPECT_FALSE(lastIs("OxrCombo"));
    EXPECT_EQ(manager.getShapeIndex(onto, paintLayer, handle), 1) << "at the index asked";

    // A warp layer keeps a copy of the current layer's pixels to warp.
    manager.setCurrentLayer(1, handle, false, false);
    const int32_t warp = add(kWarp, 1, false);
    ShapeLayer* warpLayer = asShapeLayer(stack()->findLayer(layerOf(warp)));
    ASSERT_NE(warpLayer, nullptr);
    EXPECT_TRUE(manager.isWarpShapeLayer(layerOf(warp), handle));
    ASSERT_NE(warpLayer->getBaseImage(), nullptr);
    // The copied image has its own origin, so canvas pixel (3, 3) is read at 3 minus the base
    // offset on both axes. The value is the colour of the patch from SetUp.
    EXPECT_EQ(pixelAt(warpLayer->getBaseImage(), 3 - warpLayer->getBaseOffsetX(),
                      3 - warpLayer->getBaseOffsetY()),
              0xFF0000FFu);
    const int32_t records = list->count();
    // A warp layer accepts a further warp shape and makes no second layer for it.
    EXPECT_EQ(layerOf(add(kWarp, layerOf(warp), false)), layerOf(warp));
    EXPECT_EQ(list->count(), records) << "unrecorded";
}

TEST_F(PaintManagerShapes, WithoutAStackOrLayerNothingIsAdded) {
    // The stack has one layer, so position 5 names none.
    EXPECT_EQ(add(kPaint, 5), -1);
    ResourceRef<ShapeImageParms> description(new ShapeImageParms(kPaint));
    // Slot 7 holds no stack; the same slot is tried below for making a shape layer.
    EXPECT_EQ(manager.addShape(description.get(), 1, true, 1, 7), -1);
    EXPECT_EQ(manager.addShape(nullptr, 1, true, 1, handle), -1);
    EXPECT_EQ(manager.createShapeLayer(7, kPaint), -1);
    EXPECT_EQ(list->count(), 0);
    // A missing stack, layer or description fails silently with -1, unlike the refusals by kind,
    // which send the host a message.
    EXPECT_TRUE(host.reports.empty());
}

// ---------------------------------------------------------------------------
// Deleting

TEST_F(PaintManagerShapes, DeletingTheLastShapeRemovesItsLayerWithACombo) {
    const auto [a, b, position] = twoPaintShapes();
    ASSERT_EQ(list->count(), 0);

    // Shape b goes first while a still occupies the layer, so the layer stays and the record is
    // for the shape alone.
    EXPECT_TRUE(manager.deleteShape(manager.findShapeNodeAnywhere(b), position, handle, true,
                                    true));
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(lastIs("OxrShapeDelete"));
    EXPECT_FALSE(lastIs("OxrCombo"));
    EXPECT_EQ(stack()->getLayerCount(), 2);

    EXPECT_TRUE(manager.deleteShape(manager.findShapeNodeAnywhere(a), position, handle, true,
                                    true));
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(lastIs("OxrCombo"));
    EXPECT_TRUE(list->find(handed.back())->hasType("OxrLayerStack"));
    EXPECT_TRUE(list->find(handed.back())->hasType("OxrShapeDelete"));
    EXPECT_EQ(stack()->getLayerCount(), 1) << "the empty shape layer is gone";

    // Undo brings the layer back with its shape, then the other shape.
    ASSERT_TRUE(undoLast());
    EXPECT_EQ(stack()->getLayerCount(), 2);
    // The restored shape is found under its old handle, so handles kept elsewhere are valid again
    // after the undo.
    EXPECT_EQ(layerOf(a), position);
    handed.pop_back();
    ASSERT_TRUE(undoLast());
    EXPECT_EQ(manager.getLayerShapeCount(position, handle), 2);
    // Shape b returns to its old index behind a, not merely to the layer.
    EXPECT_EQ(manager.getShapeIndex(b, position, handle), 2);
}

TEST_F(PaintManagerShapes, AShapeThatIsNotThereIsNotDeleted) {
    const int32_t a = add(kPaint, 1, false);
    Shape* shape = manager.findShapeNodeAnywhere(a);
    // The shape exists, but the deletion also requires that the layer named in the call holds it.
    // A mismatch returns false and records nothing.
    EXPECT_FALSE(manager.deleteShape(shape, 1, handle, true, true)) << "not on the plain layer";
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(manager.deleteShape(shape, layerOf(a), 9, true, true)) << "no stack";
    EXPECT_EQ(layerOf(a), 2);
}

TEST_F(PaintManagerShapes, DeletingShapesAtOnceRemovesEmptiedLayers) {
    EXPECT_FALSE(manager.deleteShapes(nullptr, 0, true, true));
    const int32_t none[1] = {1};
    EXPECT_FALSE(manager.deleteShapes(none, 0, true, true));
    EXPECT_EQ(list->count(), 0);

    // Undo is suspended during the preparation, so that the newest record looked at below is one
    // left by the deletions.
    manager.setUndoSuspended(true);
    const int32_t a = add(kPaint, 1);
    const int32_t b = add(kPaint, layerOf(a));
    // The plain layer is made current again before the stencil shape is offered to it, which gives
    // the third layer.
    manager.setCurrentLayer(1, handle, false, false);
    const int32_t c = add(kStencil, 1);
    manager.setUndoSuspended(false);
    ASSERT_EQ(stack()->getLayerCount(), 3);

    // One shape of the paint layer: the array record alone.
    const int32_t one[1] = {a};
    EXPECT_TRUE(manager.deleteShapes(one, 1, true, true));
    EXPECT_TRUE(lastIs("OxrShapeArrayDelete"));
    EXPECT_FALSE(lastIs("OxrCombo"));
    EXPECT_EQ(stack()->getLayerCount(), 3);

    // The rest empties both shape layers: one stack record and the array.
    const int32_t rest[3] = {b, c, 999999};
    // The unknown handle 999999 is passed over without failing the call or keeping b and c from
    // being deleted.
    EXPECT_TRUE(manager.deleteShapes(rest, 3, true, true));
    EXPECT_TRUE(lastIs("OxrCombo"));
    EXPECT_TRUE(list->find(handed.back())->hasType("OxrLayerStack"));
    EXPECT_TRUE(list->find(handed.back())->hasType("OxrShapeArrayDelete"));
    EXPECT_EQ(stack()->getLayerCount(), 1);

    ASSERT_TRUE(undoLast());
    // A single undo brings both emptied layers back, taking the count from 1 to 3.
    EXPECT_EQ(stack()->getLayerCount(), 3);
    EXPECT_NE(manager.findShapeNodeAnywhere(b), nullptr);
    EXPECT_NE(manager.findShapeNodeAnywhere(c), nullptr);
}

// ---------------------------------------------------------------------------
// Moving

TEST_F(PaintManagerShapes, ShapesMoveWithinTheCurrentStack) {
    const auto [a, b, position] = twoPaintShapes();

    // Moving b onto a puts it at a's index, 1. The change is recorded as a whole stack, not as a
    // shape record.
    EXPECT_TRUE(manager.moveShape(b, a, false));
    EXPECT_EQ(manager.getShapeIndex(b, position, handle), 1);
    EXPECT_TRUE(lastIs("OxrLayerStack"));
    ASSERT_TRUE(undoLast());
    EXPECT_EQ(manager.getShapeIndex(b, position, handle), 2);

    EXPECT_FALSE(manager.moveShape(a, 999999, true));
    // A shape of another stack: not the current one.
    const int32_t other = newStack();
    addLayer(manager.getStack(other), makeLayer(0xA1));
    ResourceRef<ShapeImageParms> description(new ShapeImageParms(kPaint));
    const int32_t far = manager.addShape(description.get(), 1, false, 1, other);
    // Making a stack also makes it current, so the first stack has to be chosen again. Otherwise
    // far would be the shape inside the current stack and a the foreign one.
    manager.setCurrentStack(handle);
    EXPECT_FALSE(manager.moveShape(a, far, true));
    // Position 2 of the other stack is the shape layer made for far, so the refusal is due to the
    // stack and not to the kind of layer.
    EXPECT_FALSE(manager.moveShapeToLayer(a, manager.getStack(other)->findLayer(2)->handle));
    EXPECT_EQ(layerOf(a), position);

    // To the top of another shape layer of the same stack.
    manager.setCurrentLayer(1, handle, false, false);
    const int32_t c = add(kStencil, 1, false);
    // The position is asked for after the add, since the new layer's place among the others is the
    // manager's choice.
    const int32_t stencilLayer = layerOf(c);
    EXPECT_TRUE(manager.moveShapeToLayer(a, stack()->findLayer(stencilLayer)->handle));
    EXPECT_EQ(layerOf(a), stencilLayer);
    // Shape c already holds index 1, so a arrives on top of it at 2. A paint shape is accepted by
    // a stencil layer here.
    EXPECT_EQ(manager.getShapeIndex(a, stencilLayer, handle), 2);
}
