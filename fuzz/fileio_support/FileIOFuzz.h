#pragma once

// What the harnesses of the image file readers share: a check that ends
// the run, small document limits (so that no input makes a reader allocate
// more than a few megabytes), a scratch file for the readers that take a
// path, and the checks every document that reads must pass.

#include "Application/FileIO/ktLayeredDocument.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace fileioFuzz {

[[noreturn]] inline void fail(const char* file, int line, const char* what) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

#define FILEIO_CHECK(condition)                                                                    \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::fileioFuzz::fail(__FILE__, __LINE__, #condition);                                    \
    } while (0)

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
    FILEIO_CHECK(!error.isEmpty());
    FILEIO_CHECK(document.width == -7 && document.layers.empty());
    return false;
}

/// A file of this process's own in the temporary folder, removed at exit.
inline const std::string& scratchFile(const char* extension) {
    static std::string path = [extension] {
        const char* dir = std::getenv("TMPDIR");
        std::string p = std::string(dir && *dir ? dir : "/tmp") + "/fileio-fuzz-" +
                        std::to_string(::getpid()) + extension;
        std::atexit([] { std::remove(scratchFile("").c_str()); });
        return p;
    }();
    return path;
}

inline void writeScratch(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    FILEIO_CHECK(file);
    FILEIO_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
    FILEIO_CHECK(std::fclose(file) == 0);
}

inline void checkImage(const ktDocumentImage& image) {
    const ktDocumentLimits& limits = ktDocumentLimits::current();
    FILEIO_CHECK(image.channels == 1 || image.channels == 4);
    FILEIO_CHECK(image.width >= 0 && image.height >= 0);
    FILEIO_CHECK(image.width <= limits.maxSide && image.height <= limits.maxSide);
    FILEIO_CHECK(image.pixels.size() ==
                 size_t(image.width) * size_t(image.height) * size_t(image.channels));
    // Premultiplied: no colour above its alpha.
    if (image.channels == 4)
        for (size_t i = 0; i < image.pixels.size(); i += 4)
            FILEIO_CHECK(image.pixels[i] <= image.pixels[i + 3] &&
                         image.pixels[i + 1] <= image.pixels[i + 3] &&
                         image.pixels[i + 2] <= image.pixels[i + 3]);
}

/// What every document a reader gives must be.
inline void checkDocument(const ktLayeredDocument& d) {
    const ktDocumentLimits& limits = ktDocumentLimits::current();
    FILEIO_CHECK(d.width > 0 && d.height > 0);
    FILEIO_CHECK(d.width <= limits.maxSide && d.height <= limits.maxSide);
    FILEIO_CHECK(d.layers.size() <= size_t(limits.maxLayers));
    FILEIO_CHECK(d.currentLayer >= -1 && d.currentLayer < int32_t(d.layers.size()));
    FILEIO_CHECK(documentPixelBytes(d) <= limits.maxTotalBytes);
    for (const ktDocumentLayer& layer : d.layers) {
        checkImage(layer.image);
        FILEIO_CHECK(layer.name.length() <= 127);
        FILEIO_CHECK(layer.opacity >= 0.0f && layer.opacity <= 1.0f);
        FILEIO_CHECK(layer.blendMode >= kBlendNormal && layer.blendMode <= kBlendOverlay);
    }
    if (!d.composite.isEmpty()) {
        checkImage(d.composite);
        FILEIO_CHECK(d.composite.width == d.width && d.composite.height == d.height);
    }
}

/// Same layers, with the same pixels.
inline void checkSameLayers(const ktLayeredDocument& a, const ktLayeredDocument& b) {
    FILEIO_CHECK(a.layers.size() == b.layers.size());
    for (size_t i = 0; i < a.layers.size(); ++i)
        FILEIO_CHECK(a.layers[i].image.pixels == b.layers[i].image.pixels);
}

} // namespace fileioFuzz
