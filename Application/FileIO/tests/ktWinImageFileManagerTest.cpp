/*
 * Checks the Windows image file manager from end to end, mostly by writing pictures into a
 * temporary folder and reading them back through the same manager. The cases cover recognising
 * formats, refusing oversized pictures, round trips, JPEG quality, lookups by extension and the
 * pen-ink import hook. The manager is one object shared by the tests, and the document limits and
 * the pen-ink importer are shared as well, so a test that changes such state has to put it back
 * before it ends.
 */
#include "Application/FileIO/Win32/ktWinImageFileManager.h"

#include "Application/FileIO/ktGdiplusFileIO.h"
#include "Application/FileIO/ktKdmFormat.h"
#include "Application/FileIO/ktLayeredTiff.h"
#include "Application/FileIO/ktPsdFormat.h"
#include "Application/FileIO/tests/DocumentFixtures.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace fixtures;

namespace {

const std::string kDataFolder = std::string(KT_TEST_DATA_DIR) + "/";

/// An opaque picture with smooth colours (so that JPEG and GIF keep them
/// closely).
ilImageRef opaquePicture(int w, int h) {
    // The colour ramps stay free of wrap-around up to 27 columns (40 + 26 × 8 = 248) and 23 rows
    // (30 + 22 × 10 = 250). A larger picture would jump from bright to dark and lose the
    // smoothness that the JPEG and GIF tolerances rely on.
    ktDocumentImage image;
    ktString::CString error;
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and cannot stand in a
    // function that returns an image.
    EXPECT_TRUE(image.allocate(w, h, 4, error));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image.row(y) + x * 4;
            p[0] = uint8_t(40 + x * 8);
            p[1] = uint8_t(30 + y * 10);
            p[2] = 128;
            p[3] = 255;
        }
    return ktImageFileIO::toImage(image);
}

/// The mean difference of the samples (256 for images of other sizes).
double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Two bytes differ by at most 255, so a mean of 256 exceeds every possible result and fails
    // any tolerance. Empty input counts as a mismatch too, which also keeps the division below
    // away from zero.
    if (a.size() != b.size() || a.empty())
        return 256;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

} // namespace

// Reading goes by content and not by file name: doc.tif and plain.tif share an extension yet
// answer KLV and TIFF, and a PNG copied to png.tif still answers PNG.
TEST(ktWinImageFileManager, ReadsEachFormatByContentAndNamesIt) {
    TempFolder folder("manager_formats");
    ktWinImageFileManager* manager = getWinImageFileManager();
    EXPECT_EQ(ktImageFileManager::instance(), manager);
    const ktLayeredDocument d = psdDocument();
    ktString::CString error;
    // One document goes out through three layered writers, so the three files must all report the
    // same width of 40, against 8 for the flat picture.
    ASSERT_TRUE(ktLayeredTiff::write(d, u8(folder.file("doc.tif")), nullptr, error));
    ASSERT_TRUE(ktPsd::write(d, u8(folder.file("doc.psd")), nullptr, error));
    ASSERT_TRUE(ktKdm::write(d, u8(folder.file("doc.kdm")), nullptr, error));
    ilImageRef picture = opaquePicture(8, 6);
    // The format name doubles as the extension, giving files such as flat.PNG; the table below has
    // to spell them the same way.
    for (const char* format : {"PNG", "BMP", "GIF", "JPEG"})
        ASSERT_TRUE(manager->writeImage(picture.get(),
                                        u8(folder.file(std::string("flat.") + format)),
                                        ktString::CString(format), 0))
            << format << ": " << manager->lastError().asChar();
    ASSERT_TRUE(manager->writeImage(picture.get(), u8(folder.file("plain.tif")),
                                    ktString::CString("TIFF"), 0));
    // A PNG named as a TIFF.
    std::filesystem::copy_file(folder.file("flat.PNG"), folder.file("png.tif"));

    const struct {
        std::string file;
        const char* format;
        int width;
    } cases[] = {
        {folder.file("doc.tif"), "KLV", 40},     {folder.file("plain.tif"), "TIFF", 8},
        {folder.file("doc.psd"), "PSD", 40},     {folder.file("doc.kdm"), "KDM", 40},
        {kDataFolder + "masked.ilbm", "IFF", 5}, {folder.file("flat.PNG"), "PNG", 8},
        {folder.file("flat.JPEG"), "JPEG", 8},   {folder.file("flat.BMP"), "BMP", 8},
        {folder.file("flat.GIF"), "GIF", 8},     {folder.file("png.tif"), "PNG", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ilImageRef image;
        // Starts with a wrong name, so a read that forgot to set the format would fail the
        // comparison instead of passing by chance.
        ktString::CString format("stale");
        ImageFileInfo info;
        manager->readImage(image, u8(c.file), format, &info);
        // ASSERT, since the checks below dereference the image.
        ASSERT_TRUE(image) << manager->lastError().asChar();
        EXPECT_STREQ(format.asChar(), c.format);
        EXPECT_EQ(image->sizeX, c.width);
        EXPECT_EQ(info.width, c.width);
    }
    // The layered formats give their composite.
    ilImageRef composite;
    ktString::CString format;
    manager->readImage(composite, u8(folder.file("doc.psd")), format, nullptr);
    // The expected bytes come from flattening the document in memory, so the picture read from the
    // PSD must match that composite exactly, not just closely.
    const ktDocumentImage flat = d.flatten();
    EXPECT_EQ(bytesOf(composite), flat.pixels);

    ilImageRef none;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // read. The format variable was last used for the PSD read; finding it empty afterwards shows
    // that a failed read clears the name.
    std::ofstream(folder.file("junk.png")) << "not a picture";
    manager->readImage(none, u8(folder.file("junk.png")), format, nullptr);
    EXPECT_FALSE(none);
    EXPECT_TRUE(format.isEmpty());
    EXPECT_FALSE(manager->lastError().isEmpty());
}

// A flat picture past the document limits is refused alike by the picture
// read (the gallery's thumbnail, a brush texture), the information read (the
// gallery's size) and the document read (File > Open).
TEST(ktWinImageFileManager, FlatPicturesPastTheLimitsAreRefusedByEveryRead) {
    TempFolder folder("manager_flat_limits");
    ktWinImageFileManager* manager = getWinImageFileManager();
    struct Case {
        const char* name;
        int width, height;
        bool readable;
    };
    // With a side limit of 16 and a pixel limit of 200, each refused case breaks just one rule: 16
    // × 12 = 192 passes both, 17 × 4 = 68 is small but too wide, and 15 × 14 = 210 has short sides
    // but too many pixels.
    const Case cases[] = {
        {"within", 16, 12, true},
        {"one column too wide", 17, 4, false},
        {"too many pixels", 15, 14, false},
    };
    const char* const formats[] = {"PNG", "BMP", "GIF"};
    auto pathOf = [&](const Case& c, const char* format) {
        return folder.file(std::string(c.name) + "." + format);
    };
    // The files are written before the limits are lowered, so the refusals below concern reading
    // alone.
    for (const Case& c : cases)
        for (const char* format : formats) {
            ilImageRef picture = opaquePicture(c.width, c.height);
            ASSERT_TRUE(manager->writeImage(picture.get(), u8(pathOf(c, format)),
                                            ktString::CString(format), 0));
        }
    // A reference to the live limits, followed by a copy of their values; assigning through the
    // reference changes what the readers see.
    ktDocumentLimits& limits = ktDocumentLimits::current();
    const ktDocumentLimits saved = limits;
    limits.maxSide = 16;
    limits.maxPixels = 200;
    // Only EXPECT is used in this loop. An ASSERT would leave the test at once, skip the restore
    // at the end and pass the tiny limits on to later tests.
    for (const Case& c : cases) {
        for (const char* format : formats) {
            SCOPED_TRACE(std::string(c.name) + " " + format);
            const std::string path = pathOf(c, format);
            ilImageRef image;
            ktString::CString name;
            manager->readImage(image, u8(path), name, nullptr);
            EXPECT_EQ(bool(image), c.readable);
            ImageFileInfo info;
            EXPECT_EQ(manager->readInfo(u8(path), info), c.readable);
            // The document read goes straight to the GDI+ reader, not through the manager, so it
            // has to apply the limits itself.
            ktGdiplusFileIO reader;
            ktLayeredDocument document;
            EXPECT_EQ(reader.readDocument(u8(path), document, nullptr), c.readable);
        }
    }
    limits = saved;
}

// Writes and reads each flat format, then compares the samples by their mean difference: a
// tolerance of 0 demands identical bytes, while 3 allows an average drift of three levels per
// sample.
TEST(ktWinImageFileManager, FlatFormatsRoundTrip) {
    TempFolder folder("manager_flat");
    ktWinImageFileManager* manager = getWinImageFileManager();
    // PNG keeps straight alpha exactly; BMP keeps opaque pixels; JPEG and
    // GIF come back close.
    ktDocumentImage translucent = patternImage(9, 7, 3);
    const ilImageRef withAlpha = ktImageFileIO::toImage(translucent);
    const ilImageRef opaque = opaquePicture(16, 12);
    const struct {
        const char* format;
        // Points at the references above, which outlive the table.
        const ilImageRef* image;
        double tolerance;
    } cases[] = {
        {"PNG", &withAlpha, 0}, {"BMP", &opaque, 0}, {"JPEG", &opaque, 3}, {"GIF", &opaque, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string path = folder.file(std::string("picture.") + c.format);
        ASSERT_TRUE(manager->writeImage(c.image->get(), u8(path), ktString::CString(c.format), 0))
            << manager->lastError().asChar();
        ilImageRef back;
        ktString::CString format;
        manager->readImage(back, u8(path), format, nullptr);
        ASSERT_TRUE(back);
        EXPECT_LE(meanDifference(bytesOf(*c.image), bytesOf(back)), c.tolerance);
    }
}

// A quality request is a flag and a value on the manager, and a save uses it up. Since the manager
// is shared, a flag that stayed set would also lower the quality of later, unrelated saves.
TEST(ktWinImageFileManager, AJpegQualityRequestServesOneSave) {
    TempFolder folder("manager_jpeg");
    ktWinImageFileManager* manager = getWinImageFileManager();
    const ilImageRef image = ktImageFileIO::toImage(patternImage(64, 64, 1));
    manager->jpegQualityGiven = true;
    manager->jpegQuality = 5;
    ASSERT_TRUE(
        manager->writeImage(image.get(), u8(folder.file("low.jpg")), ktString::CString("JPEG"), 0));
    EXPECT_FALSE(manager->jpegQualityGiven);
    // No request is pending here, so this file shows the size at the default quality.
    ASSERT_TRUE(manager->writeImage(image.get(), u8(folder.file("default.jpg")),
                                    ktString::CString("JPEG"), 0));
    // The first save cleared the flag, so the request must be made again to get the low quality a
    // second time.
    manager->jpegQualityGiven = true;
    manager->jpegQuality = 5;
    ASSERT_TRUE(manager->writeImage(image.get(), u8(folder.file("again.jpg")),
                                    ktString::CString("JPEG"), 0));
    const auto size = [&](const char* name) { return readFile(folder.file(name)).size(); };
    // The factor of two leaves a clear gap between quality 5 and the default, and equal sizes for
    // the two low files show that the save between them left no trace.
    EXPECT_LT(size("low.jpg") * 2, size("default.jpg"));
    EXPECT_EQ(size("low.jpg"), size("again.jpg"));
}

TEST(ktWinImageFileManager, FormatsInfoAndFolderListsGoByExtension) {
    ktWinImageFileManager* manager = getWinImageFileManager();
    // None of these files exists, so the answer can come from the name alone. Upper case is
    // accepted, and an unknown extension gives an empty name.
    const struct {
        const char* name;
        const char* format;
    } names[] = {{"a.TIF", "TIFF"},  {"b.psd", "PSD"}, {"c.kdm", "KDM"}, {"d.lbm", "IFF"},
                 {"e.jpeg", "JPEG"}, {"f.wpi", "WPI"}, {"g.wac", "WAC"}, {"h.txt", ""}};
    for (const auto& n : names)
        EXPECT_STREQ(manager->formatOf(u8(n.name)).asChar(), n.format) << n.name;

    TempFolder folder("manager_list");
    ktString::CString error;
    ASSERT_TRUE(ktKdm::write(richDocument(), u8(folder.file("doc.kdm")), nullptr, error));
    ImageFileInfo info;
    ASSERT_TRUE(manager->readInfo(u8(folder.file("doc.kdm")), info));
    EXPECT_EQ(info.width, 48);
    EXPECT_EQ(info.layerCount, int32_t(richDocument().layers.size()));
    EXPECT_FALSE(manager->readInfo(u8(folder.file("none.kdm")), info));

    // The content is a single letter, so the listing cannot depend on it. Of these five, notes.txt
    // and noext must drop out, and doc.kdm from above joins the rest in name order although z.png
    // was created first.
    for (const char* name : {"z.png", "notes.txt", "a.tif", "m.ILBM", "noext"})
        std::ofstream(folder.file(name)) << "x";
    ktDListOf<ktOS::Filename> files;
    ASSERT_TRUE(manager->listImageFiles(u8(folder.path), files));
    std::vector<std::string> listed;
    for (const ktOS::Filename& f : files)
        listed.push_back(f.fileName().asUTF8());
    EXPECT_EQ(listed, (std::vector<std::string>{"a.tif", "doc.kdm", "m.ILBM", "z.png"}));
    EXPECT_FALSE(manager->listImageFiles(u8(folder.file("missing")), files));

    // Every plug-in gives its dialog filters and patterns.
    for (const auto& plugin : manager->plugins()) {
        EXPECT_FALSE(plugin->filterEntries.empty());
        EXPECT_FALSE(plugin->extensionPatterns.empty());
    }
    // The extension is given with its dot. IFF can be read, as the first test shows, but has no
    // writer.
    EXPECT_NE(manager->writerFor(".psd"), nullptr);
    EXPECT_EQ(manager->writerFor(".iff"), nullptr);
}

TEST(ktWinImageFileManager, PenInkImportGivesNoImageUntilItsImporterIsSet) {
    ktWinImageFileManager* manager = getWinImageFileManager();
    // Begins with a real image, so the empty result below proves that the import clears the
    // reference when no importer is set.
    ilImageRef image = ktImageFileIO::toImage(patternImage(1, 1, 0));
    ktString::CString format;
    manager->importPenInk(image, u8("drawing.wpi"), 0, format, 1.0f, 0.0f);
    EXPECT_FALSE(image);
    ktImageFileManager::setPenInkImporter(
        [](const ktString::IString&, int32_t, ktString::CString& name, float, float, bool&) {
            name = "WPI";
            return ktImageFileIO::toImage(patternImage(3, 2, 0));
        });
    manager->importPenInk(image, u8("drawing.wpi"), 0, format, 1.0f, 0.0f);
    // Removed before the ASSERT, so a failure there cannot leave this importer in place for other
    // tests.
    ktImageFileManager::setPenInkImporter(nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->sizeX, 3);
    EXPECT_STREQ(format.asChar(), "WPI");
}
