#include "Application/Document/TpSketchDocument.h"

#include "Application/FileIO/ktGdiplusFileIO.h"
#include "Application/FileIO/ktImageFileManager.h"

#include "Components/Base/Utility/ktUndoManagerImpl.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <cstring>

using ktString::CString;
using ktString::IString;

namespace {

// The lower-cased extension of the path with its dot, or empty.
CString extensionOf(const IString& path) {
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

} // namespace

TpSketchDocument::TpSketchDocument() {
    undo_ = ktUndo::ManagerImpl::create();
    ktUndo::Manager::setInstance(undo_);
}

TpSketchDocument::~TpSketchDocument() {
    if (ktUndo::Manager::instance() == undo_)
        ktUndo::Manager::setInstance(nullptr);
}

ktUndo::Manager* TpSketchDocument::undoManager() const {
    return ktUndo::Manager::instance() == undo_ ? undo_ : nullptr;
}

void TpSketchDocument::setModified(bool modified) {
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
    if (width_ <= 0 || height_ <= 0)
        return ilImageRef();
    // FIXME: composite the layer stack once the paint core holds the
    // document's layers; a new document's only layer is empty.
    auto* image = new ilDKMemoryImg(ilSize(width_, height_, 1, 4), DataType::UChar,
                                    DimensionOrder::Interleaved);
    ilImageRef ref(image);
    if (image->validate() != 0 || !image->getBuffer())
        return ilImageRef();
    std::memset(image->getBuffer(), 0, static_cast<size_t>(width_) * height_ * 4);
    return ref;
}

bool TpSketchDocument::canSaveAs(const IString& path) {
    const CString extension = extensionOf(path);
    return isTiff(extension) || !ktGdiplusFileIO::formatOfExtension(extension).isEmpty();
}

bool TpSketchDocument::save(const IString& path) {
    if (!saveCopyAs(path))
        return false;
    path_ = ktOS::Filename(path);
    changeCount_ = 0;
    return true;
}

bool TpSketchDocument::saveCopyAs(const IString& path) {
    const ilImageRef composite = compositeImage();
    if (!composite || !canSaveAs(path))
        return false;
    const CString extension = extensionOf(path);
    // TIFF keeps associated alpha; the codec service's formats straight
    // alpha (JPEG flattened over white).
    if (isTiff(extension))
        return ktImageFileManager::instance()->writeImage(composite.get(), path, CString("TIFF"),
                                                          0);
    ktGdiplusFileIO writer;
    return writer.writeImage(composite.get(), path, ktGdiplusFileIO::formatOfExtension(extension),
                             false, 0);
}
