/*
 * Builds the sample documents and images of the file format tests, and compares documents after
 * they have been written and read back. The pixels come from plain formulas of position and seed,
 * so a test gets the same picture on each run. Whole documents are put together from layers, and
 * where a composite is stored it is flattened after the last layer is in place. The comparison
 * functions go from document to layer to text and image, reporting through gtest, so the caller's
 * SCOPED_TRACE names the case. The rest gives tests temporary folders, raw file bytes, in-place
 * patches and the output of shell commands.
 */
#include "Application/FileIO/tests/DocumentFixtures.h"

#include "Application/FileIO/ktLayeredTiff.h"
#include "Application/FileIO/ktPsdFormat.h"
#include "Components/PaintCore/Memory/ilMemoryImg.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fixtures {

// The process id keeps test programs running side by side apart, and the counter keeps folders
// with the same tag apart within one process. The counter is atomic, so threads may make folders
// at once.
TempFolder::TempFolder(const char* tag) {
    static std::atomic<int> counter{0};
    path = testing::TempDir() + "fileio_" + tag + "_" + std::to_string(::getpid()) + "_" +
           std::to_string(++counter);
    // Process ids come round again, so a folder left by a run that died could have this very name;
    // its old files would show up in `list`.
    std::filesystem::remove_all(path);
    ::mkdir(path.c_str(), 0700);
}

TempFolder::~TempFolder() {
    // With an error code the removal does not throw on a file system error; an exception leaving a
    // destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// Gives the names of the direct entries only, without their path. Directory order is unspecified,
// so the names are sorted to let tests compare the list as a whole.
std::vector<std::string> TempFolder::list() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

ktString::IString u8(const std::string& path) {
    return ktString::IString(path.c_str(), ktString::UTF8);
}

// Makes a four-channel image with mixed alpha whose colours never exceed the alpha, as
// premultiplied pixels require: each colour is taken modulo alpha + 1. Pixel (1, 0) with seed 0
// has k = 2, so alpha 77 and first byte 29 % 78 = 29. At alpha 0 the modulus is 1, which makes the
// colours 0 too.
ktDocumentImage patternImage(int32_t width, int32_t height, int32_t seed) {
    ktDocumentImage image;
    ktString::CString error;
    EXPECT_TRUE(image.allocate(width, height, 4, error));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = image.row(y) + size_t(x) * 4;
            // A step right adds 7, which is 2 modulo 5, so five pixels in a row meet all five
            // cases: starting from k = 0 the alphas are 0, 77, 255, 128, 255. The seed must not be
            // negative enough to make k negative, or the pixel falls to alpha 255.
            const int32_t k = (x * 7 + y * 13 + seed * 31) % 5;
            const uint8_t a = k == 0 ? 0 : k == 1 ? 128 : k == 2 ? 77 : 255;
            p[0] = uint8_t((x * 29 + seed * 3) % (a + 1));
            p[1] = uint8_t((y * 17 + seed) % (a + 1));
            p[2] = uint8_t((x * y + seed * 11) % (a + 1));
            p[3] = a;
        }
    return image;
}

// Makes a one-channel image for masks and stencils. The sum wraps at 256: x = 20, y = 15, seed = 3
// gives 258, stored as 2.
ktDocumentImage greyImage(int32_t width, int32_t height, int32_t seed) {
    ktDocumentImage image;
    ktString::CString error;
    EXPECT_TRUE(image.allocate(width, height, 1, error));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image.row(y)[x] = uint8_t(x * 9 + y * 5 + seed);
    return image;
}

// Stores the four bytes as given, without premultiplying, so a caller passes colours no larger
// than the alpha, such as 1, 2, 3 with alpha 4.
ktDocumentImage solidImage(int32_t width, int32_t height, uint8_t b, uint8_t g, uint8_t r,
                           uint8_t a) {
    ktDocumentImage image;
    ktString::CString error;
    EXPECT_TRUE(image.allocate(width, height, 4, error));
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = b;
        image.pixels[i + 1] = g;
        image.pixels[i + 2] = r;
        image.pixels[i + 3] = a;
    }
    return image;
}

namespace {

// Sets only name, blend mode and pixels; kind, offsets, opacity and the rest keep the defaults of
// the layer type until the caller changes them.
ktDocumentLayer paintLayer(const char* name, int32_t blend, ktDocumentImage image) {
    ktDocumentLayer layer;
    layer.name = name;
    layer.blendMode = blend;
    layer.image = std::move(image);
    return layer;
}

} // namespace

// A small document that fills in as many fields as it can: notes, colours, offsets, text, masks
// and an empty layer. A field lost on the way through a file then shows up in
// `expectSameDocument`, apart from `info`, which that function does not compare.
ktLayeredDocument richDocument() {
    ktLayeredDocument d;
    d.width = 48;
    d.height = 32;
    d.background = ktColor(0.25f, 0.5f, 0.75f, 1.0f);
    d.note = "A note on the whole document.\nSecond line: \xc3\xa9t\xc3\xa9";
    d.info.artist = "An Artist";
    d.info.description = "A rich document";
    d.info.dateTime = "2024:05:06 07:08:09";
    d.info.copyright = "(c) nobody";
    d.info.make = "Make";
    d.info.model = "Model";
    d.info.documentName = "rich.tif";
    d.info.pageName = "page one";
    d.info.xResolution = 300.0f;
    d.info.yResolution = 150.0f;
    d.info.resolutionUnit = 2;

    ktDocumentLayer base =
        paintLayer("Background", kBlendNormal, solidImage(48, 32, 200, 150, 100, 255));
    d.layers.push_back(base);

    // One layer for each blend mode, so the loop relies on the mode constants being consecutive.
    // Each image starts 5 columns after the one before but is at least 9 wide, so neighbours
    // overlap and their modes act on each other's pixels.
    for (int32_t mode = kBlendNormal; mode <= kBlendOverlay; ++mode) {
        ktDocumentLayer layer = paintLayer(("Blend " + std::to_string(mode)).c_str(), mode,
                                           patternImage(9 + mode, 7, mode));
        layer.image.x = 3 + mode * 5;
        layer.image.y = 2 + mode;
        layer.opacity = 0.2f * float(mode + 1);
        layer.colorLabel = mode;
        d.layers.push_back(layer);
    }

    ktDocumentLayer hidden = paintLayer("Hidden", kBlendNormal, patternImage(5, 5, 9));
    hidden.visible = false;
    hidden.note = "hidden layer note";
    d.layers.push_back(hidden);

    ktDocumentLayer locked = paintLayer("Locked", kBlendScreen, patternImage(6, 4, 10));
    locked.locked = true;
    locked.preserveTransparency = 1;
    locked.image.x = 40;
    locked.image.y = 1;
    d.layers.push_back(locked);

    // Partly off the canvas on the left and the top, placed by its offset.
    ktDocumentLayer off = paintLayer("Off canvas", kBlendNormal, patternImage(12, 10, 11));
    off.flags = 0xA1;
    // The 12 x 10 image covers columns -5 to 6 and rows 27 to 36, so 5 columns and 5 rows lie
    // outside the 48 x 32 canvas.
    off.offsetX = -5.0f;
    off.offsetY = 27.0f;
    d.layers.push_back(off);

    ktDocumentLayer mask = paintLayer("Mask", kBlendNormal, greyImage(10, 8, 3));
    mask.kind = ktLayerKind::Mask;
    mask.overlayColor = ktColor(0.0f, 1.0f, 0.0f, 1.0f);
    mask.overlayOpacity = 0.75f;
    mask.image.x = 2;
    mask.image.y = 3;
    d.layers.push_back(mask);

    ktDocumentLayer stencil = paintLayer("Stencil", kBlendNormal, greyImage(7, 9, 4));
    stencil.kind = ktLayerKind::Stencil;
    stencil.overlayColor = ktColor(1.0f, 1.0f, 0.0f, 1.0f);
    stencil.overlayOpacity = 0.25f;
    d.layers.push_back(stencil);

    ktDocumentLayer text = paintLayer("Text \xe2\x9c\x93", kBlendNormal, patternImage(14, 6, 12));
    text.kind = ktLayerKind::Text;
    text.flags = 0xA5;
    // Both fractions are exact in binary, so the exact float comparison in `expectSameLayer` holds
    // if the file keeps them. `placedPixel` drops the fraction and places the image at (10, 20).
    text.offsetX = 10.5f;
    text.offsetY = 20.25f;
    ktDocumentText t;
    // The first run keeps the default style and the second changes each style field that
    // `expectSameText` compares, so a style leaking from one run to the other is noticed.
    ktDocumentTextRun first;
    first.text = "Hello, ";
    ktDocumentTextRun second;
    second.text = "w\xc3\xb6rld";
    second.style.fontName = "DejaVu Sans Mono";
    second.style.size = 12.5f;
    second.style.color = ktColor(0.1f, 0.2f, 0.3f, 0.4f);
    second.style.bold = 1;
    second.style.italic = 1;
    second.style.underline = 1;
    second.style.strikeOut = 1;
    second.style.charset = 204;
    t.runs = {first, second};
    t.positionX = 12.0f;
    t.positionY = -3.5f;
    t.rotation = 0.5f;
    t.scaleX = 1.5f;
    t.scaleY = 0.75f;
    t.pixelOffsetX = -2;
    t.pixelOffsetY = 7;
    text.text = t;
    d.layers.push_back(text);

    ktDocumentLayer empty = paintLayer("Empty", kBlendNormal, ktDocumentImage());
    d.layers.push_back(empty);

    d.currentLayer = 3;
    // Flattened last, since a layer added or changed afterwards would be absent from the stored
    // picture.
    d.composite = d.flatten();
    return d;
}

// Documents with long stretches of a single pixel value next to painted areas, large enough to
// span many strips. They exercise both the copying of repeated flat strips and the ordinary
// encoding.
std::vector<NamedDocument> flatStretchDocuments() {
    const auto document = [](int32_t width, int32_t height) {
        ktLayeredDocument d;
        d.width = width;
        d.height = height;
        return d;
    };
    // Copies row by row with no clipping: the patch must lie wholly inside `into` and have the
    // same channel count. The 20 x 20 patch at (0, 480) below just fits, ending with row 499.
    const auto paste = [](ktDocumentImage& into, const ktDocumentImage& patch, int32_t x,
                          int32_t y) {
        for (int32_t r = 0; r < patch.height; ++r)
            std::copy_n(patch.row(r), patch.rowBytes(),
                        into.row(y + r) + size_t(x) * size_t(into.channels));
    };
    // Works on its own copy, so the caller's document stays without a composite. It needs at least
    // one layer, as the current layer becomes the last index.
    const auto withComposite = [](ktLayeredDocument d) {
        d.composite = d.flatten();
        d.currentLayer = int32_t(d.layers.size()) - 1;
        return d;
    };
    std::vector<NamedDocument> out;

    ktLayeredDocument empty = document(600, 500);
    for (int32_t i = 0; i < 3; ++i)
        empty.layers.push_back(paintLayer("Empty", kBlendNormal, ktDocumentImage()));
    ktDocumentLayer emptyMask = paintLayer("Empty mask", kBlendNormal, ktDocumentImage());
    emptyMask.kind = ktLayerKind::Mask;
    // `expectSameLayer` compares the channel count even of images without pixels, so an empty mask
    // has to state its single channel.
    emptyMask.image.channels = 1;
    empty.layers.push_back(emptyMask);
    out.push_back({"empty layers", withComposite(empty)});

    // No composite: the writers flatten the layers themselves.
    ktLayeredDocument onePage = document(600, 500);
    // Only columns 200 to 327 and rows 150 to 277 are painted; everything around them is zero
    // bytes.
    ktDocumentImage sparse = solidImage(600, 500, 0, 0, 0, 0);
    paste(sparse, patternImage(128, 128, 4), 200, 150);
    onePage.layers.push_back(paintLayer("One page", kBlendNormal, sparse));
    out.push_back({"one painted page", onePage});

    ktLayeredDocument full = document(600, 500);
    full.layers.push_back(paintLayer("Paper", kBlendNormal, solidImage(600, 500, 255, 255, 255, 255)));
    full.layers.push_back(paintLayer("Painted", kBlendMultiply, patternImage(600, 500, 7)));
    out.push_back({"full painted layer", withComposite(full)});

    ktLayeredDocument masks = document(600, 500);
    ktDocumentImage white = solidImage(600, 500, 255, 255, 255, 255);
    paste(white, patternImage(90, 70, 2), 300, 40);
    masks.layers.push_back(paintLayer("White", kBlendNormal, white));
    ktDocumentImage covered;
    ktString::CString error;
    EXPECT_TRUE(covered.allocate(600, 500, 1, error));
    std::fill(covered.pixels.begin(), covered.pixels.end(), uint8_t(255));
    paste(covered, greyImage(50, 300, 6), 500, 100);
    ktDocumentLayer mask = paintLayer("Mask", kBlendNormal, covered);
    mask.kind = ktLayerKind::Mask;
    masks.layers.push_back(mask);
    ktDocumentImage open;
    EXPECT_TRUE(open.allocate(600, 500, 1, error));
    paste(open, greyImage(20, 20, 9), 0, 480);
    ktDocumentLayer stencil = paintLayer("Stencil", kBlendNormal, open);
    stencil.kind = ktLayerKind::Stencil;
    masks.layers.push_back(stencil);
    out.push_back({"masks", withComposite(masks)});

    // Bands of 40 rows cut strips of 27 rows (600 pixels wide) anywhere;
    // colours come back so that a flat strip meets its like again.
    ktLayeredDocument bands = document(600, 500);
    ktDocumentImage striped = solidImage(600, 500, 0, 0, 0, 0);
    // The first and third colours are equal and the list starts again every 200 rows. Rows 0 to
    // 39, 80 to 119 and 200 to 239 are therefore alike, with other colours between them.
    const uint8_t colours[][4] = {
        {10, 20, 30, 255}, {0, 0, 0, 0}, {10, 20, 30, 255}, {40, 40, 40, 128}, {5, 6, 7, 8}};
    for (int32_t y = 0; y < striped.height; ++y)
        for (int32_t x = 0; x < striped.width; ++x)
            std::copy_n(colours[(y / 40) % 5], 4, striped.row(y) + size_t(x) * 4);
    bands.layers.push_back(paintLayer("Bands", kBlendNormal, striped));
    ktDocumentLayer moved = paintLayer("Moved", kBlendScreen, solidImage(300, 260, 9, 9, 9, 9));
    moved.image.x = 150;
    moved.image.y = 3;
    moved.opacity = 0.5f;
    bands.layers.push_back(moved);
    out.push_back({"bands", withComposite(bands)});

    // 1000 pixels wide: 16 rows a strip, 700 rows end in a short strip.
    ktLayeredDocument thin = document(1000, 700);
    thin.layers.push_back(paintLayer("Column", kBlendNormal, solidImage(1, 700, 1, 2, 3, 4)));
    thin.layers.push_back(paintLayer("Row", kBlendNormal, solidImage(1000, 1, 1, 2, 3, 4)));
    // Fully transparent yet not empty: it has a size of 1 x 1, unlike the layers made from a
    // default image.
    thin.layers.push_back(paintLayer("Pixel", kBlendNormal, solidImage(1, 1, 0, 0, 0, 0)));
    ktDocumentImage tall = solidImage(1000, 700, 255, 255, 255, 255);
    // Byte 3996 is 999 * 4, the last pixel of the 1000 pixel row. The strip holding it differs
    // from a flat one only in its final pixel, so a flatness test that stops early would be
    // caught.
    std::fill_n(tall.row(699) + 3996, 4, uint8_t(254));
    thin.layers.push_back(paintLayer("Last pixel", kBlendNormal, tall));
    out.push_back({"thin layers", withComposite(thin)});
    return out;
}

// Holds layer values that `psdKept` leaves unchanged: whole offsets, images at x and y 0, and
// opacities that are whole steps of 1/255. The layer called "Caption" is an ordinary paint layer
// without text data.
ktLayeredDocument psdDocument() {
    ktLayeredDocument d;
    d.width = 40;
    d.height = 24;
    d.info.xResolution = 72.0f;
    d.info.yResolution = 72.0f;
    d.info.resolutionUnit = 2;
    d.layers.push_back(paintLayer("Background", kBlendNormal, solidImage(40, 24, 30, 60, 90, 255)));
    for (int32_t mode = kBlendNormal; mode <= kBlendOverlay; ++mode) {
        ktDocumentLayer layer = paintLayer(("Mode \xc3\xa9 " + std::to_string(mode)).c_str(), mode,
                                           patternImage(7 + mode, 5, mode));
        layer.offsetX = float(2 + mode * 6);
        layer.offsetY = float(3 + mode);
        // Mode 1, for example, gives 102 / 255, which rounds to byte 102 and back to the same
        // float.
        layer.opacity = float(51 * (mode + 1)) / 255.0f;
        d.layers.push_back(layer);
    }
    ktDocumentLayer hidden = paintLayer("Hidden", kBlendNormal, patternImage(4, 4, 7));
    hidden.visible = false;
    hidden.offsetX = 30;
    d.layers.push_back(hidden);
    ktDocumentLayer locked = paintLayer("Locked", kBlendMultiply, patternImage(5, 3, 8));
    locked.locked = true;
    locked.preserveTransparency = 1;
    locked.offsetX = 33;
    locked.offsetY = 18;
    d.layers.push_back(locked);
    ktDocumentLayer text = paintLayer("Caption", kBlendNormal, patternImage(10, 4, 9));
    text.offsetX = -3;
    text.offsetY = 21;
    d.layers.push_back(text);
    d.currentLayer = 2;
    d.composite = d.flatten();
    return d;
}

// A tiny document with a paint, text, mask and empty layer. It has no composite, so a reader that
// supplies one would differ from it in `expectSameDocument`.
ktLayeredDocument kdmSample() {
    ktLayeredDocument d;
    d.width = 5;
    d.height = 4;
    d.currentLayer = 1;
    d.note = "kdm note";
    d.info.artist = "A";
    d.info.description = "small";
    d.info.xResolution = 96.0f;
    d.info.yResolution = 96.0f;
    d.info.resolutionUnit = 2;
    ktDocumentLayer paint = paintLayer("Paint", kBlendMultiply, patternImage(2, 2, 1));
    paint.image.x = 1;
    paint.image.y = 1;
    paint.opacity = 0.5f;
    ktDocumentLayer words = paintLayer("Words", kBlendNormal, patternImage(3, 1, 2));
    words.kind = ktLayerKind::Text;
    words.flags = 0xA5;
    words.offsetX = 1.5f;
    words.offsetY = 2.0f;
    words.text = ktDocumentText();
    words.text->runs.resize(1);
    words.text->runs[0].text = "Hi";
    ktDocumentLayer mask = paintLayer("Mask", kBlendNormal, greyImage(1, 2, 3));
    mask.kind = ktLayerKind::Mask;
    ktDocumentLayer empty = paintLayer("Empty", kBlendNormal, ktDocumentImage());
    d.layers = {paint, words, mask, empty};
    return d;
}

namespace {

// The pixel of a layer image at canvas point (x, y); zero outside it.
uint32_t placedPixel(const ktDocumentLayer& layer, int64_t x, int64_t y) {
    const ktDocumentImage& image = layer.image;
    // Offsets are cut towards zero before the image position is taken off: with offset 10.5 and
    // image x 0, canvas column 12 is image column 2. Sums are in 64 bits, so a far-off position
    // does not overflow.
    const int64_t i = x - int64_t(std::trunc(layer.offsetX)) - image.x;
    const int64_t j = y - int64_t(std::trunc(layer.offsetY)) - image.y;
    // Outside counts as zero, so an image cropped of its fully zero edges still equals the
    // uncropped one.
    if (image.isEmpty() || i < 0 || j < 0 || i >= image.width || j >= image.height)
        return 0;
    const uint8_t* p = image.row(int32_t(j)) + size_t(i) * size_t(image.channels);
    if (image.channels == 1)
        return p[0];
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A half-open range, `high` being the first position past the end; equal ends mean it is empty.
struct Span {
    int64_t low = 0, high = 0;
};

// The range of canvas columns or rows the image covers, with offsets cut as in `placedPixel`.
// Offset 27 and height 10 give 27 to 37; an image without pixels gives the empty span at 0.
Span spanOf(const ktDocumentLayer& layer, bool vertical) {
    const ktDocumentImage& image = layer.image;
    if (image.isEmpty())
        return {};
    const int64_t start = vertical ? int64_t(std::trunc(layer.offsetY)) + image.y
                                   : int64_t(std::trunc(layer.offsetX)) + image.x;
    return {start, start + (vertical ? image.height : image.width)};
}

// The smallest span covering both, including any gap between them. An empty span is passed over,
// since its 0 would otherwise stretch {27, 37} to {0, 37}.
Span united(Span a, Span b) {
    if (a.low == a.high)
        return b;
    if (b.low == b.high)
        return a;
    return {std::min(a.low, b.low), std::max(a.high, b.high)};
}

void expectSamePlacedPixels(const ktDocumentLayer& a, const ktDocumentLayer& b) {
    EXPECT_EQ(a.image.channels, b.image.channels);
    const Span xs = united(spanOf(a, false), spanOf(b, false));
    const Span ys = united(spanOf(a, true), spanOf(b, true));
    // Counts every differing pixel but prints only the first three; the count goes up only when
    // the pixels differ, as `&&` stops before it otherwise.
    int differences = 0;
    for (int64_t y = ys.low; y < ys.high; ++y)
        for (int64_t x = xs.low; x < xs.high; ++x)
            if (placedPixel(a, x, y) != placedPixel(b, x, y) && ++differences <= 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex
                              << placedPixel(a, x, y) << " against " << placedPixel(b, x, y);
    EXPECT_EQ(differences, 0);
}

} // namespace

bool PictureRows::readRows(int32_t first, int32_t count, uint8_t* out) const {
    // The hook runs before anything is copied, so a test can watch the order of the reads or make
    // one fail by answering false.
    if (onRead && !onRead(first))
        return false;
    if (first < 0 || count < 0 || first + count > picture_.height)
        return false;
    // One copy takes the whole band, which relies on the picture's rows lying one after another
    // without padding.
    std::memcpy(out, picture_.row(first), size_t(count) * picture_.rowBytes());
    return true;
}

// The table lets one test run over both formats. The writers are wrapped in lambdas to fill in a
// null third argument, while the readers are used directly. The array is static, so the returned
// span stays valid after the call.
std::span<const LayeredFormat> layeredFormats() {
    static const LayeredFormat formats[] = {
        {"tif",
         [](const ktLayeredDocument& d, const ktString::IString& path, ktString::CString& error) {
             return ktLayeredTiff::write(d, path, nullptr, error);
         },
         &ktLayeredTiff::read, &ktLayeredTiff::readLayers, &ktLayeredTiff::readLayerPages},
        {"psd",
         [](const ktLayeredDocument& d, const ktString::IString& path, ktString::CString& error) {
             return ktPsd::write(d, path, nullptr, error);
         },
         &ktPsd::read, &ktPsd::readLayers, &ktPsd::readLayerPages},
    };
    return formats;
}

// The 64-bit FNV-1a hash: each byte is mixed in by xor and then multiplied, wrapping at 64 bits.
// The order of the bytes matters, and no bytes at all give the starting value.
uint64_t bytesHash(const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    return h;
}

// The document expected back after `d` went through a PSD file. Fields not copied here, such as
// notes, text, kind, flags and colour labels, stay at their defaults, so a comparison expects them
// to be lost.
ktLayeredDocument psdKept(const ktLayeredDocument& d) {
    ktLayeredDocument out;
    out.width = d.width;
    out.height = d.height;
    out.currentLayer = d.currentLayer;
    out.composite = d.flatten();
    for (const ktDocumentLayer& layer : d.layers) {
        ktDocumentLayer kept;
        kept.name = layer.name;
        // Opacity is kept as one byte: 0.5 becomes 127.5, rounds to 128 and comes back as about
        // 0.502.
        kept.opacity = std::round(layer.opacity * 255.0f) / 255.0f;
        kept.blendMode = layer.blendMode;
        kept.visible = layer.visible;
        kept.locked = layer.locked;
        kept.preserveTransparency = layer.preserveTransparency ? 1 : 0;
        kept.image = layer.image;
        if (!kept.image.isEmpty()) {
            // The image position moves into the offset, and the fraction is dropped: offset 10.5
            // with image x 3 becomes offset 13 with image x 0. The pixels stay where `placedPixel`
            // finds them. An empty image has no place, so its offsets stay at the default.
            kept.offsetX = std::trunc(layer.offsetX) + float(layer.image.x);
            kept.offsetY = std::trunc(layer.offsetY) + float(layer.image.y);
            kept.image.x = kept.image.y = 0;
        }
        out.layers.push_back(kept);
    }
    return out;
}

// Compares documents whose layer images may be cropped differently. Images are removed from two
// copies so that `expectSameDocument` checks the rest, offsets and composite included, and the
// pixels are then compared by canvas position.
void expectSamePlacedDocument(const ktLayeredDocument& a, const ktLayeredDocument& b) {
    ktLayeredDocument bareA = a, bareB = b;
    for (auto* d : {&bareA, &bareB})
        for (ktDocumentLayer& layer : d->layers)
            layer.image = ktDocumentImage();
    expectSameDocument(bareA, bareB);
    // Checked again although `expectSameDocument` does it, because a failed ASSERT there returns
    // only from that function; the loop would then index past the shorter list.
    ASSERT_EQ(a.layers.size(), b.layers.size());
    for (size_t i = 0; i < a.layers.size(); ++i) {
        SCOPED_TRACE("pixels of layer " + std::to_string(i) + " " + a.layers[i].name.asChar());
        expectSamePlacedPixels(a.layers[i], b.layers[i]);
    }
}

// Two images without pixels are equal whatever their position or channel count; with one empty,
// only the first check fails.
void expectSameImage(const ktDocumentImage& a, const ktDocumentImage& b) {
    EXPECT_EQ(a.isEmpty(), b.isEmpty());
    if (a.isEmpty() || b.isEmpty())
        return;
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.channels, b.channels);
    EXPECT_TRUE(a.pixels == b.pixels) << "pixels differ";
}

// Floats are compared exactly, so a format has to keep their full precision. A differing run count
// ends the comparison before any run is indexed.
void expectSameText(const ktDocumentText& a, const ktDocumentText& b) {
    ASSERT_EQ(a.runs.size(), b.runs.size());
    for (size_t i = 0; i < a.runs.size(); ++i) {
        SCOPED_TRACE(i);
        const ktDocumentRunStyle& s = a.runs[i].style;
        const ktDocumentRunStyle& t = b.runs[i].style;
        EXPECT_STREQ(a.runs[i].text.asChar(), b.runs[i].text.asChar());
        EXPECT_STREQ(s.fontName.asChar(), t.fontName.asChar());
        EXPECT_EQ(s.size, t.size);
        EXPECT_EQ(s.color, t.color);
        EXPECT_EQ(s.bold, t.bold);
        EXPECT_EQ(s.italic, t.italic);
        EXPECT_EQ(s.underline, t.underline);
        EXPECT_EQ(s.strikeOut, t.strikeOut);
        EXPECT_EQ(s.charset, t.charset);
    }
    EXPECT_EQ(a.positionX, b.positionX);
    EXPECT_EQ(a.positionY, b.positionY);
    EXPECT_EQ(a.rotation, b.rotation);
    EXPECT_EQ(a.scaleX, b.scaleX);
    EXPECT_EQ(a.scaleY, b.scaleY);
    EXPECT_EQ(a.pixelOffsetX, b.pixelOffsetX);
    EXPECT_EQ(a.pixelOffsetY, b.pixelOffsetY);
}

void expectSameLayer(const ktDocumentLayer& a, const ktDocumentLayer& b) {
    EXPECT_STREQ(a.name.asChar(), b.name.asChar());
    EXPECT_EQ(a.opacity, b.opacity);
    EXPECT_EQ(a.blendMode, b.blendMode);
    EXPECT_EQ(a.visible, b.visible);
    EXPECT_EQ(a.locked, b.locked);
    EXPECT_EQ(a.preserveTransparency, b.preserveTransparency);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.colorLabel, b.colorLabel);
    EXPECT_EQ(a.offsetX, b.offsetX);
    EXPECT_EQ(a.offsetY, b.offsetY);
    EXPECT_EQ(a.overlayColor, b.overlayColor);
    EXPECT_EQ(a.overlayOpacity, b.overlayOpacity);
    EXPECT_STREQ(a.note.asChar(), b.note.asChar());
    EXPECT_EQ(a.text.has_value(), b.text.has_value());
    if (a.text && b.text)
        expectSameText(*a.text, *b.text);
    // Needed beside `expectSameImage`, which returns before its own channel check when an image is
    // empty.
    EXPECT_EQ(a.image.channels, b.image.channels);
    expectSameImage(a.image, b.image);
}

// `info` and `compositeRows` are not compared; a test that cares about them checks them itself.
void expectSameDocument(const ktLayeredDocument& a, const ktLayeredDocument& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.currentLayer, b.currentLayer);
    EXPECT_EQ(a.background, b.background);
    EXPECT_STREQ(a.note.asChar(), b.note.asChar());
    ASSERT_EQ(a.layers.size(), b.layers.size());
    for (size_t i = 0; i < a.layers.size(); ++i) {
        SCOPED_TRACE("layer " + std::to_string(i) + " " + a.layers[i].name.asChar());
        expectSameLayer(a.layers[i], b.layers[i]);
    }
    expectSameImage(a.composite, b.composite);
}

// Runs the command through the shell and returns its exit code, or -1 when it could not be started
// or was ended by a signal. Only standard output is collected, and `output` may be null.
int run(const std::string& command, std::string* output) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::string text;
    char buffer[4096];
    size_t n;
    // Reads to the end before closing, so that a command with much output is neither blocked on a
    // full pipe nor cut off.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    const int status = ::pclose(pipe);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A missing tool fails the test but the path is still returned, so the caller goes on and its
// command fails as well.
std::string tool(const char* name) {
    const std::string path = std::string("/usr/bin/") + name;
    EXPECT_EQ(::access(path.c_str(), X_OK), 0)
        << name << " is missing: scripts/setup installs it from scripts/packages.txt";
    return path;
}

// Gives an empty vector for a null image, one that is not a memory image, or one that does not
// validate. The size counts one byte per channel with no padding between rows.
std::vector<uint8_t> bytesOf(const ilImageRef& image) {
    auto* memory = dynamic_cast<ilMemoryImg*>(image.get());
    if (!memory || memory->validate() != 0)
        return {};
    const auto* p = static_cast<const uint8_t*>(memory->getBuffer());
    return std::vector<uint8_t>(p, p + size_t(memory->sizeX) * memory->sizeY * memory->channels);
}

std::vector<uint8_t> readFile(const std::string& path) {
    // Whole blocks at a time: a stream iterator takes a byte per call, and
    // in unoptimised test code that cost seconds for each written file.
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes;
    char block[1 << 16];
    // The last read usually comes up short and sets the fail state, so `gcount` decides whether
    // bytes remain: 70000 bytes arrive as 65536 and then 4464. A file that cannot be opened gives
    // an empty vector.
    while (in.read(block, sizeof block) || in.gcount() > 0)
        bytes.insert(bytes.end(), block, block + in.gcount());
    return bytes;
}

// Patches a 32-bit value in file bytes whose byte order is unknown, at any alignment. Unless
// exactly one match is found over both orders it returns false and leaves the bytes alone, so a
// test never patches the wrong place. A value that reads the same in both orders, such as 0,
// matches twice and is refused.
bool replaceOnce(std::vector<uint8_t>& bytes, uint32_t from, uint32_t to) {
    const uint32_t orders[2][2] = {{from, to}, {__builtin_bswap32(from), __builtin_bswap32(to)}};
    size_t found = 0, at = 0;
    int order = 0;
    for (int o = 0; o < 2; ++o)
        for (size_t i = 0; i + 4 <= bytes.size(); ++i)
            if (std::memcmp(&bytes[i], &orders[o][0], 4) == 0) {
                ++found;
                at = i;
                order = o;
            }
    if (found != 1)
        return false;
    std::memcpy(&bytes[at], &orders[order][1], 4);
    return true;
}

// Searches for the float's bit pattern, so `from` must be the exact stored value, not one merely
// close to it.
bool replaceOnce(std::vector<uint8_t>& bytes, float from, float to) {
    uint32_t f, t;
    std::memcpy(&f, &from, 4);
    std::memcpy(&t, &to, 4);
    return replaceOnce(bytes, f, t);
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // A new file rather than the old one emptied: the file system writes an
    // emptied file's blocks out to disk when it is closed again, which made
    // the tests that write a file once for every cut length wait for the
    // disk thousands of times.
    std::remove(path.c_str());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The stream is flushed and closed when the function returns, so a reader opened afterwards
    // sees the bytes.
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace fixtures
