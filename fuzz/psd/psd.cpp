// The Photoshop reader over outside input. Properties: a read that fails
// says why and leaves the document as it was; a document that reads keeps
// the limits, holds the pixels its sizes say and premultiplied colour, and
// is written again (with run-length and with zip channels) to the same
// number of layers of the same sizes; it goes into a layer stack whole or
// is refused with the stack unchanged; read for its layers alone it gives
// the same layers and no composite; read into pages for a stack it reads or
// fails just the same, passes the same checks (the pages' pixels too), and
// a stack made from its pages holds what a stack made from its images
// holds.
#include "Application/FileIO/ktPsdFormat.h"
#include "fuzz/fileio_support/FileIOFuzz.h"

#include <string>
#include <vector>

FILEIO_FUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Read for its layers alone (the program's open), the image data is
    // only measured; a file that reads whole reads so to the same layers.
    const std::string path = fileioFuzz::inputFile("input.psd", data, size);
    ktLayeredDocument layers;
    const bool layersRead =
        fileioFuzz::readsOrFailsCleanly(layers, [&](ktLayeredDocument& doc, ktString::CString& e) {
            return ktPsd::readLayers(ktString::IString(path.c_str(), ktString::UTF8), doc,
                                     nullptr, e);
        });
    if (layersRead) {
        fileioFuzz::checkDocument(layers);
        KT_FUZZ_CHECK(layers.composite.isEmpty());
    }
    ktLayeredDocument pages;
    const bool pagesRead =
        fileioFuzz::readsOrFailsCleanly(pages, [&](ktLayeredDocument& doc, ktString::CString& e) {
            return ktPsd::readLayerPages(ktString::IString(path.c_str(), ktString::UTF8), doc,
                                         nullptr, e);
        });
    fileioFuzz::checkPagesRead(layersRead, layers, pagesRead, pages);
    ktLayeredDocument d;
    if (!fileioFuzz::readsOrFailsCleanly(d, [&](ktLayeredDocument& doc, ktString::CString& e) {
            return ktPsd::readFromMemory(data, size, doc, e);
        }))
        return 0;
    KT_FUZZ_CHECK(layersRead);
    fileioFuzz::checkSameLayers(d, layers);
    fileioFuzz::checkDocument(d);
    fileioFuzz::checkThroughStack(d);
    ktString::CString error;
    for (auto compression :
         {ktPsd::ChannelCompression::RunLength, ktPsd::ChannelCompression::ZipPredicted}) {
        std::vector<uint8_t> bytes;
        KT_FUZZ_CHECK(ktPsd::writeToMemory(d, bytes, error, compression));
        ktLayeredDocument again;
        KT_FUZZ_CHECK(ktPsd::readFromMemory(bytes.data(), bytes.size(), again, error));
        KT_FUZZ_CHECK(again.layers.size() == d.layers.size());
        for (size_t i = 0; i < d.layers.size(); ++i)
            KT_FUZZ_CHECK(again.layers[i].image.pixels.size() == d.layers[i].image.pixels.size() ||
                          d.layers[i].image.channels == 1);
    }
    return 0;
}
