/*
 * Turns a layered document's attributes into separate byte records and back, one write and read
 * pair per kind: document, note, layer and text. Each writer fills its own stream and hands over
 * the bytes; each reader takes fields from a stream in the order its writer put them, so the two
 * halves of a pair must change together. Flags in the document and layer records say whether a
 * note or text record goes with them, and the caller acts on those flags. Values read pass through
 * small checking helpers that either throw or bring them into range. Pixels are not handled here,
 * only the box that describes them.
 */
#include "Application/FileIO/ktLayerRecords.h"

#include "Application/FileIO/ktDataStream.h"
#include "Application/FileIO/ktFormatSupportPrivate.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace ktLayerRecords {

namespace {

using ReadError = ktDataStream::ReadError;

// Applied on reading only: `writeLayer` puts out the name as it stands, so whoever builds the
// document keeps names within this length.
constexpr uint32_t kMaxNameBytes = 127;
constexpr uint32_t kMaxFontNameBytes = 99;
using ktFormatSupport::kMaxNoteBytes;
constexpr uint32_t kMaxRunBytes = ktFormatSupport::kMaxRunTextBytes;
/// The fixed bytes of one text run besides its two texts' bytes.
constexpr uint32_t kRunFixedBytes = 4 + 4 + 4 + 16 + 4 + 4;

// Called first by every record reader, because the meaning of the bytes that follow depends on the
// version. Version 0 is refused as well, since no writer here produces it.
void readVersion(ktDataStream& in, const char* record) {
    const uint16_t version = in.readUInt16();
    if (version == 0 || version > kVersion)
        throw ReadError(std::string("the ") + record + " has layout version " +
                        std::to_string(version) + "; this program reads version " +
                        std::to_string(kVersion) + " and older");
}

// Refuses infinities as well as NaN; `what` only serves the message.
float finite(float value, const char* what) {
    if (!std::isfinite(value))
        throw ReadError(std::string("the ") + what + " is not a number");
    return value;
}

// A layer offset must keep the layer within reach of the canvas: beyond it
// no pixel of the layer could be placed, and the stack refuses the layer.
float offset(float value) {
    // The finite test runs first so that NaN and infinity get their own message; the reach test
    // alone would refuse them too.
    if (!offsetWithinReach(finite(value, "layer offset")))
        throw ReadError("the layer offset " + std::to_string(value) +
                        " lies too far from the canvas");
    return value;
}

// The finite test has to come before the clamp: NaN compares false with both bounds, so the clamp
// would let it through. An opacity of 1.7 becomes 1, one of -0.2 becomes 0.
float unit(float value, const char* what) {
    return std::clamp(finite(value, what), 0.0f, 1.0f);
}

} // namespace

void writeColor(ktDataStream& out, const ktColor& color) {
    out.writeFloat(color.red);
    out.writeFloat(color.green);
    out.writeFloat(color.blue);
    out.writeFloat(color.alpha);
}

ktColor readColor(ktDataStream& in, const char* what) {
    ktColor color;
    // One statement per channel keeps the reads in stream order; as arguments of a single call
    // they could be evaluated in any order.
    color.red = unit(in.readFloat(), what);
    color.green = unit(in.readFloat(), what);
    color.blue = unit(in.readFloat(), what);
    color.alpha = unit(in.readFloat(), what);
    return color;
}

std::vector<uint8_t> writeDocument(const ktLayeredDocument& document) {
    ktDataStream out;
    out.writeUInt16(kVersion);
    out.writeUInt32(uint32_t(document.width));
    out.writeUInt32(uint32_t(document.height));
    out.writeUInt32(uint32_t(document.layers.size()));
    // Signed, because -1 stands for no current layer.
    out.writeInt32(document.currentLayer);
    writeColor(out, document.background);
    // Only tells whether there is a note; its text goes into the record made by `writeNote`.
    out.writeUInt8(document.note.isEmpty() ? 0 : 1);
    return out.takeBytes();
}

DocumentRecord readDocument(ktDataStream& in) {
    readVersion(in, "document record");
    DocumentRecord record;
    const uint32_t width = in.readUInt32(), height = in.readUInt32();
    const ktDocumentLimits& limits = ktDocumentLimits::current();
    // The unsigned values widen to 64 bits inside `fits`, so a width of 3000000000 is refused as
    // too large instead of turning negative. This also makes the conversions to `int32_t` below
    // lossless.
    if (width == 0 || height == 0 || !limits.fits(width, height))
        throw ReadError("the canvas of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels is empty or larger than the largest allowed");
    record.width = int32_t(width);
    record.height = int32_t(height);
    record.layerCount = in.readUInt32();
    // Checked here so that a caller can size its work by the count; passing it also means the
    // count fits the signed index used below.
    if (record.layerCount > uint32_t(limits.maxLayers))
        throw ReadError("the document claims " + std::to_string(record.layerCount) +
                        " layers, more than the " + std::to_string(limits.maxLayers) + " allowed");
    record.currentLayer = in.readInt32();
    // A bad index is repaired, not refused: with 3 layers, both 7 and -5 become 2, the top layer;
    // with no layers the result is -1. The comparison is done in 64 bits because against the
    // unsigned count -1 would turn into a huge number.
    if (record.currentLayer < -1 || record.currentLayer >= int64_t(record.layerCount))
        record.currentLayer = record.layerCount > 0 ? int32_t(record.layerCount) - 1 : -1;
    record.background = readColor(in, "background colour");
    record.hasNote = in.readUInt8() != 0;
    return record;
}

std::vector<uint8_t> writeNote(const ktString::CString& note) {
    ktDataStream out;
    out.writeUInt16(kVersion);
    out.writeText(note);
    return out.takeBytes();
}

ktString::CString readNote(ktDataStream& in) {
    readVersion(in, "note");
    return in.readText(kMaxNoteBytes);
}

std::vector<uint8_t> writeLayer(const ktDocumentLayer& layer) {
    ktDataStream out;
    out.writeUInt16(kVersion);
    out.writeText(layer.name);
    out.writeFloat(layer.opacity);
    out.writeUInt8(uint8_t(layer.blendMode));
    out.writeUInt8(layer.visible ? 1 : 0);
    out.writeUInt8(layer.locked ? 1 : 0);
    out.writeUInt8(uint8_t(layer.kind));
    out.writeInt32(layer.preserveTransparency);
    out.writeUInt32(layer.flags);
    out.writeUInt8(uint8_t(layer.colorLabel));
    out.writeFloat(layer.offsetX);
    out.writeFloat(layer.offsetY);
    writeColor(out, layer.overlayColor);
    out.writeFloat(layer.overlayOpacity);
    out.writeText(layer.note);
    const ktDocumentImage& image = layer.image;
    // An image without pixels is stored with a box of zeros, whatever origin it carries, so both
    // sides are 0 as `readLayer` demands of an empty box. The channel count is still written, and
    // it must be 1 or 4 even then.
    const bool empty = image.isEmpty();
    out.writeInt32(empty ? 0 : image.x);
    out.writeInt32(empty ? 0 : image.y);
    out.writeUInt32(empty ? 0 : uint32_t(image.width));
    out.writeUInt32(empty ? 0 : uint32_t(image.height));
    out.writeUInt8(uint8_t(image.channels));
    out.writeUInt8(layer.text ? 1 : 0);
    return out.takeBytes();
}

// Fields are assigned as they are read, so a throw part way leaves `layer` and `box` partly
// filled; the caller must discard them.
void readLayer(ktDataStream& in, ktDocumentLayer& layer, ImageBox& box) {
    readVersion(in, "layer record");
    layer.name = in.readText(kMaxNameBytes);
    layer.opacity = unit(in.readFloat(), "layer opacity");
    const uint8_t blend = in.readUInt8();
    // An unknown mode, such as 9, falls back to normal, which still lets the layer be shown.
    layer.blendMode = blend <= kBlendOverlay ? int32_t(blend) : int32_t(kBlendNormal);
    layer.visible = in.readUInt8() != 0;
    layer.locked = in.readUInt8() != 0;
    const uint8_t kind = in.readUInt8();
    // Refused rather than replaced, unlike the blend mode: the kind decides what the layer is, and
    // the check keeps the conversion below to declared enumerators.
    if (kind > uint8_t(ktLayerKind::Text))
        throw ReadError("layer kind " + std::to_string(kind) + " does not exist");
    layer.kind = ktLayerKind(kind);
    layer.preserveTransparency = in.readInt32();
    layer.flags = in.readUInt32();
    const uint8_t label = in.readUInt8();
    layer.colorLabel = label <= 7 ? label : 0;
    layer.offsetX = offset(in.readFloat());
    layer.offsetY = offset(in.readFloat());
    layer.overlayColor = readColor(in, "overlay colour");
    layer.overlayOpacity = unit(in.readFloat(), "overlay opacity");
    layer.note = in.readText(kMaxNoteBytes);
    box.x = in.readInt32();
    box.y = in.readInt32();
    const uint32_t width = in.readUInt32(), height = in.readUInt32();
    box.channels = in.readUInt8();
    const ktDocumentLimits& limits = ktDocumentLimits::current();
    // Both sides may be 0, which means a layer without pixels; exactly one zero side is refused.
    if ((width == 0) != (height == 0) || !limits.fits(width, height))
        throw ReadError("a layer image of " + std::to_string(width) + " x " +
                        std::to_string(height) + " pixels is larger than the largest allowed");
    // The same two channel counts that `ktDocumentImage::allocate` accepts.
    if (box.channels != 1 && box.channels != 4)
        throw ReadError("a layer image of " + std::to_string(box.channels) +
                        " channels is not supported");
    box.width = int32_t(width);
    box.height = int32_t(height);
    box.hasText = in.readUInt8() != 0;
}

// The run count leads so that the reader can size its list; the placement of the whole block
// follows after the last run.
std::vector<uint8_t> writeText(const ktDocumentText& text) {
    ktDataStream out;
    out.writeUInt16(kVersion);
    out.writeUInt32(uint32_t(text.runs.size()));
    for (const ktDocumentTextRun& run : text.runs) {
        out.writeText(run.text);
        const ktDocumentRunStyle& style = run.style;
        out.writeText(style.fontName);
        out.writeFloat(style.size);
        writeColor(out, style.color);
        out.writeUInt8(style.bold);
        out.writeUInt8(style.italic);
        out.writeUInt8(style.underline);
        out.writeUInt8(style.strikeOut);
        out.writeInt32(style.charset);
    }
    out.writeFloat(text.positionX);
    out.writeFloat(text.positionY);
    out.writeFloat(text.rotation);
    out.writeFloat(text.scaleX);
    out.writeFloat(text.scaleY);
    out.writeInt32(text.pixelOffsetX);
    out.writeInt32(text.pixelOffsetY);
    return out.takeBytes();
}

ktDocumentText readText(ktDataStream& in) {
    readVersion(in, "text record");
    ktDocumentText text;
    const uint32_t count = in.readUInt32();
    // Each run takes at least its fixed bytes: a count the record cannot
    // hold is refused before anything is reserved for it.
    if (count > in.remaining() / kRunFixedBytes)
        throw ReadError("the text claims " + std::to_string(count) +
                        " runs, more than its record holds");
    // With 100 bytes left and 36 fixed bytes per run, a count of 2 passes and 3 is refused, so the
    // size of this list stays in proportion to the record.
    text.runs.resize(count);
    for (ktDocumentTextRun& run : text.runs) {
        run.text = in.readText(kMaxRunBytes);
        ktDocumentRunStyle& style = run.style;
        style.fontName = in.readText(kMaxFontNameBytes);
        style.size = finite(in.readFloat(), "font size");
        style.color = readColor(in, "text colour");
        // Any nonzero byte counts as set and is stored as 1, so the style flags hold only 0 or 1.
        style.bold = in.readUInt8() ? 1 : 0;
        style.italic = in.readUInt8() ? 1 : 0;
        style.underline = in.readUInt8() ? 1 : 0;
        style.strikeOut = in.readUInt8() ? 1 : 0;
        style.charset = in.readInt32();
    }
    // Position, rotation and scale must be finite but are not clamped, as they have no fixed range
    // here.
    text.positionX = finite(in.readFloat(), "text position");
    text.positionY = finite(in.readFloat(), "text position");
    text.rotation = finite(in.readFloat(), "text rotation");
    text.scaleX = finite(in.readFloat(), "text scale");
    text.scaleY = finite(in.readFloat(), "text scale");
    text.pixelOffsetX = in.readInt32();
    text.pixelOffsetY = in.readInt32();
    return text;
}

} // namespace ktLayerRecords
