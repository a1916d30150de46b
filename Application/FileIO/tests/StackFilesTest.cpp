// Layer stacks saved and loaded through the image file manager.

#include "Application/FileIO/Win32/ktWinImageFileManager.h"
#include "Application/FileIO/ktKdmFormat.h"
#include "Application/FileIO/ktLayeredDocument.h"
#include "Application/FileIO/ktStackDocument.h"
#include "Application/FileIO/tests/DocumentFixtures.h"
#include "Application/FileIO/tests/StackFixtures.h"
#include "Components/Base/Utility/ktUtilTaskProgress.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace fixtures;

namespace {

// Checks that layer stacks survive a trip through files and that refused loads leave them alone. A
// test builds a stack in a numbered slot with stackOf, passes the slot number to save and load,
// and turns the result back into a document with documentOf for comparison. Expected values are
// usually taken from the saved stack through documentOf as well, so both sides have undergone the
// same conversion. The slots belong to the inherited fake paint manager, while errors are read
// from the shared file manager straight after the call they concern.
class ktImageFileManagerStacks : public StackTest {
protected:
    /// A stack holding the document's layers, of its canvas unless another
    /// size is given.
    LayerStack* stackOf(const ktLayeredDocument& d, int32_t handle, int32_t width = 0,
                        int32_t height = 0) {
        LayerStack* stack =
            stacks.createStack(handle, width ? width : d.width, height ? height : d.height);
        ktString::CString error;
        // A fatal ASSERT cannot be used in a function that returns a value, so a failure here is
        // recorded and the test goes on with the stack as it is.
        EXPECT_TRUE(ktStackDocument::replaceLayers(*stack, d, error)) << error.asChar();
        return stack;
    }

    static ktLayeredDocument documentOf(LayerStack& stack) {
        ktLayeredDocument d;
        ktString::CString error;
        EXPECT_TRUE(ktStackDocument::fromStack(stack, ktStackDocument::canvasOf(stack, 0, 0),
                                               nullptr, d, error))
            << error.asChar();
        return d;
    }

    bool save(int32_t stack, const std::string& path, const char* extension,
              const ImageFileInfo* info = nullptr, ktUtil::TaskProgress* progress = nullptr) {
        // The manager takes a non-const info, so it gets a copy and the caller's texts stay
        // untouched; without info it gets a default one.
        ImageFileInfo copy;
        if (info)
            copy = *info;
        // The image argument is null, so what is written has to come from the stack in the slot.
        const bool saved = manager->save(nullptr, stack, &copy, u8(path),
                                         ktString::CString(extension), false, progress);
        // A failed save must explain itself through lastError; the caller still decides whether
        // failing was right.
        EXPECT_TRUE(saved || !manager->lastError().isEmpty());
        return saved;
    }

    ilImageRef load(int32_t stack, const std::string& path, bool* readOnly = nullptr,
                    ImageFileInfo* info = nullptr, ktUtil::TaskProgress* progress = nullptr) {
        // Starts as true so that a false seen by the caller was set by the manager, and a load
        // that fails early still reads as read-only.
        bool flag = true;
        ilImageRef image;
        // Success is judged by the image alone: it stays null when the load is refused. The empty
        // extension gives the manager no hint beyond the path and the file itself.
        manager->load(image, u8(path), stack, ktString::CString(), flag, info, progress);
        if (readOnly)
            *readOnly = flag;
        return image;
    }

    ktWinImageFileManager* manager = getWinImageFileManager();
};

// Collects the layer pointers from bottom to top. Comparing two such lists shows whether the very
// same layer objects are still in place, which equal contents would not prove.
std::vector<Layer*> stackLayers(const LayerStack& stack) {
    std::vector<Layer*> layers;
    for (Layer* l = stack.bottomLayer; l; l = l->above)
        layers.push_back(l);
    return layers;
}

/// The same pixels where they lie (the boxes may differ by transparent
/// borders).
void expectSamePicture(const ktDocumentImage& a, const ktDocumentImage& b) {
    // Each image becomes the single layer of an otherwise default document, so the placed
    // comparison for documents can be reused and only the images can differ.
    ktLayeredDocument da, db;
    da.layers.resize(1);
    db.layers.resize(1);
    da.layers[0].image = a;
    db.layers[0].image = b;
    expectSamePlacedDocument(da, db);
}

// Compares the texts and the resolution only. Width, height and layer count are left out, since
// the manager fills those in from the picture; tests check them separately.
void expectSameTexts(const ImageFileInfo& a, const ImageFileInfo& b) {
    EXPECT_STREQ(a.artist.asChar(), b.artist.asChar());
    EXPECT_STREQ(a.description.asChar(), b.description.asChar());
    EXPECT_STREQ(a.dateTime.asChar(), b.dateTime.asChar());
    EXPECT_STREQ(a.copyright.asChar(), b.copyright.asChar());
    EXPECT_STREQ(a.make.asChar(), b.make.asChar());
    EXPECT_STREQ(a.model.asChar(), b.model.asChar());
    EXPECT_STREQ(a.documentName.asChar(), b.documentName.asChar());
    EXPECT_STREQ(a.pageName.asChar(), b.pageName.asChar());
    EXPECT_EQ(a.xResolution, b.xResolution);
    EXPECT_EQ(a.yResolution, b.yResolution);
    EXPECT_EQ(a.resolutionUnit, b.resolutionUnit);
}

} // namespace

TEST_F(ktImageFileManagerStacks, TiffAndKdmGiveBackTheWholeStack) {
    TempFolder folder("stacks_whole");
    const ktLayeredDocument rich = richDocument();
    LayerStack* saved = stackOf(rich, 1);
    // Read back from the stack rather than taken from rich, so that whatever the stack itself
    // changes in a document is not blamed on the file formats.
    const ktLayeredDocument expected = documentOf(*saved);
    // The extensions vary in form on purpose: none at all, a format name instead of a file ending,
    // and one with a dot in upper case.
    const struct {
        const char* file;
        const char* extension;
    } cases[] = {{"a.tif", ""}, {"b.tiff", "KLV"}, {"c.kdm", ".KDM"}};
    // Slot 1 keeps the source stack for all three saves; the loads go to slots 2, 3 and 4.
    int32_t handle = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = folder.file(c.file);
        ktUtil::TaskProgress saving;
        ASSERT_TRUE(save(1, path, c.extension, &rich.info, &saving))
            << manager->lastError().asChar();
        // State 0 with the value at 1 is how a finished task looks; failed and cancelled loads end
        // in other states, as a later test checks.
        EXPECT_EQ(saving.state(), 0);
        EXPECT_EQ(saving.value(), 1.0f);
        EXPECT_EQ(saving.range().width, rich.width);

        // The stack it goes into had other layers, which go.
        LayerStack* loaded = stackOf(kdmSample(), handle, rich.width, rich.height);
        loaded->setNote("old note");
        ImageFileInfo info;
        ktUtil::TaskProgress loading;
        bool readOnly = true;
        // The increment yields the slot just filled above and moves on to the next one for the
        // following case.
        const ilImageRef picture = load(handle++, path, &readOnly, &info, &loading);
        ASSERT_TRUE(picture) << manager->lastError().asChar();
        EXPECT_TRUE(manager->lastError().isEmpty());
        EXPECT_EQ(loading.state(), 0);
        EXPECT_FALSE(readOnly);
        EXPECT_EQ(picture->getWidth(), rich.width);
        EXPECT_EQ(picture->getHeight(), rich.height);

        const ktLayeredDocument back = documentOf(*loaded);
        expectSameDocument(expected, back);
        // The returned picture must be the stack's composite byte for byte, not merely a similar
        // rendering of the layers.
        EXPECT_TRUE(bytesOf(picture) == expected.composite.pixels);
        expectSameTexts(rich.info, info);
        EXPECT_EQ(info.width, rich.width);
        EXPECT_EQ(info.height, rich.height);
        EXPECT_EQ(info.layerCount, int32_t(rich.layers.size()));
    }
}

TEST_F(ktImageFileManagerStacks, PsdGivesBackWhatItKeeps) {
    TempFolder folder("stacks_psd");
    ktLayeredDocument d = psdDocument();
    // A text layer keeps its pixels and name; its text and note stay behind.
    ktDocumentLayer& caption = d.layers.back();
    caption.kind = ktLayerKind::Text;
    caption.flags = 0xA5;
    caption.text = richDocument().layers[11].text;
    caption.note = "not kept";
    d.note = "not kept either";
    LayerStack* saved = stackOf(d, 1);
    // psdKept reduces the document to what a PSD file can carry, so the text and notes set above
    // are expected to be missing after the load.
    const ktLayeredDocument expected = psdKept(documentOf(*saved));

    const std::string path = folder.file("doc.psd");
    ASSERT_TRUE(save(1, path, "psd", &d.info)) << manager->lastError().asChar();
    stacks.createStack(2, d.width, d.height);
    ImageFileInfo info;
    const ilImageRef picture = load(2, path, nullptr, &info);
    ASSERT_TRUE(picture) << manager->lastError().asChar();
    expectSameDocument(expected, documentOf(*stacks.slots[2]));
    EXPECT_TRUE(bytesOf(picture) == expected.composite.pixels);
    EXPECT_EQ(info.xResolution, 72.0f);
    EXPECT_EQ(info.layerCount, int32_t(d.layers.size()));
}

// Cuts a good file of each format at every length from 0 to one byte short of the whole and loads
// it over a stack with other layers. A refused load must leave the same layer objects and the note
// in place.
TEST_F(ktImageFileManagerStacks, DamagedFilesLeaveTheStackAsItWas) {
    TempFolder folder("stacks_damaged");
    // Small canvases keep the files short.
    LayerStack* source = stackOf(kdmSample(), 1, 8, 6);
    LayerStack* target = stackOf(richDocument(), 2, 8, 6);
    target->setNote("kept");
    const ktLayeredDocument kept = documentOf(*target);

    for (const char* name : {"cut.tif", "cut.psd", "cut.kdm"}) {
        SCOPED_TRACE(name);
        const std::string good = folder.file(std::string("good") + name);
        // strchr returns the name from its dot on, so "cut.tif" is saved with the extension
        // ".tif".
        ASSERT_TRUE(save(1, good, std::strchr(name, '.'))) << manager->lastError().asChar();
        const std::vector<uint8_t> bytes = readFile(good);
        const std::string path = folder.file(name);
        // HasFailure ends the loop at the first bad length; otherwise one defect would be reported
        // again for thousands of cuts.
        for (size_t length = 0; length < bytes.size() && !HasFailure(); ++length) {
            writeFile(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length)));
            // Taken anew for each cut, because an accepted load and the restoring after it put new
            // layer objects into the target.
            const std::vector<Layer*> before = stackLayers(*target);
            ktUtil::TaskProgress progress;
            // A cut file may load only if nothing of the document was lost, so the target must
            // then equal the source. Its former layers and note are put back before the next cut.
            if (load(2, path, nullptr, nullptr, &progress)) {
                // Only padding after the last directory of a TIFF may go.
                expectSameDocument(documentOf(*source), documentOf(*target));
                ktString::CString error;
                ASSERT_TRUE(ktStackDocument::replaceLayers(*target, kept, error));
                target->setNote("kept");
                continue;
            }
            EXPECT_FALSE(manager->lastError().isEmpty()) << "cut at " << length;
            EXPECT_NE(progress.state(), 0) << "cut at " << length;
            EXPECT_EQ(stackLayers(*target), before) << "cut at " << length;
            EXPECT_STREQ(target->getNote(), "kept");
        }
        // The loop compares only pointers and the note for refused cuts; this one comparison per
        // format also covers the layers' contents.
        expectSameDocument(kept, documentOf(*target));
    }
}

// Makes loads fail at different stages: before any reading, while decoding, and after a file was
// read in full. In each case the target keeps its layers and the progress tells a cancelled load
// from a failed one.
TEST_F(ktImageFileManagerStacks, ALoadFailingAfterTheReadOrCancelledChangesNothing) {
    TempFolder folder("stacks_refused");
    LayerStack* target = stackOf(kdmSample(), 1);
    const std::vector<Layer*> layers = stackLayers(*target);
    const ktLayeredDocument kept = documentOf(*target);

    // A file that reads well but places a layer where no stack can hold it.
    // The writers refuse such a layer: it is written at a marked place and
    // the file's bytes moved there.
    constexpr uint32_t kMark = 0x1eed1e55;
    ktLayeredDocument far = richDocument();
    // As a coordinate the mark is 518856277, which the writer accepts. Its byte pattern is
    // distinctive enough to be found in the finished file and replaced with 2000000000, which
    // still fits a signed 32-bit value.
    far.layers[3].image.x = int32_t(kMark);
    const std::string farPath = folder.file("far.kdm");
    ktString::CString error;
    std::vector<uint8_t> farBytes;
    ASSERT_TRUE(ktKdm::writeToMemory(far, farBytes, error)) << error.asChar();
    ASSERT_TRUE(replaceOnce(farBytes, kMark, uint32_t(2000000000)));
    writeFile(farPath, farBytes);

    const std::string good = folder.file("good.tif");
    ASSERT_TRUE(save(1, good, ".tif"));
    std::vector<uint8_t> garbage(300, 0x5A);
    // Only the first 8 of the 300 bytes form the PNG signature; the other 292 stay 0x5A, so the
    // file starts like a PNG but holds no valid chunk.
    std::memcpy(garbage.data(), "\x89PNG\r\n\x1a\n", 8);
    const std::string garbagePath = folder.file("garbage.png");
    writeFile(garbagePath, garbage);

    const struct {
        const char* name;
        std::string path;
        bool cancel;
        int32_t stack;
    } cases[] = {
        {"a layer too far from the canvas", farPath, false, 1},
        {"a cancelled load", good, true, 1},
        {"a PNG signature over garbage", garbagePath, false, 1},
        {"a missing file", folder.file("missing.tif"), false, 1},
        {"no stack to load into", good, false, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ktUtil::TaskProgress progress;
        // Cancelled before the load starts, so an otherwise good file has to be refused because of
        // the progress alone.
        if (c.cancel)
            progress.cancel();
        bool readOnly = true;
        EXPECT_FALSE(load(c.stack, c.path, &readOnly, nullptr, &progress));
        EXPECT_FALSE(manager->lastError().isEmpty());
        // State 2 stands for cancelled and 3 for failed.
        EXPECT_EQ(progress.state(), c.cancel ? 2 : 3);
        EXPECT_TRUE(readOnly);
        // The list was taken once before the loop, so no case may have replaced the layers, even
        // with equal ones.
        EXPECT_EQ(stackLayers(*target), layers);
        expectSameDocument(kept, documentOf(*target));
    }
}

TEST_F(ktImageFileManagerStacks, AFileMarkedReadOnlyComesBackFlagged) {
    TempFolder folder("stacks_readonly");
    stackOf(kdmSample(), 1);
    const std::string path = folder.file("locked.kdm");
    ASSERT_TRUE(save(1, path, "kdm"));
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    bool readOnly = false;
    EXPECT_TRUE(load(1, path, &readOnly));
    EXPECT_TRUE(readOnly);
    // With write permission back, the same file must load unflagged: the flag follows the file at
    // each load and does not stick from the previous one.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_TRUE(load(1, path, &readOnly));
    EXPECT_FALSE(readOnly);
}

TEST_F(ktImageFileManagerStacks, SavesGoToTheWriterOfTheExtensionLayeredFirst) {
    const struct {
        const char* extension;
        const char* format; // the format the writer chosen writes first; "" none
    } cases[] = {
        {"", "KLV"},     {"tiff", "KLV"}, {".TIF", "KLV"},  {"KLV", "KLV"}, {"psd", "PSD"},
        {".kdm", "KDM"}, {"PNG", "PNG"},  {".jpeg", "PNG"}, {"iff", ""},    {"xyz", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        const ktImageFileIO* writer = manager->saverFor(ktString::CString(c.extension));
        // An empty format name marks an extension for which no writer may be found.
        if (!*c.format) {
            EXPECT_EQ(writer, nullptr);
            continue;
        }
        ASSERT_NE(writer, nullptr);
        // One writer can serve several formats, and only its first name is compared; that is why
        // ".jpeg" expects "PNG".
        EXPECT_STREQ(writer->formatNames.front().asChar(), c.format);
    }

    // With no writer for the extension the image goes to the manager's own
    // writer, which refuses what it cannot write.
    TempFolder folder("stacks_savers");
    stackOf(kdmSample(), 1);
    const ilImageRef image = ktImageFileIO::toImage(patternImage(5, 4, 1));
    ImageFileInfo info;
    EXPECT_FALSE(manager->save(image.get(), 1, &info, u8(folder.file("a.iff")),
                               ktString::CString("iff"), false, nullptr));
    EXPECT_FALSE(manager->lastError().isEmpty());
    // The refused save must not leave even an empty or partial file behind.
    EXPECT_TRUE(folder.list().empty());
}

TEST_F(ktImageFileManagerStacks, FlatFormatsSaveTheCanvasAndLoadAsOneLayer) {
    TempFolder folder("stacks_flat");
    const ktLayeredDocument d = richDocument();
    LayerStack* stack = stackOf(d, 1);
    const ktLayeredDocument whole = documentOf(*stack);
    const std::string path = folder.file("canvas.png");
    ktUtil::TaskProgress progress;
    ASSERT_TRUE(save(1, path, "png", nullptr, &progress)) << manager->lastError().asChar();
    EXPECT_EQ(progress.state(), 0);

    LayerStack* loaded = stacks.createStack(2, d.width, d.height);
    const ilImageRef picture = load(2, path);
    ASSERT_TRUE(picture) << manager->lastError().asChar();
    EXPECT_TRUE(bytesOf(picture) == whole.composite.pixels);
    const ktLayeredDocument back = documentOf(*loaded);
    // A PNG carries no layers, so the many layers of the saved stack come back as one that shows
    // the composite.
    ASSERT_EQ(back.layers.size(), 1u);
    EXPECT_EQ(back.currentLayer, 0);
    expectSamePicture(back.layers[0].image, whole.composite);
}

TEST_F(ktImageFileManagerStacks, AJpegQualityRequestServesOneSave) {
    TempFolder folder("stacks_jpeg");
    ktLayeredDocument d;
    d.width = d.height = 64;
    d.layers.resize(1);
    d.layers[0].image = patternImage(64, 64, 1);
    stackOf(d, 1);
    manager->jpegQualityGiven = true;
    manager->jpegQuality = 5;
    ASSERT_TRUE(save(1, folder.file("low.jpg"), "jpg"));
    // The save uses up the request, so the second save below runs at the default quality without
    // the test resetting anything.
    EXPECT_FALSE(manager->jpegQualityGiven);
    ASSERT_TRUE(save(1, folder.file("default.jpg"), "jpg"));
    const auto size = [&](const char* name) { return readFile(folder.file(name)).size(); };
    // The factor of two leaves a clear margin: quality 5 must give less than half the size of the
    // default, not just a few bytes less.
    EXPECT_LT(size("low.jpg") * 2, size("default.jpg"));
}

// Slot 9 holds no stack, so the manager has to fall back on the image it was handed and wrap it as
// a single layer.
TEST_F(ktImageFileManagerStacks, WithoutAStackTheImageIsSavedAsOneLayer) {
    TempFolder folder("stacks_image");
    const ktDocumentImage pixels = patternImage(7, 5, 3);
    const ilImageRef image = ktImageFileIO::toImage(pixels);
    ImageFileInfo info;
    info.artist = "solo";
    const std::string path = folder.file("solo.kdm");
    ASSERT_TRUE(
        manager->save(image.get(), 9, &info, u8(path), ktString::CString("kdm"), false, nullptr))
        << manager->lastError().asChar();
    LayerStack* loaded = stacks.createStack(1, 7, 5);
    ImageFileInfo back;
    ASSERT_TRUE(load(1, path, nullptr, &back));
    EXPECT_STREQ(back.artist.asChar(), "solo");
    ASSERT_EQ(loaded->getLayerCount(), 1);
    expectSamePicture(documentOf(*loaded).layers[0].image, pixels);
}

TEST_F(ktImageFileManagerStacks, TheSavedPictureIsTheCanvasAsTheStackShowsIt) {
    // A stencil layer hides the right half of the paint layer under it.
    ktLayeredDocument d;
    d.width = 6;
    d.height = 2;
    d.layers.resize(2);
    d.layers[0].image = solidImage(6, 2, 10, 20, 200, 255);
    d.layers[1].kind = ktLayerKind::Stencil;
    d.layers[1].image = greyImage(3, 2, 0);
    // A stencil filled with 255 hides fully what lies under it. It is 3 pixels wide and starts at
    // x = 3, so it covers columns 3 to 5 of the 6.
    std::fill(d.layers[1].image.pixels.begin(), d.layers[1].image.pixels.end(), uint8_t(255));
    d.layers[1].image.x = 3;
    stackOf(d, 1);

    TempFolder folder("stacks_picture");
    const std::string path = folder.file("stencil.tif");
    ASSERT_TRUE(save(1, path, "tif"));
    ilImageRef picture;
    ktString::CString format;
    // readImage fetches the picture without touching a stack, so the hidden half must already be
    // transparent in the file itself.
    manager->readImage(picture, u8(path), format, nullptr);
    ASSERT_TRUE(picture);
    const std::vector<uint8_t> pixels = bytesOf(picture);
    ASSERT_EQ(pixels.size(), 6u * 2u * 4u);
    for (int x = 0; x < 6; ++x) {
        SCOPED_TRACE(x);
        // Checks the alpha byte of the first row: column 2 is byte 11 and must be 255, column 3 is
        // byte 15 and must be 0.
        EXPECT_EQ(pixels[size_t(x) * 4 + 3], x < 3 ? 255 : 0);
    }
}
