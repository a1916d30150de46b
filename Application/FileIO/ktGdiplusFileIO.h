#pragma once

#include "Application/FileIO/ktImageFileIO.h"

class ilImage;

/// The plug-in of the flat formats of the image codec service: PNG, JPEG,
/// BMP and GIF, read and written whole (and TIFF written flat). Decoding
/// that runs out of memory or refuses a parameter falls back to the bridge
/// program, as the codec service's client does. PNG keeps straight alpha;
/// JPEG, which has none, is flattened over white.
/// Threads: one call at a time.
class ktGdiplusFileIO : public ktImageFileIO {
public:
    ktGdiplusFileIO();

    bool canRead() const override { return true; }
    bool canWrite() const override { return true; }
    /// PNG, JPEG, BMP or GIF by the file's first bytes.
    bool canReadFile(const ktString::IString& fileName) override;
    bool isLayered() const override { return false; }
    bool readInfo(const ktString::IString& fileName, ImageFileInfo& info) override;
    /// The size from the file's header alone (PNG, GIF, BMP, JPEG), without
    /// decoding the pixels: a picture too large to decode still has one.
    bool getImageSize(const ktString::IString& fileName, int32_t& width, int32_t& height) override;
    /// The picture, premultiplied, and its format name ("PNG", "JPEG",
    /// "BMP", "GIF").
    ilImageRef readImage(ilImageRef& image, const ktString::IString& fileName,
                         ktString::CString& formatName, ImageFileInfo* info) override;
    /// A document of one layer.
    bool readDocument(const ktString::IString& fileName, ktLayeredDocument& document,
                      ktUtil::TaskProgress* progress) override;
    /// The document flattened, in the format of the file's extension, with
    /// the JPEG quality asked for it, if any.
    bool writeDocument(const ktLayeredDocument& document, const ktString::IString& fileName,
                       ktUtil::TaskProgress* progress) override;

    /// Writes an 8-bit, 4-channel premultiplied image in the named format
    /// ("PNG", "JPEG" or "JPG", "BMP", "GIF", "TIFF"), with the JPEG
    /// quality (0-100) when one is given. The file appears only complete.
    bool writeImage(ilImage* image, const ktString::IString& fileName,
                    const ktString::CString& formatName, bool qualityGiven, int32_t quality);

    /// A JPEG quality (0-100) for the next document written; it serves that
    /// write only.
    void requestJpegQuality(int32_t quality) {
        qualityGiven_ = true;
        quality_ = quality;
    }

    /// The format name of an extension (".png" gives "PNG"), or empty.
    static ktString::CString formatOfExtension(const ktString::CString& extension);

private:
    bool qualityGiven_ = false;
    int32_t quality_ = 90;
};
