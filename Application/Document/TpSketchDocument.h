#pragma once

#include "Application/FileIO/ImageFileInfo.h"

#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>

namespace ktUndo {
class Manager;
}

/// The open picture: its layer stack in the paint manager, its canvas size
/// and resolution, the file it came from or was saved to, whether it has
/// unsaved changes, and its undo history.
///
/// The document's undo manager is made with it and becomes the process-wide
/// one (`ktUndo::Manager::setInstance`, which deletes the previous
/// document's); the document drops it when it goes, if it is still the
/// process-wide one.
///
/// Saving writes by the file's extension: ".tif" and ".tiff" as the layered
/// TIFF (every layer, with the composite of the visible layers as its
/// picture, associated alpha); ".png", ".jpg", ".jpeg", ".bmp" and ".gif"
/// the composite of the visible layers through the image codec service
/// (PNG with straight alpha). The file appears only once it is complete.
///
/// Ownership: made and deleted by `TpSketchDocumentManager`; the document
/// owns its layer stack, which it deletes (without undo) when it goes.
/// Threads: UI thread.
class TpSketchDocument {
public:
    /// The document's user preferences, registered with their defaults on
    /// the first call; the references are the live values.
    struct Preferences {
        uint32_t& undoQueueSize;
        bool& pageUpIsPrevious;
        bool& displayLayersIntroduction;
        bool& importImageIntoNewLayer;
        /// The save dialog proposes "tif" when on, else "psd".
        bool& defaultSaveFormatIsTiff;
        bool& defaultBackgroundIsTransparent;
        bool& defaultSymmetryStopAtCenter;
        /// A new canvas takes the view's size when on, else the values
        /// below (length units by key, `TpSketchUnits`).
        bool& newCanvasSizeFromWindow;
        float& newCanvasWidth;
        ktString::IString& newCanvasWidthUnit;
        float& newCanvasHeight;
        ktString::IString& newCanvasHeightUnit;
        float& newCanvasResolution;
        ktString::IString& newCanvasResolutionUnit;
    };
    static Preferences& preferences();

    TpSketchDocument();
    ~TpSketchDocument();
    TpSketchDocument(const TpSketchDocument&) = delete;
    TpSketchDocument& operator=(const TpSketchDocument&) = delete;

    /// Makes the document's layer stack in the paint manager, current, with
    /// one empty paint layer; false when the paint manager has no free slot
    /// (the document then has no stack). A stack made before stays.
    bool createLayerStack();
    /// Takes a stack the caller made (a file loaded into it) as the
    /// document's own.
    void adoptLayerStack(int32_t stackHandle);
    /// The paint manager's handle of the document's stack, -1 without one.
    int32_t stackHandle() const { return stack_; }

    /// The file of the document; empty for one never saved or opened.
    const ktOS::Filename& path() const { return path_; }
    void setPath(const ktOS::Filename& path) { path_ = path; }

    /// Opened read-only: a save asks for another file.
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    /// Opened as a template: a save asks for a file.
    bool isTemplate() const { return template_; }
    void setTemplate(bool asTemplate) { template_ = asTemplate; }
    /// Made from a picture of the snapshot companion.
    bool isSnapshot() const { return snapshot_; }
    void setSnapshot(bool snapshot) { snapshot_ = snapshot; }
    /// What the file said besides the pixels (texts, resolution); saves
    /// write it back.
    const ImageFileInfo& fileInfo() const { return info_; }
    void setFileInfo(const ImageFileInfo& info) { info_ = info; }

    /// Sets the paint core's background of the document's stack to
    /// transparent or opaque white as "Default background is transparent"
    /// says.
    void applyBackground();

    /// Unsaved changes: a count of changes since the last save, 0 when none.
    bool isModified() const { return changeCount_ != 0; }
    int32_t changeCount() const { return changeCount_; }
    void setModified(bool modified);

    /// Set around an undo or redo.
    bool isUndoing() const { return undoing_; }
    void setUndoing(bool undoing) { undoing_ = undoing; }

    /// Null once another document took over the process-wide slot.
    ktUndo::Manager* undoManager() const;

    int32_t canvasWidth() const { return width_; }
    int32_t canvasHeight() const { return height_; }
    void setCanvasSize(int32_t width, int32_t height);
    /// The resolution and its unit code (`TpResolutionUnit`).
    void getResolution(float& resolution, int32_t& unit) const;
    void setResolution(float resolution, int32_t unit);

    /// The visible layers composited: an 8-bit image with premultiplied
    /// blue, green, red and alpha, row 0 at the bottom (the image file
    /// manager's layout), of the canvas size; transparent where nothing
    /// paints. Null when memory runs out.
    ilImageRef compositeImage() const;
    /// The part of that picture in the box `x`, `y`, `width` x `height`
    /// (picture pixels, y from the bottom), read without copying the rest:
    /// an image of the box's size, laid out as the whole one. Null when the box is
    /// empty or leaves the picture, or when memory runs out.
    ilImageRef compositeImage(int32_t x, int32_t y, int32_t width, int32_t height) const;
    /// The size of compositeImage's picture in pixels (the canvas the
    /// stack's display shows); 0 x 0 when it has none.
    void compositeSize(int32_t& width, int32_t& height) const;

    /// Whether a file of that name can be written (by its extension).
    static bool canSaveAs(const ktString::IString& path);
    /// Whether the format of that name keeps the layers.
    static bool keepsLayers(const ktString::IString& path);
    /// Writes the document to the path; on success it takes the path as its
    /// file and has no unsaved changes. False (nothing changed) on failure.
    bool save(const ktString::IString& path);
    /// Writes the document to the path; its own file name, format and
    /// changes stay as they were either way.
    bool saveCopyAs(const ktString::IString& path);
    /// Whether the last save ended because the user cancelled it (it then
    /// counts as failed, with the earlier file as it was).
    bool lastSaveCancelled() const { return lastSaveCancelled_; }

private:
    bool writeFile(ilImage* image, ImageFileInfo* info, const ktString::IString& path,
                   const ktString::CString& format, bool flat);

    void deleteLayerStack();

    ktOS::Filename path_;
    int32_t changeCount_ = 0;
    bool undoing_ = false;
    bool readOnly_ = false;
    bool template_ = false;
    bool snapshot_ = false;
    bool lastSaveCancelled_ = false;
    ImageFileInfo info_;
    ktUndo::Manager* undo_ = nullptr;
    int32_t stack_ = -1;
    int32_t width_ = 0;
    int32_t height_ = 0;
    float resolution_ = 0.0f;
    int32_t unit_ = -1;
};
