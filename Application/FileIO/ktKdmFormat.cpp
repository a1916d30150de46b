/*
 * Writes and reads a KDM document as one stream: a header with canvas, resolution, colour and
 * texts, then for each layer a record block, a text block and its pixels in deflated groups of
 * rows. The order of fields in writeBody is followed step for step by readHeader, readBody and
 * readPixels, so a change on one side needs the same change on the other. While reading, damage
 * and a cancel both leave readBody as a ReadError; writeBody answers false instead.
 */
#include "Application/FileIO/ktKdmFormat.h"

#include "Application/FileIO/ktDataStream.h"
#include "Application/FileIO/ktFilePixels.h"
#include "Application/FileIO/ktFormatSupportPrivate.h"
#include "Application/FileIO/ktLayerRecords.h"
#include "Components/Base/Utility/ktUtilTaskProgress.h"
#include "Components/Base/Values/ktAtomicFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace ktKdm {

using ktFormatSupport::ProgressTracker;
using ReadError = ktDataStream::ReadError;

namespace {

/// Rows of one pixel block.
constexpr int32_t kBlockRows = 64;
constexpr uint32_t kMaxInfoText = ktFormatSupport::kMaxInfoTextBytes;
constexpr uint32_t kMaxNote = ktFormatSupport::kMaxNoteBytes;
// These caps are handed to readBlock: 1u << 21 is 2 MiB for a layer record and 1u << 24 is 16 MiB
// for a text record.
constexpr uint32_t kMaxLayerRecord = 1u << 21;
constexpr uint32_t kMaxTextRecord = 1u << 24;
/// The least a layer takes: its two record lengths and its block count.
constexpr size_t kMinLayerBytes = 12;
const char* const kDamaged = "the KDM file is damaged";

// The order is part of the file layout: writeBody and readHeader both walk this array, so moving
// or inserting an entry shifts the texts of files already written.
ktString::CString ImageFileInfo::*const kInfoTexts[] = {
    &ImageFileInfo::artist,       &ImageFileInfo::description, &ImageFileInfo::dateTime,
    &ImageFileInfo::copyright,    &ImageFileInfo::make,        &ImageFileInfo::model,
    &ImageFileInfo::documentName, &ImageFileInfo::pageName,
};

// Rounds up, so 130 rows need (130 + 63) / 64 = 3 blocks of 64, 64 and 2 rows; an empty image has
// none.
int32_t blockCount(const ktDocumentImage& image) {
    return image.isEmpty() ? 0 : (image.height + kBlockRows - 1) / kBlockRows;
}

/// The largest stored size a block of `expanded` bytes can honestly have.
uint64_t storedLimit(uint64_t expanded) {
    // Deflate can lengthen data that does not compress, hence the margin: 4096 bytes allow 4096 +
    // 2048 + 65536 = 71680.
    return expanded + expanded / 2 + 65536;
}

bool writeBody(ktDataStream& out, const ktLayeredDocument& d, ProgressTracker& tracker) {
    out.writeBytes(kMagic, 4);
    out.writeUInt16(kVersion);
    out.writeUInt32(uint32_t(d.width));
    out.writeUInt32(uint32_t(d.height));
    out.writeFloat(d.info.xResolution);
    out.writeFloat(d.info.yResolution);
    out.writeUInt8(uint8_t(d.info.resolutionUnit));
    out.writeUInt32(uint32_t(d.layers.size()));
    out.writeInt32(d.currentLayer);
    ktLayerRecords::writeColor(out, d.background);
    out.writeText(d.note);
    for (auto field : kInfoTexts)
        out.writeText(d.info.*field);

    for (const ktDocumentLayer& layer : d.layers) {
        const std::vector<uint8_t> record = ktLayerRecords::writeLayer(layer);
        out.writeBlock(record.data(), uint32_t(record.size()));
        if (layer.text) {
            const std::vector<uint8_t> text = ktLayerRecords::writeText(*layer.text);
            out.writeBlock(text.data(), uint32_t(text.size()));
        } else {
            // A zero length stands for the absent text; readBody reads this place as a block and
            // takes an empty one to mean no text.
            out.writeUInt32(0);
        }
        const ktDocumentImage& image = layer.image;
        const int32_t blocks = blockCount(image);
        out.writeUInt32(uint32_t(blocks));
        const ktFormatSupport::StepProgress step =
            tracker.stage(image.isEmpty() ? 1 : image.height);
        if (blocks == 0 && !step(1.0))
            return false;
        // The whole layer is converted to file order at once, so each block below is a plain slice
        // of this buffer, at the cost of a second full copy in memory.
        const std::vector<uint8_t> rows =
            blocks ? ktFilePixels::toFileRows(image, ktFilePixels::Alpha::Associated)
                   : std::vector<uint8_t>();
        for (int32_t b = 0; b < blocks; ++b) {
            const int32_t top = b * kBlockRows;
            const int32_t count = std::min(kBlockRows, image.height - top);
            const size_t expanded = size_t(count) * image.rowBytes();
            const std::vector<uint8_t> stored = ktFormatSupport::deflateBytes(
                rows.data() + size_t(top) * image.rowBytes(), expanded);
            // Both sizes go before the data so that readPixels can check them before it inflates
            // the block.
            out.writeUInt32(uint32_t(stored.size()));
            out.writeUInt32(uint32_t(expanded));
            out.writeBytes(stored.data(), stored.size());
            if (!out.good() || !step(double(top + count) / image.height))
                return false;
        }
    }
    return out.good();
}

// The size comes from the layer's record in box, and the block count and both lengths of each
// block have to agree with it; a mismatch throws instead of leaving rows unfilled.
void readPixels(ktDataStream& in, const ktLayerRecords::ImageBox& box, ktDocumentImage& image,
                uint32_t layerNumber) {
    const uint32_t blocks = in.readUInt32();
    ktString::CString error;
    if (box.width == 0) {
        if (blocks != 0)
            throw ReadError("layer " + std::to_string(layerNumber) +
                            " has pixel blocks where its record says it has no pixels");
        image = ktDocumentImage();
        image.channels = box.channels;
        return;
    }
    const uint32_t expectedBlocks = uint32_t((box.height + kBlockRows - 1) / kBlockRows);
    if (blocks != expectedBlocks)
        throw ReadError("layer " + std::to_string(layerNumber) + " has " + std::to_string(blocks) +
                        " pixel blocks where its size needs " + std::to_string(expectedBlocks));
    if (!image.allocate(box.width, box.height, box.channels, error))
        throw ReadError(error.asChar());
    image.x = box.x;
    image.y = box.y;
    const size_t rowBytes = image.rowBytes();
    std::vector<uint8_t> stored, rows;
    for (uint32_t b = 0; b < blocks; ++b) {
        const int32_t top = int32_t(b) * kBlockRows;
        const int32_t count = std::min(kBlockRows, box.height - top);
        // For the last block of a 130-row layer this covers 2 rows, not 64. The 64-bit product
        // cannot wrap round to a value that happens to match the 32-bit length in the file.
        const uint64_t need = uint64_t(count) * rowBytes;
        const uint32_t storedSize = in.readUInt32();
        const uint32_t expanded = in.readUInt32();
        if (expanded != need)
            throw ReadError("a pixel block of layer " + std::to_string(layerNumber) +
                            " expands to " + std::to_string(expanded) +
                            " bytes where its rows need " + std::to_string(need));
        // Both limits are tested before the resize, which would otherwise allocate whatever length
        // the file claims, up to 4 GiB.
        if (storedSize > storedLimit(need) || storedSize > in.remaining())
            throw ReadError("a pixel block of layer " + std::to_string(layerNumber) +
                            " is longer than the file or its rows allow");
        stored.resize(storedSize);
        in.readBytes(stored.data(), storedSize);
        rows.resize(size_t(need));
        if (!ktFormatSupport::inflateExactly(stored.data(), stored.size(), rows.data(), rows.size(),
                                             error))
            throw ReadError("a pixel block of layer " + std::to_string(layerNumber) + ": " +
                            error.asChar());
        for (int32_t r = 0; r < count; ++r) {
            const uint8_t* fileRow = rows.data() + size_t(r) * rowBytes;
            // The sum top + r counts file rows across blocks, so r = 1 in block b = 2 is row 129;
            // flipRow turns that into the layer's own row.
            uint8_t* layerRow = image.row(ktFilePixels::flipRow(top + r, image.height));
            if (image.channels == 4)
                ktFilePixels::fileRowToLayer(fileRow, layerRow, image.width,
                                             ktFilePixels::Alpha::Associated);
            else
                std::memcpy(layerRow, fileRow, rowBytes);
        }
    }
}

/// The header up to the layers; the layer count is returned.
uint32_t readHeader(ktDataStream& in, ktLayeredDocument& d) {
    char magic[4];
    in.readBytes(magic, 4);
    if (std::memcmp(magic, kMagic, 4) != 0)
        throw ReadError("the file is not a KDM document");
    const uint16_t version = in.readUInt16();
    if (version == 0 || version > kVersion)
        throw ReadError("the KDM layout version " + std::to_string(version) +
                        " is newer than this program reads (" + std::to_string(kVersion) + ")");
    const uint32_t width = in.readUInt32(), height = in.readUInt32();
    const ktDocumentLimits& limits = ktDocumentLimits::current();
    if (width == 0 || height == 0 || !limits.fits(width, height))
        throw ReadError("a canvas of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels is empty or larger than the largest allowed");
    d.width = int32_t(width);
    d.height = int32_t(height);
    const float xres = in.readFloat(), yres = in.readFloat();
    // A resolution that is NaN, infinite, zero or negative becomes 0, and a unit outside 1 to 3
    // becomes 2, so bad values here do not stop the document from opening.
    d.info.xResolution = std::isfinite(xres) && xres > 0 ? xres : 0.0f;
    d.info.yResolution = std::isfinite(yres) && yres > 0 ? yres : 0.0f;
    const uint8_t unit = in.readUInt8();
    d.info.resolutionUnit = unit >= 1 && unit <= 3 ? unit : 2;
    const uint32_t layers = in.readUInt32();
    // Bounds the later resize of d.layers: with 1200 bytes left, no more than 1200 / 12 = 100
    // layers are accepted, whatever the count says.
    if (layers > uint32_t(limits.maxLayers) || layers > in.remaining() / kMinLayerBytes)
        throw ReadError("the document claims " + std::to_string(layers) +
                        " layers, more than the file can hold");
    const int32_t current = in.readInt32();
    // An index of -1 is kept; others outside the list fall back to the last layer. With 3 layers,
    // 5 becomes 2, and with none, 0 becomes -1. The int64_t keeps the comparison signed, so -1 is
    // not taken for a huge number.
    d.currentLayer = current >= -1 && current < int64_t(layers) ? current : int32_t(layers) - 1;
    d.background = ktLayerRecords::readColor(in, "background colour");
    d.note = in.readText(kMaxNote);
    for (auto field : kInfoTexts)
        d.info.*field = in.readText(kMaxInfoText);
    d.info.width = d.width;
    d.info.height = d.height;
    d.info.layerCount = int32_t(layers);
    return layers;
}

void readBody(ktDataStream& in, ktLayeredDocument& d, ktUtil::TaskProgress* progress) {
    const uint32_t layers = readHeader(in, d);
    // One layer is one step here, whereas writing counts rows.
    ProgressTracker tracker(progress, d.width, d.height, int32_t(layers), layers);
    uint64_t budget = 0;
    d.layers.resize(layers);
    for (uint32_t i = 0; i < layers; ++i) {
        ktDocumentLayer& layer = d.layers[i];
        ktLayerRecords::ImageBox box;
        const std::vector<uint8_t> record = in.readBlock(kMaxLayerRecord);
        // The record is parsed from a stream of its own, so its parser cannot run on into the text
        // or the pixels, and the outer stream already stands behind the record.
        ktDataStream recordIn(record.data(), record.size());
        ktLayerRecords::readLayer(recordIn, layer, box);
        const std::vector<uint8_t> text = in.readBlock(kMaxTextRecord);
        if (box.hasText != !text.empty())
            throw ReadError("the text of layer " + std::to_string(i + 1) +
                            " does not match its record");
        if (box.hasText) {
            ktDataStream textIn(text.data(), text.size());
            layer.text = ktLayerRecords::readText(textIn);
        }
        // Adds up the unpacked bytes of the layers so far: two layers of 1000 x 1000 with 4
        // channels give 8,000,000. The sum is checked before readPixels allocates, so many modest
        // layers cannot pass the limit together.
        budget += uint64_t(box.width) * uint64_t(box.height) * uint64_t(box.channels);
        ktString::CString error;
        if (!ktFormatSupport::withinBudget(budget, error))
            throw ReadError(error.asChar());
        readPixels(in, box, layer.image, i + 1);
        // A cancel leaves by the same exception as damage, with the layers after this one unread.
        if (!tracker.stage(1)(1.0))
            throw ReadError("cancelled");
    }
    // A count that disagrees with the data is damage, not a shorter
    // document: a save would otherwise replace the file with fewer layers.
    if (in.remaining() != 0)
        throw ReadError("the file holds " + std::to_string(in.remaining()) + " bytes past its " +
                        std::to_string(layers) + " layers");
}

// An empty layer counts as 1 to match the single step writeBody opens for it: layers of 100 and 50
// rows and an empty one give 151.
int64_t totalRows(const ktLayeredDocument& d) {
    int64_t rows = 0;
    for (const ktDocumentLayer& layer : d.layers)
        rows += layer.image.isEmpty() ? 1 : layer.image.height;
    return rows;
}

} // namespace

// A failed readHead ends the test before memcmp, which would otherwise look at unset bytes.
bool hasSignature(const ktString::IString& path) {
    uint8_t head[4];
    return ktFormatSupport::readHead(path.asUTF8(), head, 4) && std::memcmp(head, kMagic, 4) == 0;
}

bool write(const ktLayeredDocument& document, const ktString::IString& path,
           ktUtil::TaskProgress* progress, ktString::CString& error) {
    error = ktString::CString();
    // A document that fails the check is turned away before writeDocumentFile is reached, so an
    // existing file is not touched.
    if (!ktFormatSupport::checkDocument(document, error))
        return false;
    ProgressTracker tracker(progress, document.width, document.height,
                            int32_t(document.layers.size()), totalRows(document));
    return ktFormatSupport::writeDocumentFile(
        path, tracker, error, [&](ktDataStream& out) { return writeBody(out, document, tracker); });
}

bool writeToMemory(const ktLayeredDocument& document, std::vector<uint8_t>& bytes,
                   ktString::CString& error) {
    error = ktString::CString();
    if (!ktFormatSupport::checkDocument(document, error))
        return false;
    ProgressTracker tracker(nullptr, 0, 0, 0, totalRows(document));
    return ktFormatSupport::writeDocumentMemory(
        bytes, error, [&](ktDataStream& out) { return writeBody(out, document, tracker); });
}

bool read(const ktString::IString& path, ktLayeredDocument& document,
          ktUtil::TaskProgress* progress, ktString::CString& error) {
    error = ktString::CString();
    return ktFormatSupport::readDocumentFile(path, document, progress, error, kDamaged, readBody);
}

bool readFromMemory(const uint8_t* data, size_t size, ktLayeredDocument& document,
                    ktString::CString& error) {
    error = ktString::CString();
    ktDataStream in(data, size);
    // Runs the same readBody as the file route, so the same checks apply to bytes in memory; the
    // null means no progress.
    return ktFormatSupport::readDocument(in, document, nullptr, error, kDamaged, readBody);
}

bool readInfo(const ktString::IString& path, ImageFileInfo& info, ktString::CString& error) {
    error = ktString::CString();
    ImageFileInfo read;
    // Only the header is parsed, so the layer data may still be damaged when this succeeds. The
    // result is gathered in a local and copied on success, which leaves info as it was after a
    // failure.
    const bool ok = ktFormatSupport::readFileWith(path, error, kDamaged, [&](ktDataStream& in) {
        ktLayeredDocument d;
        const uint32_t layers = readHeader(in, d);
        // The one disagreement the header alone shows: no layers, yet data.
        if (layers == 0 && in.remaining() != 0)
            throw ReadError("the file holds " + std::to_string(in.remaining()) +
                            " bytes past its 0 layers");
        read = d.info;
    });
    if (ok)
        info = read;
    return ok;
}

} // namespace ktKdm
