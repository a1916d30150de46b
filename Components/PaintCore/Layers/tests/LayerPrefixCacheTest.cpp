/*
 * Checks a cache of composites, each stored under the list of layer ids it was made from, bottom
 * layer first. offer stores a copy of an image, reserve hands out an image for the caller to fill,
 * and lookup finds the longest stored list that begins the given one. Changing a layer drops the
 * entries that contain it, and their images can be kept as spares for later reservations. The last
 * test drives the cache through a real stack.
 */
#include "Components/PaintCore/Layers/LayerPrefixCache.h"

#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "LayersTestSupport.h"

using namespace layertest;

namespace {

// A to G run from 101 to 107. X lies outside that run and stands for a layer that the stored
// prefixes lack.
enum : int32_t { A = 101, B, C, D, E, F, G, X = 199 };

// A composite whose pixel (1, 1) tells which prefix it was made of.
ilImageRef composite(uint32_t tag) {
    ilImageRef image(new ilSmartImage(zeroPixelRGBA));
    fillBox(image.get(), ImageBox(0, 0, 0, 3, 3, 1), tag);
    return image;
}

} // namespace

TEST(LayerPrefixCache, StoresPrefixesAtLeastThreeApart) {
    LayerPrefixCache cache;
    cache.offer({A}, composite(1).get());
    cache.offer({A, B}, composite(2).get());
    EXPECT_EQ(cache.entryCount(), 0);
    cache.offer({A, B, C}, composite(3).get());
    ASSERT_EQ(cache.entryCount(), 1);
    // Four and five layers are fewer than three away from the stored prefix of three, so neither
    // is kept. Six is, as 6 - 3 = 3.
    cache.offer({A, B, C, D}, composite(4).get());
    cache.offer({A, B, C, D, E}, composite(5).get());
    EXPECT_EQ(cache.entryCount(), 1);
    cache.offer({A, B, C, D, E, F}, composite(6).get());
    ASSERT_EQ(cache.entryCount(), 2);
    // An equal count does not prevent storing.
    cache.offer({A, B, X}, composite(7).get());
    EXPECT_EQ(cache.entryCount(), 3);
    // The stored image is a copy, not the offered one.
    ilImageRef offered = composite(8);
    // Nine ids against the six of the longest entry, so it is stored. The ids need not differ from
    // one another for this.
    cache.offer({G, G, G, G, G, G, G, G, G}, offered.get());
    ASSERT_EQ(cache.entryCount(), 4);
    EXPECT_NE(cache.entry(3).image.get(), offered.get());
    EXPECT_EQ(pixelAt(cache.entry(3).image.get(), 1, 1), 8u);
}

TEST(LayerPrefixCache, LookupTakesTheLongestPrefix) {
    LayerPrefixCache cache;
    cache.offer({A, B, C}, composite(3).get());
    cache.offer({A, B, C, D, E, F}, composite(6).get());
    ilImageRef out(new ilSmartImage(zeroPixelRGBA));
    int32_t last = 0;
    EXPECT_TRUE(cache.lookup({A, B, C, D, E, F, G}, &last, out.get()));
    // The id of the last layer that the composite covers, so the caller can carry on compositing
    // with the next one, here G.
    EXPECT_EQ(last, F);
    EXPECT_EQ(pixelAt(out.get(), 1, 1), 6u);
    EXPECT_EQ(pixelAt(out.get(), 3, 3), 0u);
    // The entry of six is longer than this list and cannot match, which leaves the one of three.
    // The same output image is used again and must show its pixels instead of the earlier ones.
    EXPECT_TRUE(cache.lookup({A, B, C, D}, &last, out.get()));
    EXPECT_EQ(last, C);
    EXPECT_EQ(pixelAt(out.get(), 1, 1), 3u);
    last = 0;
    // Sharing A and B is not enough, since a stored list has to match in full. Neither miss may
    // touch last, which keeps the 0 set above.
    EXPECT_FALSE(cache.lookup({A, B, X, D}, &last, out.get()));
    EXPECT_FALSE(cache.lookup({A, B}, &last, out.get()));
    EXPECT_EQ(last, 0);
}

TEST(LayerPrefixCache, ChangesDropTheEntriesThatHoldTheLayer) {
    struct Case {
        std::vector<int32_t> dropped;
        // B is in both entries and F in the longer one alone. X is in neither, so dropping X and D
        // together costs just the longer entry, because of D.
        int32_t left;
    } cases[] = {{{B}, 0}, {{F}, 1}, {{X}, 2}, {{X, D}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropped[0]);
        LayerPrefixCache cache;
        cache.offer({A, B, C}, composite(3).get());
        cache.offer({A, B, C, D, E, F}, composite(6).get());
        if (c.dropped.size() == 1)
            cache.dropLayer(c.dropped[0]);
        else
            cache.dropContaining(c.dropped);
        EXPECT_EQ(cache.entryCount(), c.left);
    }
    LayerPrefixCache cache;
    cache.offer({A, B, C}, composite(3).get());
    cache.clear();
    EXPECT_EQ(cache.entryCount(), 0);
}

TEST(LayerPrefixCache, ACopyHoldsNewImagesUnderTheCopiedIds) {
    LayerPrefixCache source;
    source.offer({A, B, C}, composite(3).get());
    source.offer({A, B, C, D, E, F}, composite(6).get());

    LayerPrefixCache copy;
    // An entry from before, which assign has to replace: the count below is 2 and not 3.
    copy.offer({X, X, X}, composite(9).get());
    copy.assign(source);
    // Assigning a cache to itself must return it with its entries intact, not clear them before
    // copying.
    EXPECT_EQ(&copy.assign(copy), &copy);
    const std::vector<int32_t> oldIds{A, B, C, D, E, F};
    const std::vector<int32_t> newIds{201, 202, 203, 204, 205, 206};
    // The two lists go together by index, so 101 becomes 201 and 106 becomes 206. Ids must follow
    // the copied layers, or the copy would answer for those of the source.
    copy.remapIds(oldIds, newIds);
    ASSERT_EQ(copy.entryCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_NE(copy.entry(i).image.get(), source.entry(i).image.get());
        // The copied entry is the sole holder of its image, so writing to it or dropping it cannot
        // affect the source cache.
        EXPECT_EQ(copy.entry(i).image->refCount, 1);
    }

    ilImageRef out(new ilSmartImage(zeroPixelRGBA));
    int32_t last = 0;
    EXPECT_TRUE(copy.lookup({201, 202, 203, 204, 205, 206, 207}, &last, out.get()));
    EXPECT_EQ(last, 206);
    EXPECT_EQ(pixelAt(out.get(), 2, 2), 6u);
    EXPECT_FALSE(copy.lookup({A, B, C}, &last, out.get()));

    // A change to a copied layer leaves the source's cache alone.
    copy.dropLayer(202);
    EXPECT_EQ(copy.entryCount(), 0);
    EXPECT_EQ(source.entryCount(), 2);
    EXPECT_TRUE(source.lookup({A, B, C, D}, &last, out.get()));
}

TEST(LayerPrefixCache, DroppedSnapshotsAreReusedOnlyForTheSameBoxAndWhenNoOneElseHoldsThem) {
    const ImageBox canvas(0, 0, 0, 300, 200, 1);
    const ImageBox other(0, 0, 0, 400, 200, 1);
    struct Case {
        const char* name;
        bool heldElsewhere;
        ImageBox next;
        bool releaseSpares;
        bool reused;
        int32_t sparesLeft; // another box lets the spares of the old one go
    } cases[] = {
        {"same box", false, canvas, false, true, 0},
        {"held by a caller", true, canvas, false, false, 0},
        {"canvas resized", false, other, false, false, 0},
        {"no box given", false, ImageBox(), false, false, 1},
        {"spares released", false, canvas, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerPrefixCache cache;
        // The entry is stored at once and the cache keeps the image. The caller has to fill the
        // box before a lookup can give back useful pixels.
        ilImage* first = cache.reserve({A, B, C}, canvas);
        ASSERT_NE(first, nullptr);
        fillBox(first, canvas, 3u);
        // A second reference to the image, as a caller might keep. With it, clear must not turn
        // the image into a spare, since a later reservation would overwrite pixels still in use.
        ilImageRef holder(c.heldElsewhere ? first : nullptr);
        cache.clear();
        if (c.releaseSpares)
            cache.releaseSpares();
        // With the same box, the spare goes into use and none is left. Without a box nothing can
        // be matched, so a new image is made and the spare stays.
        ilImage* second = cache.reserve({A, B, X}, c.next);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(cache.sparesReused(), c.reused ? 1 : 0);
        EXPECT_EQ(cache.spareCount(), c.sparesLeft);
        // A reused spare still holds what was written into it; a new image
        // reads as the fill value until the caller writes the box.
        EXPECT_EQ(pixelAt(second, 1, 1), c.reused ? 3u : 0u);
        if (c.heldElsewhere) {
            // The pixels of the held image are as they were, although the cache has let go of it
            // and reserved another.
            EXPECT_EQ(pixelAt(holder.get(), 1, 1), 3u);
        }
    }

    // A change that drops an entry keeps its image as well, and the
    // rewritten snapshot is what lookup gives back.
    LayerPrefixCache cache;
    ilImage* first = cache.reserve({A, B, C}, canvas);
    fillBox(first, canvas, 3u);
    cache.dropLayer(B);
    ASSERT_EQ(cache.spareCount(), 1);
    ilImage* second = cache.reserve({A, X, C}, canvas);
    EXPECT_EQ(cache.sparesReused(), 1);
    EXPECT_EQ(pixelAt(second, 1, 1), 3u);
    fillBox(second, canvas, 9u);
    ilImageRef out(new ilSmartImage(zeroPixelRGBA));
    int32_t last = 0;
    ASSERT_TRUE(cache.lookup({A, X, C, D}, &last, out.get()));
    // The last pixel of the 300 x 200 canvas, so the whole rewritten box was copied and not just
    // its beginning. Column 300 is the first one outside.
    EXPECT_EQ(pixelAt(out.get(), 299, 199), 9u);
    EXPECT_EQ(pixelAt(out.get(), 300, 199), 0u);
}

namespace {

class StackPrefixCacheTest : public LayersTest {};

} // namespace

TEST_F(StackPrefixCacheTest, ListChangesDropWhatTheyInvalidate) {
    LayerStack* stack = core.createStack(2);
    for (int i = 0; i < 6; ++i)
        addLayer(*stack, makeLayer());
    std::vector<int32_t> ids;
    for (Layer* l = stack->bottomLayer; l; l = l->above)
        ids.push_back(l->getResourceId());
    LayerPrefixCache& cache = stack->compositeCache;
    // Restores the same two entries, of three and six layers, before each change, so the counts
    // below do not depend on what the change before it dropped.
    auto fill = [&] {
        cache.clear();
        cache.offer({ids[0], ids[1], ids[2]}, composite(3).get());
        cache.offer(ids, composite(6).get());
    };

    // Inserting above the third layer breaks the six-layer prefix only.
    fill();
    ResourceRef<Layer> inserted(makeLayer());
    // The new layer lands at position 4, between the third and the fourth. The three below are
    // still the start of the stack, but the six are no longer in a row.
    stack->insertLayerAfter(inserted.get(), false, 3);
    EXPECT_EQ(cache.entryCount(), 1);
    stack->unlinkLayer(inserted.get());

    // Inserting at the top drops nothing.
    fill();
    stack->insertLayerAfter(inserted.get(), false, 6);
    EXPECT_EQ(cache.entryCount(), 2);
    stack->unlinkLayer(inserted.get());
    // No entry holds the inserted layer, so taking it off the top again costs nothing.
    EXPECT_EQ(cache.entryCount(), 2);

    // A changed or unlinked layer drops the entries that hold it.
    fill();
    // The fifth layer is in the prefix of six alone, so the one of three survives. The second
    // layer, unlinked next, is in that one as well.
    stack->markLayerChanged(stack->findLayer(5));
    EXPECT_EQ(cache.entryCount(), 1);
    Layer* second = stack->findLayer(2);
    stack->unlinkLayer(second);
    EXPECT_EQ(cache.entryCount(), 0);
    // Unlinking takes the layer off the list without freeing it, so the test gives up the
    // reference itself.
    second->unref();
}
