/*
 * Passes the calls of the image plug-in interface on to the functions of the codec copied at
 * construction, and hands the codec's error text to `fail`. Where an optional codec function is
 * null, a wider one takes its place: layers for layer pages, the whole document for layers, and
 * the document read for the information. The flat picture also comes from a document read this way
 * and then flattened.
 */
#include "Application/FileIO/ktDocumentFileIO.h"

#include "Application/FileIO/ktLayeredDocument.h"

ktDocumentFileIO::ktDocumentFileIO(const Codec& codec) : codec_(codec) {
    formatNames = {codec.formatName};
}

bool ktDocumentFileIO::canReadFile(const ktString::IString& fileName) {
    return codec_.hasSignature(fileName);
}

bool ktDocumentFileIO::readInfo(const ktString::IString& fileName, ImageFileInfo& info) {
    ktString::CString error;
    // Without a `readInfo` of its own, the codec has to read a whole document to learn its
    // information; `info` is written only when that read succeeded.
    if (codec_.readInfo)
        return codec_.readInfo(fileName, info, error) || fail(error);
    ktLayeredDocument document;
    if (!readDocument(fileName, document, nullptr))
        return false;
    info = document.info;
    return true;
}

ilImageRef ktDocumentFileIO::readImage(ilImageRef& image, const ktString::IString& fileName,
                                       ktString::CString& formatName, ImageFileInfo* info) {
    // Reset first, so that a failure below returns an empty reference and not the caller's earlier
    // picture.
    image.reset();
    ktLayeredDocument document;
    if (!readDocument(fileName, document, nullptr))
        return image;
    image = toImage(document.flatten());
    if (!image) {
        fail("not enough memory for the picture");
        return image;
    }
    // Name and information are set only once the picture exists: a failed read leaves both as the
    // caller had them.
    formatName = codec_.formatName;
    if (info)
        *info = document.info;
    return image;
}

bool ktDocumentFileIO::readDocument(const ktString::IString& fileName, ktLayeredDocument& document,
                                    ktUtil::TaskProgress* progress) {
    ktString::CString error;
    return codec_.read(fileName, document, progress, error) || fail(error);
}

bool ktDocumentFileIO::readDocumentLayers(const ktString::IString& fileName,
                                          ktLayeredDocument& document,
                                          ktUtil::TaskProgress* progress) {
    if (!codec_.readLayers)
        return readDocument(fileName, document, progress);
    ktString::CString error;
    return codec_.readLayers(fileName, document, progress, error) || fail(error);
}

bool ktDocumentFileIO::readDocumentLayerPages(const ktString::IString& fileName,
                                              ktLayeredDocument& document,
                                              ktUtil::TaskProgress* progress) {
    // The fallback goes through `readDocumentLayers`, so a codec with neither layer function ends
    // at `read`.
    if (!codec_.readLayerPages)
        return readDocumentLayers(fileName, document, progress);
    ktString::CString error;
    return codec_.readLayerPages(fileName, document, progress, error) || fail(error);
}

bool ktDocumentFileIO::writeDocument(const ktLayeredDocument& document,
                                     const ktString::IString& fileName,
                                     ktUtil::TaskProgress* progress) {
    if (!codec_.write)
        return fail("this format cannot be written");
    ktString::CString error;
    return codec_.write(document, fileName, progress, error) || fail(error);
}
