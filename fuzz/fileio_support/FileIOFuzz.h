#pragma once

// What the harnesses of the image file readers share: small document limits
// (so that no input makes a reader allocate more than a few megabytes), the
// input as a file for the readers that take a path, and the checks every
// document that reads must pass, in a layer stack too.

#include "Application/FileIO/ktDocumentPages.h"
#include "Application/FileIO/ktLayeredDocument.h"
#include "Application/FileIO/ktStackDocument.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "fuzz/support/FuzzSupport.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace fileioFuzz {

inline void useSmallLimits() {
    ktDocumentLimits& limits = ktDocumentLimits::current();
    limits.maxSide = 4096;
    limits.maxPixels = 1 << 20;
    limits.maxLayers = 256;
    limits.maxTotalBytes = uint64_t(32) << 20;
}

/// The harness's start-up: small limits.
#define FILEIO_FUZZ_INITIALIZE()                                                                   \
    extern "C" int LLVMFuzzerInitialize(int*, char***) {                                           \
        ::fileioFuzz::useSmallLimits();                                                            \
        return 0;                                                                                  \
    }

/// Runs a document reader, `read(document, error)`: true when it read. A
/// read that fails must say why and leave the document as it was.
template <class Read> bool readsOrFailsCleanly(ktLayeredDocument& document, Read read) {
    document = ktLayeredDocument();
    document.width = -7;
    ktString::CString error;
    if (read(document, error))
        return true;
    KT_FUZZ_CHECK(!error.isEmpty());
    KT_FUZZ_CHECK(document.width == -7 && document.layers.empty());
    return false;
}

/// The input as a file in the harness's scratch folder, for the readers
/// that take a path.
inline std::string inputFile(const char* name, const uint8_t* data, size_t size) {
    const std::string path = ktFuzz::scratchFolder() + "/" + name;
    KT_FUZZ_CHECK(
        ktFuzz::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size)));
    return path;
}

inline void checkImage(const ktDocumentImage& image) {
    const ktDocumentLimits& limits = ktDocumentLimits::current();
    KT_FUZZ_CHECK(image.channels == 1 || image.channels == 4);
    KT_FUZZ_CHECK(image.width >= 0 && image.height >= 0);
    KT_FUZZ_CHECK(image.width <= limits.maxSide && image.height <= limits.maxSide);
    KT_FUZZ_CHECK(image.pixels.size() ==
                  size_t(image.width) * size_t(image.height) * size_t(image.channels));
    // Premultiplied: no colour above its alpha.
    if (image.channels == 4)
        for (size_t i = 0; i < image.pixels.size(); i += 4)
            KT_FUZZ_CHECK(image.pixels[i] <= image.pixels[i + 3] &&
                          image.pixels[i + 1] <= image.pixels[i + 3] &&
                          image.pixels[i + 2] <= image.pixels[i + 3]);
}

/// What every document a reader gives must be.
inline void checkDocument(const ktLayeredDocument& d) {
    const ktDocumentLimits& limits = ktDocumentLimits::current();
    KT_FUZZ_CHECK(d.width > 0 && d.height > 0);
    KT_FUZZ_CHECK(d.width <= limits.maxSide && d.height <= limits.maxSide);
    KT_FUZZ_CHECK(d.layers.size() <= size_t(limits.maxLayers));
    KT_FUZZ_CHECK(d.currentLayer >= -1 && d.currentLayer < int32_t(d.layers.size()));
    KT_FUZZ_CHECK(documentPixelBytes(d) <= limits.maxTotalBytes);
    for (const ktDocumentLayer& layer : d.layers) {
        checkImage(layer.image);
        if (layer.pages) {
            // Pixels read into pages: none in the image beside them, and
            // the pages' pixels held to the same rules.
            KT_FUZZ_CHECK(layer.image.pixels.empty());
            ktDocumentImage paged;
            ktString::CString error;
            KT_FUZZ_CHECK(layer.pages->toImage(paged, error));
            checkImage(paged);
        }
        KT_FUZZ_CHECK(layer.name.length() <= 127);
        KT_FUZZ_CHECK(layer.opacity >= 0.0f && layer.opacity <= 1.0f);
        KT_FUZZ_CHECK(layer.blendMode >= kBlendNormal && layer.blendMode <= kBlendOverlay);
    }
    if (!d.composite.isEmpty()) {
        checkImage(d.composite);
        KT_FUZZ_CHECK(d.composite.width == d.width && d.composite.height == d.height);
    }
}

/// Same layers, with the same pixels.
inline void checkSameLayers(const ktLayeredDocument& a, const ktLayeredDocument& b) {
    KT_FUZZ_CHECK(a.layers.size() == b.layers.size());
    for (size_t i = 0; i < a.layers.size(); ++i)
        KT_FUZZ_CHECK(a.layers[i].image.pixels == b.layers[i].image.pixels);
}

/// A document that reads goes into a layer stack whole and comes back with
/// the same layers, or is refused with a reason and the stack keeps what it
/// held. The stack has no view (the paint core's inert context), so its
/// canvas is the document's.
inline void checkThroughStack(const ktLayeredDocument& d) {
    static LayerStack* stack = [] {
        auto* s = new LayerStack(0, nullptr);
        s->ref();
        return s;
    }();
    const Layer* bottom = stack->bottomLayer;
    const int32_t count = stack->getLayerCount();
    ktString::CString error;
    if (!ktStackDocument::replaceLayers(*stack, d, error)) {
        KT_FUZZ_CHECK(!error.isEmpty());
        KT_FUZZ_CHECK(stack->bottomLayer == bottom && stack->getLayerCount() == count);
        return;
    }
    KT_FUZZ_CHECK(stack->getLayerCount() == int32_t(d.layers.size()));
    const ktStackDocument::Canvas canvas = ktStackDocument::canvasOf(*stack, d.width, d.height);
    KT_FUZZ_CHECK(canvas.width == d.width && canvas.height == d.height);
    ktLayeredDocument back;
    KT_FUZZ_CHECK(ktStackDocument::fromStack(*stack, canvas, nullptr, back, error));
    KT_FUZZ_CHECK(back.layers.size() == d.layers.size());
    KT_FUZZ_CHECK(back.currentLayer == (d.layers.empty()      ? -1
                                        : d.currentLayer >= 0 ? d.currentLayer
                                                              : int32_t(d.layers.size()) - 1));
    checkImage(back.composite);
    for (size_t i = 0; i < d.layers.size(); ++i) {
        checkImage(back.layers[i].image);
        KT_FUZZ_CHECK(back.layers[i].flags == d.layers[i].flags);
        // Layer names are C strings in the stack: a NUL in a file's name
        // ends it there.
        const char* name = d.layers[i].name.asChar();
        KT_FUZZ_CHECK(!*name || std::strcmp(back.layers[i].name.asChar(), name) == 0);
    }
}

/// The document a stack (no view: its canvas is the document's) holds once
/// the layers of `d` are in it; empty when the stack refuses them.
inline ktLayeredDocument throughNewStack(const ktLayeredDocument& d) {
    LayerStack* stack = new LayerStack(0, nullptr);
    stack->ref();
    ktLayeredDocument back;
    ktString::CString error;
    if (ktStackDocument::replaceLayers(*stack, d, error))
        KT_FUZZ_CHECK(ktStackDocument::fromStack(
            *stack, ktStackDocument::canvasOf(*stack, d.width, d.height), nullptr, back, error));
    stack->unref();
    return back;
}

/// A read of the layers into pages (`pagesRead`, `pages`) answers as the
/// read into images did, gives a document that passes the same checks
/// without a composite, and a stack made from the pages holds what a stack
/// made from the images holds.
inline void checkPagesRead(bool imagesRead, const ktLayeredDocument& images, bool pagesRead,
                           const ktLayeredDocument& pages) {
    KT_FUZZ_CHECK(pagesRead == imagesRead);
    if (!pagesRead)
        return;
    checkDocument(pages);
    KT_FUZZ_CHECK(pages.composite.isEmpty());
    const ktLayeredDocument fromImages = throughNewStack(images);
    const ktLayeredDocument fromPages = throughNewStack(pages);
    KT_FUZZ_CHECK(fromPages.layers.size() == fromImages.layers.size());
    checkSameLayers(fromImages, fromPages);
    KT_FUZZ_CHECK(fromPages.composite.pixels == fromImages.composite.pixels);
}

} // namespace fileioFuzz
