/*
 * Writes images through ktImageFileManager as TIFF and reads them back, checking the file in
 * between with libtiff itself. patternPixels() makes images with known pixels, samePixels()
 * compares two images byte for byte, and ScratchFolder with listFolder() shows which files a call
 * leaves behind. In memory the bottom row comes first as blue, green, red, alpha with colours
 * multiplied by alpha; in the file the top row comes first as red, green, blue, alpha. The last
 * test saves a tree of values as XML with its images in side files and loads it again.
 */
#include "Application/FileIO/ktImageFileManager.h"

#include "Components/Base/Values/ktArray.h"
#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Values/ktImageValue.h"
#include "Components/Base/Values/ktValueXML.h"
#include "Components/Base/Values/ktValueXMLContentHandler.h"
#include "Components/Base/Values/ktXMLSAXXMLReader.h"
#include "Components/Base/Values/ktXMLXMLWriter.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

using ktString::IString;

namespace {

IString fromU8(const std::string& s) {
    return IString(s.c_str(), ktString::UTF8);
}

/// A fresh folder under the test temporary directory, removed with all it
/// holds when the object goes.
struct ScratchFolder {
    explicit ScratchFolder(const char* tag) {
        // The process id separates test processes and the counter separates folders within one; it
        // is atomic, so threads can't be given the same number.
        static std::atomic<int> counter{0};
        path = testing::TempDir() + "fileio_" + tag + "_" + std::to_string(::getpid()) + "_" +
               std::to_string(++counter);
        ::mkdir(path.c_str(), 0700);
    }
    ~ScratchFolder() {
        // The error_code overload reports failure without throwing, which matters in a destructor.
        // The object must not be copied: the first copy to go would delete the folder under the
        // others.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

std::vector<std::string> listFolder(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        // Skips . and .., and with them any file whose name begins with a dot. A folder that can't
        // be opened gives an empty list.
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        ::closedir(d);
    }
    // readdir gives no fixed order; sorting lets callers compare with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

/// A w x h image whose pixel (x, y) is a distinct premultiplied word.
ilDKMemoryImg* patternPixels(int32_t w, int32_t h, int32_t channels) {
    // The caller takes the raw pointer over and puts it straight into an ilImageRef. channels has
    // to be 1 or 4, since anything but 1 writes four bytes a pixel.
    auto* image =
        new ilDKMemoryImg(ilSize(w, h, 1, channels), DataType::UChar, DimensionOrder::Interleaved);
    EXPECT_EQ(image->validate(), 0);
    auto* bytes = static_cast<uint8_t*>(image->getBuffer());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = bytes + (static_cast<size_t>(y) * w + x) * channels;
            if (channels == 1) {
                p[0] = static_cast<uint8_t>(x * 16 + y);
            } else {
                // The remainder by alpha + 1 keeps each colour at or below alpha, as premultiplied
                // pixels require: at (3, 2) alpha is 154 and the colour bytes are 21, 22, 5.
                const uint8_t alpha = static_cast<uint8_t>(128 + x * 8 + y);
                p[0] = static_cast<uint8_t>((x * 7) % (alpha + 1));
                p[1] = static_cast<uint8_t>((y * 11) % (alpha + 1));
                p[2] = static_cast<uint8_t>((x + y) % (alpha + 1));
                p[3] = alpha;
            }
        }
    return image;
}

bool samePixels(ilImage* a, ilImage* b) {
    // Both images are validated before their sizes are read. Sizes are compared first, so memcmp
    // never runs past the smaller buffer.
    a->validate();
    b->validate();
    if (a->sizeX != b->sizeX || a->sizeY != b->sizeY || a->channels != b->channels)
        return false;
    const size_t n = static_cast<size_t>(a->sizeX) * a->sizeY * a->channels;
    return std::memcmp(static_cast<ilMemoryImg*>(a)->getBuffer(),
                       static_cast<ilMemoryImg*>(b)->getBuffer(), n) == 0;
}

} // namespace

TEST(ktImageFileManager, InstallsItselfAsTheImageFileService) {
    ktImageFileManager* manager = ktImageFileManager::instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager, ktImageFileManager::instance());
    EXPECT_EQ(ktImageFileService::installed(), manager);
}

TEST(ktImageFileManager, RoundTripOfRgbaAndGrey) {
    const ScratchFolder scratch("roundtrip");
    const std::string& folder = scratch.path;
    for (int32_t channels : {4, 1}) {
        SCOPED_TRACE(channels);
        ilImageRef original(patternPixels(7, 5, channels));
        const std::string path = folder + "/image" + std::to_string(channels) + ".tif";
        ASSERT_TRUE(ktImageFileManager::instance()->writeImage(original.get(), fromU8(path),
                                                               ktString::CString("TIFF"), 0));

        ilImageRef back;
        // An empty format asks the reader to find it out, and it comes back filled in.
        ktString::CString format;
        ktImageFileManager::instance()->readImage(back, fromU8(path), format, nullptr);
        ASSERT_TRUE(back);
        EXPECT_EQ(std::string(format.asChar()), "TIFF");
        // The caller's reference must be the only one left, or the image would outlive it.
        EXPECT_EQ(back->refCount, 1);
        EXPECT_TRUE(samePixels(original.get(), back.get()));
    }
    EXPECT_EQ(listFolder(folder), (std::vector<std::string>{"image1.tif", "image4.tif"}));
}

TEST(ktImageFileManager, WritesTopRowFirstWithAssociatedAlpha) {
    const ScratchFolder scratch("layout");
    const std::string& folder = scratch.path;
    const std::string path = folder + "/a.tif";
    ilImageRef image(patternPixels(2, 3, 4));
    // The format name is lower case here and upper case in the round trip; both must be accepted.
    ASSERT_TRUE(ktImageFileManager::instance()->writeImage(image.get(), fromU8(path),
                                                           ktString::CString("tiff"), 0));
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint16_t samples = 0, bits = 0, photometric = 0, extraCount = 0;
    uint16_t* extra = nullptr;
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    EXPECT_EQ(samples, 4);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(photometric, PHOTOMETRIC_RGB);
    ASSERT_EQ(extraCount, 1);
    EXPECT_EQ(extra[0], EXTRASAMPLE_ASSOCALPHA);
    // The first TIFF row is the image's top row, its highest y, red first.
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tif)));
    ASSERT_EQ(TIFFReadScanline(tif, row.data(), 0, 0), 1);
    const auto* bytes = static_cast<uint8_t*>(static_cast<ilMemoryImg*>(image.get())->getBuffer());
    // Row 2 at 2 pixels a row and 4 bytes a pixel starts at byte 16; the expected bytes below swap
    // blue and red.
    const uint8_t* top = bytes + 2 * 2 * 4;
    EXPECT_EQ(row, (std::vector<uint8_t>{top[2], top[1], top[0], top[3], top[6], top[5], top[4],
                                         top[7]}));
    TIFFClose(tif);
}

TEST(ktImageFileManager, UnassociatedAlphaIsPremultipliedOnRead) {
    const ScratchFolder scratch("unassoc");
    const std::string& folder = scratch.path;
    const std::string path = folder + "/u.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 1);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    // Marks the colours as not multiplied by alpha, which leaves the multiplication to the reader.
    const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    uint8_t pixel[4] = {255, 100, 0, 128};
    ASSERT_EQ(TIFFWriteScanline(tif, pixel, 0, 0), 1);
    // Closing writes the directory out, so the file is complete before it is read back.
    TIFFClose(tif);

    ilImageRef back;
    ktString::CString format;
    ktImageFileManager::instance()->readImage(back, fromU8(path), format, nullptr);
    ASSERT_TRUE(back);
    const auto* p = static_cast<uint8_t*>(static_cast<ilMemoryImg*>(back.get())->getBuffer());
    // Blue, green, red, alpha.
    EXPECT_EQ(p[3], 128);
    // 255 * 128 / 255 is 128 and 100 * 128 / 255 is 50.2; the tolerance of 1 leaves the rounding
    // open.
    EXPECT_NEAR(p[2], 128, 1);
    EXPECT_NEAR(p[1], 50, 1);
    EXPECT_EQ(p[0], 0);
}

TEST(ktImageFileManager, RefusalsLeaveNothingBehind) {
    const ScratchFolder scratch("refuse");
    const std::string& folder = scratch.path;
    ktImageFileManager* manager = ktImageFileManager::instance();
    ilImageRef image(patternPixels(2, 2, 4));
    EXPECT_FALSE(
        manager->writeImage(image.get(), fromU8(folder + "/a.xyz"), ktString::CString("XYZ"), 0));
    EXPECT_FALSE(
        manager->writeImage(nullptr, fromU8(folder + "/b.tif"), ktString::CString("TIFF"), 0));
    EXPECT_FALSE(manager->writeImage(image.get(), fromU8(folder + "/missing/c.tif"),
                                     ktString::CString("TIFF"), 0));
    // Built directly because patternPixels() would write four bytes for each two-byte pixel.
    ilImageRef twoChannels(
        new ilDKMemoryImg(ilSize(2, 2, 1, 2), DataType::UChar, DimensionOrder::Interleaved));
    EXPECT_FALSE(manager->writeImage(twoChannels.get(), fromU8(folder + "/d.tif"),
                                     ktString::CString("TIFF"), 0));
    EXPECT_TRUE(listFolder(folder).empty());

    // Files that are not TIFF, or not there, read as nothing.
    std::ofstream(folder + "/text.tif") << "not an image";
    for (const char* name : {"/text.tif", "/none.tif"}) {
        SCOPED_TRACE(name);
        // Starts with an image in it, so the test sees that a failed read clears the reference
        // instead of keeping the old picture.
        ilImageRef back(patternPixels(1, 1, 1));
        ktString::CString format;
        manager->readImage(back, fromU8(folder + name), format, nullptr);
        EXPECT_FALSE(back);
        EXPECT_TRUE(format.isEmpty());
        ktString::CString tiff("TIFF");
        manager->readImage(back, fromU8(folder + name), tiff, nullptr);
        EXPECT_FALSE(back);
    }
    ilImageRef back;
    ktString::CString png("PNG");
    manager->readImage(back, fromU8(folder + "/text.tif"), png, nullptr);
    EXPECT_FALSE(back);
}

TEST(ktImageFileManager, KeyValueSideFilesRoundTrip) {
    // Called for its effect alone: afterwards ktImageFileService::installed() is the manager, as
    // the first test checks, so this test doesn't depend on another one having run before.
    ktImageFileManager::instance();
    const ScratchFolder scratch("sidefiles");
    const std::string& folder = scratch.path;
    auto* root = new ktDictionary;
    // This reference keeps the tree alive until the unref() after writing; first and second hold
    // the images beyond that for the comparison.
    root->ref();
    ilImageRef first(patternPixels(4, 3, 4));
    ilImageRef second(patternPixels(5, 2, 1));
    root->set(IString(u"a"), new ktImageValue(first.get()));
    auto* list = new ktArray;
    list->append(new ktImageValue(second.get()));
    root->set(IString(u"b"), list);

    const std::string document = folder + "/recording.xml";
    {
        ktXML::XMLWriter writer;
        ASSERT_TRUE(writer.open(fromU8(document)));
        ASSERT_TRUE(writer.writeDeclaration());
        ktValueXML::SideFileContext context;
        context.folder = fromU8(folder);
        ASSERT_TRUE(ktValueXML::writeValue(writer, context, root));
        ASSERT_TRUE(writer.close());
    }
    root->unref();
    // One numbered file for each image in the tree, counted from 1, next to the document.
    EXPECT_EQ(listFolder(folder),
              (std::vector<std::string>{"00000001.tif", "00000002.tif", "recording.xml"}));

    std::unique_ptr<ktXML::SAXXMLReader> reader(ktXML::createSAXXMLReader());
    ktValueXML::SideFileContext context;
    context.folder = fromU8(folder);
    ktValueXML::ContentHandler handler(&context);
    reader->contentHandler = &handler;
    ASSERT_TRUE(reader->parse(fromU8(document))) << handler.message().asUTF8();
    // The test takes no reference on back or on what it finds inside, and uses them only while
    // handler is in scope.
    auto* back = dynamic_cast<ktDictionary*>(handler.value());
    ASSERT_NE(back, nullptr);
    auto* a = dynamic_cast<ktImageValue*>(back->get(IString(u"a")));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(samePixels(first.get(), a->image()));
    auto* b = dynamic_cast<ktImageValue*>(back->getArray(IString(u"b"))->get(0));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(samePixels(second.get(), b->image()));

    // A side file that went missing stops the read with its message.
    ASSERT_EQ(::unlink((folder + "/00000002.tif").c_str()), 0);
    // A second handler starts without the first one's value or message.
    ktValueXML::ContentHandler again(&context);
    reader->contentHandler = &again;
    EXPECT_FALSE(reader->parse(fromU8(document)));
    EXPECT_EQ(std::string(again.message().asUTF8()), "can't open image file");
}
