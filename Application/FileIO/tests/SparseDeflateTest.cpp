// Strips that are mostly runs of zeros are deflated by an encoder of their
// own: every stream it writes must inflate to the very bytes it was given,
// through zlib (what libtiff and other readers use) and libdeflate (what
// the program's reader uses), and the files it makes must read back as the
// pixels libtiff's own strips hold.
#include "Application/FileIO/ktLayeredTiff.h"
#include "Application/FileIO/ktSparseDeflatePrivate.h"
#include "Application/FileIO/ktTiffSupportPrivate.h"

#include "Application/FileIO/tests/DocumentFixtures.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace fixtures;

namespace {

std::vector<uint8_t> sparseInflated(const std::vector<uint8_t>& stream, size_t size) {
    std::vector<uint8_t> out(size + 1);
    uLongf n = uLongf(out.size());
    EXPECT_EQ(uncompress(out.data(), &n, stream.data(), uLong(stream.size())), Z_OK);
    out.resize(n);
    // libdeflate must agree, to the byte.
    std::vector<uint8_t> again(size);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    size_t got = 0;
    EXPECT_EQ(libdeflate_zlib_decompress(d, stream.data(), stream.size(), again.data(),
                                         again.size(), &got),
              LIBDEFLATE_SUCCESS);
    libdeflate_free_decompressor(d);
    again.resize(got);
    EXPECT_TRUE(again == out) << "zlib and libdeflate read the stream differently";
    return out;
}

/// Canvas-wide rows after the predictor: zeros with a painted stretch each.
std::vector<uint8_t> sparsePaintedRows(size_t rowBytes, int rows, size_t at, size_t width,
                                       uint32_t seed) {
    std::vector<uint8_t> bytes(rowBytes * size_t(rows), 0);
    std::mt19937 random(seed);
    for (int r = 0; r < rows; ++r)
        for (size_t x = 0; x < width; ++x)
            bytes[size_t(r) * rowBytes + at + x] = uint8_t((x % 7 == 0) ? random() : x % 5);
    return bytes;
}

struct SparseTiffRestore {
    ~SparseTiffRestore() {
        ktTiffSupport::encodeSparseStrips(true);
        ktTiffSupport::setStripThreads(0);
    }
};

/// Every directory of a TIFF file as libtiff decodes its strips.
std::vector<std::vector<uint8_t>> sparseDecodedDirectories(const std::string& path) {
    std::vector<std::vector<uint8_t>> images;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t)
        return images;
    // The layers are sub-images of the first directory.
    std::vector<uint64_t> subImages;
    do {
        std::vector<uint8_t>& image = images.emplace_back();
        for (uint32_t s = 0; s < TIFFNumberOfStrips(t); ++s) {
            std::vector<uint8_t> strip(size_t(TIFFStripSize(t)));
            const tmsize_t got = TIFFReadEncodedStrip(t, s, strip.data(), tmsize_t(strip.size()));
            EXPECT_GT(got, 0) << "strip " << s;
            if (got > 0)
                image.insert(image.end(), strip.begin(), strip.begin() + got);
        }
        if (subImages.empty()) {
            uint16_t count = 0;
            uint64_t* offsets = nullptr;
            if (TIFFGetField(t, TIFFTAG_SUBIFD, &count, &offsets) && count > 0)
                subImages.assign(offsets, offsets + count);
            for (uint64_t offset : subImages) {
                EXPECT_TRUE(TIFFSetSubDirectory(t, offset));
                std::vector<uint8_t>& layer = images.emplace_back();
                for (uint32_t s = 0; s < TIFFNumberOfStrips(t); ++s) {
                    std::vector<uint8_t> strip(size_t(TIFFStripSize(t)));
                    const tmsize_t got =
                        TIFFReadEncodedStrip(t, s, strip.data(), tmsize_t(strip.size()));
                    EXPECT_GT(got, 0) << "layer strip " << s;
                    if (got > 0)
                        layer.insert(layer.end(), strip.begin(), strip.begin() + got);
                }
            }
            break;
        }
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    return images;
}

} // namespace

TEST(SparseDeflate, StreamsInflateToTheBytesGiven) {
    std::mt19937 random(17);
    std::vector<uint8_t> noise(65536);
    for (uint8_t& b : noise)
        b = uint8_t(random());
    // Frequencies in the Fibonacci series: a Huffman tree far deeper than
    // the 15 bits a code may have.
    std::vector<uint8_t> skewed;
    for (uint32_t k = 0, a = 1, b = 1; k < 25; ++k, std::swap(a, b), b += a)
        skewed.insert(skewed.end(), a, uint8_t(k * 9 + 1));
    std::vector<uint8_t> pattern(40000);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = uint8_t((i % 4 == 3) ? 0 : i % 13);
    std::vector<uint8_t> lone(70000, 0);
    lone[35001] = 1;
    std::vector<uint8_t> runs;
    for (size_t n : {16, 17, 258, 259, 260, 261, 274, 275, 276, 15, 3, 1000})
        runs.insert(runs.insert(runs.end(), n, 0) + ptrdiff_t(n), uint8_t(n));
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"nothing", {}},
        {"one zero", {0}},
        {"one byte", {7}},
        {"a short run", std::vector<uint8_t>(20, 0)},
        {"a strip of zeros", std::vector<uint8_t>(65536, 0)},
        {"a run of 255", std::vector<uint8_t>(1000, 255)},
        {"zeros around one byte", lone},
        {"runs of every awkward length", runs},
        {"noise", noise},
        {"a skewed alphabet", skewed},
        {"a repeated pattern", pattern},
        {"painted rows", sparsePaintedRows(16000, 4, 6000, 1600, 3)},
        {"painted at the edges", sparsePaintedRows(3000, 7, 0, 3000 - 0, 4)},
        {"one painted pixel a row", sparsePaintedRows(40000, 2, 39996, 4, 5)},
    };
    // One encoder for every case, as a thread keeps it from strip to strip.
    ktSparseDeflate::Encoder encoder;
    std::vector<uint8_t> stream;
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
            encoder.zlibCompress(c.bytes.data(), c.bytes.size(), stream);
            EXPECT_TRUE(sparseInflated(stream, c.bytes.size()) == c.bytes);
        }
    // Positions a match may refer to start afresh before they would wrap:
    // many inputs later, a stream still refers only to its own bytes.
    for (int i = 0; i < 140000; ++i)
        encoder.zlibCompress(nullptr, 0, stream);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", after the positions wrapped");
        encoder.zlibCompress(c.bytes.data(), c.bytes.size(), stream);
        EXPECT_TRUE(sparseInflated(stream, c.bytes.size()) == c.bytes);
    }
}

TEST(SparseDeflate, MostlyZeroCountsZeroWords) {
    const struct {
        size_t size, zeroWords;
        bool expected;
    } cases[] = {{0, 0, false}, {7, 0, false}, {16, 1, true}, {24, 1, false}, {800, 50, true},
                 {800, 49, false}, {803, 50, true}};
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes(c.size, 9);
        std::fill_n(bytes.begin(), c.zeroWords * 8, uint8_t(0));
        EXPECT_EQ(ktSparseDeflate::mostlyZero(bytes.data(), bytes.size()), c.expected)
            << c.size << " bytes, " << c.zeroWords << " zero words";
    }
}

TEST(SparseDeflate, FilesReadBackAsTheStripsLibtiffWrites) {
    // Each document written with libdeflate's strips alone and with the
    // mostly-zero strips from the encoder of zero runs, on one thread and
    // on several: libtiff decodes the same pixels from every directory,
    // and the program reads the same layers back.
    SparseTiffRestore restore;
    TempFolder folder("sparse-strips");
    std::vector<NamedDocument> documents = flatStretchDocuments();
    documents.push_back({"rich", richDocument()});
    ktLayeredDocument wide;
    wide.width = 5000;
    wide.height = 700;
    wide.layers.resize(2);
    wide.layers[0].image = patternImage(300, 500, 3);
    wide.layers[0].image.x = 2000;
    wide.layers[0].image.y = 100;
    wide.layers[1].image = patternImage(5000, 2, 4);
    wide.layers[1].image.y = 698;
    wide.currentLayer = 0;
    wide.composite = wide.flatten();
    documents.push_back({"wide", wide});
    for (const NamedDocument& named : documents) {
        SCOPED_TRACE(named.name);
        ktString::CString error;
        ktTiffSupport::encodeSparseStrips(false);
        ktTiffSupport::setStripThreads(1);
        const std::string plain = folder.file("plain.tif");
        ASSERT_TRUE(ktLayeredTiff::write(named.document, u8(plain), nullptr, error))
            << error.asChar();
        const std::vector<std::vector<uint8_t>> expected = sparseDecodedDirectories(plain);
        ASSERT_EQ(expected.size(), named.document.layers.size() + 1);
        ktTiffSupport::encodeSparseStrips(true);
        for (const int32_t threads : {1, 4}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            ktTiffSupport::setStripThreads(threads);
            const std::string sparse = folder.file("sparse.tif");
            ASSERT_TRUE(ktLayeredTiff::write(named.document, u8(sparse), nullptr, error))
                << error.asChar();
            // The wide canvas's strips through its patch are mostly zeros:
            // their streams are the encoder's, not libdeflate's.
            if (std::strcmp(named.name, "wide") == 0) {
                EXPECT_FALSE(readFile(sparse) == readFile(plain));
            }
            const std::vector<std::vector<uint8_t>> got = sparseDecodedDirectories(sparse);
            ASSERT_EQ(got.size(), expected.size());
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_TRUE(got[i] == expected[i]) << "directory " << i << " differs";
            ktLayeredDocument back;
            ASSERT_TRUE(ktLayeredTiff::read(u8(sparse), back, nullptr, error)) << error.asChar();
            ASSERT_EQ(back.layers.size(), named.document.layers.size());
            for (size_t i = 0; i < back.layers.size(); ++i)
                expectSameImage(back.layers[i].image, named.document.layers[i].image);
            expectSameImage(back.composite, named.document.flatten());
        }
    }
}
