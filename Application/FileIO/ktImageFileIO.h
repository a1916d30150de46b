#pragma once

#include "Application/FileIO/ImageFileInfo.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"

#include <cstdint>
#include <vector>

struct ktDocumentImage;
struct ktLayeredDocument;
namespace ktUtil {
class TaskProgress;
}

/// One image format as the image file manager knows it: whether it reads
/// and writes, which files are its own (by content), the picture of a file,
/// its information, and for layered formats the whole document.
///
/// The manager owns its plug-ins and asks them in order; a plug-in keeps
/// the reason of its last failure in `lastError`.
/// Threads: one call at a time; the manager's caller decides the thread.
class ktImageFileIO {
public:
    ktImageFileIO();
    virtual ~ktImageFileIO();
    ktImageFileIO(const ktImageFileIO&) = delete;
    ktImageFileIO& operator=(const ktImageFileIO&) = delete;

    virtual bool canRead() const = 0;
    virtual bool canWrite() const = 0;
    /// True when the file's content is this format's (the extension plays
    /// no part).
    virtual bool canReadFile(const ktString::IString& fileName) = 0;
    /// True for formats that carry layers; the manager tries these first.
    virtual bool isLayered() const = 0;
    /// Width, height, layer count, texts and resolution of the file.
    virtual bool readInfo(const ktString::IString& fileName, ImageFileInfo& info) = 0;
    /// The picture's size; by default through `readInfo`.
    virtual bool getImageSize(const ktString::IString& fileName, int32_t& width, int32_t& height);
    /// The whole picture as an 8-bit premultiplied in-memory image (the
    /// composite of a layered file) and the name of the format read; the
    /// reference stays empty on failure and is also returned.
    virtual ilImageRef readImage(ilImageRef& image, const ktString::IString& fileName,
                                 ktString::CString& formatName, ImageFileInfo* info) = 0;

    /// Reads the whole file, then replaces the layers of the layer stack
    /// (a paint-manager handle, -2 the current stack) by the file's,
    /// bottom first, with its current layer, paper colour and note. The
    /// picture of the canvas (the file's composite, else its layers
    /// flattened), 4 channels, goes into `image` and is returned; `size`
    /// receives the canvas size, `info` (may be null) the file's
    /// information, and `readOnly` becomes true when the file is marked
    /// read-only. The progress is driven as the file is read and ends in
    /// state 0 unless cancelled. A failure or a cancel leaves the stack as
    /// it was, `image` empty and `lastError` saying why.
    virtual ilImageRef readLayered(ilImageRef& image, const ktString::IString& fileName,
                                   int32_t stack, bool& readOnly, ilSize& size, ImageFileInfo* info,
                                   ktUtil::TaskProgress* progress);
    /// Writes the layer stack (a paint-manager handle) with `info`'s texts
    /// and resolution (may be null); when the handle names no stack, the
    /// image alone as a document of one layer. `flag` is the document's and
    /// means nothing to the formats here. The file appears only once it is
    /// complete; state 0 at the end unless cancelled.
    virtual bool writeLayered(ilImage* image, int32_t stack, const ImageFileInfo* info,
                              const ktString::IString& fileName, bool flag,
                              ktUtil::TaskProgress* progress);

    /// The whole document, read before anything else is touched; false
    /// (with `lastError`) for formats that hold no document.
    virtual bool readDocument(const ktString::IString& fileName, ktLayeredDocument& document,
                              ktUtil::TaskProgress* progress);
    /// `readDocument` for a caller that makes the picture again from the
    /// layers: a format may leave the composite empty. The default reads
    /// the whole document.
    virtual bool readDocumentLayers(const ktString::IString& fileName,
                                    ktLayeredDocument& document, ktUtil::TaskProgress* progress);
    /// `readDocumentLayers` for a caller that puts the layers into a layer
    /// stack at once, on this thread: a format may leave a layer's pixels
    /// in pages of the paint core (`ktDocumentLayer::pages`) that the stack
    /// takes without a copy. The default reads the layers into images.
    virtual bool readDocumentLayerPages(const ktString::IString& fileName,
                                        ktLayeredDocument& document,
                                        ktUtil::TaskProgress* progress);
    /// Writes the document; false (with `lastError`) for formats that
    /// cannot.
    virtual bool writeDocument(const ktLayeredDocument& document, const ktString::IString& fileName,
                               ktUtil::TaskProgress* progress);

    /// The reason of the last failure, or empty.
    const ktString::CString& lastError() const { return lastError_; }

    /// False keeps the plug-in out of saving.
    bool enabled = true;
    /// Filter entries of the file dialogs: localisation keys of a name,
    /// "|", the patterns and "|".
    std::vector<ktString::CString> filterEntries;
    /// Extension patterns ("*.tif").
    std::vector<ktString::CString> extensionPatterns;
    /// The extensions the plug-in claims, lower case with the leading dot.
    std::vector<ktString::CString> extensions;
    /// The format names the plug-in writes ("KLV", "TIFF").
    std::vector<ktString::CString> formatNames;

    /// True when `extension` (lower case with the dot) is one of ours.
    bool claims(const ktString::CString& extension) const;

    /// An in-memory image holding the pixels of `image` (layer order, 1 or 4
    /// channels); empty when it cannot be made.
    static ilImageRef toImage(const ktDocumentImage& image);

protected:
    /// Records a failure and answers false.
    bool fail(const ktString::CString& reason);

    ktString::CString lastError_;
};
