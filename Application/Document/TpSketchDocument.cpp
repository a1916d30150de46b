#include "Application/Document/TpSketchDocument.h"

#include "Application/FileIO/ktFlatImageWriter.h"

#include "Components/Base/Utility/ktUndoManagerImpl.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <cstring>

using ktString::IString;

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
    return ktFlatImageWriter::canWrite(path);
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
    return composite && ktFlatImageWriter::write(composite.get(), path);
}
