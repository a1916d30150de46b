/*
 * Checks the way between a layered document and a live LayerStack in both directions. stackOf
 * fills a new stack through replaceLayers, and documentOf takes the canvas from canvasOf and reads
 * the stack back through fromStack, so most tests compare a document with what returns from that
 * round trip. Others cover a replacement that fails, stacks with a moved origin, a mask that
 * reaches beyond its box, a single image as a document and the paint chain after a replacement.
 */
#include "Application/FileIO/ktStackDocument.h"

#include "Application/FileIO/ktImageFileIO.h"
#include "Application/FileIO/ktLayeredDocument.h"
#include "Application/FileIO/tests/DocumentFixtures.h"
#include "Application/FileIO/tests/StackFixtures.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace fixtures;

namespace {

class ktStackDocumentTest : public StackTest {
protected:
    /// A stack of the document's canvas holding its layers.
    LayerStack* stackOf(const ktLayeredDocument& d, int32_t handle = 1) {
        // The handle has to differ between stacks that live in the same test; the default of 1
        // serves tests with one stack.
        LayerStack* stack = stacks.createStack(handle, d.width, d.height);
        ktString::CString error;
        EXPECT_TRUE(ktStackDocument::replaceLayers(*stack, d, error)) << error.asChar();
        return stack;
    }

    // Reads the stack back over its own canvas. The info is optional: without it only what the
    // stack itself holds can be compared.
    ktLayeredDocument documentOf(LayerStack& stack, const ImageFileInfo* info = nullptr) {
        ktLayeredDocument d;
        ktString::CString error;
        const ktStackDocument::Canvas canvas = ktStackDocument::canvasOf(stack, 0, 0);
        EXPECT_TRUE(ktStackDocument::fromStack(stack, canvas, info, d, error)) << error.asChar();
        return d;
    }
};

/// Images of the same box whose samples differ by at most `tolerance`.
void expectCloseImage(const ktDocumentImage& a, const ktDocumentImage& b, int tolerance) {
    // These ASSERTs leave only this helper, not the test that called it. They must come first,
    // since the loop reads both pixel arrays with one index.
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    int far = 0;
    // Counts every sample out of tolerance but describes only the first three, so a wholly
    // different image does not flood the log. Sample 13 of a four-channel image 3 wide is reported
    // as pixel (0, 1).
    for (size_t i = 0; i < a.pixels.size(); ++i)
        if (std::abs(int(a.pixels[i]) - int(b.pixels[i])) > tolerance && ++far < 4)
            ADD_FAILURE() << "sample " << i << " (pixel "
                          << i / size_t(a.channels) % size_t(a.width) << ", "
                          << i / size_t(a.channels) / size_t(a.width) << "): " << int(a.pixels[i])
                          << " against " << int(b.pixels[i]);
    EXPECT_EQ(far, 0);
}

// Lists the layers from the bottom up by following the above links, the order of a document's
// layers, so the same index means the same layer in both.
std::vector<Layer*> layersOf(const LayerStack& stack) {
    std::vector<Layer*> layers;
    for (Layer* l = stack.bottomLayer; l; l = l->above)
        layers.push_back(l);
    return layers;
}

} // namespace

TEST_F(ktStackDocumentTest, ADocumentBecomesTheStackAndComesBackWhole) {
    const ktLayeredDocument rich = richDocument();
    LayerStack* stack = stackOf(rich);

    // The stack holds what the document says, in the stack's own terms.
    ASSERT_EQ(stack->getLayerCount(), int32_t(rich.layers.size()));
    // The document counts its current layer from 0 and the stack from 1.
    EXPECT_EQ(stack->getCurrentLayerIndex(), rich.currentLayer + 1);
    EXPECT_STREQ(stack->getNote(), rich.note.asChar());
    EXPECT_EQ(stack->getBackgroundColor(), rich.background);
    const std::vector<Layer*> layers = layersOf(*stack);
    for (size_t i = 0; i < layers.size(); ++i) {
        SCOPED_TRACE(rich.layers[i].name.asChar());
        const ktDocumentLayer& d = rich.layers[i];
        EXPECT_STREQ(layers[i]->name, d.name.asChar());
        EXPECT_EQ(layers[i]->isMask, d.kind == ktLayerKind::Mask);
        EXPECT_EQ(layers[i]->isStencil, d.kind == ktLayerKind::Stencil);
        EXPECT_EQ(layers[i]->colorImage->getChannels(), d.image.channels);
        EXPECT_EQ(bool(layers[i]->textObject), d.text.has_value());
        EXPECT_EQ(layers[i]->getFlags(), d.flags);
    }
    // Relies on the rich document having its text layer at index 11. Run 1 is the second of its
    // two runs; its text holds a two-byte UTF-8 letter, so a conversion that damages such letters
    // would show.
    const Layer* text = layers[11];
    ASSERT_TRUE(text->textObject);
    EXPECT_EQ(text->textObject->runCount, 2);
    EXPECT_STREQ(text->textObject->getText(1), "w\xc3\xb6rld");
    EXPECT_STREQ(text->textObject->getRunStyle(1)->fontName, "DejaVu Sans Mono");
    EXPECT_EQ(text->offsetX, 10.5f);

    // Back from the stack: every attribute, and the pixels where they lie.
    ktLayeredDocument back = documentOf(*stack, &rich.info);
    // The stack composites with its own rounding of opacities (which
    // overlay doubles).
    expectCloseImage(rich.composite, back.composite, 4);
    // The composite has just been compared with a tolerance. Putting the original in its place
    // lets the strict comparison below cover everything else.
    back.composite = rich.composite;
    expectSamePlacedDocument(rich, back);
    EXPECT_STREQ(back.info.artist.asChar(), "An Artist");
}

TEST_F(ktStackDocumentTest, FailingToBuildALayerLeavesTheStackAsItWas) {
    LayerStack* stack = stackOf(kdmSample());
    const std::vector<Layer*> before = layersOf(*stack);
    const ktLayeredDocument kept = documentOf(*stack);

    ktLayeredDocument far = richDocument();
    // The value still fits a 32-bit integer but lies beyond what a stack accepts. Layer 4 is
    // chosen so that several good layers come before the failing one, which would reveal a
    // replacement made step by step.
    far.layers[4].image.x = 2000000000;
    ktString::CString error;
    EXPECT_FALSE(ktStackDocument::replaceLayers(*stack, far, error));
    EXPECT_NE(std::strstr(error.asChar(), "too far"), nullptr) << error.asChar();
    // Compares pointers: the very same Layer objects must still be in the stack, not equal copies.
    // The next check covers their contents.
    EXPECT_EQ(layersOf(*stack), before);
    expectSameDocument(kept, documentOf(*stack));
}

TEST_F(ktStackDocumentTest, TheCanvasStartsAtTheStackOriginAndLayersKeepTheirPlaces) {
    LayerStack* stack = stackOf(kdmSample());
    const ktLayeredDocument atOrigin = documentOf(*stack);

    // A stack whose display moved by its origin still saves its picture
    // from the canvas corner.
    stack->originX = 3;
    stack->originY = -2;
    // The canvas corner is the negated origin, so an origin of 3 gives -3.
    ASSERT_EQ(ktStackDocument::canvasOf(*stack, 0, 0).x, -3);
    LayerStack* moved = stacks.createStack(2, 5, 4);
    moved->originX = 3;
    moved->originY = -2;
    ktString::CString error;
    ASSERT_TRUE(ktStackDocument::replaceLayers(*moved, atOrigin, error)) << error.asChar();
    expectSameDocument(atOrigin, documentOf(*moved));

    // A layer that keeps no offset holds its pixels where they show.
    ktLayeredDocument d = kdmSample();
    d.layers[0].flags = 0xA0;
    // The offset moves into the position of the pixels, and only its whole part: 2.75 shifts the
    // box by 2 and the fraction is dropped, while -1 shifts it by -1. The offset itself then reads
    // back as zero.
    d.layers[0].offsetX = 2.75f;
    d.layers[0].offsetY = -1.0f;
    LayerStack* folded = stacks.createStack(3, d.width, d.height);
    ASSERT_TRUE(ktStackDocument::replaceLayers(*folded, d, error)) << error.asChar();
    const ktLayeredDocument back = documentOf(*folded);
    EXPECT_EQ(back.layers[0].offsetX, 0.0f);
    EXPECT_EQ(back.layers[0].image.x, d.layers[0].image.x + 2);
    EXPECT_EQ(back.layers[0].image.y, d.layers[0].image.y - 1);
}

TEST_F(ktStackDocumentTest, ALayerThatIsNotClearOutsideItsBoxIsSavedOverTheCanvas) {
    ktLayeredDocument d = kdmSample();
    LayerStack* stack = stackOf(d);
    Layer* mask = layersOf(*stack)[2];
    ASSERT_TRUE(mask->isMask);
    // Inverting turns the empty area around the mask's box into full coverage. The box alone can
    // no longer describe the layer, so the saved image has to span the canvas.
    mask->invertMask();

    const ktLayeredDocument back = documentOf(*stack);
    const ktDocumentImage& image = back.layers[2].image;
    EXPECT_EQ(image.x, 0);
    EXPECT_EQ(image.y, 0);
    EXPECT_EQ(image.width, d.width);
    EXPECT_EQ(image.height, d.height);
    // Inverted coverage inside the old box, full coverage elsewhere.
    const ktDocumentImage& old = d.layers[2].image;
    // The saved image starts at the canvas corner, so the old box's first sample is now found at
    // the box's own position. A coverage of 40 there must have become 215.
    EXPECT_EQ(image.row(old.y)[old.x], uint8_t(255 - old.row(0)[0]));
    EXPECT_EQ(image.row(3)[4], 255);
}

TEST_F(ktStackDocumentTest, AnImageAloneIsADocumentOfOneLayer) {
    const ktDocumentImage picture = patternImage(6, 3, 5);
    // The reference keeps the image alive while fromImage works on the plain pointer.
    ilImageRef image = ktImageFileIO::toImage(picture);
    ImageFileInfo info;
    info.artist = "someone";
    ktLayeredDocument d;
    ktString::CString error;
    ASSERT_TRUE(ktStackDocument::fromImage(image.get(), &info, d, error)) << error.asChar();
    EXPECT_EQ(d.width, 6);
    EXPECT_EQ(d.height, 3);
    ASSERT_EQ(d.layers.size(), 1u);
    EXPECT_EQ(d.currentLayer, 0);
    expectSameImage(d.layers[0].image, picture);
    expectSameImage(d.composite, picture);
    EXPECT_STREQ(d.info.artist.asChar(), "someone");
}

// A stack that already has paint operations gets new layers. The operations must then aim at the
// image of the new current layer, since the layer they were aimed at has been replaced.
TEST_F(ktStackDocumentTest, ThePaintChainMovesToTheNewCurrentLayer) {
    LayerStack* stack = stackOf(kdmSample());
    ASSERT_NE(stack->getPaintOps(), nullptr);
    const ktLayeredDocument rich = richDocument();
    ktString::CString error;
    ASSERT_TRUE(ktStackDocument::replaceLayers(*stack, rich, error)) << error.asChar();
    Layer* current = layersOf(*stack)[size_t(rich.currentLayer)];
    EXPECT_EQ(stack->currentLayer, current);
    PaintOps* ops = stack->getPaintOps();
    ASSERT_NE(ops, nullptr);
    EXPECT_EQ(ops->getTarget(), current->colorImage.get());
    const uint32_t pixel = 0xFF102030u;
    // Writes one pixel through the chain, which shows that it can really paint on the new image
    // and does not merely name it as target.
    EXPECT_EQ(ops->writeRect(1, 1, 1, 1, &pixel, nullptr), 0);
}
