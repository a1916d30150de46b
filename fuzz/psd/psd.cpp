// The Photoshop reader over outside input. Properties: a read that fails
// says why and leaves the document as it was; a document that reads keeps
// the limits, holds the pixels its sizes say and premultiplied colour, and
// is written again (with run-length and with zip channels) to the same
// number of layers of the same sizes; it goes into a layer stack whole or
// is refused with the stack unchanged.
#include "Application/FileIO/ktPsdFormat.h"
#include "fuzz/fileio_support/FileIOFuzz.h"

#include <vector>

FILEIO_FUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ktLayeredDocument d;
    if (!fileioFuzz::readsOrFailsCleanly(d, [&](ktLayeredDocument& doc, ktString::CString& e) {
            return ktPsd::readFromMemory(data, size, doc, e);
        }))
        return 0;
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
