#include "Application/FileIO/ktImageFileIO.h"

#include "Application/FileIO/ktLayeredDocument.h"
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
