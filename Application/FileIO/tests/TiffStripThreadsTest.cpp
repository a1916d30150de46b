// Layered TIFF strips encoded on several threads must be the very bytes
// libtiff writes strip after strip, the progress must still advance strip
// by strip, and a save stopped midway (cancelled, or its rows unreadable)
// must leave the old file as it was.
#include "Application/FileIO/ktLayeredTiff.h"
#include "Application/FileIO/ktTiffSupportPrivate.h"
#include "Components/Base/Utility/ktUtilTaskProgress.h"

#include "Application/FileIO/tests/DocumentFixtures.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace fixtures;

namespace {

/// Puts the strip settings back as the program has them.
struct StripThreadsRestore {
    ~StripThreadsRestore() {
        ktTiffSupport::setStripThreads(0);
        ktTiffSupport::shareFlatStrips(true);
        ktTiffSupport::deflateStripsHere(true);
        ktTiffSupport::deflateZeroRunsApart(true);
    }
};

/// Every directory of the TIFF file at `path` as libtiff decodes it: its
/// size and its strips' bytes, one after another.
std::vector<std::vector<uint8_t>> decodedDirectories(const std::string& path) {
    std::vector<std::vector<uint8_t>> out;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t)
        return out;
    do {
        std::vector<uint8_t>& image = out.emplace_back();
        uint32_t width = 0, height = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
        for (int shift = 0; shift < 32; shift += 8) {
            image.push_back(uint8_t(width >> shift));
            image.push_back(uint8_t(height >> shift));
        }
        std::vector<uint8_t> strip(size_t(TIFFStripSize(t)));
        for (uint32_t s = 0; s < TIFFNumberOfStrips(t); ++s) {
            const tmsize_t got = TIFFReadEncodedStrip(t, s, strip.data(), tmsize_t(strip.size()));
            if (got < 0) {
                out.clear();
                TIFFClose(t);
                return out;
            }
            image.insert(image.end(), strip.begin(), strip.begin() + got);
        }
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    return out;
}

/// A wide canvas whose full-width strips are few rows high and mostly
/// transparent: painted patches crossing some, flat paper and flat
/// transparency filling others, a short last strip.
ktLayeredDocument stripThreadsWideDocument() {
    ktLayeredDocument d;
    d.width = 3000;
    d.height = 611;
    d.layers.resize(3);
    d.layers[0].image = solidImage(3000, 200, 255, 255, 255, 255);
    d.layers[0].image.y = 300;
    d.layers[1].image = patternImage(170, 250, 8);
    d.layers[1].image.x = 2500;
    d.layers[1].image.y = 100;
    d.layers[2].image = patternImage(3000, 3, 9);
    d.layers[2].image.y = 608;
    d.currentLayer = 1;
    d.composite = d.flatten();
    return d;
}

/// A tall sparse canvas: several batches of strips, flat ones between
/// painted ones.
ktLayeredDocument stripThreadsTallDocument() {
    ktLayeredDocument d;
    d.width = 600;
    d.height = 9001;
    d.layers.resize(2);
    d.layers[0].image = patternImage(37, 900, 6);
    d.layers[0].image.x = 500;
    d.layers[0].image.y = 1200;
    d.layers[1].image = patternImage(600, 30, 7);
    d.layers[1].image.y = 8900;
    d.currentLayer = 1;
    d.composite = d.flatten();
    return d;
}

} // namespace

TEST(TiffStripThreads, FilesEqualThoseWrittenStripAfterStrip) {
    // The files libtiff writes strip after strip, pinned: the strips'
    // Deflate streams are those of Debian's libtiff (libdeflate underneath).
    const struct {
        const char* name;
        uint64_t hash;
    } pinned[] = {
        {"empty layers", 0x3e5512f40de36291ull},
        {"one painted page", 0xc2d8071ec03fa199ull},
        {"full painted layer", 0x504cee66df46bfa7ull},
        {"masks", 0xde9e00c23e2abe93ull},
        {"bands", 0x61aae675a89b6b7bull},
        {"thin layers", 0xdd92b067718c22e8ull},
        {"rich", 0x113492324a2abf93ull},
        {"wide", 0x8f52dff548b67819ull},
        {"tall", 0x245a326f6b714599ull},
    };
    StripThreadsRestore restore;
    TempFolder folder("strip-threads");
    std::vector<NamedDocument> documents = flatStretchDocuments();
    documents.push_back({"rich", richDocument()});
    documents.push_back({"wide", stripThreadsWideDocument()});
    documents.push_back({"tall", stripThreadsTallDocument()});
    for (const NamedDocument& named : documents) {
        SCOPED_TRACE(named.name);
        ktString::CString error;
        // Every strip encoded in turn on this thread by libtiff, none
        // copied.
        ktTiffSupport::setStripThreads(1);
        ktTiffSupport::shareFlatStrips(false);
        ktTiffSupport::deflateStripsHere(false);
        const std::string plain = folder.file("plain.tif");
        ASSERT_TRUE(ktLayeredTiff::write(named.document, u8(plain), nullptr, error))
            << error.asChar();
        ktTiffSupport::shareFlatStrips(true);
        const std::vector<uint8_t> expected = readFile(plain);
        ASSERT_FALSE(expected.empty());
        const auto pin = std::find_if(std::begin(pinned), std::end(pinned), [&](const auto& p) {
            return std::strcmp(p.name, named.name) == 0;
        });
        ASSERT_NE(pin, std::end(pinned));
        EXPECT_EQ(bytesHash(expected), pin->hash) << std::hex << "0x" << bytesHash(expected);
        // The composite from the picture's pixels and read as rows.
        ktLayeredDocument rows = named.document;
        rows.composite = ktDocumentImage();
        rows.compositeRows = std::make_shared<PictureRows>(named.document.flatten());
        const ktLayeredDocument* forms[] = {&named.document, &rows};
        // Deflated here with every strip whole, the bytes are libtiff's.
        ktTiffSupport::deflateZeroRunsApart(false);
        for (const bool here : {true, false}) {
            ktTiffSupport::deflateStripsHere(here);
            // libtiff's whole-strip Deflate is libdeflate's: the strips are
            // deflated here.
            EXPECT_EQ(ktTiffSupport::stripsDeflatedHere(), here);
            for (const int32_t threads : {1, 2, 8}) {
                ktTiffSupport::setStripThreads(threads);
                for (const ktLayeredDocument* d : forms) {
                    const std::string path = folder.file("threads.tif");
                    ASSERT_TRUE(ktLayeredTiff::write(*d, u8(path), nullptr, error))
                        << error.asChar();
                    EXPECT_TRUE(readFile(path) == expected)
                        << "the files differ on " << threads << " threads, deflated "
                        << (here ? "here" : "by libtiff")
                        << (d == &rows ? ", the composite read as rows" : "");
                }
            }
        }
        // With the strips of long zero runs deflated apart (as the program
        // saves), every thread count and form writes one file, which libtiff
        // decodes to the pixels of libtiff's own file.
        ktTiffSupport::deflateStripsHere(true);
        ktTiffSupport::deflateZeroRunsApart(true);
        const std::vector<std::vector<uint8_t>> decoded = decodedDirectories(plain);
        ASSERT_FALSE(decoded.empty());
        std::vector<uint8_t> first;
        for (const int32_t threads : {1, 2, 8}) {
            ktTiffSupport::setStripThreads(threads);
            for (const ktLayeredDocument* d : forms) {
                SCOPED_TRACE(std::to_string(threads) + " threads" +
                             (d == &rows ? ", the composite read as rows" : ""));
                const std::string path = folder.file("apart.tif");
                ASSERT_TRUE(ktLayeredTiff::write(*d, u8(path), nullptr, error)) << error.asChar();
                const std::vector<uint8_t> bytes = readFile(path);
                if (first.empty())
                    first = bytes;
                EXPECT_TRUE(bytes == first) << "the files differ";
                EXPECT_TRUE(decodedDirectories(path) == decoded) << "the pixels differ";
            }
        }
    }
}

TEST(TiffStripThreads, StripsOfLongZeroRunsAreDeflatedApart) {
    // Canvases whose full-width strips are mostly transparent: their strips
    // are deflated with the zero runs apart, in files smaller than a tenth
    // of their pixels; the program reads back every layer and the
    // composite.
    StripThreadsRestore restore;
    TempFolder folder("zero-runs");
    const NamedDocument documents[] = {{"wide", stripThreadsWideDocument()},
                                       {"tall", stripThreadsTallDocument()}};
    for (const NamedDocument& named : documents) {
        SCOPED_TRACE(named.name);
        ktString::CString error;
        const std::string path = folder.file("apart.tif");
        const uint64_t before = ktTiffSupport::zeroRunStripsDeflated();
        ASSERT_TRUE(ktLayeredTiff::write(named.document, u8(path), nullptr, error))
            << error.asChar();
        EXPECT_GT(ktTiffSupport::zeroRunStripsDeflated(), before);
        EXPECT_LT(readFile(path).size(),
                  size_t(named.document.width) * size_t(named.document.height) * 4 / 10);
        ktLayeredDocument back;
        ASSERT_TRUE(ktLayeredTiff::read(u8(path), back, nullptr, error)) << error.asChar();
        ASSERT_EQ(back.layers.size(), named.document.layers.size());
        for (size_t i = 0; i < back.layers.size(); ++i)
            expectSameImage(back.layers[i].image, named.document.layers[i].image);
        expectSameImage(back.composite, named.document.flatten());
    }
}

TEST(TiffStripThreads, ProgressAdvancesStripByStripAndAFalseAnswerStops) {
    // The wide document's composite, written on threads: the progress is
    // told of every strip in turn (rising to 1), and once it answers false
    // no further strip is reported nor written.
    StripThreadsRestore restore;
    TempFolder folder("strip-progress");
    const ktLayeredDocument d = stripThreadsWideDocument();
    const ktDocumentImage& picture = d.composite;
    ktTiffSupport::setStripThreads(4);
    for (const int32_t stopAt : {0, 1, 40, 100000}) {
        SCOPED_TRACE(stopAt);
        ktTiffSupport::TiffFile file;
        ASSERT_TRUE(file.open(folder.file("progress.tif").c_str(), "w"));
        ASSERT_TRUE(ktTiffSupport::setImageTags(file.get(), picture));
        uint32_t rowsPerStrip = 0;
        TIFFGetFieldDefaulted(file.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        const int32_t strips =
            int32_t((uint32_t(picture.height) + rowsPerStrip - 1) / rowsPerStrip);
        ASSERT_GT(strips, 40);
        std::vector<double> seen;
        const bool written = ktTiffSupport::writeStrips(file.get(), picture, [&](double fraction) {
            seen.push_back(fraction);
            return int32_t(seen.size()) <= stopAt;
        });
        EXPECT_EQ(written, stopAt >= strips);
        ASSERT_EQ(int32_t(seen.size()), std::min(stopAt + 1, strips));
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_DOUBLE_EQ(
                seen[i], std::min(1.0, double((i + 1) * rowsPerStrip) / double(picture.height)));
        // Strips after the last one reported are not in the file.
        int failed = 0;
        for (int32_t s = int32_t(seen.size()); s < strips; ++s)
            EXPECT_EQ(TIFFGetStrileByteCountWithErr(file.get(), uint32_t(s), &failed), 0u) << s;
    }
}

TEST(TiffStripThreads, ASaveStoppedMidwayKeepsTheOldFile) {
    // A save on threads cancelled while the composite is being written,
    // and one whose composite rows cannot be read past a point: both fail,
    // the old file is left byte for byte and no temporary file stays.
    StripThreadsRestore restore;
    TempFolder folder("strip-stopped");
    const ktLayeredDocument d = stripThreadsTallDocument();
    ktTiffSupport::setStripThreads(8);
    const std::string path = folder.file("kept.tif");
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "rows unreadable");
        writeFile(path, {7, 7, 7});
        ktUtil::TaskProgress progress;
        auto rows = std::make_shared<PictureRows>(d.composite);
        rows->onRead = [&](int32_t first) {
            // Half way down the composite (read from its top, the rows of
            // the file's first strips, down).
            if (first > d.height / 2)
                return true;
            if (cancel)
                progress.cancel();
            return cancel;
        };
        ktLayeredDocument stopped = d;
        stopped.composite = ktDocumentImage();
        stopped.compositeRows = rows;
        ktString::CString error;
        EXPECT_FALSE(ktLayeredTiff::write(stopped, u8(path), &progress, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_LT(progress.value(), 0.5f);
        EXPECT_TRUE(readFile(path) == std::vector<uint8_t>({7, 7, 7}));
        EXPECT_EQ(folder.list(), std::vector<std::string>({"kept.tif"}));
    }
}

TEST(TiffStripThreads, OneStripForTheWholeImageIsWrittenWhole) {
    // libtiff's default of one strip for any height (the largest rows per
    // strip there is) and a strip taller than the image both give one strip
    // holding every row, on the saving thread and on threads.
    StripThreadsRestore restore;
    TempFolder folder("strip-whole");
    for (const int32_t height : {1, 2, 37}) {
        const ktDocumentImage picture = patternImage(64, height, 5);
        // The same rows as one strip of exactly the image's height.
        auto stripOf = [&](uint32_t rowsPerStrip, int32_t threads, bool* written) {
            ktTiffSupport::setStripThreads(threads);
            const std::string path = folder.file("whole.tif");
            {
                ktTiffSupport::TiffFile file;
                EXPECT_TRUE(file.open(path.c_str(), "w"));
                EXPECT_TRUE(ktTiffSupport::setImageTags(file.get(), picture));
                TIFFSetField(file.get(), TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
                *written =
                    ktTiffSupport::writeStrips(file.get(), picture, [](double) { return true; });
                EXPECT_TRUE(file.close());
            }
            ktTiffSupport::TiffFile file;
            EXPECT_TRUE(file.open(path.c_str(), "r"));
            std::vector<uint8_t> rows(size_t(picture.rowBytes()) * size_t(height) + 1, 0xEE);
            EXPECT_EQ(TIFFNumberOfStrips(file.get()), 1u);
            const tmsize_t got =
                TIFFReadEncodedStrip(file.get(), 0, rows.data(), tmsize_t(rows.size()));
            rows.resize(size_t(std::max<tmsize_t>(got, 0)));
            return rows;
        };
        bool written = false;
        const std::vector<uint8_t> exact = stripOf(uint32_t(height), 1, &written);
        ASSERT_TRUE(written);
        ASSERT_EQ(exact.size(), size_t(picture.rowBytes()) * size_t(height));
        for (const uint32_t rowsPerStrip : {uint32_t(0xFFFFFFFFu), uint32_t(height) + 5u}) {
            for (const int32_t threads : {1, 4}) {
                SCOPED_TRACE(testing::Message() << height << " rows, " << rowsPerStrip
                                                << " a strip, " << threads << " threads");
                EXPECT_EQ(stripOf(rowsPerStrip, threads, &written), exact);
                EXPECT_TRUE(written);
            }
        }
    }
}
