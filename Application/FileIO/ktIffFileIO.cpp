#include "Application/FileIO/ktIffFileIO.h"

#include "Application/FileIO/ktLayeredDocument.h"
#include "Application/FileIO/ktIlbmPicture.h"

ktIffFileIO::ktIffFileIO() {
    filterEntries = {"IFF Image", "|", "*.iff;*.ilbm;*.lbm", "|"};
    extensionPatterns = {"*.iff", "*.ilbm", "*.lbm"};
    extensions = {".iff", ".ilbm", ".lbm"};
    formatNames = {"IFF"};
}

bool ktIffFileIO::canReadFile(const ktString::IString& fileName) {
    return ktIlbmPicture::hasSignature(fileName);
}

bool ktIffFileIO::readInfo(const ktString::IString& fileName, ImageFileInfo& info) {
    ktLayeredDocument document;
    if (!readDocument(fileName, document, nullptr))
        return false;
    info = document.info;
    return true;
}

ilImageRef ktIffFileIO::readImage(ilImageRef& image, const ktString::IString& fileName,
                                  ktString::CString& formatName, ImageFileInfo* info) {
    return readImageOfDocument(image, fileName, formatName, info, "IFF");
}

bool ktIffFileIO::readDocument(const ktString::IString& fileName, ktLayeredDocument& document,
                               ktUtil::TaskProgress* progress) {
    ktString::CString error;
    return ktIlbmPicture::read(fileName, document, progress, error) || fail(error);
}
