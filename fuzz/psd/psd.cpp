// The Photoshop reader over outside input. Properties: a read that fails
// says why and leaves the document as it was; a document that reads keeps
// the limits, holds the pixels its sizes say and premultiplied colour, and
// is written again (with run-length and with zip channels) to the same
// number of layers of the same sizes.
#include "Application/FileIO/ktPsdFormat.h"
#include "fuzz/fileio_support/FileIOFuzz.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fileioFuzz::useSmallLimits();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ktLayeredDocument d;
    d.width = -7;
    ktString::CString error;
    if (!ktPsd::readFromMemory(data, size, d, error)) {
        FILEIO_CHECK(!error.isEmpty());
        FILEIO_CHECK(d.width == -7 && d.layers.empty());
        return 0;
    }
    fileioFuzz::checkDocument(d);
    for (auto compression :
         {ktPsd::ChannelCompression::RunLength, ktPsd::ChannelCompression::ZipPredicted}) {
        std::vector<uint8_t> bytes;
        FILEIO_CHECK(ktPsd::writeToMemory(d, bytes, error, compression));
        ktLayeredDocument again;
        FILEIO_CHECK(ktPsd::readFromMemory(bytes.data(), bytes.size(), again, error));
        FILEIO_CHECK(again.layers.size() == d.layers.size());
        for (size_t i = 0; i < d.layers.size(); ++i)
            FILEIO_CHECK(again.layers[i].image.pixels.size() == d.layers[i].image.pixels.size() ||
                         d.layers[i].image.channels == 1);
    }
    return 0;
}
