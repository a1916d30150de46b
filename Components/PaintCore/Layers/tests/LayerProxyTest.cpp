/*
 * Checks the state in which a layer shows working images while its own colour and stencil images
 * are kept aside. Typically a layer gets noise or a flat colour, enters that state through
 * beginProxy, is moved or previewed, and leaves it through endProxy, commitTransform or
 * extractAtOrigin. Pixels, offsets and image pointers recorded beforehand are then compared with
 * what the layer holds. The pointers tell whether the kept image came back or a copy took its
 * place. Mode 0 shifts the content to the origin on entry, while mode 1 leaves it where it is.
 */
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "LayersTestSupport.h"
#include "TransformTestSupport.h"

using namespace layertest;

namespace {

using LayerProxyTest = LayersTest;

// Noise rather than a flat colour, so that content copied to the wrong place differs in readBox.
// The default flags let the offset follow moves; 0x20 alone gives a layer whose offset stays put.
ResourceRef<Layer> layerWithNoise(const ImageBox& box, uint32_t flags = 0xA1) {
    ResourceRef<Layer> layer(makeLayer(false, false, flags));
    writeNoise(layer->colorImage.get(), box, 21);
    return layer;
}

ImageBox atOrigin(const ImageBox& box) {
    return ImageBox(0, 0, 0, box.nx, box.ny, 1);
}

} // namespace

TEST_F(LayerProxyTest, ModeZeroMovesTheContentToTheOriginAndTheOffsetWithIt) {
    const ImageBox box(300, 260, 0, 50, 40, 1);
    ResourceRef<Layer> layer = layerWithNoise(box);
    ilImage* original = layer->colorImage.get();
    ilImage* originalStencil = layer->stencilImage.get();
    const std::vector<uint32_t> pixels = readBox(original, box);
    layer->setOffset(3, 4);

    layer->beginProxy(0, 1);
    ASSERT_TRUE(layer->proxyActive);
    // The content moves by -300, -260, so the offset grows by as much: 3 + 300 = 303 and 4 + 260 =
    // 264. On the canvas nothing shifts.
    EXPECT_EQ(layer->offsetX, 303.0f);
    EXPECT_EQ(layer->offsetY, 264.0f);
    // The saved offset takes the new value too, or endProxy would put the moved content back at 3,
    // 4.
    EXPECT_EQ(layer->savedOffsetX, 303.0f);
    EXPECT_EQ(layer->savedOffsetY, 264.0f);
    // The kept image holds the content at the origin and nothing else.
    EXPECT_EQ(layer->savedColor.get(), original);
    EXPECT_EQ(readBox(original, atOrigin(box)), pixels);
    // This pixel, at 310, 270, lay inside the old box; zero shows that the content was moved, not
    // copied.
    EXPECT_EQ(pixelAt(original, box.x + 10, box.y + 10), 0u);
    // The working image shows it; the previews read only the origin copy.
    EXPECT_NE(layer->colorImage.get(), original);
    EXPECT_EQ(readBox(layer->colorImage.get(), atOrigin(box)), pixels);
    ASSERT_TRUE(layer->proxySourceColor);
    EXPECT_EQ(dataBox(layer->proxySourceColor.get()), atOrigin(box));
    EXPECT_EQ(readBox(layer->proxySourceColor.get(), atOrigin(box)), pixels);

    layer->endProxy();
    EXPECT_FALSE(layer->proxyActive);
    // The kept image returns with its content still at the origin, which is why the offset stays
    // at 303, 264.
    EXPECT_EQ(layer->colorImage.get(), original);
    EXPECT_EQ(layer->stencilImage.get(), originalStencil);
    EXPECT_EQ(layer->offsetX, 303.0f);
    EXPECT_EQ(layer->offsetY, 264.0f);
    EXPECT_FALSE(layer->savedColor || layer->proxySourceColor || layer->savedStencil ||
                 layer->proxySourceStencil);
}

TEST_F(LayerProxyTest, ModeZeroMovesTheKeptStencilWithTheContent) {
    const ImageBox box(128, 0, 0, 20, 20, 1);
    ResourceRef<Layer> layer(makeLayer());
    fillBox(layer->colorImage.get(), box, kRed);
    // The stencil hides one column of the content.
    fillBox(layer->stencilImage.get(), ImageBox(130, 0, 0, 1, 20, 1), 0);
    ilImage* keptStencil = layer->stencilImage.get();
    layer->beginProxy(0, 1);
    // The working copy shows the cut; the kept images keep colour and
    // stencil apart, both moved by the content's corner.
    EXPECT_EQ(pixelAt(layer->colorImage.get(), 2, 5), 0u);
    EXPECT_EQ(pixelAt(layer->colorImage.get(), 3, 5), kRed);
    // The cut is already in the working colour, so the working stencil reads 255 here.
    EXPECT_EQ(pixelAt(layer->stencilImage.get(), 2, 5), 255u);
    EXPECT_EQ(pixelAt(layer->savedColor.get(), 2, 5), kRed);
    // Column 130 less the corner 128 is column 2.
    EXPECT_EQ(pixelAt(keptStencil, 2, 5), 0u);
    EXPECT_EQ(pixelAt(keptStencil, 130, 5), 255u);
    layer->endProxy();
    EXPECT_EQ(layer->stencilImage.get(), keptStencil);
}

TEST_F(LayerProxyTest, OtherModesWorkOnCopiesThatLeaveTheKeptImagesAlone) {
    const ImageBox box(10, 10, 0, 30, 30, 1);
    ResourceRef<Layer> layer = layerWithNoise(box);
    ilImage* original = layer->colorImage.get();
    const std::vector<uint32_t> pixels = readBox(original, box);
    layer->beginProxy(1, 1);
    EXPECT_EQ(layer->offsetX, 0.0f);
    EXPECT_EQ(dataBox(layer->colorImage.get()), box);
    // Overwriting both working images shows that neither shares pixels with the kept one.
    fillBox(layer->colorImage.get(), box, kRed);
    fillBox(layer->proxySourceColor.get(), box, kRed);
    EXPECT_EQ(readBox(original, box), pixels);
    // A second begin changes nothing.
    ilImage* working = layer->colorImage.get();
    // Asks for mode 0, which would move the content if the call took effect.
    layer->beginProxy(0, 1);
    EXPECT_EQ(layer->colorImage.get(), working);
    EXPECT_EQ(layer->proxyMode, 1);
    layer->endProxy();
    EXPECT_EQ(layer->colorImage.get(), original);
    EXPECT_EQ(readBox(original, box), pixels);
}

TEST_F(LayerProxyTest, MovesDuringProxyModeOutliveIt) {
    ResourceRef<Layer> layer = layerWithNoise(ImageBox(0, 0, 0, 16, 16, 1));
    layer->beginProxy(1, 1);
    CanvasTransform identity;
    identity.reset();
    layer->applyTransform(identity, 10, 20);
    // The move has to reach the saved offset, since endProxy restores the offset from there.
    EXPECT_EQ(layer->savedOffsetX, 10.0f);
    EXPECT_EQ(layer->savedOffsetY, 20.0f);
    layer->endProxy();
    EXPECT_EQ(layer->offsetX, 10.0f);
    EXPECT_EQ(layer->offsetY, 20.0f);

    // A layer that keeps no offset ignores the move altogether.
    ResourceRef<Layer> fixed = layerWithNoise(ImageBox(0, 0, 0, 16, 16, 1), 0x20);
    fixed->beginProxy(1, 1);
    fixed->applyTransform(identity, 10, 20);
    fixed->endProxy();
    EXPECT_EQ(fixed->offsetX, 0.0f);
}

TEST_F(LayerProxyTest, ExtractAtOriginCopiesTheContentFromTheCornerOn) {
    const ImageBox box(300, 260, 0, 50, 40, 1);
    for (int32_t margin : {0, 2}) {
        SCOPED_TRACE(margin);
        ResourceRef<Layer> layer = layerWithNoise(box);
        const std::vector<uint32_t> pixels = readBox(layer->colorImage.get(), box);
        layer->setOffset(5, 6);
        // Entered on purpose: extractAtOrigin has to leave proxy mode by itself, as checked below.
        layer->beginProxy(1, 1);
        ilImageRef extract;
        {
            ilImage* image = layer->extractAtOrigin(margin);
            ASSERT_NE(image, nullptr);
            extract = ilImageRef(image);
            image->unref(); // the holder keeps the caller's reference
        }
        EXPECT_FALSE(layer->proxyActive);
        EXPECT_EQ(extract->refCount, 1);
        const ImageBox inside(margin, margin, 0, box.nx, box.ny, 1);
        EXPECT_EQ(readBox(extract.get(), inside), pixels);
        // The margin counts as data on each side: with 2 the box is 54 by 44 around content of 50
        // by 40.
        EXPECT_EQ(dataBox(extract.get()),
                  ImageBox(0, 0, 0, box.nx + 2 * margin, box.ny + 2 * margin, 1));
        // The offset now places the extract's corner, margin included: 5 + 300 - 2 = 303 for
        // margin 2.
        EXPECT_EQ(layer->offsetX, float(5 + box.x - margin));
        EXPECT_EQ(layer->offsetY, float(6 + box.y - margin));
        // The pivot was taken while the offset still placed the content.
        EXPECT_EQ(layer->pivotX, float(5 + box.x + box.nx / 2));
        // The layer's own image is left as it was, although the offset already belongs to the
        // extract; replaceContent brings the two together again.
        EXPECT_EQ(dataBox(layer->colorImage.get()), box);
    }
}

TEST_F(LayerProxyTest, ReplaceContentLeavesOnlyTheReplacement) {
    // Content away from the origin, as a layer that was never in proxy mode
    // has it: the old place is cleared too.
    const ImageBox box(200, 0, 0, 20, 10, 1);
    ResourceRef<Layer> layer = layerWithNoise(box);
    ilImageRef extract(layer->extractAtOrigin(0));
    extract->unref();
    ilImageRef replacement(new ilSmartImage(zeroPixelRGBA));
    fillBox(replacement.get(), ImageBox(0, 0, 0, 8, 8, 1), kRed);
    layer->combinedStencilDirty = false;
    layer->replaceContent(extract.get(), replacement.get());
    // The extract is 20 by 10 and the replacement 8 by 8, so leftovers of the larger content would
    // widen this box.
    EXPECT_EQ(dataBox(layer->colorImage.get()), ImageBox(0, 0, 0, 8, 8, 1));
    EXPECT_EQ(pixelAt(layer->colorImage.get(), 7, 7), kRed);
    EXPECT_TRUE(layer->combinedStencilDirty);
    EXPECT_EQ(layer->offsetX, 200.0f);
}

namespace {

// One scale serves both axes. The rotation is in degrees, as the size expected for 30 in the
// commit test shows.
CanvasTransform moveBy(float tx, float ty, float scale = 1, float rotation = 0) {
    return makeTransform(tx, ty, scale, scale, 0, 0, rotation);
}

} // namespace

TEST_F(LayerProxyTest, PreviewShowsTheMoveAndEndProxyGivesEverythingBack) {
    const ImageBox box(0, 0, 0, 40, 30, 1);
    ResourceRef<Layer> layer = layerWithNoise(box);
    layer->setOffset(12, 13);
    ilImage* original = layer->colorImage.get();
    ilImage* originalStencil = layer->stencilImage.get();
    const std::vector<uint32_t> pixels = readBox(original, box);

    layer->beginProxy(0, 1);
    layer->previewTransform(moveBy(5, 7), 1, 1);
    ASSERT_TRUE(layer->previewImage);
    EXPECT_EQ(layer->colorImage.get(), layer->previewImage.get());
    // 12 + 5 and 13 + 7: a pure move is carried by the offset, and the preview's pixels equal the
    // source's.
    EXPECT_EQ(layer->offsetX, 17.0f);
    EXPECT_EQ(layer->offsetY, 20.0f);
    EXPECT_EQ(readBox(layer->colorImage.get(), box), pixels);
    // The kept images are untouched.
    EXPECT_EQ(layer->savedColor.get(), original);
    EXPECT_EQ(readBox(original, box), pixels);

    layer->endProxy();
    EXPECT_EQ(layer->colorImage.get(), original);
    EXPECT_EQ(layer->stencilImage.get(), originalStencil);
    EXPECT_EQ(layer->offsetX, 12.0f);
    EXPECT_EQ(layer->offsetY, 13.0f);
    EXPECT_EQ(readBox(original, box), pixels);
    EXPECT_EQ(dataBox(original), box);
}

TEST_F(LayerProxyTest, PreviewsOfTheSameAlignedBoxReuseTheImage) {
    ResourceRef<Layer> layer = layerWithNoise(ImageBox(0, 0, 0, 100, 100, 1));
    layer->beginProxy(0, 1);
    layer->previewTransform(moveBy(1, 2, 1.1f, 3), 1, 1);
    ilImage* first = layer->previewImage.get();
    // Move, scale and turn all differ, yet the result falls into the same aligned box, so the
    // image is used again.
    layer->previewTransform(moveBy(4, 3, 1.2f, 5), 2, 2);
    EXPECT_EQ(layer->previewImage.get(), first);
    EXPECT_EQ(layer->colorImage.get(), first);
    // Three times as large: another box, another image.
    layer->previewTransform(moveBy(0, 0, 3), 1, 1);
    EXPECT_NE(layer->previewImage.get(), first);
    layer->endProxy();
}

TEST_F(LayerProxyTest, LayersPreviewedTogetherKeepTheirOwnPixels) {
    const ImageBox box(0, 0, 0, 64, 64, 1);
    ResourceRef<Layer> a(makeLayer());
    ResourceRef<Layer> b(makeLayer());
    fillBox(a->colorImage.get(), box, kRed);
    fillBox(b->colorImage.get(), box, 0xff00ff00u);
    a->beginProxy(0, 1);
    b->beginProxy(0, 1);
    // Both layers get the same box and transform, the case in which a preview image shared between
    // layers would show.
    const CanvasTransform t = moveBy(3, 3, 1.05f, 2);
    a->previewTransform(t, 1, 1);
    b->previewTransform(t, 1, 1);
    EXPECT_NE(a->colorImage.get(), b->colorImage.get());
    // Read after b's preview, which would have turned this pixel green in a shared image.
    EXPECT_EQ(pixelAt(a->colorImage.get(), 32, 32), kRed);
    EXPECT_EQ(pixelAt(b->colorImage.get(), 32, 32), 0xff00ff00u);
    a->endProxy();
    b->endProxy();
}

TEST_F(LayerProxyTest, PreviewOutsideProxyModeDoesNothing) {
    ResourceRef<Layer> layer = layerWithNoise(ImageBox(0, 0, 0, 10, 10, 1));
    ilImage* original = layer->colorImage.get();
    layer->previewTransform(moveBy(5, 5), 1, 1);
    EXPECT_EQ(layer->colorImage.get(), original);
    EXPECT_FALSE(layer->previewImage);
    EXPECT_EQ(layer->offsetX, 0.0f);
}

TEST_F(LayerProxyTest, CommitAtScaleTwoStaysCentredOnThePivot) {
    const ImageBox box(0, 0, 0, 20, 20, 1);
    struct Case {
        const char* name;
        float rotation;
    };
    for (const Case& c : {Case{"zoom", 0}, Case{"zoom and turn", 30}}) {
        SCOPED_TRACE(c.name);
        ResourceRef<Layer> layer(makeLayer());
        fillBox(layer->colorImage.get(), box, kRed);
        // The content spans 100 to 120 on the canvas, so the expected centre is at 110.
        layer->setOffset(100, 100);
        layer->beginProxy(0, 1);
        layer->previewTransform(moveBy(0, 0, 2, c.rotation), 1, 1);
        // The commit starts from the kept pixels, not from the preview; scaling the preview again
        // would give a width of 80 instead of 40.
        layer->commitTransform(moveBy(0, 0, 2, c.rotation), 1, 1);
        EXPECT_FALSE(layer->proxyActive);
        EXPECT_FALSE(layer->previewImage);
        // The data box is measured next, so the layer is trimmed first. Offset and box are both
        // read after this call, since they must describe the same state.
        layer->shrinkWrap(false, true);
        const ImageBox after = dataBox(layer->colorImage.get());
        const float cx = layer->offsetX + float(after.x) + float(after.nx) / 2;
        const float cy = layer->offsetY + float(after.y) + float(after.ny) / 2;
        EXPECT_NEAR(cx, 110.0f, 1.0f);
        EXPECT_NEAR(cy, 110.0f, 1.0f);
        // A 40-pixel square turned by 30 degrees has a bounding width of 40 * (cos 30 + sin 30) =
        // 40 * 1.366, about 54.6.
        EXPECT_NEAR(float(after.nx), c.rotation == 0 ? 40.0f : 40.0f * 1.366f, 2.0f);
        // Canvas position back to image position: with an offset of 90, canvas 110 is pixel 20.
        const int32_t centreX = int32_t(110 - layer->offsetX);
        const int32_t centreY = int32_t(110 - layer->offsetY);
        EXPECT_EQ(pixelAt(layer->colorImage.get(), centreX, centreY), kRed);
    }
}
