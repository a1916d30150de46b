#pragma once

#include "Application/FileIO/ktImageFileIO.h"

/// The plug-in of iFF pictures ("IFF", extensions ".iff", ".ilbm" and ".lbm"), read only;
/// a picture is a document of one layer.
class ktIffFileIO : public ktImageFileIO {
public:
    ktIffFileIO();

    bool canRead() const override { return true; }
    bool canWrite() const override { return false; }
    bool canReadFile(const ktString::IString& fileName) override;
    bool isLayered() const override { return false; }
    bool readInfo(const ktString::IString& fileName, ImageFileInfo& info) override;
    ilImageRef readImage(ilImageRef& image, const ktString::IString& fileName,
                         ktString::CString& formatName, ImageFileInfo* info) override;
    bool readDocument(const ktString::IString& fileName, ktLayeredDocument& document,
                      ktUtil::TaskProgress* progress) override;
};
