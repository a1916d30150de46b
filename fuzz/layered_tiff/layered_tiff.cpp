// The layered TIFF reader (and the plain TIFF path) over outside input.
// Properties: a read that fails says why and leaves the document as it
// was; a document that reads keeps the limits, holds the pixels its sizes
// say and premultiplied colour, and is written again to the same layers;
// it goes into a layer stack whole or is refused with the stack unchanged;
// read for its layers alone it gives the same layers and no composite; read
// into pages for a stack it reads or fails just the same, passes the same
// checks (the pages' pixels too), and a stack made from its pages holds
// what a stack made from its images holds.
#include "Application/FileIO/ktLayeredTiff.h"
#include "fuzz/fileio_support/FileIOFuzz.h"

FILEIO_FUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fileioFuzz::inputFile("input.tif", data, size);
    const ktString::IString name(path.c_str(), ktString::UTF8);
    // Read for its layers alone (the program's open), the composite stays
    // empty; a file that reads whole reads so to the same layers.
    ktLayeredDocument layers;
    const bool layersRead =
        fileioFuzz::readsOrFailsCleanly(layers, [&](ktLayeredDocument& doc, ktString::CString& e) {
            return ktLayeredTiff::readLayers(name, doc, nullptr, e);
        });
    if (layersRead) {
        fileioFuzz::checkDocument(layers);
        KT_FUZZ_CHECK(layers.composite.isEmpty());
    }
    ktLayeredDocument pages;
    const bool pagesRead =
        fileioFuzz::readsOrFailsCleanly(pages, [&](ktLayeredDocument& doc, ktString::CString& e) {
            return ktLayeredTiff::readLayerPages(name, doc, nullptr, e);
        });
    fileioFuzz::checkPagesRead(layersRead, layers, pagesRead, pages);
    ktLayeredDocument d;
    if (!fileioFuzz::readsOrFailsCleanly(d, [&](ktLayeredDocument& doc, ktString::CString& e) {
            return ktLayeredTiff::read(name, doc, nullptr, e);
        }))
        return 0;
    KT_FUZZ_CHECK(layersRead);
    fileioFuzz::checkSameLayers(d, layers);
    fileioFuzz::checkDocument(d);
    fileioFuzz::checkThroughStack(d);
    ktString::CString error;
    ktDocumentImage composite;
    ImageFileInfo info;
    KT_FUZZ_CHECK(ktLayeredTiff::readComposite(name, &composite, info, error));
    KT_FUZZ_CHECK(composite.pixels == d.composite.pixels);

    // What reads is written again and reads back to the same layers.
    if (!ktLayeredTiff::write(d, name, nullptr, error))
        return 0; // e.g. a text or name the records cannot hold
    ktLayeredDocument again;
    KT_FUZZ_CHECK(ktLayeredTiff::read(name, again, nullptr, error));
    fileioFuzz::checkSameLayers(d, again);
    return 0;
}
