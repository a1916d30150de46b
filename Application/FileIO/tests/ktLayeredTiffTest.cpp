/*
 * Exercises ktLayeredTiff by writing documents from fixtures, reading them back and comparing
 * pixels, attributes and error behaviour. Plain TIFFs are made directly with libtiff, and damaged
 * ones by patching or cutting the bytes of a good file, so the reader also meets input that its
 * own writer does not produce. External command line tools then check the written files
 * independently of the reader. Pixel checks rely on one convention: document images hold rows
 * bottom first, as blue, green, red and alpha with the colours premultiplied, while the TIFF rows
 * made here are top first and straight.
 */
#include "Application/FileIO/ktLayeredTiff.h"

#include "Application/FileIO/tests/DocumentFixtures.h"
#include "Components/Base/Utility/ktUtilTaskProgress.h"

#include <gtest/gtest.h>

#include <tiffio.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <regex>
#include <sstream>

using namespace fixtures;

namespace {

/// Entries of a little-endian classic TIFF written by libtiff, for the
/// tests that damage chosen fields.
struct TiffBytes {
    std::vector<uint8_t> bytes;

    // The shift binds tighter than the OR, so the second byte becomes the high half. Nothing
    // checks the range: at + 1 must lie inside bytes.
    uint16_t u16(size_t at) const { return uint16_t(bytes[at] | bytes[at + 1] << 8); }
    uint32_t u32(size_t at) const {
        // Widening to uint32_t before shifting matters for the top byte: a plain uint8_t is
        // promoted to int, and a value of 0x80 or more shifted by 24 would reach the sign bit.
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    }
    void put32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(v >> (8 * i));
    }
    void put16(size_t at, uint16_t v) {
        bytes[at] = uint8_t(v);
        bytes[at + 1] = uint8_t(v >> 8);
    }
    // A classic TIFF header is eight bytes long, and its last four, from byte 4, give the position
    // of the first directory.
    uint32_t firstIfd() const { return u32(4); }
    /// The byte position of the entry of `tag` in the IFD at `ifd`.
    size_t entry(uint32_t ifd, uint16_t tag) const {
        const uint16_t count = u16(ifd);
        for (uint16_t i = 0; i < count; ++i) {
            // A directory is a two-byte count followed by twelve-byte entries, so entry 2 starts
            // at ifd + 26. Inside an entry the tag is at +0, the type at +2, the count at +4 and
            // the value, or the position of the values, at +8. The tests add these offsets to the
            // result of entry().
            const size_t at = ifd + 2 + size_t(i) * 12;
            if (u16(at) == tag)
                return at;
        }
        // ADD_FAILURE marks the test as failed but does not leave the function, so a position must
        // still be returned. Zero is the file header and can't be a real entry.
        ADD_FAILURE() << "tag " << tag << " not found";
        return 0;
    }
    /// The offsets of the sub-images.
    std::vector<uint32_t> subIfds() const {
        const size_t at = entry(firstIfd(), TIFFTAG_SUBIFD);
        const uint32_t count = u32(at + 4);
        std::vector<uint32_t> out;
        // A single four-byte offset fits in the value field and is stored there directly. From two
        // offsets on, the field holds the position of an array instead, which the loop below
        // follows, four bytes per element.
        if (count == 1)
            return {u32(at + 8)};
        for (uint32_t i = 0; i < count; ++i)
            out.push_back(u32(u32(at + 8) + 4 * i));
        return out;
    }
};

// Builds one image layer and one text layer, so a written file has two sub-images and a text
// record to damage. The cut test calls this again to get the expected document, so repeated calls
// must give equal results.
ktLayeredDocument smallTiffDocument() {
    ktLayeredDocument d;
    d.width = 6;
    d.height = 5;
    ktDocumentLayer a;
    a.name = "a";
    a.image = patternImage(4, 3, 1);
    a.image.x = 1;
    ktDocumentLayer b;
    b.name = "b";
    b.kind = ktLayerKind::Text;
    b.image = patternImage(3, 2, 2);
    b.text = ktDocumentText();
    b.text->runs.resize(1);
    b.text->runs[0].text = "t";
    d.layers = {a, b};
    d.currentLayer = 1;
    // Flattening comes after the layers are set, because the composite is computed from them.
    d.composite = d.flatten();
    return d;
}

/// A document whose only non-transparent composite pixel is
/// half-transparent red at column 1 of the top row.
ktLayeredDocument halfRedDocument() {
    ktLayeredDocument d;
    d.width = 4;
    d.height = 3;
    ktDocumentLayer layer;
    layer.name = "Red";
    // The bytes are blue, green, red, alpha. Red is 128 and not 255 because it is premultiplied:
    // full red at alpha 128 is stored as 128.
    layer.image = solidImage(1, 1, 0, 0, 128, 128);
    layer.image.x = 1;
    // Rows count from the bottom, so y = 2 in a canvas of height 3 is the top row. The composite
    // is left empty on purpose for the flattening test.
    layer.image.y = 2;
    d.layers = {layer};
    d.currentLayer = 0;
    return d;
}

// Writes rows, given top first, as an ordinary TIFF without layer records. It returns void because
// the ASSERT macros need that; a failed ASSERT leaves this helper but not the test that called it.
// The vector must hold width * height * samples bytes.
void writePlainTiff(const std::string& path, uint32_t width, uint32_t height, uint16_t samples,
                    uint16_t compression, const std::vector<uint8_t>& rows) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    // JPEG strips must be a multiple of eight rows high, apart from the last one. The other codecs
    // get two rows, so an image 16 rows high is spread over eight strips and the reader has to
    // join them.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, compression == COMPRESSION_JPEG ? 8 : 2);
    // A fourth sample must be declared, or its meaning is left open. Unassociated alpha says that
    // the colours are straight, so the reader has to premultiply them itself.
    if (samples == 4) {
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    // The quality is a pseudo-tag that belongs to the JPEG codec, so it can be set only after the
    // compression has been chosen.
    if (compression == COMPRESSION_JPEG)
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 95);
    const size_t rowBytes = size_t(width) * samples;
    std::vector<uint8_t> row(rowBytes);
    for (uint32_t y = 0; y < height; ++y) {
        // The row is copied because TIFFWriteScanline takes a non-const buffer, which an encoder
        // may alter, and the caller still compares against the untouched rows.
        std::memcpy(row.data(), rows.data() + y * rowBytes, rowBytes);
        ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
    }
    TIFFClose(tif);
}

/// Straight RGBA rows, top first, of a small gradient with some alpha.
std::vector<uint8_t> gradientRows(uint32_t width, uint32_t height, uint16_t samples) {
    std::vector<uint8_t> rows(size_t(width) * height * samples);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &rows[(size_t(y) * width + x) * samples];
            // With 16 by 16 pixels the largest values are 240, 240 and 188, so nothing wraps. The
            // top row is opaque and the others have alpha 200, which makes a vertical flip show up
            // in four-sample images. Images with fewer samples take just the leading values.
            const uint8_t v[4] = {uint8_t(x * 16), uint8_t(y * 16), uint8_t(128 + x * 4),
                                  uint8_t(y == 0 ? 255 : 200)};
            std::memcpy(p, v, samples);
        }
    return rows;
}

} // namespace

TEST(ktLayeredTiff, RoundTripKeepsLayersAttributesTextsAndPixels) {
    TempFolder folder("ltiff_roundtrip");
    const ktLayeredDocument original = richDocument();
    const std::string path = folder.file("rich.tif");
    ktString::CString error;
    ktUtil::TaskProgress progress;
    ASSERT_TRUE(ktLayeredTiff::write(original, u8(path), &progress, error)) << error.asChar();
    EXPECT_TRUE(error.isEmpty());
    // The target must be the sole file in the folder, so a temporary file left behind by the
    // writer would fail here.
    EXPECT_EQ(folder.list(), std::vector<std::string>{"rich.tif"});
    // The range follows the canvas size and the number of layers, and the value must end at
    // exactly 1 so that a progress display reaches its end.
    EXPECT_EQ(progress.range(), ktUtil::ProgressRange(48, 32, int32_t(original.layers.size())));
    EXPECT_EQ(progress.value(), 1.0f);
    EXPECT_EQ(progress.state(), 0);

    EXPECT_EQ(ktLayeredTiff::probe(u8(path)), ktLayeredTiff::Kind::Layered);
    ktLayeredDocument back;
    ktUtil::TaskProgress readProgress;
    ASSERT_TRUE(ktLayeredTiff::read(u8(path), back, &readProgress, error)) << error.asChar();
    expectSameDocument(original, back);
    EXPECT_EQ(readProgress.state(), 0);
    EXPECT_EQ(readProgress.value(), 1.0f);

    const ImageFileInfo& info = back.info;
    EXPECT_STREQ(info.artist.asChar(), "An Artist");
    EXPECT_STREQ(info.description.asChar(), "A rich document");
    EXPECT_STREQ(info.dateTime.asChar(), "2024:05:06 07:08:09");
    EXPECT_STREQ(info.copyright.asChar(), "(c) nobody");
    EXPECT_STREQ(info.make.asChar(), "Make");
    EXPECT_STREQ(info.model.asChar(), "Model");
    EXPECT_STREQ(info.documentName.asChar(), "rich.tif");
    EXPECT_STREQ(info.pageName.asChar(), "page one");
    EXPECT_EQ(info.xResolution, 300.0f);
    EXPECT_EQ(info.yResolution, 150.0f);
    EXPECT_EQ(info.resolutionUnit, 2);
    EXPECT_EQ(info.width, 48);
    EXPECT_EQ(info.height, 32);
    EXPECT_EQ(info.layerCount, int32_t(original.layers.size()));

    ktDocumentImage composite;
    ImageFileInfo compositeInfo;
    // Reads the flattened image without asking for the layers, yet the information must still
    // report how many layers the file has.
    ASSERT_TRUE(ktLayeredTiff::readComposite(u8(path), &composite, compositeInfo, error));
    expectSameImage(original.composite, composite);
    EXPECT_EQ(compositeInfo.layerCount, int32_t(original.layers.size()));
}

TEST(ktLayeredTiff, WithoutACompositeTheLayersAreFlattened) {
    TempFolder folder("ltiff_flatten");
    ktLayeredDocument d = halfRedDocument();
    // Guards the premise: if the fixture ever came with a composite, this test would no longer
    // show that the layers get flattened.
    ASSERT_TRUE(d.composite.isEmpty());
    ktString::CString error;
    ASSERT_TRUE(ktLayeredTiff::write(d, u8(folder.file("a.tif")), nullptr, error));
    ktLayeredDocument back;
    ASSERT_TRUE(ktLayeredTiff::read(u8(folder.file("a.tif")), back, nullptr, error));
    // Row 2 is the top row of three, and four bytes further on is column 1, where the layer's
    // single pixel lies.
    const uint8_t* p = back.composite.row(2) + 4;
    EXPECT_EQ((std::vector<uint8_t>(p, p + 4)), (std::vector<uint8_t>{0, 0, 128, 128}));
}

TEST(ktLayeredTiff, PlainTiffsOfEveryCompressionReadAsOneLayer) {
    TempFolder folder("ltiff_plain");
    const struct {
        const char* name;
        uint16_t compression;
        uint16_t samples;
        // The largest difference allowed per channel. The lossless codecs must match exactly,
        // while JPEG changes values slightly.
        int tolerance;
    } cases[] = {
        {"none", COMPRESSION_NONE, 4, 0},
        {"lzw", COMPRESSION_LZW, 4, 0},
        {"deflate", COMPRESSION_ADOBE_DEFLATE, 3, 0},
        {"packbits", COMPRESSION_PACKBITS, 4, 0},
        {"jpeg", COMPRESSION_JPEG, 3, 6},
        {"grey", COMPRESSION_LZW, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(std::string(c.name) + ".tif");
        const uint32_t w = 16, h = 16;
        const std::vector<uint8_t> rows = gradientRows(w, h, c.samples);
        writePlainTiff(path, w, h, c.samples, c.compression, rows);
        EXPECT_EQ(ktLayeredTiff::probe(u8(path)), ktLayeredTiff::Kind::Plain);
        ktLayeredDocument d;
        ktString::CString error;
        ASSERT_TRUE(ktLayeredTiff::read(u8(path), d, nullptr, error)) << error.asChar();
        EXPECT_EQ(d.width, int32_t(w));
        EXPECT_EQ(d.height, int32_t(h));
        ASSERT_EQ(d.layers.size(), 1u);
        const ktDocumentImage& image = d.layers[0].image;
        // The reader must deliver four channels whatever the file had, so grey and RGB input is
        // widened too.
        ASSERT_EQ(image.channels, 4);
        // Collecting the largest difference gives one result per file instead of a flood of
        // failures per pixel.
        int worst = 0;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint8_t* in = &rows[(size_t(y) * w + x) * c.samples];
                // The source row y counts from the top, so it is found at h - 1 - y: source row 0
                // is image row 15.
                const uint8_t* out = image.row(int32_t(h - 1 - y)) + x * 4;
                // These defaults suit grey input: the one sample serves as red, green and blue,
                // and the alpha is opaque. The branches below replace what the file really stores.
                uint8_t r = in[0], g = in[0], b = in[0], a = 255;
                if (c.samples >= 3) {
                    g = in[1];
                    b = in[2];
                }
                if (c.samples == 4)
                    a = in[3];
                // Premultiplies with rounding to the nearest value: 240 at alpha 200 gives 188.2,
                // hence 188. An alpha of 255 leaves the value as it is.
                const auto pre = [a](uint8_t v) { return int(std::lround(v * a / 255.0)); };
                worst = std::max({worst, std::abs(out[0] - pre(b)), std::abs(out[1] - pre(g)),
                                  std::abs(out[2] - pre(r)), std::abs(out[3] - a)});
            }
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST(ktLayeredTiff, DamagedFilesFailWithAReasonAndChangeNothing) {
    TempFolder folder("ltiff_damaged");
    const std::string good = folder.file("good.tif");
    ktString::CString error;
    ASSERT_TRUE(ktLayeredTiff::write(smallTiffDocument(), u8(good), nullptr, error));
    TiffBytes valid{readFile(good)};
    const uint32_t ifd0 = valid.firstIfd();
    const std::vector<uint32_t> subs = valid.subIfds();
    // Besides guarding subs[0] and subs[1], this ensures that the offsets lie in an array outside
    // their entry, which the patch of the second offset depends on.
    ASSERT_EQ(subs.size(), 2u);

    struct Case {
        std::string name;
        std::function<void(TiffBytes&)> damage;
    };
    // Each patch changes one field and leaves the other bytes alone: +8 reaches a value or its
    // position, +4 a count. The text record is looked up in subs[1] because layer b carries the
    // text, so this relies on sub-images being stored in layer order. A count of 2^31 four-byte
    // offsets needs 2^33 bytes, which becomes zero in 32-bit arithmetic.
    std::vector<Case> cases = {
        {"canvas width 40000",
         [&](TiffBytes& t) { t.put32(t.entry(ifd0, TIFFTAG_IMAGEWIDTH) + 8, 40000); }},
        {"layer height 40000",
         [&](TiffBytes& t) { t.put32(t.entry(subs[0], TIFFTAG_IMAGELENGTH) + 8, 40000); }},
        {"strip offset past the end",
         [&](TiffBytes& t) { t.put32(t.entry(subs[1], TIFFTAG_STRIPOFFSETS) + 8, 0x7FFFFFF0); }},
        {"strip byte count huge",
         [&](TiffBytes& t) { t.put32(t.entry(subs[1], TIFFTAG_STRIPBYTECOUNTS) + 8, 0xFFFFFFF0); }},
        {"sub-image offset past the end",
         [&](TiffBytes& t) {
             const size_t at = t.entry(ifd0, TIFFTAG_SUBIFD);
             // The entry's value is the position of the offset array, and four bytes further is
             // the second sub-image. The first stays valid, so the reader can fail only after it
             // has met a good one.
             t.put32(t.u32(at + 8) + 4, 0x7FFFFFF0);
         }},
        {"sub-image count of 2^31",
         [&](TiffBytes& t) { t.put32(t.entry(ifd0, TIFFTAG_SUBIFD) + 4, 0x80000000u); }},
        {"layer record shorter than its version says",
         [&](TiffBytes& t) { t.put32(t.entry(subs[0], 50786) + 4, 12); }},
        {"document record shorter than its version says",
         [&](TiffBytes& t) { t.put32(t.entry(ifd0, 50784) + 4, 9); }},
        {"document layer count flipped",
         [&](TiffBytes& t) {
             // The record is too long for the entry's value field, so the field gives its position
             // in the file.
             const size_t at = t.u32(t.entry(ifd0, 50784) + 8);
             t.bytes[at + 10] ^= 0x80; // the high byte of the big-endian layer count
         }},
        {"layer record of a newer version",
         [&](TiffBytes& t) { t.bytes[t.u32(t.entry(subs[0], 50786) + 8) + 1] = 2; }},
        {"text record of 2^31 runs",
         [&](TiffBytes& t) { t.bytes[t.u32(t.entry(subs[1], 50787) + 8) + 2] = 0x80; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from a fresh copy keeps the damage of one case out of the next.
        TiffBytes damaged = valid;
        c.damage(damaged);
        const std::string path = folder.file("damaged.tif");
        writeFile(path, damaged.bytes);
        ktLayeredDocument d;
        // A marker value: if a failed read touched the caller's document, the 7 would be gone.
        d.width = 7;
        // The string is shared by the cases, so it is emptied first; otherwise an old message
        // could pass for a new one.
        error = ktString::CString();
        EXPECT_FALSE(ktLayeredTiff::read(u8(path), d, nullptr, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(d.width, 7);
        EXPECT_TRUE(d.layers.empty());
        // Read for a stack, into images or into pages: the same answer in
        // the same words.
        ktLayeredDocument layers, pages;
        ktString::CString layersError, pagesError;
        // Success is not ruled out here, since these calls may not need the damaged field. What
        // counts is that both ways of reading agree on the result and on the message.
        const bool layersRead = ktLayeredTiff::readLayers(u8(path), layers, nullptr, layersError);
        EXPECT_EQ(ktLayeredTiff::readLayerPages(u8(path), pages, nullptr, pagesError), layersRead);
        EXPECT_STREQ(pagesError.asChar(), layersError.asChar());
    }
}

// The information the gallery shows comes only from a file the full read
// takes: sizes past the limits are refused by both.
TEST(ktLayeredTiff, InformationIsRefusedWhereTheFullReadRefusesTheSize) {
    TempFolder folder("ltiff_info_limits");
    const std::string plain = folder.file("plain.tif");
    writePlainTiff(plain, 4, 4, 4, COMPRESSION_NONE, gradientRows(4, 4, 4));
    const std::string layered = folder.file("layered.tif");
    ktString::CString error;
    ASSERT_TRUE(ktLayeredTiff::write(smallTiffDocument(), u8(layered), nullptr, error));

    // Sizes are written as whatever type the writer chose; both are set.
    auto setSize = [](TiffBytes& t, uint16_t tag, uint32_t v) {
        // The type at +2 decides the width of the write. A SHORT fills the first two bytes of the
        // value field, and the sizes used here, up to 65535, still fit in it.
        const size_t at = t.entry(t.firstIfd(), tag);
        if (t.u16(at + 2) == TIFF_SHORT)
            t.put16(at + 8, uint16_t(v));
        else
            t.put32(at + 8, v);
    };
    struct Case {
        const char* name;
        const std::string* file;
        std::function<void(TiffBytes&)> damage;
        // One expectation serves both the full read and the information read, which is how the
        // test ties the two together.
        bool readable;
    };
    const Case cases[] = {
        {"plain, as written", &plain, [](TiffBytes&) {}, true},
        {"plain, 65535 x 4", &plain, [&](TiffBytes& t) { setSize(t, TIFFTAG_IMAGEWIDTH, 65535); },
         false},
        {"plain, 4 x 40000", &plain, [&](TiffBytes& t) { setSize(t, TIFFTAG_IMAGELENGTH, 40000); },
         false},
        {"layered, as written", &layered, [](TiffBytes&) {}, true},
        {"layered, composite 40000 wide", &layered,
         [&](TiffBytes& t) { setSize(t, TIFFTAG_IMAGEWIDTH, 40000); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiffBytes bytes{readFile(*c.file)};
        c.damage(bytes);
        const std::string path = folder.file("case.tif");
        writeFile(path, bytes.bytes);
        ktLayeredDocument d;
        error = ktString::CString();
        EXPECT_EQ(ktLayeredTiff::read(u8(path), d, nullptr, error), c.readable) << error.asChar();
        ImageFileInfo info;
        info.width = 7;
        error = ktString::CString();
        // Passing a null image asks for the information alone, without the pixels. It must still
        // refuse what the full read refuses.
        EXPECT_EQ(ktLayeredTiff::readComposite(u8(path), nullptr, info, error), c.readable);
        EXPECT_EQ(error.isEmpty(), c.readable);
        if (!c.readable) {
            EXPECT_EQ(info.width, 7);
        }
    }
}

TEST(ktLayeredTiff, EveryCutOfAValidFileFailsCleanly) {
    TempFolder folder("ltiff_cut");
    const std::string good = folder.file("good.tif");
    ktString::CString error;
    ASSERT_TRUE(ktLayeredTiff::write(smallTiffDocument(), u8(good), nullptr, error));
    const std::vector<uint8_t> bytes = readFile(good);
    const std::string path = folder.file("cut.tif");
    // Runs from an empty file up to one byte short of the whole. Each step rewrites and reads a
    // file, so the document has to stay small.
    for (size_t length = 0; length < bytes.size(); ++length) {
        writeFile(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length)));
        ktLayeredDocument d;
        error = ktString::CString();
        // Either outcome is allowed, but nothing in between: a read that succeeds must give the
        // complete document, and one that fails must give a message and no layers.
        const bool ok = ktLayeredTiff::read(u8(path), d, nullptr, error);
        if (ok) {
            // Only bytes that no reader needs (padding after the last
            // directory) may go missing.
            expectSameDocument(smallTiffDocument(), d);
        } else {
            EXPECT_FALSE(error.isEmpty()) << "cut at " << length;
            EXPECT_TRUE(d.layers.empty()) << "cut at " << length;
        }
    }
}

TEST(ktLayeredTiff, DeflateStripThatExpandsPastItsSizeIsRefused) {
    TempFolder folder("ltiff_inflate");
    const std::string path = folder.file("long.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // Four rows per strip puts the whole image into one strip, so the expected size is 4 * 4 * 3 =
    // 48 bytes.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
    // 48 bytes are needed; the stream holds 4096.
    std::vector<uint8_t> plain(4096, 7);
    // compressBound gives the worst case for the buffer. compress then sets size to the real
    // length, so size, not packed.size(), is what gets written below.
    uLongf size = compressBound(uLong(plain.size()));
    std::vector<uint8_t> packed(size);
    ASSERT_EQ(compress(packed.data(), &size, plain.data(), uLong(plain.size())), Z_OK);
    // The raw call stores the bytes as they are, bypassing libtiff's encoder, which is how a
    // stream that doesn't match the strip size gets into the file.
    ASSERT_GT(TIFFWriteRawStrip(tif, 0, packed.data(), tmsize_t(size)), 0);
    TIFFClose(tif);

    ktLayeredDocument d;
    ktString::CString error;
    EXPECT_FALSE(ktLayeredTiff::read(u8(path), d, nullptr, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(d.layers.empty());
}

TEST(ktLayeredTiff, DebianToolsSeeTheCompositeTagsAndLayers) {
    TempFolder folder("ltiff_tools");
    const ktLayeredDocument d = richDocument();
    const std::string path = folder.file("rich.tif");
    ktString::CString error;
    ASSERT_TRUE(ktLayeredTiff::write(d, u8(path), nullptr, error));

    std::string out;
    ASSERT_EQ(run(tool("tiffinfo") + " " + path + " 2>&1", &out), 0);
    EXPECT_NE(out.find("Software: Tamro MultiLayer TIFF V1.1"), std::string::npos) << out;
    EXPECT_NE(out.find("Artist: An Artist"), std::string::npos) << out;
    EXPECT_NE(out.find("Copyright: (c) nobody"), std::string::npos) << out;
    EXPECT_NE(out.find("Image Width: 48 Image Length: 32"), std::string::npos) << out;
    // ExtraSamples 1: the alpha is associated (the colour premultiplied).
    EXPECT_NE(out.find("Extra Samples: 1<assoc-alpha>"), std::string::npos) << out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("SubIFD Offsets:([ 0-9]+)"))) << out;
    std::vector<long> offsets;
    std::istringstream list(m[1].str());
    // Extraction stops at the first thing that is not a number or at the end of the text, so the
    // blanks between offsets need no handling.
    for (long v; list >> v;)
        offsets.push_back(v);
    ASSERT_EQ(offsets.size(), d.layers.size());

    for (size_t i = 0; i < offsets.size(); ++i) {
        SCOPED_TRACE(i);
        std::string dump;
        // With -o the tool starts at the given directory instead of the first one, so each
        // sub-image is dumped by itself.
        ASSERT_EQ(run(tool("tiffdump") + " -o " + std::to_string(offsets[i]) + " " + path + " 2>&1",
                      &dump),
                  0);
        const ktDocumentImage& image = d.layers[i].image;
        // A layer without pixels is expected as a 1 x 1 image, since a TIFF image can't have a
        // size of zero.
        const int w = image.isEmpty() ? 1 : image.width, h = image.isEmpty() ? 1 : image.height;
        // The type name is left open, because the width may be stored as SHORT or LONG; the count
        // of 1 and the value are fixed.
        EXPECT_TRUE(std::regex_search(dump, std::regex("ImageWidth \\(256\\) [A-Z]+ \\([0-9]+\\) "
                                                       "1<" +
                                                       std::to_string(w) + ">")))
            << dump;
        EXPECT_TRUE(std::regex_search(dump, std::regex("ImageLength \\(257\\) [A-Z]+ \\([0-9]+\\) "
                                                       "1<" +
                                                       std::to_string(h) + ">")))
            << dump;
    }

    const std::string red = folder.file("red.tif");
    ASSERT_TRUE(ktLayeredTiff::write(halfRedDocument(), u8(red), nullptr, error));
    // The first number is the count of images the tool finds. It must be 1: the layers are
    // sub-images and must not appear as further pages.
    ASSERT_EQ(run(tool("identify") + " -format '%n %w %h\\n' " + red + " 2>/dev/null", &out), 0);
    EXPECT_EQ(out, "1 4 3\n");
    // The quotes keep the shell from treating [0] as a pattern. The tool counts rows from the top,
    // so 1,0 is the pixel that lies at x = 1, y = 2 in the document.
    ASSERT_EQ(run(tool("convert") + " '" + red + "[0]' -format '%[pixel:p{1,0}]' info: 2>/dev/null",
                  &out),
              0);
    ASSERT_TRUE(std::regex_search(out, m, std::regex("rgba\\((\\d+),(\\d+),(\\d+),([0-9.]+)\\)")))
        << out;
    EXPECT_EQ(m[1].str(), "255");
    EXPECT_EQ(m[2].str(), "0");
    EXPECT_EQ(m[3].str(), "0");
    // Alpha 128 of 255 is 0.502, within the margin. The red of 255 above shows that the tool undid
    // the premultiplication, as 128 / 128 is full intensity.
    EXPECT_NEAR(std::stod(m[4].str()), 0.5, 0.01);
}

TEST(ktLayeredTiff, ATiffWrittenByImageMagickLoadsAsOneLayer) {
    TempFolder folder("ltiff_magick");
    const std::string pam = folder.file("in.pam"), tif = folder.file("magick.tif");
    const uint32_t w = 5, h = 3;
    // The sizes in this text must match w and h, as the pixel bytes follow the header directly
    // with nothing between them.
    std::string header = "P7\nWIDTH 5\nHEIGHT 3\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    const std::vector<uint8_t> rows = gradientRows(w, h, 4);
    bytes.insert(bytes.end(), rows.begin(), rows.end());
    writeFile(pam, bytes);
    ASSERT_EQ(run(tool("convert") + " " + pam + " -compress lzw " + tif + " 2>&1"), 0);

    ktLayeredDocument d;
    ktString::CString error;
    ASSERT_TRUE(ktLayeredTiff::read(u8(tif), d, nullptr, error)) << error.asChar();
    ASSERT_EQ(d.layers.size(), 1u);
    const ktDocumentImage& image = d.layers[0].image;
    ASSERT_EQ(image.width, int32_t(w));
    ASSERT_EQ(image.height, int32_t(h));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* in = &rows[(size_t(y) * w + x) * 4];
            const uint8_t* out = image.row(int32_t(h - 1 - y)) + x * 4;
            const uint8_t a = in[3];
            // The colours may differ by one, leaving room for rounding along the way, but the
            // alpha is not recalculated and has to match exactly.
            EXPECT_NEAR(out[2], std::lround(in[0] * a / 255.0), 1);
            EXPECT_NEAR(out[1], std::lround(in[1] * a / 255.0), 1);
            EXPECT_NEAR(out[0], std::lround(in[2] * a / 255.0), 1);
            EXPECT_EQ(out[3], a);
        }
}
