#pragma once

#include "Application/FileIO/ktDocumentFileIO.h"

/// The plug-in of the native layered TIFF ("KLV") and of plain TIFF files
/// ("TIFF"), which it reads as documents of one layer. Extensions ".tif"
/// and ".tiff".
class ktLayeredTiffFileIO : public ktDocumentFileIO {
public:
    ktLayeredTiffFileIO();

    /// The composite of a layered file ("KLV") without reading its layers,
    /// or the image of a plain one ("TIFF"; 8-bit grey keeps its one
    /// channel).
    ilImageRef readImage(ilImageRef& image, const ktString::IString& fileName,
                         ktString::CString& formatName, ImageFileInfo* info) override;
};
