// A layered TIFF opened into a layer stack must hold the very layers that
// were saved: every layer's pixels where they lie, its masks and offsets,
// and the picture the stack makes. Patches that start and end inside the
// stack's pages, rows of every length and predictor strips decoded by libtiff
// itself are the cases that matter.
#include "Application/FileIO/ktDocumentPages.h"
#include "Application/FileIO/ktFilePixels.h"
#include "Application/FileIO/ktLayeredTiff.h"
#include "Application/FileIO/ktStackDocument.h"

#include "Application/FileIO/tests/DocumentFixtures.h"
#include "Application/FileIO/tests/StackFixtures.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace fixtures;

namespace {

class OpenedStacks : public StackTest {};

/// Layers placed across the stack's 128-pixel pages: patches starting and
/// ending inside pages, one exactly a page, a one-pixel sliver at a page's
/// corner, a grey mask and a layer moved by its offset.
ktLayeredDocument openedStacksPatches() {
    ktLayeredDocument d;
    d.width = 700;
    d.height = 520;
    d.layers.resize(6);
    d.layers[0].image = patternImage(333, 141, 1);
    d.layers[0].image.x = 130;
    d.layers[0].image.y = 250;
    d.layers[1].image = patternImage(128, 128, 2);
    d.layers[1].image.x = 256;
    d.layers[1].image.y = 128;
    d.layers[2].image = patternImage(1, 1, 3);
    d.layers[2].image.x = 127;
    d.layers[2].image.y = 383;
    d.layers[3].image = greyImage(203, 91, 4);
    d.layers[3].image.x = 60;
    d.layers[3].image.y = 300;
    d.layers[3].kind = ktLayerKind::Mask;
    d.layers[4].image = patternImage(699, 5, 5);
    d.layers[4].image.x = 1;
    d.layers[4].image.y = 127;
    d.layers[4].opacity = 0.5f;
    d.layers[5].image = patternImage(61, 300, 6);
    d.layers[5].offsetX = 17.0f;
    d.layers[5].offsetY = -9.0f;
    d.currentLayer = 2;
    return d;
}

std::vector<NamedDocument> openedStacksDocuments() {
    std::vector<NamedDocument> documents = flatStretchDocuments();
    documents.push_back({"rich", richDocument()});
    documents.push_back({"patches across pages", openedStacksPatches()});
    return documents;
}

/// Layers that a stack holds otherwise than the file does: a mask stored in
/// colour, a paint layer stored in grey, a layer that keeps no offset (its
/// pixels move by it) and one far beyond the canvas.
ktLayeredDocument openedStacksConverted() {
    ktLayeredDocument d;
    d.width = 300;
    d.height = 200;
    d.layers.resize(4);
    d.layers[0].image = greyImage(150, 130, 7);
    d.layers[0].image.x = 20;
    d.layers[0].image.y = 10;
    d.layers[1].image = patternImage(140, 70, 8);
    d.layers[1].image.x = 100;
    d.layers[1].image.y = 60;
    d.layers[1].kind = ktLayerKind::Mask;
    d.layers[2].image = patternImage(90, 140, 9);
    d.layers[2].image.x = 60;
    d.layers[2].image.y = 30;
    d.layers[2].flags = 0xA0;
    d.layers[2].offsetX = 5.5f;
    d.layers[2].offsetY = -130.0f;
    d.layers[3].image = patternImage(20, 10, 10);
    d.layers[3].image.x = 70000;
    d.layers[3].image.y = -3;
    d.currentLayer = 0;
    return d;
}

/// The document a stack holds, with its canvas.
ktLayeredDocument openedStacksBack(LayerStack& stack, const ktLayeredDocument& d) {
    ktLayeredDocument back;
    ktString::CString error;
    EXPECT_TRUE(ktStackDocument::fromStack(
        stack, ktStackDocument::canvasOf(stack, d.width, d.height), nullptr, back, error))
        << error.asChar();
    return back;
}

/// Two stacks made from the same file hold the same document; a layer the
/// file left unnamed is named by each stack with its own running count.
void expectSameStacks(const ktLayeredDocument& read, const ktLayeredDocument& a,
                      ktLayeredDocument b) {
    ASSERT_EQ(b.layers.size(), read.layers.size());
    for (size_t i = 0; i < read.layers.size(); ++i)
        if (read.layers[i].name.isEmpty() && i < a.layers.size())
            b.layers[i].name = a.layers[i].name;
    expectSameDocument(a, b);
}

} // namespace

TEST_F(OpenedStacks, AnOpenedTiffHoldsTheSavedLayersAndPicture) {
    TempFolder folder("opened-stacks");
    int32_t handle = 1;
    for (const NamedDocument& named : openedStacksDocuments()) {
        SCOPED_TRACE(named.name);
        const ktLayeredDocument& d = named.document;
        ktString::CString error;
        // The document as the program holds it: in a stack, saved from it.
        LayerStack* original = stacks.createStack(handle++, d.width, d.height);
        ASSERT_TRUE(ktStackDocument::replaceLayers(*original, d, error)) << error.asChar();
        ktLayeredDocument saved;
        ASSERT_TRUE(ktStackDocument::fromStack(
            *original, ktStackDocument::canvasOf(*original, d.width, d.height), &d.info, saved,
            error))
            << error.asChar();
        const std::string path = folder.file("doc.tif");
        ASSERT_TRUE(ktLayeredTiff::write(saved, u8(path), nullptr, error)) << error.asChar();

        ktLayeredDocument layers;
        ASSERT_TRUE(ktLayeredTiff::readLayers(u8(path), layers, nullptr, error))
            << error.asChar();
        // Each layer read is the saved layer, pixel for pixel.
        ASSERT_EQ(layers.layers.size(), saved.layers.size());
        for (size_t i = 0; i < layers.layers.size(); ++i) {
            SCOPED_TRACE("layer " + std::to_string(i));
            expectSameLayer(layers.layers[i], saved.layers[i]);
        }
        LayerStack* opened = stacks.createStack(handle++, d.width, d.height);
        ASSERT_TRUE(ktStackDocument::replaceLayers(*opened, layers, error)) << error.asChar();
        ktLayeredDocument back;
        ASSERT_TRUE(ktStackDocument::fromStack(
            *opened, ktStackDocument::canvasOf(*opened, d.width, d.height), &d.info, back, error))
            << error.asChar();
        // Every layer where it lies, its kind, offset and attributes, and
        // the picture made from the stack.
        expectSamePlacedDocument(back, saved);
        // The picture agrees with the layers flattened on their own,
        // without any of the stack's pages.
        EXPECT_TRUE(back.composite.pixels == saved.flatten().pixels) << "the picture differs";
    }
}

TEST(OpenedTiffRows, StripsWithThePredictorReadAsLibtiffDecodesThem) {
    // Four-sample rows of every length up to 9 and a wide one, written and
    // decoded by libtiff: our reader undoes the predictor itself.
    TempFolder folder("opened-predictor");
    for (uint32_t width : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 333u}) {
        SCOPED_TRACE("width " + std::to_string(width));
        const uint32_t height = 11, rowBytes = width * 4;
        std::vector<uint8_t> file(size_t(rowBytes) * height);
        for (size_t i = 0; i < file.size(); ++i)
            file[i] = uint8_t((i * 2654435761u) >> 13);
        const std::string path = folder.file("rows.tif");
        TIFF* t = TIFFOpen(path.c_str(), "w");
        ASSERT_TRUE(t);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 4u);
        const uint16_t extra[1] = {EXTRASAMPLE_ASSOCALPHA};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
        for (uint32_t y = 0; y < height; ++y) {
            std::vector<uint8_t> row(file.begin() + ptrdiff_t(y) * rowBytes,
                                     file.begin() + ptrdiff_t(y + 1) * rowBytes);
            ASSERT_EQ(TIFFWriteScanline(t, row.data(), y, 0), 1);
        }
        TIFFClose(t);

        ktLayeredDocument d;
        ktString::CString error;
        ASSERT_TRUE(ktLayeredTiff::readLayers(u8(path), d, nullptr, error)) << error.asChar();
        ASSERT_EQ(d.layers.size(), 1u);
        const ktDocumentImage& image = d.layers[0].image;
        ASSERT_EQ(image.width, int32_t(width));
        ASSERT_EQ(image.height, int32_t(height));
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t* in = &file[size_t(y) * rowBytes + size_t(x) * 4];
                const uint8_t* out = image.row(int32_t(height - 1 - y)) + size_t(x) * 4;
                const std::vector<uint8_t> want{std::min(in[2], in[3]), std::min(in[1], in[3]),
                                                std::min(in[0], in[3]), in[3]};
                ASSERT_EQ(std::vector<uint8_t>(out, out + 4), want) << "x " << x << " y " << y;
            }
    }
}

TEST_F(OpenedStacks, LayersReadIntoPagesMakeTheStackOfLayersReadIntoImages) {
    // The canvas at the stack's origin (the pages become the layers' own),
    // moved by a few pixels and by whole pages (they are copied there).
    struct Placement {
        const char* name;
        int32_t originX, originY;
    };
    const Placement placements[] = {{"canvas at the origin", 0, 0},
                                    {"canvas moved", 3, -2},
                                    {"canvas moved by pages", 128, -256}};
    std::vector<NamedDocument> documents = openedStacksDocuments();
    documents.push_back({"converted by the stack", openedStacksConverted()});
    TempFolder folder("opened-pages");
    int32_t handle = 1;
    for (const LayeredFormat& format : layeredFormats())
        for (const NamedDocument& named : documents) {
            SCOPED_TRACE(std::string(named.name) + "." + format.extension);
            const ktLayeredDocument& d = named.document;
            const std::string path = folder.file(std::string("doc.") + format.extension);
            ktString::CString error;
            ASSERT_TRUE(format.write(d, u8(path), error)) << error.asChar();
            ktLayeredDocument images, pages;
            ASSERT_TRUE(format.readLayers(u8(path), images, nullptr, error)) << error.asChar();
            ASSERT_TRUE(format.readLayerPages(u8(path), pages, nullptr, error)) << error.asChar();
            ASSERT_EQ(pages.layers.size(), images.layers.size());
            // Every painted layer that the stack holds as stored, near the
            // canvas, comes in pages holding the very pixels of the image read.
            for (size_t i = 0; i < images.layers.size(); ++i) {
                SCOPED_TRACE("layer " + std::to_string(i));
                const ktDocumentLayer& a = images.layers[i];
                const ktDocumentLayer& b = pages.layers[i];
                const bool coverage = a.kind == ktLayerKind::Mask || a.kind == ktLayerKind::Stencil;
                const bool paged = !a.image.isEmpty() && a.image.channels == (coverage ? 1 : 4) &&
                                   a.image.x < 65536;
                EXPECT_EQ(bool(b.pages), paged);
                if (!b.pages) {
                    expectSameImage(b.image, a.image);
                    continue;
                }
                EXPECT_TRUE(b.image.pixels.empty());
                ktDocumentImage back;
                ASSERT_TRUE(b.pages->toImage(back, error)) << error.asChar();
                expectSameImage(back, a.image);
            }
            EXPECT_TRUE(pages.flatten().pixels == images.flatten().pixels);
            EXPECT_EQ(documentPixelBytes(pages), documentPixelBytes(images));

            for (const Placement& placement : placements) {
                SCOPED_TRACE(placement.name);
                LayerStack* fromImages = stacks.createStack(handle++, d.width, d.height);
                LayerStack* fromPages = stacks.createStack(handle++, d.width, d.height);
                for (LayerStack* stack : {fromImages, fromPages}) {
                    stack->originX = placement.originX;
                    stack->originY = placement.originY;
                }
                ASSERT_TRUE(ktStackDocument::replaceLayers(*fromImages, images, error))
                    << error.asChar();
                ASSERT_TRUE(ktStackDocument::replaceLayers(*fromPages, pages, error))
                    << error.asChar();
                expectSameStacks(images, openedStacksBack(*fromImages, d),
                                 openedStacksBack(*fromPages, d));
            }
        }
}

TEST_F(OpenedStacks, PaintingALayerMadeFromPagesLeavesThePagesAsRead) {
    TempFolder folder("opened-pages-painted");
    const ktLayeredDocument d = openedStacksPatches();
    const std::string path = folder.file("doc.tif");
    ktString::CString error;
    ASSERT_TRUE(ktLayeredTiff::write(d, u8(path), nullptr, error)) << error.asChar();
    ktLayeredDocument images, pages;
    ASSERT_TRUE(ktLayeredTiff::readLayers(u8(path), images, nullptr, error)) << error.asChar();
    ASSERT_TRUE(ktLayeredTiff::readLayerPages(u8(path), pages, nullptr, error)) << error.asChar();

    // Every layer of a stack made from the pages painted over its whole box
    // and past it: whole pages and parts of pages both.
    LayerStack* painted = stacks.createStack(1, d.width, d.height);
    ASSERT_TRUE(ktStackDocument::replaceLayers(*painted, pages, error)) << error.asChar();
    for (Layer* layer = painted->bottomLayer; layer; layer = layer->above) {
        ilImage* image = layer->colorImage.get();
        const ImageBox box = imageDataBounds(image);
        const uint8_t value[4] = {9, 9, 9, 200};
        ASSERT_EQ(
            image->fillRegion(box.x - 1, box.y, 0, box.nx + 1, box.ny, 1, value, nullptr, nullptr),
            0);
    }
    const ktLayeredDocument changed = openedStacksBack(*painted, d);

    // The pages still hold what was read: a second stack made from them is
    // the stack made from the images.
    LayerStack* again = stacks.createStack(2, d.width, d.height);
    LayerStack* fromImages = stacks.createStack(3, d.width, d.height);
    ASSERT_TRUE(ktStackDocument::replaceLayers(*again, pages, error)) << error.asChar();
    ASSERT_TRUE(ktStackDocument::replaceLayers(*fromImages, images, error)) << error.asChar();
    const ktLayeredDocument read = openedStacksBack(*fromImages, d);
    expectSameStacks(images, read, openedStacksBack(*again, d));
    EXPECT_FALSE(changed.composite.pixels == read.composite.pixels) << "nothing was painted";

    // Pages are for stacks; a writer refuses them rather than lose them.
    EXPECT_FALSE(ktLayeredTiff::write(pages, u8(folder.file("again.tif")), nullptr, error));
    EXPECT_NE(std::strstr(error.asChar(), "pages"), nullptr) << error.asChar();
}
