#include "Application/FileIO/ktPsdFileIO.h"

#include "Application/FileIO/ktLayeredDocument.h"
#include "Application/FileIO/ktPsdFormat.h"

ktPsdFileIO::ktPsdFileIO() {
    filterEntries = {"Photoshop Document", "|", "*.psd", "|"};
    extensionPatterns = {"*.psd"};
    extensions = {".psd"};
    formatNames = {"PSD"};
}

bool ktPsdFileIO::canReadFile(const ktString::IString& fileName) {
    return ktPsd::hasSignature(fileName);
}

bool ktPsdFileIO::readInfo(const ktString::IString& fileName, ImageFileInfo& info) {
    ktString::CString error;
    return ktPsd::readInfo(fileName, info, error) || fail(error);
}

ilImageRef ktPsdFileIO::readImage(ilImageRef& image, const ktString::IString& fileName,
                                  ktString::CString& formatName, ImageFileInfo* info) {
    return readImageOfDocument(image, fileName, formatName, info, "PSD");
}

bool ktPsdFileIO::readDocument(const ktString::IString& fileName, ktLayeredDocument& document,
                               ktUtil::TaskProgress* progress) {
    ktString::CString error;
    return ktPsd::read(fileName, document, progress, error) || fail(error);
}

bool ktPsdFileIO::writeDocument(const ktLayeredDocument& document,
                                const ktString::IString& fileName, ktUtil::TaskProgress* progress) {
    ktString::CString error;
    return ktPsd::write(document, fileName, progress, error) || fail(error);
}
