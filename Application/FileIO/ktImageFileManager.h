#pragma once

#include "Application/FileIO/ImageFileInfo.h"
#include "Application/FileIO/ktImageFileIO.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/Utility/ktDList.h"
#include "Components/Base/Values/ktImageFileService.h"

#include <memory>
#include <vector>

namespace ktUtil {
class TaskProgress;
}

/// The process-wide image file manager: an ordered list of format plug-ins
/// (`ktImageFileIO`) through which pictures and documents are read and
/// written, and the image file service of the layers below.
///
/// Reading decides by content: the plug-ins that claim the file's
/// extension are asked first, then the others, and the first whose format
/// the file is reads it. The detected names are "KLV" (the native layered
/// TIFF), "TIFF", "PSD", "KDM", "IFF", "PNG", "JPEG", "BMP" and "GIF".
///
/// Images are in-memory images of 8-bit samples with their origin at the
/// lower left: four channels of premultiplied blue, green, red and alpha,
/// or one of grey. "TIFF" is written by the manager itself (the side files
/// of the key/value XML): grey (one channel), RGB (three) or RGBA with
/// associated alpha (four), LZW with the horizontal predictor, top row
/// first, red first.
///
/// On creation the manager installs itself as the image file service
/// (`ktImageFileService::install`). `instance` makes the Windows manager,
/// which registers the plug-ins.
///
/// Threads: one thread at a time.
class ktImageFileManager : public ktImageFileService {
public:
    /// The manager, created on first use and destroyed at exit; never null.
    static ktImageFileManager* instance();

    /// Reads the file by its content. `formatName` is emptied and then
    /// names the format read; `info` (may be null) receives the file's
    /// information. On failure `image` stays empty and `lastError` says why.
    void readImage(ilImageRef& image, const ktString::IString& fileName,
                   ktString::CString& formatName, ImageFileInfo* info) override;
    /// Writes an image of 8-bit samples with 1, 3 or 4 channels as "TIFF".
    /// The file appears only once it is complete; a failed write leaves any
    /// earlier file of the name as it was. Options are not used.
    bool writeImage(ilImage* image, const ktString::IString& fileName,
                    const ktString::CString& formatName, int32_t options) override;

    /// Loads a file into a layer stack (a paint-manager handle, -2 the
    /// current stack): the first plug-in whose format the file is, asked
    /// in the order of `readImage` but layered plug-ins first, reads the
    /// whole file and then replaces the stack's layers (`readLayered`). A
    /// plug-in that answers no picture and no error hands the file to its
    /// picture reader, which fills the stack itself. The format is decided
    /// by content; `formatName` (the document's) is not needed for it.
    /// Returns the picture of the canvas size (also in `image`), empty on
    /// failure or cancel, which leave the stack as it was. `readOnly`
    /// comes back true for a file marked read-only; `info` (may be null)
    /// receives the file's information. The progress gets its range and
    /// value as the file is read and state 0 on success unless cancelled.
    ilImageRef load(ilImageRef& image, const ktString::IString& fileName, int32_t stack,
                    const ktString::CString& formatName, bool& readOnly, ImageFileInfo* info,
                    ktUtil::TaskProgress* progress);
    /// Saves a document: `extension` (a format or extension name, with or
    /// without its dot, any case; empty means "tiff") picks the first
    /// enabled plug-in that writes and claims it (or, for a format name
    /// such as "KLV", writes that format), which writes the stack with
    /// `info`'s texts and resolution; the stack, record and flag reach it
    /// unchanged. Without such a plug-in the image is written by
    /// `writeImage` in the named format. True on success, and then state 0
    /// unless cancelled. The file appears only complete; a failed or
    /// cancelled save leaves an earlier file as it was.
    virtual bool save(ilImage* image, int32_t stack, ImageFileInfo* info,
                      const ktString::IString& fileName, const ktString::CString& extension,
                      bool flag, ktUtil::TaskProgress* progress);

    /// The format name of the file's extension ("TIFF" for ".tif", "WAC"
    /// for ".wac"); empty when the extension names none.
    ktString::CString formatOf(const ktString::IString& fileName) const;
    /// Width, height, layer count, texts and resolution from the first
    /// plug-in that claims the extension and can read the file, layered
    /// plug-ins first.
    bool readInfo(const ktString::IString& fileName, ImageFileInfo& info);
    /// Width and height from the first plug-in that claims the extension
    /// and can tell them; plain pictures are measured from their headers,
    /// so a picture too large to read still gives its size.
    bool imageSize(const ktString::IString& fileName, int32_t& width, int32_t& height);
    /// The files of the folder whose extension a reading plug-in claims,
    /// sorted; false when the folder cannot be listed.
    bool listImageFiles(const ktString::IString& folder, ktDListOf<ktOS::Filename>& files);

    /// Adds a plug-in at the end of the list (the manager owns it).
    void registerPlugin(std::unique_ptr<ktImageFileIO> plugin);
    const std::vector<std::unique_ptr<ktImageFileIO>>& plugins() const { return plugins_; }
    /// The first enabled plug-in that claims the extension (lower case
    /// with the dot) and writes, layered plug-ins first; null when none.
    ktImageFileIO* writerFor(const ktString::CString& extension) const;
    /// The plug-in a save of this extension or format name goes to (see
    /// `save`), or null.
    ktImageFileIO* saverFor(const ktString::CString& extension) const;

    /// Paints a pen-ink document into a layer stack; filled in by the
    /// pen-ink importer. Until then `importPenInk` gives no image. A long
    /// import may be cancelled by the user: then there is no image and
    /// `cancelled` is set (to be told apart from a failure).
    using PenInkImporter = ilImageRef (*)(const ktString::IString& fileName, int32_t stack,
                                          ktString::CString& formatName, float squish, float angle,
                                          bool& cancelled);
    static void setPenInkImporter(PenInkImporter importer);
    ilImageRef importPenInk(ilImageRef& image, const ktString::IString& fileName, int32_t stack,
                            ktString::CString& formatName, float squish, float angle,
                            bool* cancelled = nullptr);

    /// Why the last read or write failed, or empty.
    const ktString::CString& lastError() const { return lastError_; }
    /// For an importer that reads outside the plug-ins (pen ink): the reason
    /// of its failure, which `importPenInk` callers then read.
    void setLastError(const ktString::CString& error) { lastError_ = error; }

protected:
    ktImageFileManager();
    ~ktImageFileManager() override;

    /// The plug-ins in the order a file of this extension asks them:
    /// claimants first (layered ones first when `layeredFirst`), then the
    /// others.
    std::vector<ktImageFileIO*> candidates(const ktString::CString& extension,
                                           bool layeredFirst) const;
    /// The lower-cased extension of a path with its dot, or empty.
    static ktString::CString extensionOf(const ktString::IString& fileName);

    std::vector<std::unique_ptr<ktImageFileIO>> plugins_;
    ktString::CString lastError_;
};
