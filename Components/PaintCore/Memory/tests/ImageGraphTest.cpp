/*
 * Exercises the image graph and the two kinds of reference counting beside it. setInput links a
 * reader to an input under a key and records the reader as a dependent of that input; markAltered
 * then travels from inputs to readers, and validate works the other way, inputs first. A mark that
 * finds changes already pending is not passed on again, so the tests validate before they count
 * marks. The counters in GraphImage and the log in CountedResource make these calls and their
 * order visible.
 */
#include "Components/PaintCore/Memory/ilLink.h"

#include <vector>

#include <gtest/gtest.h>

#include "Components/PaintCore/Memory/Resource.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

namespace {

/// A minimal concrete image that counts its updates and alterations.
class GraphImage : public ilImage {
public:
    // slots limits the keys that setInput accepts: with 2, keys 0 and 1 are valid.
    explicit GraphImage(int32_t slots = 4, int* deleted = nullptr) : deleted_(deleted) {
        inputSlots = slots;
    }
    // Reports the destruction through the caller's counter, which therefore has to outlive the
    // image.
    ~GraphImage() override {
        if (deleted_)
            ++*deleted_;
    }
    // Both region calls are stubs that move no pixels; they are here to make the class concrete.
    int32_t readRegion(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, void*, int32_t,
                       int32_t, int32_t, int32_t, int32_t, int32_t, const PixelLayout*) override {
        return 0;
    }
    int32_t writeRegion(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, void*, int32_t,
                        int32_t, int32_t, int32_t, int32_t, int32_t, const PixelLayout*) override {
        return 0;
    }
    void onAltered() override { ++altered; }
    // Counts the call and still runs the base update, so that counting does not replace the base
    // behaviour.
    void update() override {
        ++updates;
        ilImage::update();
    }
    int updates = 0;
    int altered = 0;

private:
    int* deleted_;
};

/// Counts how often a sink is marked: altered counts calls of onAltered,
/// which happen only when nothing was pending.
int marksReceived(GraphImage& g) {
    return g.altered;
}

} // namespace

TEST(ilLink, DiamondMarksItsSinkOnce) {
    // Locals are destroyed in reverse order, so the sink goes before the images it reads.
    GraphImage top, left, right, sink;
    ASSERT_EQ(left.setInput(&top, 0), 0);
    ASSERT_EQ(right.setInput(&top, 0), 0);
    ASSERT_EQ(sink.setInput(&left, 0), 0);
    ASSERT_EQ(sink.setInput(&right, 1), 0);
    sink.validate();
    // The level follows the distance from the source: top has no inputs and gets 0, the sink is
    // two links away and gets 2.
    EXPECT_EQ(sink.level, 2);
    EXPECT_EQ(top.level, 0);
    // Building and validating the graph may have raised the counters already, so they restart
    // here.
    sink.altered = 0;
    sink.updates = 0;

    // The mark reaches the sink through left and through right. The second arrival finds it
    // already pending, so onAltered runs once.
    EXPECT_EQ(top.markAltered(ilChange::Content), 0);
    EXPECT_EQ(marksReceived(sink), 1);
    EXPECT_TRUE(sink.pendingChanges & ilChange::MarkPassed);
    // A second change before any validate passes nothing on.
    EXPECT_EQ(top.markAltered(ilChange::Content), 0);
    EXPECT_EQ(marksReceived(sink), 1);

    // Validating the sink alone is enough to clear top as well. Once nothing is pending, a further
    // validate runs no update.
    sink.validate();
    EXPECT_EQ(sink.updates, 1);
    EXPECT_EQ(sink.pendingChanges, 0u);
    EXPECT_EQ(top.pendingChanges, 0u); // inputs validate first
    sink.validate();
    EXPECT_EQ(sink.updates, 1);
}

TEST(ilLink, CyclesTerminate) {
    GraphImage a, b;
    // setInput accepts a cycle, so validate and markAltered have to stop by themselves when they
    // come round to the image they started from.
    ASSERT_EQ(a.setInput(&b, 0), 0);
    ASSERT_EQ(b.setInput(&a, 0), 0);
    EXPECT_EQ(a.validate(), 0);
    EXPECT_EQ(a.markAltered(ilChange::Content), 0);
    EXPECT_EQ(a.validate(), 0);
    EXPECT_EQ(b.pendingChanges, 0u);

    GraphImage self;
    // The shortest cycle is an image that is its own input.
    ASSERT_EQ(self.setInput(&self, 0), 0);
    EXPECT_EQ(self.markAltered(ilChange::Content), 0);
    EXPECT_EQ(self.validate(), 0);
    // The links are undone by hand, so these images hold no links to one another when they are
    // destroyed.
    ASSERT_EQ(a.removeInput(&b), 0);
    ASSERT_EQ(b.removeInput(&a), 0);
    ASSERT_EQ(self.removeInput(&self), 0);
}

TEST(ilLink, SilentAndQuietModifiers) {
    GraphImage input, reader;
    ASSERT_EQ(reader.setInput(&input, 0), 0);
    // Both images start with nothing pending; otherwise the bits and counts checked below could be
    // left over from setInput.
    input.validate();
    reader.validate();
    reader.altered = 0;
    input.altered = 0;

    // Silent alone records kind 1 here and marks no dependent.
    EXPECT_EQ(input.markAltered(ilChange::Silent), 0);
    EXPECT_EQ(input.pendingChanges & ilChange::PendingKinds, 1u);
    EXPECT_EQ(reader.pendingChanges, 0u);
    EXPECT_EQ(input.altered, 1);
    // Clears the silent mark, so that pendingChanges can be compared with 0 after the quiet one.
    input.validate();
    input.altered = 0;

    // Quiet records only the explicit bit, no onAltered, but marks readers.
    const uint32_t before = input.explicitAttributes;
    EXPECT_EQ(input.markAltered(ilChange::Quiet | ilChange::MinValue), 0);
    EXPECT_EQ(input.explicitAttributes, before | ilChange::MinValue);
    EXPECT_EQ(input.pendingChanges, 0u);
    EXPECT_EQ(input.altered, 0);
    EXPECT_EQ(reader.pendingChanges & ilChange::PendingKinds, 1u);
    EXPECT_EQ(reader.altered, 1);
}

TEST(ilLink, RefusedKindChangesNothing) {
    GraphImage image;
    image.validate();
    const uint32_t explicitBefore = image.explicitAttributes;
    // The refusal has to come before any state is written: neither the explicit bits nor the
    // pending changes may move.
    EXPECT_EQ(image.markAltered(ilChange::SizeX), 29);
    EXPECT_EQ(image.explicitAttributes, explicitBefore);
    EXPECT_EQ(image.pendingChanges, 0u);
    // An empty mark is no error and returns 0.
    EXPECT_EQ(image.markAltered(0), 0);
}

TEST(ilLink, InputRegistration) {
    GraphImage a, b, reader(2);
    EXPECT_EQ(reader.setInput(&a, 2), 25); // outside the slots
    EXPECT_EQ(reader.setInput(&a, -1), 25);
    // With no inputs the highest key is -1, so the next key is 0.
    EXPECT_EQ(reader.nextInputKey(), 0);
    EXPECT_EQ(reader.maxInputKey(), -1);
    ASSERT_EQ(reader.setInput(&a, 1), 0);
    reader.validate();
    // The same image under the same key: no change, no mark.
    EXPECT_EQ(reader.setInput(&a, 1), 0);
    EXPECT_EQ(reader.pendingChanges, 0u);
    EXPECT_EQ(reader.maxInputKey(), 1);
    // The next key is one past the highest in use, not the lowest free one: key 0 is still free,
    // yet 2 is returned, which lies outside this reader's two slots.
    EXPECT_EQ(reader.nextInputKey(), 2);
    // Replacing the image under a key moves the dependent record.
    ASSERT_EQ(reader.setInput(&b, 1), 0);
    EXPECT_EQ(a.dependentCount(), 0);
    EXPECT_EQ(b.dependentCount(), 1);
    EXPECT_EQ(b.dependentAt(0), &reader);
    EXPECT_EQ(reader.inputWithKey(1), &b);
    EXPECT_EQ(reader.inputWithKey(0), nullptr);
    // a was displaced by b under key 1, so it is no longer an input and removing it is refused.
    EXPECT_EQ(reader.removeInput(&a), 25);
    EXPECT_EQ(reader.removeInput(&b), 0);
    EXPECT_EQ(b.dependentCount(), 0);
}

TEST(ilLink, DestroyingAnInputDetachesItsReaders) {
    GraphImage reader1, reader2;
    {
        GraphImage input;
        ASSERT_EQ(reader1.setInput(&input, 0), 0);
        ASSERT_EQ(reader2.setInput(&input, 3), 0);
        // With both readers validated, the pending kinds seen after the block can come only from
        // the destruction of the input.
        reader1.validate();
        reader2.validate();
    }
    EXPECT_EQ(reader1.inputCount(), 0);
    EXPECT_EQ(reader2.inputCount(), 0);
    EXPECT_NE(reader1.pendingChanges & ilChange::PendingKinds, 0u);
    EXPECT_NE(reader2.pendingChanges & ilChange::PendingKinds, 0u);

    // A destroyed reader leaves its inputs without a dependent record.
    GraphImage source;
    {
        GraphImage temporary;
        ASSERT_EQ(temporary.setInput(&source, 0), 0);
        EXPECT_EQ(source.dependentCount(), 1);
    }
    EXPECT_EQ(source.dependentCount(), 0);
}

TEST(ilLink, TypeChains) {
    GraphImage image;
    // isKindOf gives the position in the type chain counted from 1, so that 0 can mean no match.
    // getTypeNodeAt counts the same chain from 0 and returns null past its end.
    EXPECT_EQ(image.isKindOf(&ilImage::typeNode), 1);
    EXPECT_EQ(image.isKindOf(&ilLink::typeNode), 2);
    static const ilTypeNode stranger = {"Stranger", nullptr};
    EXPECT_EQ(image.isKindOf(&stranger), 0);
    EXPECT_STREQ(image.getTypeNodeAt(0), "ilImage");
    EXPECT_STREQ(image.getTypeNodeAt(1), "ilLink");
    EXPECT_EQ(image.getTypeNodeAt(2), nullptr);
    EXPECT_STREQ(image.getTypeName(), "Image");
}

namespace {

// Logs 1 from the last-release hook and 2 from the destructor, so the log shows their order. The
// log must outlive the resource.
class CountedResource : public Resource {
public:
    explicit CountedResource(std::vector<int>* log) : log_(log) {}
    ~CountedResource() override { log_->push_back(2); }
    void onLastRelease() override { log_->push_back(1); }

private:
    std::vector<int>* log_;
};

} // namespace

TEST(Resource, CountsIdsAndRelease) {
    std::vector<int> log;
    auto* a = new CountedResource(&log);
    auto* b = new CountedResource(&log);
    // Ids are handed out in sequence; this holds because no other resource is created between the
    // two.
    EXPECT_EQ(b->getResourceId(), a->getResourceId() + 1);
    EXPECT_GT(a->getResourceId(), 0);

    // Never referenced: unref at 0 still releases, last-release hook first.
    a->unref();
    EXPECT_EQ(log, (std::vector<int>{1, 2}));

    {
        ResourceRef<CountedResource> holder(b);
        ResourceRef<CountedResource> copy(holder);
        EXPECT_EQ(b->getRefCount(), 2);
        // Self-assignment through a second reference must leave the count at 2.
        const ResourceRef<CountedResource>& sameCopy = copy;
        copy = sameCopy;
        EXPECT_EQ(b->getRefCount(), 2);
        // The three pairs of calls balance and null is accepted, so b lives until both holders go
        // at the closing brace.
        refResource(b);
        unrefResource(b);
        unrefResource(nullptr);
        b->addRef();
        b->release();
        b->ref();
        b->unrefDeferred();
    }
    EXPECT_EQ(log, (std::vector<int>{1, 2, 1, 2}));
}

TEST(ilImageRef, CountsAndSelfAssignment) {
    int deleted = 0;
    // The image is on the heap because dropping its last reference deletes it.
    auto* image = new GraphImage(0, &deleted);
    {
        ilImageRef ref(image);
        EXPECT_EQ(image->refCount, 1);
        ilImageRef& alias = ref;
        // The count is 1 here, so releasing before taking the new reference would delete the image
        // in the middle of the assignment.
        ref = alias;
        EXPECT_EQ(image->refCount, 1);
        ilImageRef second;
        second = ref;
        EXPECT_EQ(image->refCount, 2);
        second.reset();
        EXPECT_EQ(image->refCount, 1);
    }
    EXPECT_EQ(deleted, 1);

    // unref on a count of 0 goes to -1 and does not delete.
    GraphImage local(0, &deleted);
    local.unref();
    EXPECT_EQ(local.refCount, -1);
    EXPECT_EQ(deleted, 1);
}
