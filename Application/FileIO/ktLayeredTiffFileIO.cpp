/*
 * Connects the layered TIFF functions to the general document file interface and reads a TIFF's
 * picture for callers that want just an image. The constructor hands the base class a table of
 * functions, with two small adapters where the signatures differ. readImage probes the file first,
 * because the kind decides both the channels and the reported format name.
 */
#include "Application/FileIO/ktLayeredTiffFileIO.h"

#include "Application/FileIO/ktLayeredDocument.h"
#include "Application/FileIO/ktLayeredTiff.h"

namespace {

bool isTiff(const ktString::IString& fileName) {
    return ktLayeredTiff::probe(fileName) != ktLayeredTiff::Kind::NotTiff;
}

bool readTiffInfo(const ktString::IString& fileName, ImageFileInfo& info,
                  ktString::CString& error) {
    // The null image asks for the information alone, so no pixels are decoded.
    return ktLayeredTiff::readComposite(fileName, nullptr, info, error);
}

} // namespace

ktLayeredTiffFileIO::ktLayeredTiffFileIO()
    : ktDocumentFileIO({"KLV", true, &isTiff, &ktLayeredTiff::read, &ktLayeredTiff::write,
                        &readTiffInfo, &ktLayeredTiff::readLayers,
                        &ktLayeredTiff::readLayerPages}) {
    filterEntries = {"TIFF Image", "|", "*.tif;*.tiff", "|"};
    extensionPatterns = {"*.tif", "*.tiff"};
    extensions = {".tif", ".tiff"};
    formatNames = {"KLV", "TIFF"};
}

ilImageRef ktLayeredTiffFileIO::readImage(ilImageRef& image, const ktString::IString& fileName,
                                          ktString::CString& formatName, ImageFileInfo* info) {
    // Cleared first, so each failure below returns an empty image.
    image.reset();
    const ktLayeredTiff::Kind kind = ktLayeredTiff::probe(fileName);
    if (kind == ktLayeredTiff::Kind::NotTiff) {
        fail("the file is not a TIFF file");
        return image;
    }
    ktDocumentImage pixels;
    ImageFileInfo read;
    ktString::CString error;
    // Only a plain TIFF may keep a single grey channel; a layered file's composite comes back with
    // four.
    if (!ktLayeredTiff::readComposite(fileName, &pixels, read, error,
                                      kind == ktLayeredTiff::Kind::Plain)) {
        fail(error);
        return image;
    }
    image = toImage(pixels);
    if (!image) {
        fail("not enough memory for the picture");
        return image;
    }
    formatName = kind == ktLayeredTiff::Kind::Layered ? "KLV" : "TIFF";
    if (info)
        *info = read;
    return image;
}
