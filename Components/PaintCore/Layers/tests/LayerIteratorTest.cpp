/*
 * Checks the order in which layers of a stack are visited, and how masks and stencils are tied to
 * the paint layer below them. Stacks are built from strings read bottom to top, with P for paint,
 * M for mask and S for stencil, and positions count from 1. An iterator gets its fields first,
 * then start, which resolves the stack and counts, then next until it returns -1. The last tests
 * resolve a handle to that of its base layer.
 */
#include "Components/PaintCore/Layers/LayerIterator.h"

#include <vector>

#include "LayersTestSupport.h"

using namespace layertest;

namespace {

class LayerIteratorTest : public LayersTest {
protected:
    void SetUp() override {
        LayersTest::SetUp();
        other = core.createStack(1);
        // Created last so that it is the current stack, which the handle -2 stands for in the
        // tests below.
        stack = core.createStack(4); // current
    }
    void build(LayerStack* s, const char* kinds) { addLayers(*s, kinds); }
    int32_t handleAt(LayerPosition p) { return stack->getLayerHandle(p); }

    struct Step {
        int32_t handle, stack, position;
        bool operator==(const Step&) const = default;
    };
    // Collects what next returns until -1. The limit of 20 steps, well above the largest stack
    // here, keeps an iterator that fails to end from hanging the test.
    template <class Iterator> std::vector<Step> walk(Iterator& it) {
        std::vector<Step> steps;
        for (int guard = 0; guard < 20; ++guard) {
            int32_t s = -9, p = -9;
            const int32_t h = it.next(&s, &p);
            if (h == -1)
                break;
            steps.push_back(Step{h, s, p});
        }
        return steps;
    }

    LayerStack* stack = nullptr;
    LayerStack* other = nullptr;
};

} // namespace

TEST_F(LayerIteratorTest, WalksWithEachSkipFlag) {
    build(stack, "PMSP"); // A, M1, S1, B
    struct Case {
        bool skipMasks, skipStencils, topDown;
        // Positions in the order expected from next. Skipping stencils but not masks from the top
        // gives 4, 2, 1, since the stencil sits at position 3.
        std::vector<LayerPosition> positions;
    } cases[] = {
        {false, true, true, {4, 2, 1}},      {true, true, false, {1, 4}},
        {false, false, false, {1, 2, 3, 4}}, {false, false, true, {4, 3, 2, 1}},
        {true, false, false, {1, 3, 4}},     {true, false, true, {4, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skipMasks << c.skipStencils << c.topDown);
        LayerIterator it;
        it.stackHandle = -2;
        it.skipMasks = c.skipMasks;
        it.skipStencils = c.skipStencils;
        it.topDown = c.topDown;
        it.start();
        // start replaces the -2 by the real handle, so later reads of the field name the stack
        // that is walked.
        EXPECT_EQ(it.stackHandle, 4);
        EXPECT_EQ(it.stack, stack);
        EXPECT_EQ(it.total, int32_t(c.positions.size()));
        std::vector<Step> expected;
        for (LayerPosition p : c.positions)
            expected.push_back(Step{handleAt(p), 4, p});
        int32_t returned = 0;
        for (const Step& want : expected) {
            int32_t s = -9, p = -9;
            EXPECT_EQ(it.next(&s, &p), want.handle);
            EXPECT_EQ(s, want.stack);
            EXPECT_EQ(p, want.position);
            ++returned;
            // remaining falls by one with each layer returned and reaches 0 together with the end
            // of the walk.
            EXPECT_EQ(it.remaining, it.total - returned);
        }
        int32_t s = -9, p = -9;
        EXPECT_EQ(it.next(&s, &p), -1);
        // At the end this iterator leaves the outputs untouched, unlike AttachedMaskIterator,
        // which writes the stack handle and -1.
        EXPECT_EQ(s, -9);
        EXPECT_EQ(p, -9);
        EXPECT_EQ(it.remaining, 0);
    }
}

TEST_F(LayerIteratorTest, EmptyAndNamedStacks) {
    LayerIterator empty;
    empty.stackHandle = 4;
    empty.start();
    EXPECT_EQ(empty.total, 0);
    EXPECT_EQ(empty.next(nullptr, nullptr), -1);

    build(other, "PP");
    LayerIterator it;
    it.stackHandle = 1;
    it.topDown = true;
    it.start();
    EXPECT_EQ(walk(it), (std::vector<Step>{{other->getLayerHandle(2), 1, 2},
                                           {other->getLayerHandle(1), 1, 1}}));

    LayerIterator none;
    // No stack has this handle. The walk is then simply empty, the same as for a stack without
    // layers.
    none.stackHandle = 77;
    none.start();
    EXPECT_EQ(none.total, 0);
    EXPECT_EQ(none.next(nullptr, nullptr), -1);
}

TEST_F(LayerIteratorTest, AttachedMasksBothWays) {
    struct Case {
        const char* kinds;
        bool topDown;
        std::vector<LayerPosition> positions;
        // The number of masks in the group, whatever the direction. It can exceed the number of
        // layers returned: PMMS from the top counts 2 but returns none.
        int32_t maskCount;
    } cases[] = {
        {"PMMS", false, {2, 3}, 2},
        {"PMMS", true, {}, 2}, // starts at the stencil, which is no
                               // mask
        {"PMSM", false, {2, 4}, 2},
        {"PMSM", true, {4, 2}, 2},
        {"PMSMP", false, {2, 4}, 2},
        {"PMSMP", true, {4, 2}, 2},
        {"PP", false, {}, 0},
        {"PP", true, {}, 0},
        {"P", false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kinds << " topDown " << c.topDown);
        core.dropStacks();
        // A new stack for each case, so stack must be set again before handleAt reads it.
        stack = core.createStack(4);
        build(stack, c.kinds);
        AttachedMaskIterator it;
        it.stackHandle = -2;
        // The paint layer at the bottom, whose group ends below the next paint layer: in PMSMP the
        // P at position 5 is left out.
        it.basePosition = 1;
        it.topDown = c.topDown;
        it.start();
        EXPECT_EQ(it.maskCount, c.maskCount);
        EXPECT_EQ(it.remaining, c.maskCount);
        std::vector<Step> expected;
        for (LayerPosition p : c.positions)
            expected.push_back(Step{handleAt(p), 4, p});
        EXPECT_EQ(walk(it), expected);
        // The answer after the walk: the stack handle, position -1.
        int32_t s = -9, p = -9;
        EXPECT_EQ(it.next(&s, &p), -1);
        EXPECT_EQ(s, 4);
        EXPECT_EQ(p, -1);
    }
}

TEST_F(LayerIteratorTest, BaseLayerHandles) {
    build(other, "P");
    build(stack, "PMSP");
    EXPECT_EQ(findBaseLayerHandle(handleAt(1)), handleAt(1));
    // Both the mask at 2 and the stencil at 3 lead down to the paint layer at 1, while the paint
    // layers are their own base.
    EXPECT_EQ(findBaseLayerHandle(handleAt(2)), handleAt(1));
    EXPECT_EQ(findBaseLayerHandle(handleAt(3)), handleAt(1));
    EXPECT_EQ(findBaseLayerHandle(handleAt(4)), handleAt(4));
    EXPECT_EQ(findBaseLayerHandle(other->getLayerHandle(1)), other->getLayerHandle(1));
    EXPECT_EQ(findBaseLayerHandle(987654321), -1);
    // A mask with nothing below it has no base.
    core.dropStacks();
    stack = core.createStack(4);
    build(stack, "MP");
    EXPECT_EQ(findBaseLayerHandle(handleAt(1)), -1);
    // The current layer by -2.
    stack->currentLayer = stack->findLayer(2);
    EXPECT_EQ(findBaseLayerHandle(-2), handleAt(2));
}
