/*
 * Registers the format plug-ins with the base manager and sends flat pictures straight to one of
 * them. A JPEG quality request is a flag and a number set on the manager from outside; the next
 * write or save takes it and clears the flag, whether or not it succeeds. The program-wide manager
 * is made on first use, and the base class's instance() returns that same object.
 */
#include "Application/FileIO/Win32/ktWinImageFileManager.h"

#include "Application/FileIO/ktGdiplusFileIO.h"
#include "Application/FileIO/ktIffFileIO.h"
#include "Application/FileIO/ktKdmFileIO.h"
#include "Application/FileIO/ktLayeredTiffFileIO.h"
#include "Application/FileIO/ktPsdFileIO.h"

ktWinImageFileManager::ktWinImageFileManager() {
    registerPlugin(std::make_unique<ktLayeredTiffFileIO>());
    registerPlugin(std::make_unique<ktPsdFileIO>());
    registerPlugin(std::make_unique<ktKdmFileIO>());
    registerPlugin(std::make_unique<ktIffFileIO>());
    auto flat = std::make_unique<ktGdiplusFileIO>();
    // The raw pointer stays valid after the move below, which passes on ownership without moving
    // the object.
    flat_ = flat.get();
    registerPlugin(std::move(flat));
}

ktWinImageFileManager::~ktWinImageFileManager() = default;

bool ktWinImageFileManager::writeImage(ilImage* image, const ktString::IString& fileName,
                                       const ktString::CString& formatName, int32_t options) {
    // Taken and cleared before any return, so a TIFF write or a missing image uses the request up
    // too.
    const bool qualityGiven = jpegQualityGiven;
    jpegQualityGiven = false;
    if (formatName.compareNoCase(ktString::CString("TIFF")) == 0 ||
        formatName.compareNoCase(ktString::CString("TIF")) == 0)
        return ktImageFileManager::writeImage(image, fileName, formatName, options);
    lastError_ = ktString::CString();
    if (!image) {
        lastError_ = "there is no image to write";
        return false;
    }
    if (flat_->writeImage(image, fileName, formatName, qualityGiven, jpegQuality))
        return true;
    lastError_ = flat_->lastError();
    return false;
}

bool ktWinImageFileManager::save(ilImage* image, int32_t stack, ImageFileInfo* info,
                                 const ktString::IString& fileName,
                                 const ktString::CString& extension, bool flag,
                                 ktUtil::TaskProgress* progress) {
    // Saving through another plug-in drops the request instead of leaving it for a later JPEG.
    if (jpegQualityGiven && saverFor(extension) == flat_)
        flat_->requestJpegQuality(jpegQuality);
    jpegQualityGiven = false;
    return ktImageFileManager::save(image, stack, info, fileName, extension, flag, progress);
}

ktWinImageFileManager* getWinImageFileManager() {
    static ktWinImageFileManager manager;
    return &manager;
}

ktImageFileManager* ktImageFileManager::instance() {
    return getWinImageFileManager();
}
