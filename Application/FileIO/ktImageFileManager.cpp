/*
 * Chooses a format plug-in for a file and hands the reading, measuring or saving over to it, and
 * writes plain TIFF images itself. A path is first reduced to a lower-case extension, candidates
 * orders the plug-ins by it, and the calling method walks that list. Reading goes by the content
 * test, while information and size stop at the plug-ins that claim the extension. Reads and writes
 * share lastError_, so a caller has to fetch the reason before it starts the next operation.
 */
#include "Application/FileIO/ktImageFileManager.h"

#include "Application/FileIO/ktFilePixels.h"
#include "Application/FileIO/ktTiffSupportPrivate.h"
#include "Components/Base/OS/ktFileSystemManager.h"
#include "Components/Base/Utility/ktUtilTaskProgress.h"
#include "Components/Base/Values/ktAtomicFile.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

namespace {

bool isTiffFormatName(const ktString::CString& name) {
    return name.compareNoCase(ktString::CString("TIFF")) == 0 ||
           name.compareNoCase(ktString::CString("TIF")) == 0;
}

// One pointer for the whole process, not one per manager; while it is null, importPenInk returns
// no image and reports no cancel.
ktImageFileManager::PenInkImporter penInkImporter = nullptr;

/// The pixels of an image as 8-bit interleaved rows from the bottom up:
/// the image's own buffer when it has that layout, else a copy.
struct BottomUpPixels {
    // Holds the converted copy, if one was made, so that data stays valid while this struct lives.
    // Otherwise data points into the caller's image, which must outlive the struct.
    ilImageRef keep;
    const uint8_t* data = nullptr;
    int32_t width = 0, height = 0, channels = 0;
};

bool bottomUpPixels(ilImage* image, BottomUpPixels& out) {
    if (image->validate() != 0 || image->sizeZ != 1)
        return false;
    ilMemoryImg* memory = dynamic_cast<ilMemoryImg*>(image);
    // A single mismatch, such as another sample order or origin, forces the copy, because
    // writeTiff indexes the rows as packed, interleaved and bottom up.
    if (!memory || image->dataType != DataType::UChar ||
        image->order != DimensionOrder::Interleaved ||
        image->coordinateSpace != CoordinateSpace::LowerLeft || !memory->getBuffer()) {
        memory = ilDKMemoryImg::makeMemoryCopy(image);
        if (!memory)
            return false;
        out.keep = ilImageRef(memory);
        if (memory->validate() != 0 || memory->dataType != DataType::UChar || !memory->getBuffer())
            return false;
    }
    out.data = static_cast<const uint8_t*>(memory->getBuffer());
    out.width = memory->sizeX;
    out.height = memory->sizeY;
    out.channels = memory->channels;
    return out.width > 0 && out.height > 0;
}

bool writeTiff(const char* path, const BottomUpPixels& pixels, ktString::CString& error) {
    ktTiffSupport::TiffFile file;
    if (!file.open(path, "w")) {
        error = file.message();
        return false;
    }
    TIFF* t = file.get();
    const uint16_t channels = static_cast<uint16_t>(pixels.channels);
    // The chain stops at the first field refused, and its order matters: the predictor tag belongs
    // to the LZW codec and is known only once the compression is set, and the default strip size
    // is worked out from the fields set before it.
    bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(pixels.width)) &&
              TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(pixels.height)) &&
              TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8) &&
              TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, channels) &&
              TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
              TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                           channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB) &&
              TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
              TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) &&
              TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    if (ok && channels == 4) {
        const uint16_t extra[1] = {EXTRASAMPLE_ASSOCALPHA};
        ok = TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    const size_t rowBytes = static_cast<size_t>(pixels.width) * channels;
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[rowBytes]);
    ok = ok && row;
    // With a height of 3, file row 0 comes from image row 2 and file row 2 from image row 0. A
    // failed allocation or scanline ends the loop through ok.
    for (int32_t r = 0; ok && r < pixels.height; ++r) {
        // TIFF rows go top down and red first; the image's rows bottom up
        // and blue first.
        const uint8_t* in = pixels.data + static_cast<size_t>(pixels.height - 1 - r) * rowBytes;
        if (channels == 4) {
            ktFilePixels::layerRowToFile(in, row.get(), pixels.width,
                                         ktFilePixels::Alpha::Associated);
        } else if (channels == 3) {
            for (int32_t x = 0; x < pixels.width; ++x) {
                row[size_t(x) * 3] = in[size_t(x) * 3 + 2];
                row[size_t(x) * 3 + 1] = in[size_t(x) * 3 + 1];
                row[size_t(x) * 3 + 2] = in[size_t(x) * 3];
            }
        } else {
            std::memcpy(row.get(), in, rowBytes);
        }
        ok = TIFFWriteScanline(t, row.get(), static_cast<uint32_t>(r), 0) == 1;
    }
    // The close stands first in the expression so that it runs even after a failed row, and its
    // own result counts, because buffered TIFF data is still written out on closing.
    ok = file.close() && ok;
    if (!ok)
        error = file.message().isEmpty() ? ktString::CString("the TIFF file cannot be written")
                                         : file.message();
    return ok;
}

} // namespace

ktImageFileManager::ktImageFileManager() {
    install(this);
}

ktImageFileManager::~ktImageFileManager() {
    // Another manager may have been installed since, and that one must stay in place.
    if (installed() == this)
        install(nullptr);
}

ktString::CString ktImageFileManager::extensionOf(const ktString::IString& fileName) {
    const ktOS::Filename name(fileName);
    const ktString::IString& extension = name.extension();
    if (extension.isEmpty())
        return ktString::CString();
    // The dot is put back in front, so PICTURE.TIF gives .tif, the form that claims expects.
    ktString::CString out(".");
    out.append(extension.asUTF8());
    out.toLower();
    return out;
}

// With plug-ins registered as plain .tif, layered .tif and .png, a .tif file gives layered, plain,
// .png when layeredFirst is set, and the registration order otherwise. The pointers are borrowed
// from plugins_.
std::vector<ktImageFileIO*> ktImageFileManager::candidates(const ktString::CString& extension,
                                                           bool layeredFirst) const {
    std::vector<ktImageFileIO*> first, rest;
    for (const auto& plugin : plugins_)
        (plugin->claims(extension) ? first : rest).push_back(plugin.get());
    if (layeredFirst)
        std::stable_partition(first.begin(), first.end(),
                              [](ktImageFileIO* p) { return p->isLayered(); });
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

// The first plug-in whose content test accepts the file has the last word: if its read then fails,
// its reason is reported and no later plug-in is tried.
void ktImageFileManager::readImage(ilImageRef& image, const ktString::IString& fileName,
                                   ktString::CString& formatName, ImageFileInfo* info) {
    image.reset();
    formatName = ktString::CString();
    lastError_ = "the file is missing, unreadable or of no format known here";
    for (ktImageFileIO* plugin : candidates(extensionOf(fileName), false)) {
        if (!plugin->canRead() || !plugin->canReadFile(fileName))
            continue;
        ktString::CString format;
        plugin->readImage(image, fileName, format, info);
        if (image) {
            formatName = format;
            lastError_ = ktString::CString();
            return;
        }
        lastError_ = plugin->lastError();
        return;
    }
}

ilImageRef ktImageFileManager::load(ilImageRef& image, const ktString::IString& fileName,
                                    int32_t stack, const ktString::CString&, bool& readOnly,
                                    ImageFileInfo* info, ktUtil::TaskProgress* progress) {
    image.reset();
    lastError_ = "the file is missing, unreadable or of no format known here";
    for (ktImageFileIO* plugin : candidates(extensionOf(fileName), true)) {
        if (!plugin->canRead() || !plugin->canReadFile(fileName))
            continue;
        ilSize size;
        plugin->readLayered(image, fileName, stack, readOnly, size, info, progress);
        // A recorded error rules out this second attempt, so a layered read that failed with a
        // reason is not followed by a flat one.
        if (!image && plugin->lastError().isEmpty()) {
            ktString::CString format;
            plugin->readImage(image, fileName, format, info);
        }
        if (!image) {
            lastError_ = plugin->lastError();
            return image;
        }
        lastError_ = ktString::CString();
        if (progress && !progress->isCancelled())
            progress->setState(0);
        return image;
    }
    return image;
}

// Tries the name as an extension first, then as a format name. KLV becomes .klv for writerFor; if
// no plug-in claims that, the dot is dropped and klv is compared with formatNames without regard
// to case.
ktImageFileIO* ktImageFileManager::saverFor(const ktString::CString& extension) const {
    ktString::CString name = extension.isEmpty() ? ktString::CString("tiff") : extension;
    name.toLower();
    if (name.asChar()[0] != '.')
        name.prepend('.');
    if (ktImageFileIO* plugin = writerFor(name))
        return plugin;
    const ktString::CString format(name.asChar() + 1);
    for (const auto& plugin : plugins_) {
        if (!plugin->enabled || !plugin->canWrite())
            continue;
        for (const ktString::CString& own : plugin->formatNames)
            if (own.compareNoCase(format) == 0)
                return plugin.get();
    }
    return nullptr;
}

bool ktImageFileManager::save(ilImage* image, int32_t stack, ImageFileInfo* info,
                              const ktString::IString& fileName, const ktString::CString& extension,
                              bool flag, ktUtil::TaskProgress* progress) {
    lastError_ = ktString::CString();
    bool written;
    if (ktImageFileIO* plugin = saverFor(extension)) {
        written = plugin->writeLayered(image, stack, info, fileName, flag, progress);
        if (!written)
            lastError_ = plugin->lastError();
    } else {
        // Without a plug-in, .tif becomes TIF, which writeImage accepts, while PNG is refused
        // there and the save fails with that method's reason. The stack, info and flag play no
        // part on this path.
        ktString::CString format =
            extension.asChar()[0] == '.' ? ktString::CString(extension.asChar() + 1) : extension;
        format.toUpper();
        written = writeImage(image, fileName, format, 0);
    }
    if (written && progress && !progress->isCancelled())
        progress->setState(0);
    return written;
}

// The format and the pixels are checked before the temporary file is begun, so a refused image
// leaves nothing on disk.
bool ktImageFileManager::writeImage(ilImage* image, const ktString::IString& fileName,
                                    const ktString::CString& formatName, int32_t) {
    lastError_ = ktString::CString();
    if (!image || !isTiffFormatName(formatName)) {
        lastError_ = "only TIFF images are written here";
        return false;
    }
    BottomUpPixels pixels;
    if (!bottomUpPixels(image, pixels) ||
        (pixels.channels != 1 && pixels.channels != 3 && pixels.channels != 4)) {
        lastError_ = "the image has no 8-bit pixels of 1, 3 or 4 channels";
        return false;
    }
    ktAtomicFile file;
    if (!file.begin(fileName, false)) {
        lastError_ = "a temporary file cannot be created beside the file";
        return false;
    }
    if (!writeTiff(file.temporaryPath().asChar(), pixels, lastError_)) {
        file.abandon();
        return false;
    }
    if (!file.commit()) {
        lastError_ = "the finished file cannot replace the old one";
        return false;
    }
    return true;
}

// Goes by the extension alone, without opening the file or asking the plug-ins, so a name returned
// here does not mean that the file can be read.
ktString::CString ktImageFileManager::formatOf(const ktString::IString& fileName) const {
    static const struct {
        const char* extension;
        const char* format;
    } table[] = {{".tif", "TIFF"}, {".tiff", "TIFF"}, {".psd", "PSD"}, {".kdm", "KDM"},
                 {".iff", "IFF"},  {".ilbm", "IFF"},  {".lbm", "IFF"}, {".png", "PNG"},
                 {".jpg", "JPEG"}, {".jpeg", "JPEG"}, {".bmp", "BMP"}, {".gif", "GIF"},
                 {".wac", "WAC"},  {".wpi", "WPI"}};
    const ktString::CString extension = extensionOf(fileName);
    for (const auto& entry : table)
        if (extension == ktString::CString(entry.extension))
            return entry.format;
    return ktString::CString();
}

bool ktImageFileManager::readInfo(const ktString::IString& fileName, ImageFileInfo& info) {
    const ktString::CString extension = extensionOf(fileName);
    lastError_ = "no format reads files of this extension";
    for (ktImageFileIO* plugin : candidates(extension, true)) {
        // Claimants come first in the list, so the first plug-in that does not claim the extension
        // ends the search.
        if (!plugin->claims(extension))
            break;
        if (!plugin->canRead())
            continue;
        if (plugin->readInfo(fileName, info)) {
            lastError_ = ktString::CString();
            return true;
        }
        // Unlike in readImage, a failure moves on to the next claimant; if none succeeds, the
        // reason of the last one asked remains.
        lastError_ = plugin->lastError();
    }
    return false;
}

// Answers only through its result and the two sizes; lastError_ keeps whatever an earlier call
// left there.
bool ktImageFileManager::imageSize(const ktString::IString& fileName, int32_t& width,
                                   int32_t& height) {
    const ktString::CString extension = extensionOf(fileName);
    for (ktImageFileIO* plugin : candidates(extension, true)) {
        if (!plugin->claims(extension))
            break;
        if (plugin->canRead() && plugin->canReadFile(fileName) &&
            plugin->getImageSize(fileName, width, height))
            return true;
    }
    return false;
}

bool ktImageFileManager::listImageFiles(const ktString::IString& folder,
                                        ktDListOf<ktOS::Filename>& files) {
    files.clear();
    if (!ktFileSystemManager::instance()->listFiles(folder, files))
        return false;
    // The predicate answers true for the names to drop. Content is not looked at, so a damaged
    // file with a claimed extension is still listed.
    files.removeIf([this](const ktOS::Filename& name) {
        const ktString::CString extension = extensionOf(name.string());
        for (const auto& plugin : plugins_)
            if (plugin->canRead() && plugin->claims(extension))
                return false;
        return true;
    });
    files.sort(
        [](const ktOS::Filename& a, const ktOS::Filename& b) { return a.string() < b.string(); });
    return true;
}

// A null plug-in is ignored, so the loops over plugins_ need no null test.
void ktImageFileManager::registerPlugin(std::unique_ptr<ktImageFileIO> plugin) {
    if (plugin)
        plugins_.push_back(std::move(plugin));
}

// The list from candidates also holds plug-ins that do not claim the extension, hence the claims
// test; without it a .png save could land in a writer of another format.
ktImageFileIO* ktImageFileManager::writerFor(const ktString::CString& extension) const {
    for (ktImageFileIO* plugin : candidates(extension, true))
        if (plugin->enabled && plugin->canWrite() && plugin->claims(extension))
            return plugin;
    return nullptr;
}

void ktImageFileManager::setPenInkImporter(PenInkImporter importer) {
    penInkImporter = importer;
}

ilImageRef ktImageFileManager::importPenInk(ilImageRef& image, const ktString::IString& fileName,
                                            int32_t stack, ktString::CString& formatName,
                                            float squish, float angle, bool* cancelled) {
    image.reset();
    // Cleared before the importer runs, because the importer may leave its own reason here through
    // setLastError.
    lastError_ = ktString::CString();
    bool stopped = false;
    if (penInkImporter)
        image = penInkImporter(fileName, stack, formatName, squish, angle, stopped);
    // An image outweighs a stop: the flag becomes true only if the importer stopped and gave
    // nothing. It is written on each call that passes a pointer, false included.
    if (cancelled)
        *cancelled = stopped && !image;
    return image;
}
