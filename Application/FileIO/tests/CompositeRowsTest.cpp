// A save that reads the stack's picture a band of rows at a time must write
// the very bytes of a save from the picture's pixels, and an open that makes
// the picture again from the layers must show the file's own picture.
#include "Application/FileIO/ktLayeredTiff.h"
#include "Application/FileIO/ktPsdFormat.h"
#include "Application/FileIO/ktStackDocument.h"

#include "Application/FileIO/tests/DocumentFixtures.h"
#include "Application/FileIO/tests/StackFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace fixtures;

namespace {

class CompositeRows : public StackTest {};

/// The documents of the comparison: flat stretches, the rich document, and
/// layers placed partly and wholly past the canvas.
std::vector<NamedDocument> compositeRowsDocuments() {
    std::vector<NamedDocument> documents = flatStretchDocuments();
    documents.push_back({"rich", richDocument()});
    ktLayeredDocument past;
    past.width = 70;
    past.height = 150;
    past.layers.resize(3);
    past.layers[0].image = patternImage(30, 20, 3);
    past.layers[0].image.x = -11;
    past.layers[0].image.y = 140;
    past.layers[1].image = patternImage(9, 9, 4);
    past.layers[1].offsetX = 75.0f;
    past.layers[2].image = patternImage(70, 1, 5);
    past.layers[2].image.y = 149;
    past.layers[2].opacity = 0.5f;
    past.currentLayer = 0;
    documents.push_back({"past the canvas", past});
    return documents;
}

} // namespace

TEST_F(CompositeRows, SavesEqualTheSavesOfThePicturesPixels) {
    TempFolder folder("composite-rows");
    const std::vector<NamedDocument> documents = compositeRowsDocuments();
    int32_t handle = 1;
    for (const NamedDocument& named : documents) {
        SCOPED_TRACE(named.name);
        const ktLayeredDocument& d = named.document;
        LayerStack* stack = stacks.createStack(handle++, d.width, d.height);
        ktString::CString error;
        ASSERT_TRUE(ktStackDocument::replaceLayers(*stack, d, error)) << error.asChar();
        const ktStackDocument::Canvas canvas =
            ktStackDocument::canvasOf(*stack, d.width, d.height);
        ktLayeredDocument pixels, rows;
        ASSERT_TRUE(ktStackDocument::fromStack(*stack, canvas, &d.info, pixels, error))
            << error.asChar();
        ASSERT_TRUE(ktStackDocument::fromStack(*stack, canvas, &d.info, rows, error,
                                               ktStackDocument::CompositeForm::Rows))
            << error.asChar();
        EXPECT_TRUE(rows.composite.isEmpty());
        ASSERT_TRUE(rows.compositeRows);
        ASSERT_FALSE(pixels.composite.isEmpty());
        EXPECT_TRUE(rows.flatten().pixels == pixels.composite.pixels);

        const std::string a = folder.file("pixels.tif"), b = folder.file("rows.tif");
        ASSERT_TRUE(ktLayeredTiff::write(pixels, u8(a), nullptr, error)) << error.asChar();
        ASSERT_TRUE(ktLayeredTiff::write(rows, u8(b), nullptr, error)) << error.asChar();
        const std::vector<uint8_t> tiff = readFile(a);
        ASSERT_FALSE(tiff.empty());
        EXPECT_TRUE(tiff == readFile(b)) << "the TIFF files differ";

        // The picture's image data is the same for every channel code.
        std::vector<uint8_t> fromPixels, fromRows;
        ASSERT_TRUE(ktPsd::writeToMemory(pixels, fromPixels, error));
        ASSERT_TRUE(ktPsd::writeToMemory(rows, fromRows, error));
        EXPECT_TRUE(fromPixels == fromRows) << "the PSD files differ";

        // Opened for its layers, the picture made from the stack is the
        // file's own composite.
        ktLayeredDocument whole, layers;
        ASSERT_TRUE(ktLayeredTiff::read(u8(b), whole, nullptr, error)) << error.asChar();
        ASSERT_TRUE(ktLayeredTiff::readLayers(u8(b), layers, nullptr, error)) << error.asChar();
        LayerStack* opened = stacks.createStack(handle++, d.width, d.height);
        ASSERT_TRUE(ktStackDocument::replaceLayers(*opened, layers, error)) << error.asChar();
        std::vector<uint8_t> picture(size_t(d.width) * size_t(d.height) * 4, 0x5a);
        ASSERT_TRUE(ktStackDocument::compositeInto(
            *opened, ktStackDocument::canvasOf(*opened, d.width, d.height), picture.data()));
        EXPECT_TRUE(picture == whole.composite.pixels) << "the opened picture differs";
    }
}

TEST_F(CompositeRows, ASaveFailsCleanlyWhenTheRowsCannotBeRead) {
    // A source whose lower rows cannot be read: the writers fail, and the
    // file on disk is left as it was.
    struct GivingOut final : ktDocumentRows {
        bool readRows(int32_t first, int32_t count, uint8_t* out) const override {
            if (first < 100)
                return false;
            std::fill(out, out + size_t(count) * 40 * 4, uint8_t(0));
            return true;
        }
    };
    TempFolder folder("composite-rows-fail");
    ktLayeredDocument d;
    d.width = 40;
    d.height = 200;
    d.layers.resize(1);
    d.layers[0].image = patternImage(4, 4, 1);
    d.compositeRows = std::make_shared<GivingOut>();
    const std::string path = folder.file("kept.tif");
    writeFile(path, {1, 2, 3});
    ktString::CString error;
    EXPECT_FALSE(ktLayeredTiff::write(d, u8(path), nullptr, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(readFile(path) == std::vector<uint8_t>({1, 2, 3}));
    EXPECT_EQ(folder.list().size(), 1u);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(ktPsd::writeToMemory(d, bytes, error));
    EXPECT_FALSE(error.isEmpty());
}
