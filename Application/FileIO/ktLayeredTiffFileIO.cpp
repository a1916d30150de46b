#include "Application/FileIO/ktLayeredTiffFileIO.h"

#include "Application/FileIO/ktLayeredDocument.h"
#include "Application/FileIO/ktLayeredTiff.h"

ktLayeredTiffFileIO::ktLayeredTiffFileIO() {
    filterEntries = {"TIFF Image", "|", "*.tif;*.tiff", "|"};
    extensionPatterns = {"*.tif", "*.tiff"};
    extensions = {".tif", ".tiff"};
    formatNames = {"KLV", "TIFF"};
}

bool ktLayeredTiffFileIO::canReadFile(const ktString::IString& fileName) {
    return ktLayeredTiff::probe(fileName) != ktLayeredTiff::Kind::NotTiff;
}

bool ktLayeredTiffFileIO::readInfo(const ktString::IString& fileName, ImageFileInfo& info) {
    ktString::CString error;
    return ktLayeredTiff::readComposite(fileName, nullptr, info, error) || fail(error);
}

ilImageRef ktLayeredTiffFileIO::readImage(ilImageRef& image, const ktString::IString& fileName,
                                          ktString::CString& formatName, ImageFileInfo* info) {
    image.reset();
    const ktLayeredTiff::Kind kind = ktLayeredTiff::probe(fileName);
    if (kind == ktLayeredTiff::Kind::NotTiff) {
        fail("the file is not a TIFF file");
        return image;
    }
    ktDocumentImage pixels;
    ImageFileInfo read;
    ktString::CString error;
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

bool ktLayeredTiffFileIO::readDocument(const ktString::IString& fileName,
                                       ktLayeredDocument& document,
                                       ktUtil::TaskProgress* progress) {
    ktString::CString error;
    return ktLayeredTiff::read(fileName, document, progress, error) || fail(error);
}

bool ktLayeredTiffFileIO::writeDocument(const ktLayeredDocument& document,
                                        const ktString::IString& fileName,
                                        ktUtil::TaskProgress* progress) {
    ktString::CString error;
    return ktLayeredTiff::write(document, fileName, progress, error) || fail(error);
}
