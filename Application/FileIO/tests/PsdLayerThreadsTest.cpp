// Photoshop files whose layers are encoded on several threads must be the
// very bytes of the layers encoded one after another, and a save stopped
// on threads must leave the old file as it was.
#include "Application/FileIO/ktPsdFormat.h"
#include "Application/FileIO/ktPsdFormatPrivate.h"
#include "Components/Base/Utility/ktUtilTaskProgress.h"

#include "Application/FileIO/tests/DocumentFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

using namespace fixtures;

namespace {

struct PsdLayerThreadsRestore {
    ~PsdLayerThreadsRestore() { ktPsd::setChannelThreads(0); }
};

/// Many layers of several sizes, some grey, some of one colour, some
/// empty, so that every thread gets layers and the one-value channels are
/// met on different threads.
ktLayeredDocument psdLayerThreadsDocument() {
    ktLayeredDocument d;
    d.width = 300;
    d.height = 200;
    for (int32_t i = 0; i < 14; ++i) {
        ktDocumentLayer layer;
        layer.name = ("Layer " + std::to_string(i)).c_str();
        if (i % 5 == 3)
            layer.image = solidImage(300, 200, 255, 255, 255, 255);
        else if (i % 5 == 4)
            layer.image = greyImage(40 + i, 30, i);
        else if (i != 7)
            layer.image = patternImage(20 + 13 * i, 15 + 9 * i, i);
        layer.image.x = 7 * i;
        layer.image.y = 5 * i;
        layer.opacity = 0.4f + 0.04f * float(i);
        d.layers.push_back(std::move(layer));
    }
    d.currentLayer = 2;
    d.composite = d.flatten();
    return d;
}

} // namespace

TEST(PsdLayerThreads, FilesEqualThoseWithTheLayersEncodedInTurn) {
    PsdLayerThreadsRestore restore;
    std::vector<NamedDocument> documents = flatStretchDocuments();
    documents.push_back({"psd", psdDocument()});
    documents.push_back({"many layers", psdLayerThreadsDocument()});
    for (const NamedDocument& named : documents) {
        SCOPED_TRACE(named.name);
        for (const ktPsd::ChannelCompression compression :
             {ktPsd::ChannelCompression::ZipPredicted, ktPsd::ChannelCompression::Zip,
              ktPsd::ChannelCompression::RunLength, ktPsd::ChannelCompression::Raw}) {
            SCOPED_TRACE(int(compression));
            ktString::CString error;
            ktPsd::setChannelThreads(1);
            std::vector<uint8_t> expected;
            ASSERT_TRUE(ktPsd::writeToMemory(named.document, expected, error, compression))
                << error.asChar();
            for (const int32_t threads : {2, 8}) {
                ktPsd::setChannelThreads(threads);
                std::vector<uint8_t> bytes;
                ASSERT_TRUE(ktPsd::writeToMemory(named.document, bytes, error, compression))
                    << error.asChar();
                EXPECT_TRUE(bytes == expected) << "the files differ on " << threads << " threads";
            }
        }
    }
}

TEST(PsdLayerThreads, ASaveStoppedOnThreadsKeepsTheOldFile) {
    // Cancelled before the first layer is written, and while the picture's
    // rows are read after the layers: the save fails, the old file stays
    // byte for byte and no temporary file is left.
    PsdLayerThreadsRestore restore;
    ktPsd::setChannelThreads(8);
    TempFolder folder("psd-layer-threads");
    const std::string path = folder.file("kept.psd");
    const ktLayeredDocument d = psdLayerThreadsDocument();
    for (const bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce ? "cancelled at once" : "cancelled reading the picture");
        writeFile(path, {5, 6, 7});
        ktUtil::TaskProgress progress;
        ktLayeredDocument stopped = d;
        auto rows = std::make_shared<PictureRows>(d.composite);
        rows->onRead = [&progress](int32_t) {
            progress.cancel();
            return true;
        };
        stopped.composite = ktDocumentImage();
        stopped.compositeRows = rows;
        if (atOnce)
            progress.cancel();
        ktString::CString error;
        EXPECT_FALSE(ktPsd::write(stopped, u8(path), &progress, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(readFile(path) == std::vector<uint8_t>({5, 6, 7}));
        EXPECT_EQ(folder.list(), std::vector<std::string>({"kept.psd"}));
    }
}
