#pragma once

#include "Application/FileIO/ktImageFileIO.h"

/// The plug-in of the native layered TIFF ("KLV") and of plain TIFF files
/// ("TIFF"), which it reads as documents of one layer. Extensions ".tif"
/// and ".tiff".
class ktLayeredTiffFileIO : public ktImageFileIO {
public:
    ktLayeredTiffFileIO();

    bool canRead() const override { return true; }
    bool canWrite() const override { return true; }
    bool canReadFile(const ktString::IString& fileName) override;
    bool isLayered() const override { return true; }
    bool readInfo(const ktString::IString& fileName, ImageFileInfo& info) override;
    /// The composite of a layered file ("KLV"), or the image of a plain one
    /// ("TIFF"; 8-bit grey keeps its one channel).
    ilImageRef readImage(ilImageRef& image, const ktString::IString& fileName,
                         ktString::CString& formatName, ImageFileInfo* info) override;
    bool readDocument(const ktString::IString& fileName, ktLayeredDocument& document,
                      ktUtil::TaskProgress* progress) override;
    bool writeDocument(const ktLayeredDocument& document, const ktString::IString& fileName,
                       ktUtil::TaskProgress* progress) override;
};
