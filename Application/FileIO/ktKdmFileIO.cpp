#include "Application/FileIO/ktKdmFileIO.h"

#include "Application/FileIO/ktLayeredDocument.h"
#include "Application/FileIO/ktKdmFormat.h"

ktKdmFileIO::ktKdmFileIO() {
    filterEntries = {"KDM Document", "|", "*.kdm", "|"};
    extensionPatterns = {"*.kdm"};
    extensions = {".kdm"};
    formatNames = {"KDM"};
}

bool ktKdmFileIO::canReadFile(const ktString::IString& fileName) {
    return ktKdm::hasSignature(fileName);
}

bool ktKdmFileIO::readInfo(const ktString::IString& fileName, ImageFileInfo& info) {
    ktString::CString error;
    return ktKdm::readInfo(fileName, info, error) || fail(error);
}

ilImageRef ktKdmFileIO::readImage(ilImageRef& image, const ktString::IString& fileName,
                                  ktString::CString& formatName, ImageFileInfo* info) {
    return readImageOfDocument(image, fileName, formatName, info, "KDM");
}

bool ktKdmFileIO::readDocument(const ktString::IString& fileName, ktLayeredDocument& document,
                               ktUtil::TaskProgress* progress) {
    ktString::CString error;
    return ktKdm::read(fileName, document, progress, error) || fail(error);
}

bool ktKdmFileIO::writeDocument(const ktLayeredDocument& document,
                                const ktString::IString& fileName, ktUtil::TaskProgress* progress) {
    ktString::CString error;
    return ktKdm::write(document, fileName, progress, error) || fail(error);
}
