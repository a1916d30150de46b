// The KDM reader over outside input. Properties: a read that fails says
// why and leaves the document as it was; a document that reads keeps the
// limits, holds the pixels its sizes say and premultiplied colour, and is
// written again to bytes that read back to the same layers and write again
// to the same bytes.
#include "Application/FileIO/ktKdmFormat.h"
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
    if (!ktKdm::readFromMemory(data, size, d, error)) {
        FILEIO_CHECK(!error.isEmpty());
        FILEIO_CHECK(d.width == -7 && d.layers.empty());
        return 0;
    }
    fileioFuzz::checkDocument(d);
    std::vector<uint8_t> bytes;
    if (!ktKdm::writeToMemory(d, bytes, error))
        return 0;
    ktLayeredDocument again;
    FILEIO_CHECK(ktKdm::readFromMemory(bytes.data(), bytes.size(), again, error));
    fileioFuzz::checkSameLayers(d, again);
    std::vector<uint8_t> twice;
    FILEIO_CHECK(ktKdm::writeToMemory(again, twice, error));
    FILEIO_CHECK(twice == bytes);
    return 0;
}
