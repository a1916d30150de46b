#pragma once

#include "Application/FileIO/ktImageFileIO.h"

/// The plug-in of layered Photoshop documents ("PSD", extension ".psd").
class ktPsdFileIO : public ktImageFileIO {
public:
    ktPsdFileIO();

    bool canRead() const override { return true; }
    bool canWrite() const override { return true; }
    bool canReadFile(const ktString::IString& fileName) override;
    bool isLayered() const override { return true; }
    bool readInfo(const ktString::IString& fileName, ImageFileInfo& info) override;
    ilImageRef readImage(ilImageRef& image, const ktString::IString& fileName,
                         ktString::CString& formatName, ImageFileInfo* info) override;
    bool readDocument(const ktString::IString& fileName, ktLayeredDocument& document,
                      ktUtil::TaskProgress* progress) override;
    bool writeDocument(const ktLayeredDocument& document, const ktString::IString& fileName,
                       ktUtil::TaskProgress* progress) override;
};
