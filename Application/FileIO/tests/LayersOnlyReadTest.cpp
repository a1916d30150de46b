// Opening a layered file for its layers alone (the picture is made again
// from them): the same layers as a whole read, no composite decoded, and a
// damaged file refused just as often.
#include "Application/FileIO/ktLayeredTiff.h"
#include "Application/FileIO/ktPsdFormat.h"

#include "Application/FileIO/tests/DocumentFixtures.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>
#include <vector>

using namespace fixtures;

namespace {

/// A small document of two painted layers and an empty one.
ktLayeredDocument layersOnlySmallDocument() {
    ktLayeredDocument d;
    d.width = 9;
    d.height = 7;
    d.layers.resize(3);
    d.layers[0].image = patternImage(9, 7, 1);
    d.layers[1].image = patternImage(3, 2, 2);
    d.layers[1].image.x = 4;
    d.layers[1].image.y = 3;
    d.currentLayer = 1;
    d.composite = d.flatten();
    return d;
}

} // namespace

TEST(LayersOnlyRead, GivesTheLayersOfAWholeReadWithoutTheComposite) {
    TempFolder folder("layers-only");
    std::vector<NamedDocument> documents = flatStretchDocuments();
    documents.push_back({"rich", richDocument()});
    documents.push_back({"small", layersOnlySmallDocument()});
    for (const LayeredFormat& format : layeredFormats())
        for (const NamedDocument& named : documents) {
            SCOPED_TRACE(std::string(named.name) + "." + format.extension);
            const std::string path = folder.file(std::string("doc.") + format.extension);
            ktString::CString error;
            ASSERT_TRUE(format.write(named.document, u8(path), error)) << error.asChar();
            ktLayeredDocument whole, layers;
            ASSERT_TRUE(format.read(u8(path), whole, nullptr, error)) << error.asChar();
            ASSERT_TRUE(format.readLayers(u8(path), layers, nullptr, error)) << error.asChar();
            EXPECT_TRUE(layers.composite.isEmpty());
            EXPECT_FALSE(whole.composite.isEmpty());
            // With the composite made again from the layers, the documents
            // are the same in every other field.
            layers.composite = whole.composite;
            expectSameDocument(whole, layers);
        }
}

TEST(LayersOnlyRead, APlainPictureIsItsOneLayer) {
    TempFolder folder("layers-only-plain");
    // A PSD without layers and a TIFF that is no layered file.
    ktLayeredDocument one;
    one.width = 5;
    one.height = 4;
    one.layers.resize(1);
    one.layers[0].image = solidImage(5, 4, 10, 20, 30, 255);
    one.composite = one.flatten();
    ktString::CString error;
    const std::string psd = folder.file("plain.psd");
    ASSERT_TRUE(ktPsd::write(one, u8(psd), nullptr, error)) << error.asChar();
    ktLayeredDocument back;
    ASSERT_TRUE(ktPsd::readLayers(u8(psd), back, nullptr, error)) << error.asChar();
    ASSERT_EQ(back.layers.size(), 1u);
    expectSameImage(back.layers[0].image, one.layers[0].image);

    // libtiff's own writer gives a file without our records.
    const std::string tif = folder.file("plain.tif");
    TIFF* t = TIFFOpen(tif.c_str(), "w");
    ASSERT_TRUE(t);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 5u);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 4u);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    for (uint32_t y = 0; y < 4; ++y) {
        uint8_t row[15];
        for (uint32_t i = 0; i < 15; ++i)
            row[i] = uint8_t(y * 40 + i * 7);
        ASSERT_EQ(TIFFWriteScanline(t, row, y, 0), 1);
    }
    TIFFClose(t);
    ktLayeredDocument plain;
    ASSERT_TRUE(ktLayeredTiff::readLayers(u8(tif), plain, nullptr, error)) << error.asChar();
    ASSERT_EQ(plain.layers.size(), 1u);
    EXPECT_EQ(plain.layers[0].image.width, 5);
    EXPECT_EQ(plain.layers[0].image.height, 4);
    EXPECT_TRUE(plain.composite.isEmpty());
    ktLayeredDocument whole;
    ASSERT_TRUE(ktLayeredTiff::read(u8(tif), whole, nullptr, error)) << error.asChar();
    expectSameImage(plain.layers[0].image, whole.composite);
    // The predictor undone: the third pixel of the last file row (the
    // bottom row) is red 120 + 6 * 7, green and blue the next samples.
    const uint8_t* bottom = plain.layers[0].image.row(0);
    EXPECT_EQ(bottom[2 * 4 + 2], 162);
    EXPECT_EQ(bottom[2 * 4 + 1], 169);
    EXPECT_EQ(bottom[2 * 4 + 0], 176);
    EXPECT_EQ(bottom[2 * 4 + 3], 255);
}

TEST(LayersOnlyRead, ACutFileIsRefusedWheneverAWholeReadRefusesIt) {
    TempFolder folder("layers-only-cut");
    const ktLayeredDocument d = layersOnlySmallDocument();
    for (const LayeredFormat& format : layeredFormats()) {
        SCOPED_TRACE(format.extension);
        const std::string good = folder.file(std::string("good.") + format.extension);
        ktString::CString error;
        ASSERT_TRUE(format.write(d, u8(good), error)) << error.asChar();
        const std::vector<uint8_t> bytes = readFile(good);
        const std::string cut = folder.file(std::string("cut.") + format.extension);
        for (size_t length = 0; length < bytes.size() && !HasFailure(); ++length) {
            writeFile(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length)));
            ktLayeredDocument whole, layers;
            const bool wholeRead = format.read(u8(cut), whole, nullptr, error);
            const bool layersRead = format.readLayers(u8(cut), layers, nullptr, error);
            EXPECT_EQ(layersRead, wholeRead) << "cut at " << length << " of " << bytes.size();
            if (!layersRead) {
                EXPECT_FALSE(error.isEmpty());
            }
            // Read into pages, the same answer in the same words.
            ktLayeredDocument pages;
            ktString::CString pagesError;
            EXPECT_EQ(format.readLayerPages(u8(cut), pages, nullptr, pagesError), layersRead)
                << "cut at " << length;
            EXPECT_STREQ(pagesError.asChar(), layersRead ? "" : error.asChar())
                << "cut at " << length;
        }
    }
}
