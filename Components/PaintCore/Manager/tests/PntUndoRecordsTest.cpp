/*
 * Checks what the undo records do to layers, shapes and whole stacks when they are undone, redone
 * and released. A stroke record swaps the layer's colour image for a snapshot that reads through
 * to the older image, so successive strokes form a chain, and releasing the oldest folds its
 * pixels down and joins the rest to the image below. Combos group records, and stack records
 * exchange the whole stack in a slot. A break in the chain is reported on standard output, which
 * is why several tests capture it around a flush. Pointers to stacks and images are compared as
 * well as pixels, since undo must bring back the same objects.
 */
#include "Components/PaintCore/Manager/PntUndoStroke.h"

#include <cstdlib>
#include <vector>

#include "Components/PaintCore/Manager/PntUndoCombo.h"
#include "Components/PaintCore/Manager/PntUndoLayerStack.h"
#include "Components/PaintCore/Manager/PntUndoShape.h"
#include "Components/PaintCore/Manager/PntUndoShapeArray.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "UndoTestSupport.h"

using namespace managertest;

namespace {

constexpr uint32_t kUndoRed = 0xff0000ffu;
constexpr uint32_t kBlue = 0xffff0000u;

class PntUndoRecords : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        handle = newStack();
        stack = manager.getStack(handle);
        layer = addLayer(stack, makeLayer(0x1));
    }

    /// A stroke record of the current layer, appended to the list.
    PntUndoStroke* record() {
        // When this returns, the layer's colour image is the record's snapshot. A test that needs
        // the image of before must save its pointer first, and paint meant to be undone has to
        // come after this call.
        auto* r = new PntUndoStroke(&manager, handle, -2, stack, layer, layer->colorImage.get(),
                                    layer->stencilImage.get(), "OxrStroke");
        list->append(r);
        return r;
    }
    // Asks the layer for its image at each call, so the answer follows every swap made by undo and
    // redo.
    uint32_t at(int32_t x, int32_t y) { return pixelAt(layer->colorImage.get(), x, y); }

    int32_t handle = -1;
    LayerStack* stack = nullptr;
    Layer* layer = nullptr;
};

} // namespace

TEST(PntUndoOper, HandlesStartAtOneAndRiseForEveryRecord) {
    // The handle counter belongs to the process, and records made by earlier tests would have
    // moved it on. The threadsafe style starts the test program anew for the child, so the count
    // begins at 1 there; the child reports its result through the exit code.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto* first = new PntUndoCombo;
            first->ref();
            auto* second = new PntUndoCombo; // never appended anywhere
            second->ref();
            const bool ok = first->undoHandle() == 1 && second->undoHandle() == 2 &&
                            PntUndoOper::peekNextUndoHandle() == 3;
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(PntUndoRecords, StrokeUndoRedoUndoRestoresPixelsAndTruncatedOffset) {
    // The record keeps the offset cut towards zero, so 3.7 becomes 3 and -2.5 becomes -2; rounding
    // would give 4 and the floor -3.
    layer->setOffset(3.7f, -2.5f);
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 4, 4, 1), kUndoRed);
    ilImage* before = layer->colorImage.get();
    PntUndoStroke* r = record();
    EXPECT_NE(layer->colorImage.get(), before) << "the layer paints into the snapshot";
    EXPECT_EQ(at(1, 1), kUndoRed) << "the snapshot reads through to its seed";
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 4, 4, 1), kBlue);
    layer->setOffset(10, 11);

    bool changed = false;
    EXPECT_TRUE(r->undo(&changed));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(r->isUndone());
    EXPECT_EQ(layer->colorImage.get(), before) << "the very image of before";
    EXPECT_EQ(at(1, 1), kUndoRed);
    float x = 0, y = 0;
    layer->getOffset(&x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, -2);

    // The offset (10, 11) was set after the record was made, so redo can only know it because undo
    // noted the state it was replacing. The blue pixels return in the same way.
    r->redo(&changed);
    EXPECT_EQ(at(1, 1), kBlue);
    layer->getOffset(&x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 11);
    r->undo(nullptr);
    EXPECT_EQ(at(1, 1), kUndoRed);
    EXPECT_TRUE(manager.firstStrokeSinceInit);
}

TEST_F(PntUndoRecords, ARecordWhoseSlotHoldsAnotherStackChangesNothing) {
    ilImage* before = layer->colorImage.get();
    PntUndoStroke* r = record();
    ilImage* snapshot = layer->colorImage.get();
    ResourceRef<LayerStack> other(new LayerStack(handle, nullptr));
    // Holds the old stack while its slot is given to another one, because the layer is still read
    // below.
    ResourceRef<LayerStack> keep(stack);
    manager.replaceStack(other.get(), handle);
    bool changed = false;
    r->undo(&changed);
    EXPECT_FALSE(changed);
    // The record counts as undone even though it touched nothing; only the changed flag tells the
    // two outcomes apart.
    EXPECT_TRUE(r->isUndone());
    EXPECT_EQ(layer->colorImage.get(), snapshot);
    EXPECT_NE(layer->colorImage.get(), before);
    list->releaseAll(); // the records hold the old stack
}

TEST_F(PntUndoRecords, ReleasingTheOlderStrokeFoldsItIntoTheLayersImage) {
    ilImage* original = layer->colorImage.get();
    PntUndoStroke* first = record();
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 4, 4, 1), kUndoRed);
    PntUndoStroke* second = record();
    fillBox(layer->colorImage.get(), ImageBox(2, 2, 0, 4, 4, 1), kBlue);
    // The chain now runs from the second snapshot through the first to the original image.
    // Releasing the first record must take out the middle link without losing the red it holds.
    EXPECT_EQ(ilSmartImage::asSmartImage(second->colorSnapshot())->getSource(),
              first->colorSnapshot());

    testing::internal::CaptureStdout();
    EXPECT_TRUE(list->FlushUndoDatabase(first->undoHandle(), true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a sound chain prints nothing";
    EXPECT_EQ(ilSmartImage::asSmartImage(second->colorSnapshot())->getSource(), original);
    second->undo(nullptr);
    EXPECT_EQ(layer->colorImage.get(), original);
    // Red covers 0 to 3 and blue 2 to 5 on both axes. With the second stroke undone, (3, 3) shows
    // the red folded into the original, while (4, 4), which only blue reached, is empty.
    EXPECT_EQ(at(3, 3), kUndoRed) << "the first stroke stays";
    EXPECT_EQ(at(4, 4), 0u);
    second->redo(nullptr);
    EXPECT_EQ(at(4, 4), kBlue);
}

// Between two records of a layer its image can be replaced whole (a new
// selection mask is): the later record then reads through the new image,
// not the older record's. Releasing the older record folds nothing and
// loses no pixel; the chain is said to be broken only when something else
// still holds the older image (a layer that shows it, a record that
// restores it).
TEST_F(PntUndoRecords, ReleasingAStrokeWhoseLayerImageWasReplacedWholeKeepsEveryPixel) {
    for (const bool heldElsewhere : {false, true}) {
        SCOPED_TRACE(heldElsewhere ? "held elsewhere" : "held by the record alone");
        PntUndoStroke* first = record();
        // This extra reference plays the outside holder of the older image. In the first round it
        // is dropped before the flush, in the second it stays, and that alone decides whether the
        // message appears.
        ilImageRef painted(layer->colorImage.get());
        fillBox(painted.get(), ImageBox(0, 0, 0, 4, 4, 1), kUndoRed);
        ilImageRef replacement(new ilSmartImage(zeroPixelRGBA));
        fillBox(replacement.get(), ImageBox(0, 0, 0, 2, 2, 1), kBlue);
        layer->setColorImage(replacement.get());
        PntUndoStroke* second = record();
        fillBox(layer->colorImage.get(), ImageBox(6, 6, 0, 2, 2, 1), kBlue);
        if (!heldElsewhere)
            painted.reset();

        testing::internal::CaptureStdout();
        EXPECT_TRUE(list->FlushUndoDatabase(first->undoHandle(), true));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  heldElsewhere ? "PaintCore:Undo:Broken ilImage Chain\n" : "");
        if (heldElsewhere) {
            EXPECT_EQ(pixelAt(painted.get(), 1, 1), kUndoRed) << "the held image lost its pixels";
            EXPECT_EQ(pixelAt(painted.get(), 3, 3), kUndoRed);
        }
        EXPECT_EQ(ilSmartImage::asSmartImage(second->colorSnapshot())->getSource(),
                  replacement.get());
        // Undo returns to the replacement, blue at 0 and 1 only, so (3, 3) is empty although the
        // older image was red there. The second stroke lies at 6 and 7 and shows at (7, 7) after
        // redo.
        second->undo(nullptr);
        EXPECT_EQ(layer->colorImage.get(), replacement.get());
        EXPECT_EQ(at(1, 1), kBlue);
        EXPECT_EQ(at(3, 3), 0u);
        second->redo(nullptr);
        EXPECT_EQ(at(7, 7), kBlue);
        // Empties the list so that the next round's first record is again the oldest.
        list->releaseAll();
    }
}

TEST_F(PntUndoRecords, ReleasingAnUndoneRecordChangesNothing) {
    PntUndoStroke* first = record();
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 4, 4, 1), kUndoRed);
    PntUndoStroke* second = record();
    // The older record is undone while the newer one still reads through its snapshot. An undone
    // stroke is no longer part of the picture, so its release must not fold pixels down or give
    // the newer snapshot another source.
    first->undo(nullptr);
    ilImage* seedOfSecond = ilSmartImage::asSmartImage(second->colorSnapshot())->getSource();
    first->release(list);
    EXPECT_EQ(ilSmartImage::asSmartImage(second->colorSnapshot())->getSource(), seedOfSecond);
}

TEST_F(PntUndoRecords, ByteSizesAreTheBudgetEstimates) {
    PntUndoStroke* stroke = record();
    EXPECT_EQ(stroke->byteSize(), 1308);
    ResourceRef<Resource> shape(new Resource);
    auto* add = new PntUndoShapeAdd(&manager, handle, 1, stack, layer, 1, shape.get());
    // A record that goes into no list is held by a reference of the test's own, given back at the
    // end. The stroke is absent from that final loop because the list took it.
    add->ref();
    EXPECT_EQ(add->byteSize(), 1412);
    auto* empty = new PntUndoCombo;
    empty->ref();
    EXPECT_EQ(empty->byteSize(), 164);
    auto* combo = new PntUndoCombo(stroke, add);
    combo->ref();
    // A combo adds its own 164 to the sizes of its children, here 2884 in total.
    EXPECT_EQ(combo->byteSize(), 164 + 1308 + 1412);
    const int32_t handles[3] = {1, 2, 3};
    auto* array = new PntUndoShapeArray(&manager, handles, 3);
    array->ref();
    EXPECT_EQ(array->byteSize(), 1480);
    for (PntUndoOper* r : {static_cast<PntUndoOper*>(add), static_cast<PntUndoOper*>(empty),
                           static_cast<PntUndoOper*>(combo), static_cast<PntUndoOper*>(array)})
        r->unref();
}

TEST_F(PntUndoRecords, ACombosChildrenUndoFirstToLastAndRedoLastToFirst) {
    std::vector<std::string> journal;
    auto* a = new JournalRecord(&journal);
    auto* b = new JournalRecord(&journal);
    auto* nested = new PntUndoCombo;
    // Three records go in and two children come out, since the nested combo is not kept as one.
    // Undo runs in argument order, so whatever must be undone first has to be passed first.
    auto* combo = new PntUndoCombo(a, nested, b);
    combo->ref();
    EXPECT_EQ(combo->children().size(), 2u) << "a combo is no child";
    EXPECT_TRUE(combo->hasType("Journal"));
    combo->undo(nullptr);
    combo->redo(nullptr);
    const std::string ha = std::to_string(a->undoHandle()), hb = std::to_string(b->undoHandle());
    EXPECT_EQ(journal,
              (std::vector<std::string>{"undo " + ha, "undo " + hb, "redo " + hb, "redo " + ha}));
    combo->unref();
}

TEST_F(PntUndoRecords, AStrokeInsideACombosIsFoundAsTheNextOfItsLayer) {
    ilImage* original = layer->colorImage.get();
    PntUndoStroke* first = record();
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 4, 4, 1), kUndoRed);
    auto* inner = new PntUndoStroke(&manager, handle, -2, stack, layer, layer->colorImage.get(),
                                    layer->stencilImage.get(), "OxrStroke");
    auto* combo = new PntUndoCombo(inner);
    list->append(combo);
    // The search looks inside the combo and returns the stroke itself, not the combo around it.
    // Without that, releasing the first stroke would not find the snapshot that has to be joined
    // to the original image.
    EXPECT_EQ(first->matchKind(combo), inner);
    list->FlushUndoDatabase(first->undoHandle(), true);
    EXPECT_EQ(ilSmartImage::asSmartImage(inner->colorSnapshot())->getSource(), original);
    EXPECT_EQ(pixelAt(original, 1, 1), kUndoRed) << "the first stroke folded into the image";
}

TEST_F(PntUndoRecords, ReleasingAStrokeBeforeAFlipFoldsItWithoutBreakingTheChain) {
    // As a canvas flip runs: a stroke record of the layer (the clear made
    // before the flip), the flip on the whole stack, then a stroke.
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 6, 6, 1), kUndoRed);
    PntUndoStroke* first = record();
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 2, 2, 1), kBlue);
    // Copies the 256 pixels from (-8, -8) to (7, 7) through the layer's current image, so whole
    // states can be compared and not just single points.
    auto readAll = [](Layer* l) {
        std::vector<uint32_t> pixels(16 * 16);
        (void)l->colorImage->readRegion(-8, -8, 0, 16, 16, 1, pixels.data(), -8, -8, 0, 16, 16, 1,
                                        nullptr);
        return pixels;
    };
    const std::vector<uint32_t> beforeFlip = readAll(layer);
    manager.flipCanvas(true, true, handle);
    ASSERT_EQ(list->count(), 2);
    PntUndoOper* flip = list->records().back();
    // Stack and layer are looked up again, because recording a whole stack can leave a different
    // object in the slot, and the earlier pointers would then show the kept state.
    LayerStack* flippedStack = manager.getStack(handle);
    Layer* flipped = flippedStack->currentLayer;
    ASSERT_NE(flipped, nullptr);
    const std::vector<uint32_t> afterFlip = readAll(flipped);
    auto* second =
        new PntUndoStroke(&manager, handle, -2, flippedStack, flipped, flipped->colorImage.get(),
                          flipped->stencilImage.get(), "OxrStroke");
    list->append(second);
    // Paints the entire window that readAll covers, so any pixel that the undo fails to restore
    // shows up in the comparison.
    fillBox(flipped->colorImage.get(), ImageBox(-8, -8, 0, 16, 16, 1), kBlue);
    ASSERT_EQ(first->matchKind(second), second);

    testing::internal::CaptureStdout();
    EXPECT_TRUE(list->FlushUndoDatabase(first->undoHandle(), true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the chain holds through the flip";
    bool changed = false;
    // Newest first: the stroke is undone to reach the flipped picture, then the flip to reach the
    // one before it. Both must survive the release of the first record, whose pixels they were
    // built on.
    EXPECT_TRUE(list->undo(second->undoHandle(), &changed));
    EXPECT_EQ(readAll(manager.getStack(handle)->currentLayer), afterFlip);
    EXPECT_TRUE(list->undo(flip->undoHandle(), &changed));
    EXPECT_EQ(readAll(manager.getStack(handle)->currentLayer), beforeFlip)
        << "the state before the flip keeps its pixels";
}

namespace {

// A shape layer of the test: a list of shapes kept beside the layer.
struct FakeShapes {
    Layer* shapeLayer = nullptr;
    std::vector<Resource*> shapes;
    int32_t marks = 0;
    // The hooks capture nothing and find the test's shapes through this pointer, so it must be set
    // before a record calls any of them.
    static FakeShapes* active;
};
FakeShapes* FakeShapes::active = nullptr;

void installFakeShapeHooks() {
    ShapeRecordHooks& h = shapeRecordHooks();
    h.isShapeLayer = [](Layer* l) { return l == FakeShapes::active->shapeLayer; };
    // The number counts the shapes that stay in front. It is clamped to the list, so a negative
    // one inserts at the start and one past the end appends.
    h.insertShapeAt = [](Layer*, Resource* shape, int32_t after) {
        auto& v = FakeShapes::active->shapes;
        v.insert(v.begin() + std::min<size_t>(size_t(std::max(after, 0)), v.size()), shape);
    };
    h.removeShape = [](Layer*, Resource* shape) {
        auto& v = FakeShapes::active->shapes;
        v.erase(std::remove(v.begin(), v.end(), shape), v.end());
    };
    h.markShapeLayerChanged = [](Layer*) { FakeShapes::active->marks++; };
}

} // namespace

TEST_F(PntUndoRecords, ShapeRecordsPutTheShapeBackAtItsPosition) {
    FakeShapes fake;
    FakeShapes::active = &fake;
    fake.shapeLayer = layer;
    installFakeShapeHooks();
    ResourceRef<Resource> a(new Resource), b(new Resource), c(new Resource);
    fake.shapes = {a.get(), c.get()};
    // b was deleted from position 2.
    auto* del = new PntUndoShapeDelete(&manager, handle, 1, stack, layer, 2, b.get());
    del->ref();
    bool changed = false;
    del->undo(&changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(fake.shapes, (std::vector<Resource*>{a.get(), b.get(), c.get()}));
    del->redo(&changed);
    EXPECT_EQ(fake.shapes, (std::vector<Resource*>{a.get(), c.get()}));

    // On a layer that is not a shape layer nothing happens.
    fake.shapeLayer = nullptr;
    const int32_t marks = fake.marks;
    del->undo(&changed);
    EXPECT_EQ(fake.shapes.size(), 2u);
    EXPECT_EQ(fake.marks, marks);
    del->unref();
    // The hooks are shared by the whole process and reach a local object of this test, so they are
    // reset before it goes away.
    shapeRecordHooks() = ShapeRecordHooks();
}

TEST_F(PntUndoRecords, AShapeArrayDeleteChangesNothingUnlessEveryStackIsConfirmed) {
    FakeShapes fake;
    FakeShapes::active = &fake;
    fake.shapeLayer = layer;
    installFakeShapeHooks();
    const int32_t other = newStack();
    Layer* otherLayer = addLayer(manager.getStack(other), makeLayer(0x1));
    (void)otherLayer;
    ResourceRef<Resource> a(new Resource), b(new Resource);
    // Static storage lets the hooks below use these arrays without a capture. The shape ids 0 and
    // 1 serve directly as indexes into both.
    static int32_t stacks[2];
    static Resource* shapeOf[2];
    stacks[0] = handle;
    stacks[1] = other;
    shapeOf[0] = a.get();
    shapeOf[1] = b.get();
    shapeRecordHooks().locateShape = [](int32_t id, int32_t* pos, int32_t* layerPos,
                                        int32_t* stackHandle) {
        *pos = 1;
        *layerPos = 1;
        *stackHandle = stacks[id];
    };
    shapeRecordHooks().getShapeById = [](LayerStack*, int32_t id, int32_t) { return shapeOf[id]; };
    const int32_t ids[2] = {0, 1};
    auto* array = new PntUndoShapeArrayDelete(&manager, ids, 2);
    array->ref();
    ASSERT_EQ(array->entries().size(), 2u);
    EXPECT_EQ(array->entries()[1].stack, manager.getStack(other));

    // One unconfirmed stack blocks the whole record: shape a is not put back either, although its
    // own stack is confirmed.
    host.unconfirmedStacks.insert(other);
    array->undo(nullptr);
    EXPECT_TRUE(fake.shapes.empty()) << "no shape changes";
    host.unconfirmedStacks.clear();
    array->undo(nullptr);
    // With both confirmed, each entry is still tested by itself. The second layer is not the one
    // the hook accepts as a shape layer, so b is passed over.
    EXPECT_EQ(fake.shapes, std::vector<Resource*>{a.get()}) << "only the shape layer's shape";

    auto* same = new PntUndoShapeArray(&manager, ids, 2);
    same->ref();
    // The two records are of different kinds but name the same shapes, and the answer is the
    // record that was asked, not the argument.
    EXPECT_EQ(array->sameTarget(same), array);
    same->unref();
    array->unref();
    shapeRecordHooks() = ShapeRecordHooks();
}

TEST_F(PntUndoRecords, ALayerStackRecordPutsACopyIntoTheSlot) {
    PntUndoOper* r = manager.recordLayerStackUndo(-2, true);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name(), "OxrLayerStack");
    EXPECT_EQ(r->byteSize(), 1932);
    EXPECT_EQ(handed, std::vector<int32_t>{r->undoHandle()});
    auto* record = static_cast<PntUndoLayerStack*>(r);
    EXPECT_EQ(record->keptStack(), stack);
    // Recording moves the original stack into the record and leaves a copy in the slot. Later
    // edits must go through this newly fetched pointer, or they would alter the state kept for
    // undo.
    LayerStack* copy = manager.getStack(handle);
    EXPECT_EQ(copy, record->stackCopy());
    EXPECT_NE(copy, stack);
    EXPECT_EQ(manager.getCurrentStack(), copy);

    // An edit of the copy; undo brings the kept stack back, redo the copy.
    copy->removeAllLayers();
    bool changed = false;
    r->undo(&changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(manager.getStack(handle), stack);
    // The one layer proves that clearing the copy did not reach the kept stack.
    EXPECT_EQ(manager.getLayerCount(handle), 1);
    r->redo(&changed);
    EXPECT_EQ(manager.getStack(handle), copy);

    // Without the host's confirmation nothing is exchanged.
    host.unconfirmedStacks.insert(handle);
    r->undo(&changed);
    EXPECT_EQ(manager.getStack(handle), copy);
    host.unconfirmedStacks.clear();

    // The copy has lost its layers, so the current layer may be null and is tested before its
    // image is read. The stroke still counts in full: 164 + 1932 + 1308 = 3404.
    auto* stroke = new PntUndoStroke(
        &manager, handle, -2, copy, copy->currentLayer,
        copy->currentLayer ? copy->currentLayer->colorImage.get() : nullptr, nullptr, "OxrStroke");
    auto* combo = new PntUndoCombo(r, stroke);
    combo->ref();
    EXPECT_EQ(combo->byteSize(), 3404);
    combo->unref();
}

TEST_F(PntUndoRecords, DeletingTheCurrentStackIsRecordedOnce) {
    if (!manager.isUndoEnabled())
        GTEST_SKIP() << "undo is off in this process";
    const int32_t before = list->count();
    manager.deleteStack(-2);
    EXPECT_EQ(list->count(), before + 1);
    EXPECT_TRUE(list->isKind(handed.back(), "OxrLayerStack"));
    EXPECT_EQ(manager.getCurrentStack(), nullptr);
    EXPECT_EQ(manager.getStack(handle), nullptr);
}

TEST_F(PntUndoRecords, DeletingAnotherStackRecordsNothing) {
    const int32_t other = newStack();
    // Makes sure the stack about to be deleted is not the current one, which is the case that gets
    // no record.
    manager.setCurrentStack(handle);
    manager.deleteStack(other);
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(handed.empty());
}

// A merge keeps the stack as it was before for undo. That stack shows the
// lower layer as it was, not the merged picture: kept there, the merged
// picture would outlive its own record, and once the layer's picture was
// replaced whole (a warp gives it a new one) and painted on, letting the
// merge go would find its picture still held and report a broken chain.
TEST_F(PntUndoRecords, AMergeKeepsTheLowerLayerAsItWasAndLetsGoQuietlyAfterAReplacedPicture) {
    fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, 4, 4, 1), kUndoRed);
    ilImage* before = layer->colorImage.get();
    Layer* upper = addLayer(stack, makeLayer(0x1));
    fillBox(upper->colorImage.get(), ImageBox(6, 6, 0, 2, 2, 1), kBlue);
    manager.setCurrentLayer(2, handle, false, false);
    manager.mergeLayerDown(upper->handle);
    ASSERT_EQ(list->records().size(), 1u);
    auto* combo = dynamic_cast<PntUndoCombo*>(list->records().front());
    ASSERT_NE(combo, nullptr);
    PntUndoLayerStack* kept = nullptr;
    // The stack record is picked out by its type, so the test does not depend on its place among
    // the children.
    for (PntUndoOper* child : combo->children())
        if (auto* s = dynamic_cast<PntUndoLayerStack*>(child))
            kept = s;
    ASSERT_NE(kept, nullptr);
    LayerStack* live = manager.getStack(handle);
    ASSERT_EQ(live->getLayerCount(), 1);
    Layer* merged = live->currentLayer;
    // The merged picture has red from the lower layer at 0 to 3 and blue from the upper one at 6
    // and 7. The kept lower layer must lack the blue, which the check at (7, 7) below relies on.
    EXPECT_EQ(pixelAt(merged->colorImage.get(), 1, 1), kUndoRed);
    EXPECT_EQ(pixelAt(merged->colorImage.get(), 7, 7), kBlue);
    Layer* lowerKept = kept->keptStack()->findLayer(1);
    ASSERT_NE(lowerKept, nullptr);
    EXPECT_EQ(lowerKept->colorImage.get(), before) << "the kept stack shows the merged picture";
    EXPECT_EQ(pixelAt(lowerKept->colorImage.get(), 7, 7), 0u);

    // The layer's picture replaced whole, then a stroke on it.
    ilImageRef replacement(new ilSmartImage(zeroPixelRGBA));
    fillBox(replacement.get(), ImageBox(0, 0, 0, 2, 2, 1), kBlue);
    merged->setColorImage(replacement.get());
    auto* stroke = new PntUndoStroke(&manager, handle, -2, live, merged,
                                     merged->colorImage.get(), merged->stencilImage.get(),
                                     "OxrStroke");
    list->append(stroke);
    fillBox(merged->colorImage.get(), ImageBox(9, 9, 0, 1, 1, 1), kBlue);

    // Undo and redo of the merge, then the merge let go.
    bool changed = false;
    // Undo goes from the stroke back to the merge and redo the other way round, because the
    // stroke's layer belongs to the merged stack, which has to be in the slot when the stroke is
    // applied.
    stroke->undo(&changed);
    combo->undo(&changed);
    EXPECT_EQ(manager.getLayerCount(handle), 2);
    EXPECT_EQ(pixelAt(manager.getStack(handle)->findLayer(1)->colorImage.get(), 7, 7), 0u);
    EXPECT_EQ(pixelAt(manager.getStack(handle)->findLayer(1)->colorImage.get(), 1, 1), kUndoRed);
    combo->redo(&changed);
    stroke->redo(&changed);
    EXPECT_EQ(manager.getLayerCount(handle), 1);
    EXPECT_EQ(pixelAt(manager.getStack(handle)->currentLayer->colorImage.get(), 9, 9), kBlue);
    testing::internal::CaptureStdout();
    // The merge is now the oldest record, so this flush really releases it. Silence on standard
    // output and the stroke's pixel at (9, 9) show that the newer record did not depend on it.
    EXPECT_TRUE(list->FlushUndoDatabase(combo->undoHandle(), true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(pixelAt(manager.getStack(handle)->currentLayer->colorImage.get(), 9, 9), kBlue);
    list->releaseAll();
}
