/*
 * Ties one open picture to its layer stack in the paint manager, flattens that stack to pixels and
 * writes it to disk. The document holds the stack as a handle, -1 for none, and turns it into a
 * `LayerStack` afresh for each composite. A save runs from the extension check through the
 * composite to `writeFile`, which hands the job to an installed hook or to the image file manager.
 * The path and the change count move after the write has succeeded. The undo manager sits in a
 * process-wide slot that a later document can take over.
 */
#include "Application/Document/TpSketchDocument.h"

#include "Application/Actions/TpResolutionUnit.h"
#include "Application/Document/TpDocumentJobHooks.h"
#include "Application/FileIO/ImageFileInfo.h"
#include "Application/FileIO/ktGdiplusFileIO.h"
#include "Application/FileIO/ktImageFileManager.h"
#include "Application/FileIO/ktLayeredDocument.h"
#include "Application/FileIO/ktStackDocument.h"

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktUndoManagerImpl.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <algorithm>
#include <cstring>

using ktString::CString;
using ktString::IString;

namespace {

// The lower-cased extension of the path with its dot, or empty.
CString extensionOf(const IString& path) {
    // A dot before the last slash belongs to a folder: "a.b/sketch" gives an empty extension,
    // "a.b/sketch.TIF" gives ".tif".
    const uint32_t dot = path.rfind(u'.');
    const uint32_t slash = path.findLastOf(IString(u"/\\"));
    if (dot == IString::npos || (slash != IString::npos && dot < slash))
        return CString();
    CString extension(path.substr(dot).asUTF8());
    extension.toLower();
    return extension;
}

bool isTiff(const CString& extension) {
    return extension == ".tif" || extension == ".tiff";
}

// TIFF's resolution units: 2 inch, 3 centimetre; millimetres are written
// as pixels per centimetre.
void fillResolution(ImageFileInfo& info, float resolution, int32_t unit) {
    // Without a resolution of its own the document leaves the fields of `info` as they are, so
    // values read from the opened file survive a save.
    if (resolution <= 0.0f)
        return;
    switch (unit) {
    case TpResolutionUnit::kPixelsPerCm:
        info.resolutionUnit = 3;
        break;
    case TpResolutionUnit::kPixelsPerMm:
        info.resolutionUnit = 3;
        // 10 pixels per millimetre become 100 pixels per centimetre, stored with unit 3.
        resolution *= 10.0f;
        break;
    // Every other unit code, the initial -1 included, is written as pixels per inch with the
    // number unchanged.
    default:
        info.resolutionUnit = 2;
        break;
    }
    info.xResolution = info.yResolution = resolution;
}

// The document's layer stack (null without one) and the canvas its display
// shows: the document's own size without a stack.
ktStackDocument::Canvas tpSketchDocumentCanvas(int32_t handle, int32_t width, int32_t height,
                                               LayerStack*& stack) {
    stack = handle >= 0 ? ktStackDocument::resolve(handle) : nullptr;
    return stack ? ktStackDocument::canvasOf(*stack, width, height)
                 : ktStackDocument::Canvas{0, 0, width, height};
}

} // namespace

TpSketchDocument::TpSketchDocument() {
    undo_ = ktUndo::ManagerImpl::create();
    // The slot owns the manager from here on; `undo_` stays behind as a plain pointer that can
    // outlive its object.
    ktUndo::Manager::setInstance(undo_);
}

TpSketchDocument::~TpSketchDocument() {
    // The undo commands refer to the stack's paint records: they go first.
    if (ktUndo::Manager::instance() == undo_)
        ktUndo::Manager::setInstance(nullptr);
    deleteLayerStack();
}

bool TpSketchDocument::createLayerStack() {
    if (stack_ >= 0)
        return true;
    PaintManager& manager = thePaintManager();
    resetLayerNumbering();
    const int32_t handle = manager.createStack(nullptr);
    if (handle < 0)
        return false;
    // Stored after the check, so a failed creation leaves the handle at -1 and a later call can
    // try again.
    stack_ = handle;
    if (LayerStack* stack = manager.getStack(handle))
        (void)stack->addLayer(nullptr, nullptr, false, false, 0, false, 0, PaintManager::kCurrent,
                              false, 0, 0, false);
    return true;
}

void TpSketchDocument::adoptLayerStack(int32_t stackHandle) {
    // Adopting the stack already held must stop here, or the next step would delete the very stack
    // being adopted.
    if (stackHandle == stack_)
        return;
    deleteLayerStack();
    stack_ = stackHandle;
}

void TpSketchDocument::deleteLayerStack() {
    if (stack_ < 0)
        return;
    PaintManager& manager = thePaintManager();
    // The paint manager may have dropped the stack already; then just the handle is forgotten.
    if (manager.isValidStack(stack_)) {
        // Closing is not an edit: nothing of it can be undone.
        const bool suspended = manager.setUndoSuspended(true);
        manager.deleteStack(stack_);
        // Puts back the earlier state instead of plain false, so a caller that had undo suspended
        // keeps it so.
        manager.setUndoSuspended(suspended);
        // Needed when another stack is adopted: the undo manager lives on then, and its commands
        // would refer to records of the deleted stack.
        manager.clearUndoHistory();
    }
    stack_ = -1;
}

ktUndo::Manager* TpSketchDocument::undoManager() const {
    // Compares addresses without touching `undo_`, which may already be deleted once another
    // document has set its own manager.
    return ktUndo::Manager::instance() == undo_ ? undo_ : nullptr;
}

void TpSketchDocument::setModified(bool modified) {
    // Three calls with true from a saved state give 3; one call with false drops the count
    // straight to 0.
    changeCount_ = modified ? changeCount_ + 1 : 0;
}

void TpSketchDocument::setCanvasSize(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
}

void TpSketchDocument::getResolution(float& resolution, int32_t& unit) const {
    resolution = resolution_;
    unit = unit_;
}

void TpSketchDocument::setResolution(float resolution, int32_t unit) {
    resolution_ = resolution;
    unit_ = unit;
}

ilImageRef TpSketchDocument::compositeImage() const {
    int32_t width = 0, height = 0;
    compositeSize(width, height);
    // A 0 x 0 canvas is refused by the box version, so the answer is then null.
    return compositeImage(0, 0, width, height);
}

ilImageRef TpSketchDocument::compositeImage(int32_t x, int32_t y, int32_t width,
                                            int32_t height) const {
    // The brush's hover dab lives in a proxy of the current layer until the
    // next redraw of the view ends; with no redraw between the last hover
    // and this (a recording played without a window, then saved) the
    // picture would get the dab. The composite is the document's alone.
    PaintManager& manager = thePaintManager();
    // Has to come before the stack is read below, since leaving the proxy changes what the current
    // layer holds.
    if (manager.isProxyExitPending()) {
        (void)manager.exitProxy(PaintManager::kCurrent);
        manager.hidePreviewDab();
    }
    LayerStack* stack = nullptr;
    const ktStackDocument::Canvas canvas = tpSketchDocumentCanvas(stack_, width_, height_, stack);
    // Subtracting keeps the test from overflowing, as `x + width` could. On a canvas 100 wide, a
    // box 30 wide passes at x = 70 and is refused at x = 71.
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x > canvas.width - width ||
        y > canvas.height - height)
        return ilImageRef();
    auto* image = new ilDKMemoryImg(ilSize(width, height, 1, 4), DataType::UChar,
                                    DimensionOrder::Interleaved);
    // Taken before the checks, so the early returns below release the image.
    ilImageRef ref(image);
    if (image->validate() != 0 || !image->getBuffer())
        return ilImageRef();
    auto* pixels = static_cast<uint8_t*>(image->getBuffer());
    if (!stack) {
        // The casts come before the multiplication: 30000 x 30000 x 4 is 3,600,000,000 bytes, too
        // much for a 32-bit signed product.
        std::memset(pixels, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        return ref;
    }
    // Only the box is read out of the stack's picture: no canvas-sized copy
    // is made for a paint that shows a strip of it.
    const ktStackDocument::Canvas part{canvas.x + x, canvas.y + y, width, height};
    if (!ktStackDocument::compositeInto(*stack, part, pixels))
        return ilImageRef();
    return ref;
}

void TpSketchDocument::compositeSize(int32_t& width, int32_t& height) const {
    LayerStack* stack = nullptr;
    const ktStackDocument::Canvas canvas = tpSketchDocumentCanvas(stack_, width_, height_, stack);
    width = std::max(canvas.width, 0);
    height = std::max(canvas.height, 0);
}

TpSketchDocument::Preferences& TpSketchDocument::preferences() {
    // Bound once, by position: the order must match the fields of `Preferences`. Swapping two
    // entries of the same type, such as width and height, would still compile.
    static Preferences live{
        userPreferenceUInt(u"Undo Queue Size", 30),
        userPreferenceBool(u"Page Up Is Previous", false),
        userPreferenceBool(u"Display Layers Introduction", true),
        userPreferenceBool(u"Import a image into a new layer", false),
        userPreferenceBool(u"Default save format is Tiff", true),
        userPreferenceBool(u"Default background is transparent", false),
        userPreferenceBool(u"Default symmetry stop at center", false),
        userPreferenceBool(u"New Canvas Size From Window", true),
        userPreferenceFloat(u"New Canvas Width", 1024.0f),
        userPreferenceString(u"New Canvas Width Unit", IString(u"pixel")),
        userPreferenceFloat(u"New Canvas Height", 1024.0f),
        userPreferenceString(u"New Canvas Height Unit", IString(u"pixel")),
        userPreferenceFloat(u"New Canvas Resolution", 100.0f),
        userPreferenceString(u"New Canvas Resolution Unit", IString(u"pixels/inch")),
    };
    return live;
}

void TpSketchDocument::applyBackground() {
    if (stack_ < 0)
        return;
    PaintManager& manager = thePaintManager();
    if (!manager.isValidStack(stack_))
        return;
    // The colour is white either way and just alpha differs. The preference is read at this
    // moment, so changing it later has no effect on the stack until the next call.
    ktColor paper(1.0f, 1.0f, 1.0f, preferences().defaultBackgroundIsTransparent ? 0.0f : 1.0f);
    manager.setStackBackgroundColor(paper, stack_, true);
}

// A layered plug-in that writes the extension, or null.
static ktImageFileIO* layeredWriterFor(const CString& extension) {
    ktImageFileIO* writer = ktImageFileManager::instance()->writerFor(extension);
    // A writer that cannot keep layers counts as none here; its extension can still be accepted
    // through the flat codec formats.
    return writer && writer->isLayered() ? writer : nullptr;
}

bool TpSketchDocument::canSaveAs(const IString& path) {
    const CString extension = extensionOf(path);
    // `keepsLayers` repeats the first two tests and must stay in step with them: `saveCopyAs`
    // relies on a path that passes here but keeps no layers having a codec format that is not
    // empty.
    return isTiff(extension) || layeredWriterFor(extension) ||
           !ktGdiplusFileIO::formatOfExtension(extension).isEmpty();
}

bool TpSketchDocument::keepsLayers(const IString& path) {
    const CString extension = extensionOf(path);
    return isTiff(extension) || layeredWriterFor(extension);
}

bool TpSketchDocument::save(const IString& path) {
    if (!saveCopyAs(path))
        return false;
    // Reached after a complete write, so a failed or cancelled save keeps the old path and the
    // unsaved changes.
    path_ = ktOS::Filename(path);
    changeCount_ = 0;
    return true;
}

bool TpSketchDocument::saveCopyAs(const IString& path) {
    if (!canSaveAs(path))
        return false;
    // Made for layered files too, and before anything is written, so running out of memory here
    // leaves an existing file untouched.
    const ilImageRef composite = compositeImage();
    if (!composite)
        return false;
    const CString extension = extensionOf(path);
    if (keepsLayers(path)) {
        // Every layer, the composite as the file's picture.
        ImageFileInfo info = info_;
        info.width = composite->getWidth();
        info.height = composite->getHeight();
        fillResolution(info, resolution_, unit_);
        // Layered writers are chosen by extension with its dot, while the flat branch below passes
        // the codec's format name.
        return writeFile(composite.get(), &info, path, extension, false);
    }
    // The flat formats get the composite as it is (PNG straight alpha,
    // JPEG flattened over white).
    return writeFile(composite.get(), nullptr, path, ktGdiplusFileIO::formatOfExtension(extension),
                     true);
}

bool TpSketchDocument::writeFile(ilImage* image, ImageFileInfo* info, const IString& path,
                                 const CString& format, bool flat) {
    // Cleared first, so a cancel from an earlier save does not show after this write.
    lastSaveCancelled_ = false;
    // An installed hook takes over both layered and flat writes; the direct calls below run
    // without one.
    if (const auto job = documentJobHooks().saveFile) {
        bool succeeded = false;
        const int32_t state = job(image, stack_, info, path, format, flat, succeeded);
        lastSaveCancelled_ = state == 2;
        // Success needs both: the job ran to its end (state 0) and the write inside it reported
        // success. State 2 is a cancel and counts as failure.
        return state == 0 && succeeded;
    }
    // The layered path passes the stack handle so the writer can reach each layer; the flat one
    // passes the composite alone.
    if (!flat)
        return ktImageFileManager::instance()->save(image, stack_, info, path, format, false,
                                                    nullptr);
    // The manager hands a JPEG quality asked for to this write.
    return ktImageFileManager::instance()->writeImage(image, path, format, 0);
}
