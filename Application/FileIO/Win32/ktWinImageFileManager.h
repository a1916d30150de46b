#pragma once

#include "Application/FileIO/ktImageFileManager.h"

class ktGdiplusFileIO;

/// The image file manager of the program: registers the format plug-ins
/// in the order files are offered to them (the native layered TIFF, PSD,
/// KDM, IFF, the flat formats of the image codec service last) and writes
/// flat images through that service, with a JPEG quality that serves one
/// save.
/// Threads: one thread at a time.
class ktWinImageFileManager : public ktImageFileManager {
public:
    ktWinImageFileManager();
    ~ktWinImageFileManager() override;

    /// "TIFF" as the manager writes it; "PNG", "JPEG", "BMP" and "GIF"
    /// through the image codec service. The JPEG request goes with the
    /// write and is then cleared.
    bool writeImage(ilImage* image, const ktString::IString& fileName,
                    const ktString::CString& formatName, int32_t options) override;

    /// A save; a JPEG quality asked for goes with it and is then cleared.
    bool save(ilImage* image, int32_t stack, ImageFileInfo* info, const ktString::IString& fileName,
              const ktString::CString& extension, bool flag,
              ktUtil::TaskProgress* progress) override;

    /// A JPEG quality (0-100) asked for the next write or save.
    bool jpegQualityGiven = false;
    int32_t jpegQuality = 90;

private:
    ktGdiplusFileIO* flat_ = nullptr;
};

/// The process's manager (the one `ktImageFileManager::instance` gives).
ktWinImageFileManager* getWinImageFileManager();
