#include "Application/FileIO/ktPsdFormat.h"

#include "Application/FileIO/ktDataStream.h"
#include "Application/FileIO/ktDocumentPages.h"
#include "Application/FileIO/ktFilePixels.h"
#include "Application/FileIO/ktFormatSupportPrivate.h"
#include "Application/FileIO/ktPackBitsPrivate.h"
#include "Application/FileIO/ktPsdFormatPrivate.h"
#include "Application/FileIO/ktSaveThreadsPrivate.h"
#include "Components/Base/Utility/ktUtilTaskProgress.h"
#include "Components/Base/Values/ktAtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <emmintrin.h>

namespace ktPsd {

using ktFormatSupport::LayeredRead;
using ktFormatSupport::ProgressTracker;
using ReadError = ktDataStream::ReadError;

namespace {

std::atomic<bool> psdFlatChannelsShared{true};
std::atomic<uint64_t> psdFlatChannelsReused{0};

constexpr uint16_t kResolutionResource = 0x03ED;
constexpr uint16_t kLayerStateResource = 0x0400;
constexpr int32_t kMaxChannels = 56;
/// The least bytes of one layer record: bounds, channel count, blend
/// signature and key, opacity, clipping, flags, filler and extra length.
constexpr size_t kMinLayerRecord = 16 + 2 + 4 + 4 + 4 + 4;

const char* const kDamaged = "the Photoshop document cannot be read";

const char* const kBlendKeys[] = {"norm", "mul ", "lddg", "scrn", "over"};

uint32_t fourcc(const char* k) {
    return uint32_t(uint8_t(k[0])) << 24 | uint32_t(uint8_t(k[1])) << 16 |
           uint32_t(uint8_t(k[2])) << 8 | uint8_t(k[3]);
}

int32_t blendFromKey(uint32_t key) {
    for (int32_t mode = 0; mode < 5; ++mode)
        if (fourcc(kBlendKeys[mode]) == key)
            return mode;
    return kBlendNormal;
}

// ---------------------------------------------------------------- writing

/// One layer ready to be written: bounds in PSD's top-down coordinates and
/// the image whose pixels it holds.
struct PreparedLayer {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    /// The layer's own image, or `coloured` for grey coverage; null when
    /// the layer is empty.
    const ktDocumentImage* source = nullptr;
    ktDocumentImage coloured;
};

/// The layer's bounds and pixels as PSD holds them. Grey coverage (mask and
/// stencil layers) is written as the overlay colour at that coverage.
void prepareLayer(const ktDocumentLayer& layer, int32_t canvasHeight, PreparedLayer& p) {
    p = PreparedLayer();
    if (layer.image.isEmpty())
        return;
    if (layer.image.channels == 1) {
        const uint32_t rgba = layer.overlayColor.toRGBA32();
        ktDocumentImage& image = p.coloured;
        image.x = layer.image.x;
        image.y = layer.image.y;
        image.width = layer.image.width;
        image.height = layer.image.height;
        image.channels = 4;
        image.pixels.resize(size_t(image.width) * image.height * 4);
        for (size_t i = 0; i < layer.image.pixels.size(); ++i) {
            const uint8_t a = layer.image.pixels[i];
            uint8_t* q = &image.pixels[i * 4];
            q[0] = ktFilePixels::premultiply((rgba >> 16) & 0xff, a);
            q[1] = ktFilePixels::premultiply((rgba >> 8) & 0xff, a);
            q[2] = ktFilePixels::premultiply(rgba & 0xff, a);
            q[3] = a;
        }
    }
    const ktDocumentImage& source = layer.image.channels == 1 ? p.coloured : layer.image;
    p.source = &source;
    const auto [x, y] = layer.placedEdges(source);
    p.left = int32_t(x);
    p.right = int32_t(x + source.width);
    p.bottom = int32_t(canvasHeight - y);
    p.top = int32_t(canvasHeight - y - source.height);
}

/// Working memory of one thread of a save, kept from layer to layer: the
/// four channel planes of the largest layer and one file row. Not
/// zero-filled: every byte used is written first.
struct PsdWriteScratch {
    std::unique_ptr<uint8_t[]> planes[4];
    size_t planeCapacity = 0;
    std::unique_ptr<uint8_t[]> row;
    size_t rowCapacity = 0;

    void reserve(size_t planeBytes, size_t rowBytes) {
        if (planeBytes > planeCapacity) {
            for (auto& plane : planes)
                plane.reset();
            for (auto& plane : planes)
                plane.reset(new uint8_t[planeBytes]);
            planeCapacity = planeBytes;
        }
        if (rowBytes > rowCapacity) {
            row.reset(new uint8_t[rowBytes]);
            rowCapacity = rowBytes;
        }
    }
};

/// The encoded bytes of each plane of one value met so far in a save: a
/// plane of the same size and value encodes to the same bytes (the
/// compressor starts afresh for every channel), so it is encoded once.
/// Threads: shared by the threads of one save.
class PsdFlatChannels {
public:
    bool find(int32_t width, int32_t height, uint8_t value, std::vector<uint8_t>& bytes) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Entry& e : entries_)
            if (e.width == width && e.height == height && e.value == value) {
                bytes = e.bytes;
                return true;
            }
        return false;
    }

    void add(int32_t width, int32_t height, uint8_t value, const std::vector<uint8_t>& bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back({width, height, value, bytes});
    }

private:
    struct Entry {
        int32_t width, height;
        uint8_t value;
        std::vector<uint8_t> bytes;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

/// One channel's data as it follows its compression code. A predicted
/// plane is turned into its row differences in place.
std::vector<uint8_t> encodeChannel(uint8_t* plane, int32_t width, int32_t height,
                                   ChannelCompression compression) {
    const size_t count = size_t(width) * size_t(height);
    if (count == 0)
        return {};
    if (compression == ChannelCompression::Raw)
        return std::vector<uint8_t>(plane, plane + count);
    if (compression == ChannelCompression::RunLength) {
        std::vector<uint8_t> counts(size_t(height) * 2), data;
        for (int32_t r = 0; r < height; ++r) {
            const size_t before = data.size();
            ktPackBits::encodeRow(plane + size_t(r) * width, size_t(width), data);
            const size_t n = data.size() - before;
            counts[size_t(r) * 2] = uint8_t(n >> 8);
            counts[size_t(r) * 2 + 1] = uint8_t(n);
        }
        counts.insert(counts.end(), data.begin(), data.end());
        return counts;
    }
    if (compression == ChannelCompression::ZipPredicted) {
        // Each row as differences from the byte before it, taken from a
        // copy of the row so that every difference is of the original
        // bytes (and the loop runs in vector code).
        std::vector<uint8_t> original(static_cast<size_t>(width));
        for (int32_t r = 0; r < height; ++r) {
            uint8_t* row = plane + size_t(r) * width;
            std::memcpy(original.data(), row, size_t(width));
            const uint8_t* from = original.data();
            for (int32_t i = 1; i < width; ++i)
                row[i] = uint8_t(from[i] - from[i - 1]);
        }
    }
    return ktFormatSupport::deflateBytesQuickly(plane, count);
}

/// Splits a row of file pixels (four bytes each) into its red, green, blue
/// and alpha planes: a pixel as one word split by shifts, a loop the
/// compiler turns into vector code.
void psdSplitRow(const uint8_t* file, size_t width, uint8_t* red, uint8_t* green, uint8_t* blue,
                 uint8_t* alpha) {
    for (size_t i = 0; i < width; ++i) {
        uint32_t v;
        std::memcpy(&v, file + i * 4, 4);
        red[i] = uint8_t(v);
        green[i] = uint8_t(v >> 8);
        blue[i] = uint8_t(v >> 16);
        alpha[i] = uint8_t(v >> 24);
    }
}

/// The layer's alpha, red, green and blue channels (straight colour), each
/// encoded; empty for an empty layer.
void encodeLayerChannels(const PreparedLayer& p, ChannelCompression compression,
                         PsdWriteScratch& scratch, PsdFlatChannels& flatChannels,
                         std::vector<uint8_t> (&encoded)[4]) {
    for (auto& channel : encoded)
        channel.clear();
    if (!p.source)
        return;
    const ktDocumentImage& source = *p.source;
    const size_t width = size_t(source.width);
    scratch.reserve(width * size_t(source.height), width * 4);
    uint8_t* file = scratch.row.get();
    for (int32_t r = 0; r < source.height; ++r) {
        ktFilePixels::layerRowToFile(source.row(ktFilePixels::flipRow(r, source.height)), file,
                                     source.width, ktFilePixels::Alpha::Straight);
        const size_t at = size_t(r) * width;
        uint8_t* a = scratch.planes[0].get() + at;
        uint8_t* red = scratch.planes[1].get() + at;
        uint8_t* green = scratch.planes[2].get() + at;
        uint8_t* blue = scratch.planes[3].get() + at;
        psdSplitRow(file, width, red, green, blue, a);
    }
    const size_t count = width * size_t(source.height);
    for (int c = 0; c < 4; ++c) {
        uint8_t* plane = scratch.planes[c].get();
        // All bytes are one value when each equals the one after it.
        const bool flat = compression != ChannelCompression::Raw && count > 0 &&
                          psdFlatChannelsShared.load() &&
                          std::memcmp(plane, plane + 1, count - 1) == 0;
        if (!flat) {
            encoded[c] = encodeChannel(plane, source.width, source.height, compression);
            continue;
        }
        const uint8_t value = plane[0];
        if (flatChannels.find(source.width, source.height, value, encoded[c])) {
            psdFlatChannelsReused.fetch_add(1);
            continue;
        }
        encoded[c] = encodeChannel(plane, source.width, source.height, compression);
        flatChannels.add(source.width, source.height, value, encoded[c]);
    }
}

/// Pascal string of at most 255 bytes, padded so that its length byte and
/// text fill a multiple of `multiple` bytes.
void writePascal(ktDataStream& out, const ktString::CString& text, size_t multiple) {
    size_t n = std::min<size_t>(text.length(), 255);
    // Never cut a UTF-8 sequence in two.
    while (n > 0 && n < text.length() && (uint8_t(text.asChar()[n]) & 0xC0) == 0x80)
        --n;
    out.writeUInt8(uint8_t(n));
    out.writeBytes(text.asChar(), n);
    for (size_t total = n + 1; total % multiple != 0; ++total)
        out.writeUInt8(0);
}

void writeResources(ktDataStream& out, const ktLayeredDocument& d) {
    const size_t lengthAt = out.position();
    out.writeUInt32(0);
    const size_t start = out.position();

    // Resolution: 16.16 fixed pixels per inch or per centimetre.
    const bool cm = d.info.resolutionUnit == 3;
    const float x = d.info.xResolution > 0 ? d.info.xResolution : 72.0f;
    const float y = d.info.yResolution > 0 ? d.info.yResolution : x;
    out.writeBytes("8BIM", 4);
    out.writeUInt16(kResolutionResource);
    out.writeUInt16(0); // empty name, padded
    out.writeUInt32(16);
    out.writeUInt32(uint32_t(std::lround(double(x) * 65536.0)));
    out.writeUInt16(cm ? 2 : 1);
    out.writeUInt16(cm ? 2 : 1);
    out.writeUInt32(uint32_t(std::lround(double(y) * 65536.0)));
    out.writeUInt16(cm ? 2 : 1);
    out.writeUInt16(cm ? 2 : 1);

    if (d.currentLayer >= 0 && d.currentLayer < int32_t(d.layers.size())) {
        out.writeBytes("8BIM", 4);
        out.writeUInt16(kLayerStateResource);
        out.writeUInt16(0);
        out.writeUInt32(2);
        out.writeUInt16(uint16_t(d.currentLayer));
    }
    out.patchUInt32(lengthAt, uint32_t(out.position() - start));
}

/// `encoded`: the layer's four encoded channels.
void writeLayerRecord(ktDataStream& out, const ktDocumentLayer& layer, const PreparedLayer& p,
                      const std::vector<uint8_t>* encoded) {
    out.writeInt32(p.top);
    out.writeInt32(p.left);
    out.writeInt32(p.bottom);
    out.writeInt32(p.right);
    out.writeUInt16(4);
    const int16_t ids[4] = {-1, 0, 1, 2};
    for (int c = 0; c < 4; ++c) {
        out.writeInt16(ids[c]);
        out.writeUInt32(uint32_t(2 + encoded[c].size()));
    }
    out.writeBytes("8BIM", 4);
    const int32_t mode = layer.blendMode >= 0 && layer.blendMode < 5 ? layer.blendMode : 0;
    out.writeBytes(kBlendKeys[mode], 4);
    out.writeUInt8(uint8_t(std::lround(std::clamp(layer.opacity, 0.0f, 1.0f) * 255.0f)));
    out.writeUInt8(0); // base clipping
    out.writeUInt8(uint8_t((layer.preserveTransparency ? 0x01 : 0) | (layer.visible ? 0 : 0x02)));
    out.writeUInt8(0);

    const size_t extraAt = out.position();
    out.writeUInt32(0);
    const size_t extraStart = out.position();
    out.writeUInt32(0); // no layer mask
    out.writeUInt32(0); // no blending ranges
    writePascal(out, layer.name, 4);

    // The Unicode name.
    const ktString::IString wide(layer.name, ktString::UTF8);
    const uint32_t units = wide.length();
    uint32_t length = 4 + units * 2;
    const uint32_t padded = (length + 3) & ~3u;
    out.writeBytes("8BIMluni", 8);
    out.writeUInt32(padded);
    out.writeUInt32(units);
    for (uint32_t i = 0; i < units; ++i)
        out.writeUInt16(wide.asWChar()[i]);
    for (; length < padded; ++length)
        out.writeUInt8(0);

    // The lock: all locked.
    out.writeBytes("8BIMlspf", 8);
    out.writeUInt32(4);
    out.writeUInt32(layer.locked ? 0x80000000u : 0);
    out.patchUInt32(extraAt, uint32_t(out.position() - extraStart));
}

// Rows of a composite kept elsewhere are read this many at a time.
constexpr int32_t kPsdRowsPerBand = 64;

/// Colour laid over white, as the merged image of a layered file holds it:
/// premultiplied colour plus the white showing through (255 - alpha). Every
/// reader of the format takes the white out again; colour kept straight
/// there would come back darkened towards black where it is transparent.
void matteRowOverWhite(uint8_t* fileRow, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        uint8_t* p = fileRow + size_t(x) * 4;
        const uint8_t white = uint8_t(255 - p[3]);
        for (int c = 0; c < 3; ++c)
            p[c] = uint8_t(std::min(255, p[c] + white));
    }
}

/// The other way: the white taken out of matted colour, which becomes
/// premultiplied again (at most its alpha).
void unmatteRowFromWhite(uint8_t* fileRow, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        uint8_t* p = fileRow + size_t(x) * 4;
        const int white = 255 - p[3];
        for (int c = 0; c < 3; ++c)
            p[c] = uint8_t(std::clamp(int(p[c]) - white, 0, int(p[3])));
    }
}

/// False when the rows of `source` cannot be read. `overWhite`: the
/// composite's colour is written matted with white (the merged image of a
/// layered file), else straight.
bool writeImageData(ktDataStream& out, const ktDocumentImage& composite,
                    const ktDocumentRows* source = nullptr, bool overWhite = false) {
    // Run-length planes of red, green, blue and alpha: every row is
    // converted once and packed into the four planes' data; a row like the
    // one before it is packed as that one was.
    const int32_t w = composite.width, h = composite.height;
    const size_t rowBytes = composite.rowBytes();
    std::vector<uint8_t> file(size_t(w) * 4), planes(size_t(w) * 4), data[4];
    std::vector<uint16_t> counts[4];
    size_t lastRow[4] = {};
    for (int c = 0; c < 4; ++c)
        counts[c].reserve(size_t(h));
    // A composite kept elsewhere: a band of rows read at once (bottom row
    // first) and the last row packed kept aside, for the band may move on.
    std::vector<uint8_t> band(source ? size_t(std::min(h, kPsdRowsPerBand)) * rowBytes : 0);
    std::vector<uint8_t> kept(source ? rowBytes : 0);
    int32_t bandFirst = 0, bandCount = 0;
    const uint8_t* previous = nullptr;
    for (int32_t r = 0; r < h; ++r) {
        const int32_t layerRowIndex = ktFilePixels::flipRow(r, h);
        const uint8_t* layerRow = nullptr;
        if (!source) {
            layerRow = composite.row(layerRowIndex);
        } else {
            if (bandCount == 0 || layerRowIndex < bandFirst) {
                bandCount = std::min(layerRowIndex + 1, kPsdRowsPerBand);
                bandFirst = layerRowIndex + 1 - bandCount;
                if (!source->readRows(bandFirst, bandCount, band.data()))
                    return false;
            }
            layerRow = band.data() + size_t(layerRowIndex - bandFirst) * rowBytes;
        }
        if (previous && std::memcmp(previous, layerRow, rowBytes) == 0) {
            for (int c = 0; c < 4; ++c) {
                const size_t n = counts[c].back(), from = lastRow[c], at = data[c].size();
                data[c].resize(at + n);
                std::memcpy(data[c].data() + at, data[c].data() + from, n);
                lastRow[c] = at;
                counts[c].push_back(uint16_t(n));
            }
            continue;
        }
        if (source) {
            std::memcpy(kept.data(), layerRow, rowBytes);
            previous = kept.data();
        } else {
            previous = layerRow;
        }
        ktFilePixels::layerRowToFile(layerRow, file.data(), w,
                                     overWhite ? ktFilePixels::Alpha::Associated
                                               : ktFilePixels::Alpha::Straight);
        if (overWhite)
            matteRowOverWhite(file.data(), w);
        // The row's red, green, blue and alpha planes side by side.
        uint8_t* red = planes.data();
        psdSplitRow(file.data(), size_t(w), red, red + w, red + 2 * size_t(w), red + 3 * size_t(w));
        for (int c = 0; c < 4; ++c) {
            lastRow[c] = data[c].size();
            ktPackBits::encodeRow(planes.data() + size_t(c) * size_t(w), size_t(w), data[c]);
            counts[c].push_back(uint16_t(data[c].size() - lastRow[c]));
        }
    }
    out.writeUInt16(uint16_t(ChannelCompression::RunLength));
    for (const std::vector<uint16_t>& channel : counts)
        for (uint16_t n : channel)
            out.writeUInt16(n);
    for (const std::vector<uint8_t>& channel : data)
        out.writeBytes(channel.data(), channel.size());
    return true;
}

/// How many threads encode layer channels.
ktSaveThreads::Setting psdChannelThreadSetting;
/// The planes of the threads of one save take at most about this much
/// memory: fewer threads share out large layers.
constexpr size_t kPsdThreadPlaneBudget = size_t(256) << 20;

/// Encodes every layer's channels into `data` (four a layer) and writes
/// the layer records; false when cancelled. Each layer's channels are
/// encoded by whichever thread takes it, its record written (and the
/// progress told) in order by the saving thread.
bool writeLayerRecords(ktDataStream& out, const ktLayeredDocument& d,
                       ChannelCompression compression, ProgressTracker& tracker,
                       std::vector<std::vector<uint8_t>>& data) {
    const size_t count = d.layers.size();
    std::unique_ptr<PreparedLayer[]> prepared(new PreparedLayer[count]);
    size_t largest = 0;
    for (const ktDocumentLayer& layer : d.layers)
        largest = std::max(largest, layer.image.pixels.size());
    // Each thread's planes hold as many bytes as its largest layer's pixels.
    const int32_t threads =
        int32_t(std::clamp<size_t>(kPsdThreadPlaneBudget / std::max<size_t>(largest * 4, 1), 1,
                                   size_t(psdChannelThreadSetting.threads())));
    // Working memory by thread index.
    std::vector<std::unique_ptr<PsdWriteScratch>> scratch(static_cast<size_t>(threads));
    PsdFlatChannels flatChannels;
    ktSaveThreads::OrderedJobs jobs(
        [&](uint32_t i, int32_t threadIndex) {
            std::unique_ptr<PsdWriteScratch>& mine = scratch[size_t(threadIndex)];
            if (!mine)
                mine = std::make_unique<PsdWriteScratch>();
            PreparedLayer& p = prepared[i];
            prepareLayer(d.layers[i], d.height, p);
            std::vector<uint8_t> encoded[4];
            encodeLayerChannels(p, compression, *mine, flatChannels, encoded);
            for (size_t c = 0; c < 4; ++c)
                data[size_t(i) * 4 + c] = std::move(encoded[c]);
            // Only the bounds are wanted from here on.
            p.source = nullptr;
            p.coloured = ktDocumentImage();
            return true;
        },
        [&](uint32_t i) {
            writeLayerRecord(out, d.layers[i], prepared[i], data.data() + size_t(i) * 4);
            return tracker.stage(1)(1.0);
        });
    jobs.reset(uint32_t(count));
    return jobs.run(threads);
}

bool writeBody(ktDataStream& out, const ktLayeredDocument& d, ChannelCompression compression,
               ProgressTracker& tracker) {
    out.writeBytes("8BPS", 4);
    out.writeUInt16(1);
    out.writeBytes("\0\0\0\0\0\0", 6);
    out.writeUInt16(4);
    out.writeUInt32(uint32_t(d.height));
    out.writeUInt32(uint32_t(d.width));
    out.writeUInt16(8);
    out.writeUInt16(3); // RGB
    out.writeUInt32(0); // no colour mode data
    writeResources(out, d);

    const size_t sectionAt = out.position();
    out.writeUInt32(0);
    const size_t sectionStart = out.position();
    if (!d.layers.empty()) {
        const size_t infoAt = out.position();
        out.writeUInt32(0);
        const size_t infoStart = out.position();
        // Negative: the composite's alpha channel holds its transparency.
        out.writeInt16(int16_t(-int32_t(d.layers.size())));
        std::vector<std::vector<uint8_t>> data(d.layers.size() * 4);
        if (!writeLayerRecords(out, d, compression, tracker, data))
            return false;
        for (const std::vector<uint8_t>& channel : data) {
            out.writeUInt16(uint16_t(compression));
            out.writeBytes(channel.data(), channel.size());
        }
        if ((out.position() - infoStart) % 2)
            out.writeUInt8(0);
        out.patchUInt32(infoAt, uint32_t(out.position() - infoStart));
        out.writeUInt32(0); // no global layer mask
    }
    out.patchUInt32(sectionAt, uint32_t(out.position() - sectionStart));
    bool written = true;
    const bool overWhite = !d.layers.empty();
    if (!d.composite.isEmpty()) {
        writeImageData(out, d.composite, nullptr, overWhite);
    } else if (d.compositeRows) {
        ktDocumentImage size;
        size.width = d.width;
        size.height = d.height;
        written = writeImageData(out, size, d.compositeRows.get(), overWhite);
    } else {
        writeImageData(out, d.flatten(), nullptr, overWhite);
    }
    return written && out.good() && !tracker.cancelled();
}

// ---------------------------------------------------------------- reading

// Colour modes read: greyscale, indexed, RGB and CMYK.
constexpr uint16_t kModeGrey = 1, kModeIndexed = 2, kModeRgb = 3, kModeCmyk = 4;

struct Header {
    uint16_t channels = 0;
    int32_t width = 0, height = 0;
    uint16_t mode = kModeRgb;
    /// Bytes a sample takes: 1 (8 bits a channel) or 2 (16 bits).
    int32_t sampleBytes = 1;
    /// The colour table of an indexed document: 256 reds, greens, blues.
    std::vector<uint8_t> palette;
};

/// The colour channels of the mode, before any alpha.
int32_t colourChannelsOf(const Header& h) {
    return h.mode == kModeRgb ? 3 : h.mode == kModeCmyk ? 4 : 1;
}

Header readHeader(ktDataStream& in) {
    char signature[4];
    in.readBytes(signature, 4);
    if (std::memcmp(signature, "8BPS", 4) != 0)
        throw ReadError("the file is not a Photoshop document");
    const uint16_t version = in.readUInt16();
    if (version == 2)
        throw ReadError("large Photoshop documents (PSB) are not supported");
    if (version != 1)
        throw ReadError("Photoshop document version " + std::to_string(version) +
                        " is not supported");
    in.skip(6);
    Header h;
    h.channels = in.readUInt16();
    if (h.channels < 1 || h.channels > kMaxChannels)
        throw ReadError(std::to_string(h.channels) + " channels are not possible");
    const uint32_t height = in.readUInt32(), width = in.readUInt32();
    const ktDocumentLimits& limits = ktDocumentLimits::current();
    if (width == 0 || height == 0 || !limits.fits(width, height))
        throw ReadError("a canvas of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels is empty or larger than the largest allowed");
    h.width = int32_t(width);
    h.height = int32_t(height);
    const uint16_t depth = in.readUInt16();
    if (depth != 8 && depth != 16)
        throw ReadError("documents of " + std::to_string(depth) +
                        " bits per channel are not supported; only 8 and 16 bits are");
    h.sampleBytes = depth / 8;
    h.mode = in.readUInt16();
    if (h.mode != kModeGrey && h.mode != kModeIndexed && h.mode != kModeRgb &&
        h.mode != kModeCmyk) {
        static const char* const names[] = {"bitmap", "greyscale",    "indexed", "RGB", "CMYK", "",
                                            "",       "multichannel", "duotone", "Lab"};
        const std::string name =
            h.mode < 10 && *names[h.mode] ? names[h.mode] : "number " + std::to_string(h.mode);
        throw ReadError("the " + name +
                        " colour mode is not supported; only RGB, CMYK, greyscale and "
                        "indexed are");
    }
    if (h.mode == kModeRgb && h.channels < 3)
        throw ReadError("an RGB document needs three channels");
    if (h.mode == kModeCmyk && h.channels < 4)
        throw ReadError("a CMYK document needs four channels");
    if (h.mode == kModeIndexed && depth != 8)
        throw ReadError("an indexed document has 8 bits per pixel");
    return h;
}

/// The end of a section of `length` bytes starting here, checked against
/// the data.
size_t sectionEnd(ktDataStream& in, uint64_t length, const char* what) {
    if (length > in.remaining())
        throw ReadError(std::string("the ") + what + " is longer than the file");
    return in.position() + size_t(length);
}

/// The colour mode data: an indexed document's colour table (768 bytes),
/// nothing that is read for the other modes.
void readColourModeData(ktDataStream& in, Header& h) {
    const size_t end = sectionEnd(in, in.readUInt32(), "colour mode data");
    if (h.mode == kModeIndexed) {
        if (end - in.position() < 768)
            throw ReadError("an indexed document's colour table is shorter than 256 colours");
        h.palette.resize(768);
        in.readBytes(h.palette.data(), h.palette.size());
    }
    in.seek(end);
}

/// The mode's colour planes as red, green and blue, in place: a grey
/// plane stands for all three; CMYK (stored as the paper left, 255 for no
/// ink) becomes the paper left under both its ink and the black; an index
/// becomes its colour of the table.
void colourPlanesToRgb(const Header& h, std::vector<uint8_t>* planes,
                       const std::vector<uint8_t>* colour[3]) {
    if (h.mode == kModeCmyk) {
        const std::vector<uint8_t>& black = planes[3];
        for (int c = 0; c < 3; ++c)
            for (size_t i = 0; i < planes[c].size(); ++i)
                planes[c][i] = uint8_t((unsigned(planes[c][i]) * black[i] + 127) / 255);
    } else if (h.mode == kModeIndexed) {
        planes[1].resize(planes[0].size());
        planes[2].resize(planes[0].size());
        for (size_t i = 0; i < planes[0].size(); ++i) {
            const uint8_t index = planes[0][i];
            planes[1][i] = h.palette[256 + size_t(index)];
            planes[2][i] = h.palette[512 + size_t(index)];
            planes[0][i] = h.palette[index];
        }
    }
    const bool one = h.mode == kModeGrey;
    colour[0] = &planes[0];
    colour[1] = &planes[one ? 0 : 1];
    colour[2] = &planes[one ? 0 : 2];
}

/// Samples of two bytes (big-endian) brought to one, rounded.
void narrowSamples(const std::vector<uint8_t>& wide, std::vector<uint8_t>& plane) {
    for (size_t i = 0; i < plane.size(); ++i) {
        const uint32_t v = uint32_t(wide[2 * i]) << 8 | wide[2 * i + 1];
        plane[i] = uint8_t((v * 255 + 32767) / 65535);
    }
}

/// Resources: the resolution and the current layer.
void readResources(ktDataStream& in, ktLayeredDocument& d, int32_t& currentLayer) {
    const size_t end = sectionEnd(in, in.readUInt32(), "resource section");
    while (in.position() + 12 <= end) {
        char signature[4];
        in.readBytes(signature, 4);
        if (std::memcmp(signature, "8BIM", 4) != 0)
            throw ReadError("a resource has no signature");
        const uint16_t id = in.readUInt16();
        const uint8_t nameLength = in.readUInt8();
        in.skip(size_t(nameLength) + ((nameLength + 1) % 2));
        const uint32_t size = in.readUInt32();
        const size_t dataEnd = sectionEnd(in, size, "resource");
        if (dataEnd > end)
            throw ReadError("a resource runs past its section");
        if (id == kResolutionResource && size >= 16) {
            const float x = float(in.readUInt32()) / 65536.0f;
            const uint16_t xUnit = in.readUInt16();
            in.skip(2);
            const float y = float(in.readUInt32()) / 65536.0f;
            d.info.xResolution = x;
            d.info.yResolution = y;
            d.info.resolutionUnit = xUnit == 2 ? 3 : 2;
        } else if (id == kLayerStateResource && size >= 2) {
            currentLayer = in.readUInt16();
        }
        in.seek(dataEnd);
        if (size % 2 && in.position() < end)
            in.skip(1);
    }
    in.seek(end);
}

/// One decoded plane of `width` x `height` bytes from channel data of
/// `length` bytes (after the compression code), its samples `sampleBytes`
/// wide in the file (two-byte samples are brought to one).
void decodeChannel(ktDataStream& in, uint16_t compression, size_t length, int32_t width,
                   int32_t height, int32_t sampleBytes, std::vector<uint8_t>& plane) {
    const size_t count = size_t(width) * size_t(height);
    plane.assign(count, 0);
    if (count == 0)
        return;
    const size_t rowBytes = size_t(width) * size_t(sampleBytes);
    const size_t total = rowBytes * size_t(height);
    std::vector<uint8_t> wide;
    if (sampleBytes > 1)
        wide.assign(total, 0);
    uint8_t* const target = sampleBytes > 1 ? wide.data() : plane.data();
    switch (compression) {
    case 0:
        if (length < total)
            throw ReadError("raw channel data is shorter than its pixels");
        in.readBytes(target, total);
        break;
    case 1: {
        if (length < size_t(height) * 2)
            throw ReadError("run-length channel data is shorter than its row counts");
        std::vector<uint16_t> counts(static_cast<size_t>(height));
        size_t sum = size_t(height) * 2;
        for (uint16_t& n : counts) {
            n = in.readUInt16();
            sum += n;
        }
        if (sum > length)
            throw ReadError("run-length rows are longer than their channel");
        std::vector<uint8_t> packed;
        for (int32_t r = 0; r < height; ++r) {
            packed.resize(counts[size_t(r)]);
            in.readBytes(packed.data(), packed.size());
            if (ktPackBits::decodeRow(packed.data(), packed.size(), target + size_t(r) * rowBytes,
                                      rowBytes) == 0)
                throw ReadError("a run-length row does not fill its width exactly");
        }
        break;
    }
    case 2:
    case 3: {
        if (length > total + total / 2 + 65536)
            throw ReadError("compressed channel data is longer than its pixels can need");
        std::vector<uint8_t> packed(length);
        in.readBytes(packed.data(), length);
        ktString::CString error;
        if (!ktFormatSupport::inflateExactly(packed.data(), packed.size(), target, total, error))
            throw ReadError(std::string("a channel: ") + error.asChar());
        // Each sample of a predicted row is stored as its difference from
        // the one before, in the sample's own width.
        if (compression == 3 && sampleBytes == 1) {
            for (int32_t r = 0; r < height; ++r) {
                uint8_t* row = target + size_t(r) * rowBytes;
                for (int32_t i = 1; i < width; ++i)
                    row[i] = uint8_t(row[i] + row[i - 1]);
            }
        } else if (compression == 3) {
            for (int32_t r = 0; r < height; ++r) {
                uint8_t* row = target + size_t(r) * rowBytes;
                uint16_t before = uint16_t(row[0] << 8 | row[1]);
                for (int32_t i = 1; i < width; ++i) {
                    uint8_t* at = row + size_t(i) * 2;
                    before = uint16_t(before + (at[0] << 8 | at[1]));
                    at[0] = uint8_t(before >> 8);
                    at[1] = uint8_t(before);
                }
            }
        }
        break;
    }
    default:
        throw ReadError("channel compression " + std::to_string(compression) + " is not supported");
    }
    if (sampleBytes > 1)
        narrowSamples(wide, plane);
}

/// Straight planes (red, green, blue, alpha; grey repeated for a grey
/// document; missing alpha opaque) into layer-order rows: those of a
/// document image, or of pages when `pages` is given (the image is then
/// left alone).
void planesToImage(const std::vector<uint8_t>* colour[3], const std::vector<uint8_t>* alpha,
                   int32_t width, int32_t height, ktDocumentImage& image,
                   ktDocumentPages* pages = nullptr, bool overWhite = false) {
    ktString::CString error;
    if (pages ? !pages->begin(width, height, 4, error) : !image.allocate(width, height, 4, error))
        throw ReadError(error.asChar());
    std::vector<uint8_t> row(size_t(width) * 4);
    for (int32_t r = 0; r < height; ++r) {
        const size_t first = size_t(r) * size_t(width);
        int32_t x = 0;
        // Sixteen pixels at a time: the planes' bytes interleaved, red and
        // green, blue and alpha, then the pairs.
        for (; x + 16 <= width; x += 16) {
            const auto load = [&](const std::vector<uint8_t>& plane) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane.data() + first + x));
            };
            const __m128i a = alpha ? load(*alpha) : _mm_set1_epi8(char(0xFF));
            const __m128i redGreenLow = _mm_unpacklo_epi8(load(*colour[0]), load(*colour[1]));
            const __m128i redGreenHigh = _mm_unpackhi_epi8(load(*colour[0]), load(*colour[1]));
            const __m128i blueAlphaLow = _mm_unpacklo_epi8(load(*colour[2]), a);
            const __m128i blueAlphaHigh = _mm_unpackhi_epi8(load(*colour[2]), a);
            auto* pixels = reinterpret_cast<__m128i*>(row.data() + size_t(x) * 4);
            _mm_storeu_si128(pixels, _mm_unpacklo_epi16(redGreenLow, blueAlphaLow));
            _mm_storeu_si128(pixels + 1, _mm_unpackhi_epi16(redGreenLow, blueAlphaLow));
            _mm_storeu_si128(pixels + 2, _mm_unpacklo_epi16(redGreenHigh, blueAlphaHigh));
            _mm_storeu_si128(pixels + 3, _mm_unpackhi_epi16(redGreenHigh, blueAlphaHigh));
        }
        for (; x < width; ++x) {
            const size_t i = first + size_t(x);
            row[size_t(x) * 4 + 0] = (*colour[0])[i];
            row[size_t(x) * 4 + 1] = (*colour[1])[i];
            row[size_t(x) * 4 + 2] = (*colour[2])[i];
            row[size_t(x) * 4 + 3] = alpha ? (*alpha)[i] : 255;
        }
        const int32_t at = ktFilePixels::flipRow(r, height);
        uint8_t* out = pages ? pages->row(at) : image.row(at);
        if (!out)
            throw std::bad_alloc();
        if (overWhite)
            unmatteRowFromWhite(row.data(), width);
        ktFilePixels::fileRowToLayer(row.data(), out, width,
                                     overWhite ? ktFilePixels::Alpha::Associated
                                               : ktFilePixels::Alpha::Straight);
    }
    if (pages && !pages->finish(error))
        throw std::bad_alloc();
}

struct LayerRecord {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    struct Channel {
        int16_t id;
        uint32_t length;
    };
    std::vector<Channel> channels;
    bool divider = false;
};

void readLayerRecord(ktDataStream& in, LayerRecord& record, ktDocumentLayer& layer) {
    record.top = in.readInt32();
    record.left = in.readInt32();
    record.bottom = in.readInt32();
    record.right = in.readInt32();
    const int64_t width = int64_t(record.right) - record.left;
    const int64_t height = int64_t(record.bottom) - record.top;
    const ktDocumentLimits& limits = ktDocumentLimits::current();
    if (!limits.fits(width, height))
        throw ReadError("a layer of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels is impossible or larger than the largest allowed");
    const uint16_t channels = in.readUInt16();
    if (channels > kMaxChannels)
        throw ReadError("a layer claims " + std::to_string(channels) + " channels");
    record.channels.resize(channels);
    for (LayerRecord::Channel& c : record.channels) {
        c.id = in.readInt16();
        c.length = in.readUInt32();
    }
    char signature[4];
    in.readBytes(signature, 4);
    if (std::memcmp(signature, "8BIM", 4) != 0)
        throw ReadError("a layer record has no blend signature");
    layer.blendMode = blendFromKey(in.readUInt32());
    layer.opacity = float(in.readUInt8()) / 255.0f;
    in.readUInt8(); // clipping
    const uint8_t flags = in.readUInt8();
    layer.preserveTransparency = flags & 0x01 ? 1 : 0;
    layer.visible = (flags & 0x02) == 0;
    in.readUInt8();

    const size_t end = sectionEnd(in, in.readUInt32(), "layer record");
    const size_t maskEnd = sectionEnd(in, in.readUInt32(), "layer mask");
    if (maskEnd > end)
        throw ReadError("a layer mask runs past its record");
    in.seek(maskEnd);
    const size_t rangesEnd = sectionEnd(in, in.readUInt32(), "blending ranges");
    if (rangesEnd > end)
        throw ReadError("blending ranges run past their record");
    in.seek(rangesEnd);
    const uint8_t nameLength = in.readUInt8();
    const size_t namePadded = ((size_t(nameLength) + 1 + 3) & ~size_t(3)) - 1;
    if (in.position() + namePadded > end)
        throw ReadError("a layer name runs past its record");
    std::string name(nameLength, '\0');
    in.readBytes(name.data(), nameLength);
    layer.name = ktString::CString(name.c_str(), uint32_t(std::min<size_t>(name.size(), 127)));
    in.skip(namePadded - nameLength);

    while (in.position() + 12 <= end) {
        char sig[4];
        in.readBytes(sig, 4);
        if (std::memcmp(sig, "8BIM", 4) != 0 && std::memcmp(sig, "8B64", 4) != 0)
            throw ReadError("additional layer data has no signature");
        const uint32_t key = in.readUInt32();
        const uint32_t length = in.readUInt32();
        const size_t blockEnd = sectionEnd(in, length, "additional layer data");
        if (blockEnd > end)
            throw ReadError("additional layer data runs past its record");
        if (key == fourcc("luni") && length >= 4) {
            const uint32_t units = in.readUInt32();
            if (units > (length - 4) / 2)
                throw ReadError("a Unicode layer name is longer than its block");
            std::u16string wide(units, u'\0');
            for (char16_t& u : wide)
                u = char16_t(in.readUInt16());
            const ktString::IString text(wide.c_str(), units);
            const char* utf8 = text.asUTF8();
            size_t n = std::strlen(utf8);
            while (n > 127 || (n > 0 && n < std::strlen(utf8) && (uint8_t(utf8[n]) & 0xC0) == 0x80))
                --n;
            layer.name = ktString::CString(utf8, uint32_t(n));
        } else if (key == fourcc("lsct") && length >= 4) {
            record.divider = in.readUInt32() != 0; // a group folder or its end
        } else if (key == fourcc("lspf") && length >= 4) {
            layer.locked = (in.readUInt32() & 0x80000000u) != 0;
        }
        in.seek(blockEnd);
    }
    in.seek(end);
}

struct Parsed {
    Header header;
    bool hasLayerSection = false;
    bool mergedAlpha = false;
};

/// The layers of the layer section, bottom first.
void readLayers(ktDataStream& in, const Header& h, ktLayeredDocument& d, Parsed& parsed,
                ProgressTracker*& tracker, ktUtil::TaskProgress* progress,
                std::unique_ptr<ProgressTracker>& owned, bool intoPages) {
    const size_t sectionEnd_ = sectionEnd(in, in.readUInt32(), "layer section");
    if (sectionEnd_ == in.position())
        return;
    const size_t infoEnd = sectionEnd(in, in.readUInt32(), "layer information");
    if (infoEnd > sectionEnd_)
        throw ReadError("the layer information runs past its section");
    if (infoEnd == in.position()) {
        in.seek(sectionEnd_);
        return;
    }
    const int16_t signedCount = in.readInt16();
    parsed.mergedAlpha = signedCount < 0;
    const uint32_t count = uint32_t(std::abs(int32_t(signedCount)));
    if (count > (infoEnd - in.position()) / kMinLayerRecord ||
        count > uint32_t(ktDocumentLimits::current().maxLayers))
        throw ReadError("the document claims " + std::to_string(count) +
                        " layers, more than its layer section holds");
    parsed.hasLayerSection = count > 0;
    owned = std::make_unique<ProgressTracker>(progress, h.width, h.height, int32_t(count),
                                              int64_t(count) + 1);
    tracker = owned.get();

    std::vector<LayerRecord> records(count);
    std::vector<ktDocumentLayer> layers(count);
    for (uint32_t i = 0; i < count; ++i)
        readLayerRecord(in, records[i], layers[i]);

    uint64_t budget = 0;
    // The mode's colour channels, then alpha.
    const int32_t colourChannels = colourChannelsOf(h);
    const int alphaSlot = 4;
    std::vector<uint8_t> planes[5];
    for (uint32_t i = 0; i < count; ++i) {
        const LayerRecord& r = records[i];
        const int32_t width = r.right - r.left, height = r.bottom - r.top;
        bool have[5] = {false, false, false, false, false};
        for (const LayerRecord::Channel& c : r.channels) {
            const size_t end = sectionEnd(in, c.length, "channel");
            if (end > infoEnd)
                throw ReadError("channel data runs past the layer information");
            if (c.length < 2) {
                in.seek(end);
                continue;
            }
            const uint16_t compression = in.readUInt16();
            // Alpha (-1) and the colour channels of the mode; masks and
            // extra channels are skipped.
            const int slot = c.id == -1                             ? alphaSlot
                             : (c.id >= 0 && c.id < colourChannels) ? c.id
                                                                    : -1;
            if (slot >= 0 && width > 0 && height > 0) {
                budget += uint64_t(width) * uint64_t(height) * uint64_t(h.sampleBytes);
                ktString::CString error;
                if (!ktFormatSupport::withinBudget(budget, error))
                    throw ReadError(error.asChar());
                decodeChannel(in, compression, c.length - 2, width, height, h.sampleBytes,
                              planes[slot]);
                have[slot] = true;
            }
            in.seek(end);
        }
        ktDocumentLayer& layer = layers[i];
        if (width > 0 && height > 0) {
            // A missing colour channel is black; in CMYK, no ink.
            for (int c = 0; c < colourChannels; ++c)
                if (!have[c])
                    planes[c].assign(size_t(width) * height, h.mode == kModeCmyk ? 255 : 0);
            const std::vector<uint8_t>* colour[3] = {};
            colourPlanesToRgb(h, planes, colour);
            // A layer's pixels sit at its own (0, 0); the offset places them.
            std::shared_ptr<ktDocumentPages> pages =
                intoPages ? std::make_shared<ktDocumentPages>(0, 0) : nullptr;
            planesToImage(colour, have[alphaSlot] ? &planes[alphaSlot] : nullptr, width, height,
                          layer.image, pages.get());
            layer.pages = std::move(pages);
            layer.offsetX = float(r.left);
            layer.offsetY = float(h.height - r.bottom);
        }
        if (!tracker->stage(1)(1.0))
            throw ReadError("cancelled");
    }
    for (uint32_t i = 0; i < count; ++i)
        if (!records[i].divider)
            d.layers.push_back(std::move(layers[i]));
    in.seek(sectionEnd_);
}

/// `overWhite`: the colour is matted with white (the merged image of a
/// layered file) and comes back straight of it where there is alpha.
void readImageData(ktDataStream& in, const Header& h, bool alphaFromExtraChannel,
                   ktDocumentImage& composite, bool overWhite = false) {
    const uint16_t compression = in.readUInt16();
    if (compression > 1)
        throw ReadError("image data compression " + std::to_string(compression) +
                        " is not supported");
    const int32_t colourChannels = colourChannelsOf(h);
    const bool alpha = alphaFromExtraChannel && h.channels > colourChannels;
    const int32_t used = colourChannels + (alpha ? 1 : 0);
    const size_t plane = size_t(h.width) * size_t(h.height);
    const size_t rowBytes = size_t(h.width) * size_t(h.sampleBytes);
    const size_t planeBytes = rowBytes * size_t(h.height);
    std::vector<uint8_t> planes[5];
    std::vector<uint16_t> counts;
    if (compression == 1) {
        const size_t rows = size_t(h.channels) * size_t(h.height);
        if (rows * 2 > in.remaining())
            throw ReadError("the image data is shorter than its row counts");
        counts.resize(rows);
        for (uint16_t& n : counts)
            n = in.readUInt16();
    } else if (planeBytes * size_t(used) > in.remaining()) {
        throw ReadError("the image data is shorter than its pixels");
    }
    std::vector<uint8_t> packed, wide;
    for (int32_t c = 0; c < used; ++c) {
        // Alpha, when there is one, follows the colour channels.
        std::vector<uint8_t>& into = planes[c < colourChannels ? c : 4];
        into.resize(plane);
        if (h.sampleBytes > 1)
            wide.resize(planeBytes);
        uint8_t* const target = h.sampleBytes > 1 ? wide.data() : into.data();
        if (compression == 0) {
            in.readBytes(target, planeBytes);
        } else {
            for (int32_t r = 0; r < h.height; ++r) {
                packed.resize(counts[size_t(c) * size_t(h.height) + size_t(r)]);
                in.readBytes(packed.data(), packed.size());
                if (ktPackBits::decodeRow(packed.data(), packed.size(),
                                          target + size_t(r) * rowBytes, rowBytes) == 0)
                    throw ReadError("a run-length row of the image data does not fill its width");
            }
        }
        if (h.sampleBytes > 1)
            narrowSamples(wide, into);
    }
    const std::vector<uint8_t>* colour[3] = {};
    colourPlanesToRgb(h, planes, colour);
    planesToImage(colour, alpha ? &planes[4] : nullptr, h.width, h.height, composite, nullptr,
                  overWhite && alpha);
}

/// Checks that the image data holds the bytes its header and row counts
/// ask for, without decoding them: the picture of a file read for its
/// layers is made again from the layers.
void skipImageData(ktDataStream& in, const Header& h, bool alphaFromExtraChannel) {
    const uint16_t compression = in.readUInt16();
    if (compression > 1)
        throw ReadError("image data compression " + std::to_string(compression) +
                        " is not supported");
    const size_t plane = size_t(h.width) * size_t(h.height) * size_t(h.sampleBytes);
    if (compression == 0) {
        const int32_t colourChannels = colourChannelsOf(h);
        const bool alpha = alphaFromExtraChannel && h.channels > colourChannels;
        if (plane * size_t(colourChannels + (alpha ? 1 : 0)) > in.remaining())
            throw ReadError("the image data is shorter than its pixels");
        return;
    }
    const size_t rows = size_t(h.channels) * size_t(h.height);
    if (rows * 2 > in.remaining())
        throw ReadError("the image data is shorter than its row counts");
    uint64_t total = 0;
    for (size_t r = 0; r < rows; ++r)
        total += in.readUInt16();
    if (total > in.remaining())
        throw ReadError("the image data is shorter than its rows");
}

void readBody(ktDataStream& in, ktLayeredDocument& d, ktUtil::TaskProgress* progress,
              LayeredRead what) {
    const bool withComposite = what == LayeredRead::Whole;
    Parsed parsed;
    Header h = readHeader(in);
    readColourModeData(in, h);
    parsed.header = h;
    d.width = h.width;
    d.height = h.height;
    int32_t current = -1;
    readResources(in, d, current);

    std::unique_ptr<ProgressTracker> owned;
    ProgressTracker* tracker = nullptr;
    readLayers(in, h, d, parsed, tracker, progress, owned, what == LayeredRead::LayerPages);
    if (!tracker) {
        owned = std::make_unique<ProgressTracker>(progress, h.width, h.height, 1, 1);
        tracker = owned.get();
    }

    // Without layers the fourth (or second) channel is the picture's
    // transparency as well.
    if (withComposite || d.layers.empty())
        readImageData(in, h, parsed.mergedAlpha || !parsed.hasLayerSection, d.composite,
                      !d.layers.empty());
    else
        skipImageData(in, h, parsed.mergedAlpha || !parsed.hasLayerSection);
    if (d.layers.empty()) {
        d.layers.resize(1);
        d.layers[0].image = d.composite;
        if (!withComposite)
            d.composite = ktDocumentImage();
        current = 0;
    }
    d.currentLayer =
        current >= 0 && current < int32_t(d.layers.size()) ? current : int32_t(d.layers.size()) - 1;
    d.info.width = d.width;
    d.info.height = d.height;
    d.info.layerCount = int32_t(d.layers.size());
    if (!tracker->stage(1)(1.0))
        throw ReadError("cancelled");
}

bool checkWritable(const ktLayeredDocument& document, ktString::CString& error) {
    if (!ktFormatSupport::checkDocument(document, error))
        return false;
    if (document.layers.size() > 0x7FFF) {
        error = "a Photoshop document holds at most 32767 layers";
        return false;
    }
    return true;
}

} // namespace

bool hasSignature(const ktString::IString& path) {
    uint8_t head[4];
    return ktFormatSupport::readHead(path.asUTF8(), head, 4) && std::memcmp(head, "8BPS", 4) == 0;
}

bool write(const ktLayeredDocument& document, const ktString::IString& path,
           ktUtil::TaskProgress* progress, ktString::CString& error,
           ChannelCompression compression) {
    error = ktString::CString();
    if (!checkWritable(document, error))
        return false;
    ProgressTracker tracker(progress, document.width, document.height,
                            int32_t(document.layers.size()), int64_t(document.layers.size()));
    return ktFormatSupport::writeDocumentFile(path, tracker, error, [&](ktDataStream& out) {
        return writeBody(out, document, compression, tracker);
    });
}

void setChannelThreads(int32_t threads) {
    psdChannelThreadSetting.set(threads);
}

void shareFlatChannels(bool on) {
    psdFlatChannelsShared.store(on);
}

uint64_t flatChannelsReused() {
    return psdFlatChannelsReused.load();
}

bool writeToMemory(const ktLayeredDocument& document, std::vector<uint8_t>& bytes,
                   ktString::CString& error, ChannelCompression compression) {
    error = ktString::CString();
    if (!checkWritable(document, error))
        return false;
    ProgressTracker tracker(nullptr, 0, 0, 0, 1);
    return ktFormatSupport::writeDocumentMemory(bytes, error, [&](ktDataStream& out) {
        return writeBody(out, document, compression, tracker);
    });
}

namespace {

bool psdReadFileAs(const ktString::IString& path, ktLayeredDocument& document,
                   ktUtil::TaskProgress* progress, ktString::CString& error, LayeredRead what) {
    error = ktString::CString();
    return ktFormatSupport::readDocumentFile(
        path, document, progress, error, kDamaged,
        [what](ktDataStream& in, ktLayeredDocument& d, ktUtil::TaskProgress* p) {
            readBody(in, d, p, what);
        });
}

} // namespace

bool read(const ktString::IString& path, ktLayeredDocument& document,
          ktUtil::TaskProgress* progress, ktString::CString& error) {
    return psdReadFileAs(path, document, progress, error, LayeredRead::Whole);
}

bool readLayers(const ktString::IString& path, ktLayeredDocument& document,
                ktUtil::TaskProgress* progress, ktString::CString& error) {
    return psdReadFileAs(path, document, progress, error, LayeredRead::Layers);
}

bool readLayerPages(const ktString::IString& path, ktLayeredDocument& document,
                    ktUtil::TaskProgress* progress, ktString::CString& error) {
    return psdReadFileAs(path, document, progress, error, LayeredRead::LayerPages);
}

bool readFromMemory(const uint8_t* data, size_t size, ktLayeredDocument& document,
                    ktString::CString& error) {
    error = ktString::CString();
    ktDataStream in(data, size);
    return ktFormatSupport::readDocument(
        in, document, nullptr, error, kDamaged,
        [](ktDataStream& stream, ktLayeredDocument& d, ktUtil::TaskProgress* p) {
            readBody(stream, d, p, LayeredRead::Whole);
        });
}

bool readInfo(const ktString::IString& path, ImageFileInfo& info, ktString::CString& error) {
    error = ktString::CString();
    ImageFileInfo read;
    const bool ok = ktFormatSupport::readFileWith(path, error, kDamaged, [&](ktDataStream& in) {
        const Header h = readHeader(in);
        in.seek(sectionEnd(in, in.readUInt32(), "colour mode data"));
        ktLayeredDocument d;
        int32_t current = -1;
        readResources(in, d, current);
        read = d.info;
        read.width = h.width;
        read.height = h.height;
        read.layerCount = 1;
        const size_t layerEnd = sectionEnd(in, in.readUInt32(), "layer section");
        if (layerEnd > in.position() + 6) {
            in.readUInt32();
            read.layerCount = std::max(1, std::abs(int32_t(in.readInt16())));
        }
    });
    if (ok)
        info = read;
    return ok;
}

} // namespace ktPsd
