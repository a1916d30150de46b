#pragma once

#include "Components/Base/Values/ktImageFileService.h"

/// The process-wide image file manager: reads and writes whole images as
/// files. For now it knows one format, TIFF with 8-bit samples: grey (one
/// channel), RGB (three) or RGBA with associated alpha (four, matching the
/// premultiplied pixels of the paint core). Images are stored top row first
/// and come back as in-memory images with their origin at the lower left.
///
/// On creation the manager installs itself as the image file service of
/// the layers below (`ktImageFileService::install`), so the key/value XML
/// can store images as side files. The application creates it at start-up
/// by calling `instance`.
///
/// Threads: one thread at a time.
class ktImageFileManager : public ktImageFileService {
public:
    /// The manager, created on first use and destroyed at exit; never null.
    static ktImageFileManager* instance();

    /// Reads a TIFF file into `image` (an ilDKMemoryImg of one channel for
    /// 8-bit grey, else four channels). An empty format name lets the file
    /// choose (by its signature); on success the name is set to "TIFF". On
    /// failure `image` stays empty. `info` is not filled yet.
    void readImage(ilImageRef& image, const ktString::IString& fileName,
                   ktString::CString& formatName, ImageFileInfo* info) override;
    /// Writes an image of 8-bit samples with 1, 3 or 4 channels as "TIFF"
    /// (LZW with the horizontal predictor). The file appears only once it is
    /// complete; a failed write leaves any earlier file of the name as it
    /// was. Options are not used yet.
    bool writeImage(ilImage* image, const ktString::IString& fileName,
                    const ktString::CString& formatName, int32_t options) override;

protected:
    ktImageFileManager();
    ~ktImageFileManager() override;
};
