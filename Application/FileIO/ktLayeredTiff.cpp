/*
 * Writes a document as a TIFF whose first directory holds the composite and the document's records
 * and whose sub-directories hold the layers, and reads such files or plain TIFFs back. On writing,
 * the document is checked, everything goes to a temporary file, and only a finished file replaces
 * the target. On reading, the document record in the first directory decides the path: with it the
 * layers are read and checked against their records, without it the single image becomes the one
 * layer. Private tags are read from whichever directory is current, so the order of directory
 * changes matters throughout. Results are built in local objects and handed to the caller only on
 * success.
 */
#include "Application/FileIO/ktLayeredTiff.h"

#include "Application/FileIO/ktDataStream.h"
#include "Application/FileIO/ktDocumentPages.h"
#include "Application/FileIO/ktFormatSupportPrivate.h"
#include "Application/FileIO/ktLayerRecords.h"
#include "Application/FileIO/ktTiffSupportPrivate.h"
#include "Components/Base/Utility/ktUtilTaskProgress.h"
#include "Components/Base/Values/ktAtomicFile.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace ktLayeredTiff {

using ktFormatSupport::LayeredRead;
using ktFormatSupport::ProgressTracker;
using ktTiffSupport::TiffFile;

namespace {

// libtiff keeps its own copy of the value, so callers may pass a temporary vector straight from a
// record writer.
bool setBlob(TIFF* t, uint32_t tag, const std::vector<uint8_t>& blob) {
    return TIFFSetField(t, tag, uint32_t(blob.size()), blob.data()) != 0;
}

/// The blob of a private tag in the current directory, or false.
bool getBlob(TIFF* t, uint32_t tag, const uint8_t*& data, uint32_t& size) {
    // TIFFGetField is variadic, so the compiler cannot check these types: the count must be 32
    // bits wide here, while the SubIFD tag below takes a 16-bit one. The pointer received belongs
    // to the TIFF handle and holds only while this directory is current.
    void* value = nullptr;
    uint32_t count = 0;
    if (!TIFFGetField(t, tag, &count, &value) || !value)
        return false;
    data = static_cast<const uint8_t*>(value);
    size = count;
    return true;
}

/// The layer's pixels, or one transparent pixel (made in `onePixel`) for an
/// empty layer (a TIFF image cannot be empty; its record says there are
/// none). The layer's own pixels are not copied.
const ktDocumentImage& storedImage(const ktDocumentLayer& layer, ktDocumentImage& onePixel) {
    if (!layer.image.isEmpty())
        return layer.image;
    onePixel = ktDocumentImage();
    onePixel.width = onePixel.height = 1;
    // The channel count is carried over so that an empty one-channel layer gets a one-channel
    // pixel; readLayers compares the stored channels with the record even for empty layers.
    onePixel.channels = layer.image.channels;
    onePixel.pixels.assign(size_t(onePixel.channels), 0);
    return onePixel;
}

// Writes the composite's directory first and then one directory per layer, in document order.
// Returns false with `error` set at the first failure; the caller owns the file at `path` and has
// to discard it then.
bool writeFile(const char* path, const ktLayeredDocument& document,
               const ktDocumentImage& composite, ProgressTracker& tracker,
               ktString::CString& error) {
    TiffFile file;
    if (!file.open(path, "w")) {
        error.format("the file cannot be created: %s", file.message().asChar());
        return false;
    }
    TIFF* t = file.get();
    // Cancelling makes a write step return false just as an error does, so it is asked about
    // first; next comes libtiff's own message, and the bare sentence is used when there is
    // neither.
    const auto failed = [&](const char* what) {
        if (tracker.cancelled())
            error = "cancelled";
        else if (file.hadError())
            error.format("%s: %s", what, file.message().asChar());
        else
            error = what;
        return false;
    };

    ImageFileInfo info = document.info;
    bool ok = ktTiffSupport::setImageTags(t, composite) &&
              TIFFSetField(t, TIFFTAG_SOFTWARE, kSoftware) &&
              setBlob(t, ktTiffSupport::kDocumentTag, ktLayerRecords::writeDocument(document));
    if (ok)
        ktTiffSupport::writeInfo(t, info);
    // The note has a tag of its own and is left out when empty; on reading, the document record's
    // hasNote says whether the tag must be there.
    if (ok && !document.note.isEmpty())
        ok = setBlob(t, ktTiffSupport::kNoteTag, ktLayerRecords::writeNote(document.note));
    const size_t layerCount = document.layers.size();
    // The zeros are placeholders. Setting SubIFD with n entries makes libtiff store the next n
    // directories as sub-directories and fill in their offsets, so exactly layerCount directories
    // must follow the composite. With no layers the tag is not set at all.
    std::vector<toff_t> offsets(layerCount, 0);
    if (ok && layerCount > 0)
        ok = TIFFSetField(t, TIFFTAG_SUBIFD, uint16_t(layerCount), offsets.data()) != 0;
    if (!ok)
        return failed("the file's tags cannot be written");
    // A composite without pixels carries only its size, and its rows are then fetched from the
    // document's compositeRows; otherwise a null source is passed and the image's own pixels are
    // written.
    if (!ktTiffSupport::writeStrips(t, composite, tracker.stage(composite.height),
                                    composite.pixels.empty() ? document.compositeRows.get()
                                                             : nullptr) ||
        !TIFFWriteDirectory(t))
        return failed("the composite image cannot be written");

    for (size_t i = 0; i < layerCount; ++i) {
        const ktDocumentLayer& layer = document.layers[i];
        ktDocumentImage onePixel;
        const ktDocumentImage& image = storedImage(layer, onePixel);
        ok = ktTiffSupport::setImageTags(t, image) &&
             setBlob(t, ktTiffSupport::kLayerTag, ktLayerRecords::writeLayer(layer));
        if (ok && layer.text)
            ok = setBlob(t, ktTiffSupport::kTextTag, ktLayerRecords::writeText(*layer.text));
        if (!ok || !ktTiffSupport::writeStrips(t, image, tracker.stage(image.height)) ||
            !TIFFWriteDirectory(t))
            return failed("a layer cannot be written");
    }
    // Closing can still write data, so its failure counts as a failed write. It also has to happen
    // before the caller moves the file into place.
    if (!file.close())
        return failed("the file cannot be finished");
    return true;
}

/// Our Software tag, sub-images or layer tags without the document record
/// are what is left of a damaged layered file, not a plain TIFF.
bool looksLayered(TIFF* t) {
    const char* software = nullptr;
    uint16_t count = 0;
    uint64_t* offsets = nullptr;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    // This is asked while the first directory is current. Layer records live in the
    // sub-directories, so here the SubIFD tag is what gives them away.
    return (TIFFGetField(t, TIFFTAG_SOFTWARE, &software) && software &&
            std::strcmp(software, kSoftware) == 0) ||
           TIFFGetField(t, TIFFTAG_SUBIFD, &count, &offsets) ||
           getBlob(t, ktTiffSupport::kNoteTag, data, size);
}

/// The rows of a TIFF image written straight into pages.
class LayeredTiffPageRows final : public ktTiffSupport::ImageRows {
public:
    // Holds a reference only: the pages must outlive the adapter and any read that uses it.
    explicit LayeredTiffPageRows(ktDocumentPages& pages) : pages_(pages) {}
    bool begin(int32_t width, int32_t height, int32_t channels, ktString::CString& error) override {
        return pages_.begin(width, height, channels, error);
    }
    uint8_t* row(int32_t r) override { return pages_.row(r); }
    bool finish(ktString::CString& error) override { return pages_.finish(error); }

private:
    ktDocumentPages& pages_;
};

// Pages are made for layers whose box lies well inside the coordinates a
// paged image holds; a layer beyond them is read as an image, and the
// stack says what it makes of it.
constexpr int64_t kLayeredTiffPagedReach = 65536;

/// Reads the current directory's image placed at (x, y) into pages when
/// `paged`, else into `image`; `pages` is then set.
bool layeredTiffReadImage(TIFF* t, ktTiffSupport::Channels channels, bool paged, int32_t x,
                          int32_t y, ktDocumentImage& image,
                          std::shared_ptr<ktDocumentPages>& pages, ktString::CString& error,
                          const ktTiffSupport::StripProgress& progress) {
    if (!paged)
        return ktTiffSupport::readImage(t, channels, image, error, progress);
    // The pages are created at the layer's position and given to the caller only after the read
    // succeeds, so `pages` stays unset on failure.
    auto made = std::make_shared<ktDocumentPages>(x, y);
    LayeredTiffPageRows rows(*made);
    if (!ktTiffSupport::readImage(t, channels, rows, error, progress))
        return false;
    pages = std::move(made);
    return true;
}

/// Whether a layer's pixels at this box go into pages: the box within their
/// reach, and the channels the layer's kind holds in a stack (a colour mask
/// or a grey paint layer is converted from an image there).
bool layeredTiffPageable(const ktLayerRecords::ImageBox& box, ktLayerKind kind) {
    const bool coverage = kind == ktLayerKind::Mask || kind == ktLayerKind::Stencil;
    // The sum is taken in 64 bits, so a position near the 32-bit limit cannot wrap. For example, x
    // = 65000 with width 1000 ends at 66000, beyond 65536, and the layer is read as an image; with
    // width 500 it ends at 65500 and fits.
    const auto within = [](int64_t at, int64_t extent) {
        return at >= -kLayeredTiffPagedReach && at + extent <= kLayeredTiffPagedReach;
    };
    // Masks and stencils need one channel and other kinds four. A mask stored with four channels
    // thus fails here and goes through the image path.
    return box.channels == (coverage ? 1 : 4) && within(box.x, box.width) &&
           within(box.y, box.height);
}

/// Reads the first image as a document of one layer (its picture too when
/// the whole document is read).
bool readPlain(TIFF* t, ktLayeredDocument& out, LayeredRead what, ktString::CString& error) {
    // Exactly one of these two is filled: `pages` for LayerPages, `image` for the other modes. The
    // size of the document is then taken from the one that was filled.
    ktDocumentImage image;
    std::shared_ptr<ktDocumentPages> pages;
    if (!layeredTiffReadImage(t, ktTiffSupport::Channels::Four, what == LayeredRead::LayerPages, 0,
                              0, image, pages, error, {}))
        return false;
    out.width = pages ? pages->width() : image.width;
    out.height = pages ? pages->height() : image.height;
    out.currentLayer = 0;
    out.layers.resize(1);
    // The copy must be made before the image is moved into the layer below. Outside a whole read
    // the composite stays empty.
    if (what == LayeredRead::Whole)
        out.composite = image;
    out.layers[0].image = std::move(image);
    out.layers[0].pages = std::move(pages);
    return true;
}

// Visits the sub-directories in stored order, which is the layer order. For each one the record is
// read first, then the size and the memory budget are checked, and only then are pixels decoded. A
// failure leaves `out` half filled, which is harmless to the user's document because readDocument
// passes in a local one.
bool readLayers(TIFF* t, TiffFile& file, const ktLayerRecords::DocumentRecord& record,
                ktLayeredDocument& out, LayeredRead what, ProgressTracker& tracker,
                ktString::CString& error) {
    uint16_t count = 0;
    uint64_t* found = nullptr;
    // The offsets are copied because libtiff's array belongs to the first directory and is
    // released as soon as TIFFSetSubDirectory loads another. A file without the tag gives an empty
    // list, which is right for a record of zero layers.
    std::vector<uint64_t> offsets;
    if (TIFFGetField(t, TIFFTAG_SUBIFD, &count, &found) && found)
        offsets.assign(found, found + count);
    if (offsets.size() != record.layerCount) {
        error.format("the document names %u layers but the file holds %u", record.layerCount,
                     unsigned(offsets.size()));
        return false;
    }
    // Starts with the pixels already in `out`, so in a whole read the composite counts against the
    // same limit as the layers.
    uint64_t budget = documentPixelBytes(out);
    out.layers.resize(offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
        ktDocumentLayer& layer = out.layers[i];
        if (!TIFFSetSubDirectory(t, offsets[i])) {
            error.format("layer %u cannot be found: %s", unsigned(i + 1), file.message().asChar());
            return false;
        }
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        if (!getBlob(t, ktTiffSupport::kLayerTag, data, size)) {
            error.format("layer %u has no layer record", unsigned(i + 1));
            return false;
        }
        ktLayerRecords::ImageBox box;
        try {
            ktDataStream in(data, size);
            ktLayerRecords::readLayer(in, layer, box);
            if (box.hasText) {
                // `data` and `size` are used again for the text tag, which works because the layer
                // record has been fully read by now.
                if (!getBlob(t, ktTiffSupport::kTextTag, data, size)) {
                    error.format("the text of layer %u is missing", unsigned(i + 1));
                    return false;
                }
                ktDataStream text(data, size);
                layer.text = ktLayerRecords::readText(text);
            }
        } catch (const ktDataStream::ReadError& e) {
            error.format("the record of layer %u is damaged: %s", unsigned(i + 1), e.what());
            return false;
        }
        // A missing tag leaves zero here, which then fails the comparison for any layer that has
        // pixels.
        uint32_t width = 0, height = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
        // An empty layer has width 0 in its record but a 1 x 1 image in the file, so the size
        // comparison is skipped for it. Its pixel is still decoded and then dropped.
        const bool empty = box.width == 0;
        if (!empty && (width != uint32_t(box.width) || height != uint32_t(box.height))) {
            error.format("layer %u's image is %u x %u pixels where its record says %d x %d",
                         unsigned(i + 1), width, height, box.width, box.height);
            return false;
        }
        // Widening before the multiplication matters: 65536 x 65536 is 4294967296, which would
        // wrap to 0 in 32 bits. The check comes before the read so that an oversized layer is
        // refused before its pixels are decoded.
        budget += uint64_t(width) * height * uint64_t(box.channels);
        if (!ktFormatSupport::withinBudget(budget, error))
            return false;
        ktDocumentImage image;
        std::shared_ptr<ktDocumentPages> pages;
        // A one-channel record asks for the image as stored, so a colour image behind it comes
        // back with more channels and is caught by the comparison below instead of being converted
        // unnoticed.
        const auto channels =
            box.channels == 1 ? ktTiffSupport::Channels::AsStored : ktTiffSupport::Channels::Four;
        const bool paged =
            what == LayeredRead::LayerPages && !empty && layeredTiffPageable(box, layer.kind);
        // Kept apart from `error` so that the final message can name the layer and prefer
        // libtiff's own explanation.
        ktString::CString why;
        if (!layeredTiffReadImage(t, channels, paged, box.x, box.y, image, pages, why,
                                  tracker.stage(1))) {
            if (tracker.cancelled())
                error = "cancelled";
            else
                error.format("the image of layer %u cannot be read: %s", unsigned(i + 1),
                             file.hadError() ? file.message().asChar() : why.asChar());
            return false;
        }
        const int32_t readChannels = pages ? pages->channels() : image.channels;
        if (readChannels != box.channels) {
            error.format("layer %u's image has %d channels where its record says %d",
                         unsigned(i + 1), readChannels, box.channels);
            return false;
        }
        // The pixel is thrown away but the channel count is kept, so writing the document again
        // stores the same kind of empty layer.
        if (empty) {
            layer.image = ktDocumentImage();
            layer.image.channels = box.channels;
        } else if (pages) {
            // The pages already know their position from box.x and box.y, so the image keeps only
            // its channel count.
            layer.image = ktDocumentImage();
            layer.image.channels = box.channels;
            layer.pages = std::move(pages);
        } else {
            // The position comes from the layer record; the pixel read does not receive it on this
            // path.
            image.x = box.x;
            image.y = box.y;
            layer.image = std::move(image);
        }
    }
    return true;
}

/// Opens a TIFF file for reading; false with a message when it is none or
/// its first directory is damaged.
bool openForReading(const char* path, TiffFile& file, ktString::CString& error) {
    // Tested first, so a missing or foreign file gets a plain sentence and is never handed to
    // libtiff.
    if (!ktTiffSupport::hasTiffSignature(path)) {
        error = "the file is missing, unreadable or not a TIFF file";
        return false;
    }
    // The "m" tells libtiff not to map the file into memory.
    if (!file.open(path, "rm")) {
        error.format("the TIFF file cannot be opened: %s", file.message().asChar());
        return false;
    }
    // libtiff can return a handle even though it reported an error while loading the first
    // directory, so success of the open alone is not enough.
    if (file.hadError()) {
        error.format("the TIFF file is damaged: %s", file.message().asChar());
        return false;
    }
    return true;
}

// Fills `out` from the first directory and then, for a layered file, from the layers. The first
// directory's tags are all read before readLayers, which leaves a layer's directory current.
bool readFile(const char* path, ktLayeredDocument& out, ktUtil::TaskProgress* progress,
              LayeredRead what, ktString::CString& error) {
    TiffFile file;
    if (!openForReading(path, file, error))
        return false;
    TIFF* t = file.get();
    ktTiffSupport::readInfo(t, out.info);
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!getBlob(t, ktTiffSupport::kDocumentTag, data, size)) {
        // A damaged layered file is refused here, because opening it as a plain picture would
        // silently drop its layers.
        if (looksLayered(t)) {
            error = "the layered TIFF file has lost its document record";
            return false;
        }
        ktString::CString why;
        if (readPlain(t, out, what, why))
            return true;
        error.format("the TIFF image cannot be read: %s",
                     file.hadError() ? file.message().asChar() : why.asChar());
        return false;
    }
    ktLayerRecords::DocumentRecord record;
    try {
        ktDataStream in(data, size);
        record = ktLayerRecords::readDocument(in);
        if (record.hasNote) {
            // Thrown so that a missing note is reported through the same handler as a damaged
            // record.
            if (!getBlob(t, ktTiffSupport::kNoteTag, data, size))
                throw ktDataStream::ReadError("the document's note is missing");
            ktDataStream note(data, size);
            out.note = ktLayerRecords::readNote(note);
        }
    } catch (const ktDataStream::ReadError& e) {
        error.format("the document record is damaged: %s", e.what());
        return false;
    }
    out.width = record.width;
    out.height = record.height;
    out.currentLayer = record.currentLayer;
    out.background = record.background;

    // The work is one unit for the composite and one for each layer: three layers make four units,
    // each claimed by one stage(1) call.
    ProgressTracker tracker(progress, record.width, record.height, int32_t(record.layerCount),
                            int64_t(record.layerCount) + 1);
    if (what != LayeredRead::Whole) {
        // The picture is made again from the layers; its directory need
        // only be what the record says.
        uint32_t width = 0, height = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
        // Both sides are compared as signed 64-bit values, so a width above the 32-bit signed
        // range cannot turn negative and match by accident.
        if (int64_t(width) != record.width || int64_t(height) != record.height) {
            error.format("the composite image is %u x %u pixels where the canvas is %d x %d", width,
                         height, record.width, record.height);
            return false;
        }
        // Marks the composite's unit as done although no pixels are read, which keeps the total
        // right, and notices a cancel request before the layers start.
        if (!tracker.stage(1)(1.0)) {
            error = "cancelled";
            return false;
        }
        return readLayers(t, file, record, out, what, tracker, error);
    }
    ktString::CString why;
    if (!ktTiffSupport::readImage(t, ktTiffSupport::Channels::Four, out.composite, why,
                                  tracker.stage(1))) {
        if (tracker.cancelled()) {
            error = "cancelled";
            return false;
        }
        error.format("the composite image cannot be read: %s",
                     file.hadError() ? file.message().asChar() : why.asChar());
        return false;
    }
    // Checked after decoding here, since the image read reports its own size; the other modes
    // compare the tags instead.
    if (out.composite.width != record.width || out.composite.height != record.height) {
        error.format("the composite image is %d x %d pixels where the canvas is %d x %d",
                     out.composite.width, out.composite.height, record.width, record.height);
        return false;
    }
    return readLayers(t, file, record, out, what, tracker, error);
}

} // namespace

// Looks at the signature and the first directory only and decodes no pixels. A TIFF whose first
// directory is damaged counts as NotTiff, and the reason is dropped.
Kind probe(const ktString::IString& path) {
    TiffFile file;
    ktString::CString ignored;
    if (!openForReading(path.asUTF8(), file, ignored))
        return Kind::NotTiff;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    return getBlob(file.get(), ktTiffSupport::kDocumentTag, data, size) ? Kind::Layered
                                                                        : Kind::Plain;
}

bool write(const ktLayeredDocument& document, const ktString::IString& path,
           ktUtil::TaskProgress* progress, ktString::CString& error) {
    error = ktString::CString();
    if (!ktFormatSupport::checkDocument(document, error))
        return false;
    // The SubIFD count is passed as a 16-bit number; 65536 layers would become 0.
    if (document.layers.size() > 0xFFFF) {
        error = "a TIFF file holds at most 65535 layers";
        return false;
    }
    // Progress is counted in written rows, and an empty layer counts 1 for its one-pixel image. A
    // canvas 100 high with one 40-row layer and one empty layer makes 141. This must agree with
    // the stages claimed in writeFile.
    int64_t rows = 0;
    for (const ktDocumentLayer& layer : document.layers)
        rows += layer.image.isEmpty() ? 1 : layer.image.height;
    ProgressTracker tracker(progress, document.width, document.height,
                            int32_t(document.layers.size()), rows + document.height);
    try {
        // The document's own composite is used where it is (its rows read a
        // strip at a time when the document keeps them elsewhere); only a
        // document without one is flattened here.
        ktDocumentImage flattened;
        if (document.composite.isEmpty()) {
            if (document.compositeRows) {
                // Only the size is set: the missing pixels are what tells writeFile to fetch the
                // rows from compositeRows.
                flattened.width = document.width;
                flattened.height = document.height;
            } else {
                flattened = document.flatten();
            }
        }
        // A reference, so `flattened` has to stay alive until the file is written.
        const ktDocumentImage& composite =
            document.composite.isEmpty() ? flattened : document.composite;
        ktAtomicFile file;
        if (!file.begin(path, false)) {
            error = "a temporary file cannot be created beside the file";
            return false;
        }
        if (!writeFile(file.temporaryPath().asChar(), document, composite, tracker, error)) {
            file.abandon();
            return false;
        }
        // Catches a cancel request that arrives after the last strip, when writeFile has already
        // succeeded; the old file must still be kept.
        if (tracker.cancelled()) {
            file.abandon();
            error = "cancelled";
            return false;
        }
        if (!file.commit()) {
            error = "the finished file cannot replace the old one";
            return false;
        }
    } catch (const std::bad_alloc&) {
        error = "not enough memory to write the file";
        return false;
    }
    // Reached only after the commit, so success is not reported for a file that is not yet in
    // place.
    tracker.finish();
    return true;
}

namespace {

// Shared by the three public readers, which differ only in `what`. The work is done on a local
// document that is moved out at the end, so each failure, running out of memory included, leaves
// the caller's document unchanged.
bool readDocument(const ktString::IString& path, ktLayeredDocument& document,
                  ktUtil::TaskProgress* progress, LayeredRead what, ktString::CString& error) {
    error = ktString::CString();
    ktLayeredDocument out;
    bool ok = false;
    try {
        ok = readFile(path.asUTF8(), out, progress, what, error);
    } catch (const std::bad_alloc&) {
        error = "not enough memory to read the file";
    }
    if (!ok)
        return false;
    // Size and layer count are set from what was actually read, for plain and layered files alike.
    out.info.width = out.width;
    out.info.height = out.height;
    out.info.layerCount = int32_t(out.layers.size());
    document = std::move(out);
    // A cancel request that comes too late to stop the read keeps its state, although the result
    // is still true.
    if (progress && !progress->isCancelled())
        progress->setState(0);
    return true;
}

} // namespace

bool read(const ktString::IString& path, ktLayeredDocument& document,
          ktUtil::TaskProgress* progress, ktString::CString& error) {
    return readDocument(path, document, progress, LayeredRead::Whole, error);
}

bool readLayers(const ktString::IString& path, ktLayeredDocument& document,
                ktUtil::TaskProgress* progress, ktString::CString& error) {
    return readDocument(path, document, progress, LayeredRead::Layers, error);
}

bool readLayerPages(const ktString::IString& path, ktLayeredDocument& document,
                    ktUtil::TaskProgress* progress, ktString::CString& error) {
    return readDocument(path, document, progress, LayeredRead::LayerPages, error);
}

// Never enters the layer directories: the layer count comes from the document record alone.
// Everything is gathered in locals, and `image` and `info` are assigned after the last step that
// can fail.
bool readComposite(const ktString::IString& path, ktDocumentImage* image, ImageFileInfo& info,
                   ktString::CString& error, bool keepGrey) {
    error = ktString::CString();
    TiffFile file;
    if (!openForReading(path.asUTF8(), file, error))
        return false;
    TIFF* t = file.get();
    ImageFileInfo read;
    ktTiffSupport::readInfo(t, read);
    uint32_t width = 0, height = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
    // The limits of the full read: the gallery must not show a size that
    // the file will not open at.
    if (!ktTiffSupport::checkSize(width, height, error))
        return false;
    read.width = int32_t(width);
    read.height = int32_t(height);
    // Stands for a plain TIFF; a document record replaces it below.
    read.layerCount = 1;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (getBlob(t, ktTiffSupport::kDocumentTag, data, size)) {
        try {
            ktDataStream in(data, size);
            read.layerCount = int32_t(ktLayerRecords::readDocument(in).layerCount);
        } catch (const ktDataStream::ReadError& e) {
            error.format("the document record is damaged: %s", e.what());
            return false;
        }
    }
    if (image) {
        ktDocumentImage pixels;
        ktString::CString why;
        try {
            const auto channels =
                keepGrey ? ktTiffSupport::Channels::AsStored : ktTiffSupport::Channels::Four;
            if (!ktTiffSupport::readImage(t, channels, pixels, why)) {
                error.format("the TIFF image cannot be read: %s",
                             file.hadError() ? file.message().asChar() : why.asChar());
                return false;
            }
        } catch (const std::bad_alloc&) {
            error = "not enough memory to read the file";
            return false;
        }
        *image = std::move(pixels);
    }
    info = read;
    return true;
}

} // namespace ktLayeredTiff
