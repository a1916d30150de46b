// The KDM reader over outside input. Properties: a read that fails says
// why and leaves the document as it was; a document that reads keeps the
// limits, holds the pixels its sizes say and premultiplied colour, and is
// written again to bytes that read back to the same layers and write again
// to the same bytes; it goes into a layer stack whole or is refused with
// the stack unchanged.
#include "Application/FileIO/ktKdmFormat.h"
#include "fuzz/fileio_support/FileIOFuzz.h"

#include <vector>

FILEIO_FUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ktLayeredDocument d;
    if (!fileioFuzz::readsOrFailsCleanly(d, [&](ktLayeredDocument& doc, ktString::CString& e) {
            return ktKdm::readFromMemory(data, size, doc, e);
        }))
        return 0;
    fileioFuzz::checkDocument(d);
    fileioFuzz::checkThroughStack(d);
    ktString::CString error;
    std::vector<uint8_t> bytes;
    if (!ktKdm::writeToMemory(d, bytes, error))
        return 0;
    ktLayeredDocument again;
    KT_FUZZ_CHECK(ktKdm::readFromMemory(bytes.data(), bytes.size(), again, error));
    fileioFuzz::checkSameLayers(d, again);
    std::vector<uint8_t> twice;
    KT_FUZZ_CHECK(ktKdm::writeToMemory(again, twice, error));
    KT_FUZZ_CHECK(twice == bytes);
    return 0;
}
