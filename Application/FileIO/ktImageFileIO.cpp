#include "Application/FileIO/ktImageFileIO.h"

#include "Application/FileIO/ktLayeredDocument.h"
#include "Application/FileIO/ktStackDocument.h"
#include "Components/Base/OS/ktFileSystemManager.h"
#include "Components/Base/Utility/ktUtilTaskProgress.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <cstring>
#include <new>
#include <utility>

ktImageFileIO::ktImageFileIO() = default;

ktImageFileIO::~ktImageFileIO() = default;

bool ktImageFileIO::getImageSize(const ktString::IString& fileName, int32_t& width,
                                 int32_t& height) {
    ImageFileInfo info;
    if (!readInfo(fileName, info))
        return false;
    width = info.width;
    height = info.height;
    return true;
}

namespace {

// A cleared in-memory image of 8-bit samples (a memory image clears the
// buffer it makes); empty when it cannot be made.
ilImageRef newMemoryImage(int32_t width, int32_t height, int32_t channels) {
    if (width <= 0 || height <= 0)
        return ilImageRef();
    auto* memory = new (std::nothrow) ilDKMemoryImg(ilSize(width, height, 1, channels),
                                                    DataType::UChar, DimensionOrder::Interleaved);
    ilImageRef out(memory);
    if (!memory || memory->validate() != 0 || !memory->getBuffer())
        return ilImageRef();
    return out;
}

} // namespace

ilImageRef ktImageFileIO::readLayered(ilImageRef& image, const ktString::IString& fileName,
                                      int32_t stack, bool& readOnly, ilSize& size,
                                      ImageFileInfo* info, ktUtil::TaskProgress* progress) {
    image.reset();
    // A read that went well may still fail here; the progress must not
    // then report success.
    auto failed = [&](const ktString::CString& reason) {
        fail(reason);
        if (progress && progress->state() == 0)
            progress->setState(3);
        return image;
    };
    LayerStack* target = ktStackDocument::resolve(stack);
    if (!target)
        return failed("there is no layer stack to load the file into");
    // While the layers are read, the memory of the stack's first composite
    // is made ready, from the size and layer count the header gives, so
    // that the picture's first display does not wait for fresh memory.
    ImageFileInfo header;
    if (readInfo(fileName, header))
        target->preparePagesForFirstComposite(header.width, header.height, header.layerCount);
    // The picture is made from the stack once the layers are in it, so the
    // file's own composite is not decoded; the layers' pixels may come in
    // pages that the stack takes as they are.
    ktLayeredDocument document;
    if (!readDocumentLayerPages(fileName, document, progress))
        return image;
    if (progress && progress->isCancelled())
        return failed("cancelled");

    // The picture's memory is taken before the stack is touched, so that
    // nothing after the layers are replaced can fail.
    ilImageRef made = newMemoryImage(document.width, document.height, 4);
    if (!made)
        return failed(document.width > 0 && document.height > 0
                          ? "not enough memory for the picture of the canvas"
                          : "the file's canvas has no pixels");
    ktString::CString error;
    if (!ktStackDocument::replaceLayers(*target, document, error))
        return failed(error);

    // The file's composite when the format gave one, else the stack's own
    // picture of what it read, made straight into the picture's memory.
    auto* buffer = static_cast<uint8_t*>(static_cast<ilMemoryImg*>(made.get())->getBuffer());
    const size_t bytes = size_t(document.width) * size_t(document.height) * 4;
    if (document.composite.pixels.size() == bytes) {
        std::memcpy(buffer, document.composite.pixels.data(), bytes);
    } else {
        ktStackDocument::Canvas canvas =
            ktStackDocument::canvasOf(*target, document.width, document.height);
        canvas.width = document.width;
        canvas.height = document.height;
        if (!ktStackDocument::compositeInto(*target, canvas, buffer)) {
            const ktDocumentImage picture = document.flatten();
            if (picture.pixels.size() == bytes)
                std::memcpy(buffer, picture.pixels.data(), bytes);
        }
    }

    image = made;
    size = ilSize(document.width, document.height, 1, 4);
    if (info) {
        *info = document.info;
        info->width = document.width;
        info->height = document.height;
        info->layerCount = int32_t(document.layers.size());
    }
    readOnly = ktFileSystemManager::instance()->isReadOnly(fileName);
    lastError_ = ktString::CString();
    return image;
}

bool ktImageFileIO::writeLayered(ilImage* image, int32_t stack, const ImageFileInfo* info,
                                 const ktString::IString& fileName, bool,
                                 ktUtil::TaskProgress* progress) {
    ktLayeredDocument document;
    ktString::CString error;
    if (LayerStack* source = ktStackDocument::resolve(stack)) {
        // A stack without a display has the canvas of the image, else of
        // the information.
        int32_t width = info ? info->width : 0, height = info ? info->height : 0;
        if (image && image->validate() == 0) {
            width = image->getWidth();
            height = image->getHeight();
        }
        const ktStackDocument::Canvas canvas = ktStackDocument::canvasOf(*source, width, height);
        // The composite's rows are read from the stack's own picture while
        // the writer walks them: no canvas-sized copy is made.
        if (!ktStackDocument::fromStack(*source, canvas, info, document, error,
                                        ktStackDocument::CompositeForm::Rows))
            return fail(error);
    } else if (image) {
        if (!ktStackDocument::fromImage(image, info, document, error))
            return fail(error);
    } else {
        return fail("there is neither a layer stack nor an image to write");
    }
    return writeDocument(document, fileName, progress);
}

bool ktImageFileIO::readDocument(const ktString::IString&, ktLayeredDocument&,
                                 ktUtil::TaskProgress*) {
    return fail("this format holds no layered document");
}

bool ktImageFileIO::readDocumentLayers(const ktString::IString& fileName,
                                       ktLayeredDocument& document,
                                       ktUtil::TaskProgress* progress) {
    return readDocument(fileName, document, progress);
}

bool ktImageFileIO::readDocumentLayerPages(const ktString::IString& fileName,
                                           ktLayeredDocument& document,
                                           ktUtil::TaskProgress* progress) {
    return readDocumentLayers(fileName, document, progress);
}

bool ktImageFileIO::writeDocument(const ktLayeredDocument&, const ktString::IString&,
                                  ktUtil::TaskProgress*) {
    return fail("this format cannot be written");
}

bool ktImageFileIO::claims(const ktString::CString& extension) const {
    for (const ktString::CString& own : extensions)
        if (own == extension)
            return true;
    return false;
}

bool ktImageFileIO::fail(const ktString::CString& reason) {
    lastError_ = reason;
    return false;
}

ilImageRef ktImageFileIO::toImage(const ktDocumentImage& image) {
    if (image.isEmpty() || (image.channels != 1 && image.channels != 4))
        return ilImageRef();
    ilImageRef out = newMemoryImage(image.width, image.height, image.channels);
    if (out)
        std::memcpy(static_cast<ilMemoryImg*>(out.get())->getBuffer(), image.pixels.data(),
                    image.pixels.size());
    return out;
}
