#include "Application/FileIO/ktImageFileIO.h"

#include "Application/FileIO/ktLayeredDocument.h"
#include "Application/FileIO/ktStackDocument.h"
#include "Components/Base/OS/ktFileSystemManager.h"
#include "Components/Base/Utility/ktUtilTaskProgress.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <cstring>
#include <new>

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
    ktLayeredDocument document;
    if (!readDocument(fileName, document, progress))
        return image;
    if (progress && progress->isCancelled())
        return failed("cancelled");

    ktDocumentImage picture = document.flatten();
    ktString::CString error;
    if (picture.isEmpty() && !picture.allocate(document.width, document.height, 4, error))
        return failed(error);
    ilImageRef made = toImage(picture);
    if (!made)
        return failed("not enough memory for the picture of the canvas");
    picture = ktDocumentImage();
    if (!ktStackDocument::replaceLayers(*target, document, error))
        return failed(error);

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
        if (!ktStackDocument::fromStack(*source, canvas, info, document, error))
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
    auto* memory =
        new (std::nothrow) ilDKMemoryImg(ilSize(image.width, image.height, 1, image.channels),
                                         DataType::UChar, DimensionOrder::Interleaved);
    ilImageRef out(memory);
    if (!memory || memory->validate() != 0 || !memory->getBuffer())
        return ilImageRef();
    std::memcpy(memory->getBuffer(), image.pixels.data(), image.pixels.size());
    return out;
}
