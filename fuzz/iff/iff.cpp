// The IFF chunk walk and the ILBM and PBM decoder over outside input.
// Properties: a decode that fails says why and gives no picture; a picture
// that decodes keeps the limits and holds premultiplied pixels of its size;
// reading the same bytes as a document gives that picture as its one layer,
// which goes into a layer stack and comes back.
#include "Application/FileIO/ktIlbmPicture.h"
#include "fuzz/fileio_support/FileIOFuzz.h"

FILEIO_FUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ktDocumentImage picture;
    ktString::CString error;
    if (!ktIlbmPicture::decode(data, size, picture, error)) {
        KT_FUZZ_CHECK(!error.isEmpty());
        KT_FUZZ_CHECK(picture.isEmpty());
        return 0;
    }
    fileioFuzz::checkImage(picture);
    KT_FUZZ_CHECK(picture.channels == 4 && !picture.isEmpty());
    ktLayeredDocument d;
    KT_FUZZ_CHECK(ktIlbmPicture::readFromMemory(data, size, d, error));
    fileioFuzz::checkDocument(d);
    fileioFuzz::checkThroughStack(d);
    KT_FUZZ_CHECK(d.layers.size() == 1 && d.layers[0].image.pixels == picture.pixels);
    return 0;
}
