#pragma once

#include "Application/FileIO/ImageFileInfo.h"
#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktString.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ktDocumentPages;

/// The layered document as the file formats see it: a canvas, its layers
/// bottom first with every attribute a layer keeps, the text of text
/// layers and the pixels of each layer. Readers build one before anything
/// of the open document is touched; writers take one made from the layer
/// stack. It holds plain values only, so a file can be read completely (and
/// refused completely) on a worker thread.
///
/// Coordinates are the layer stack's: x to the right, y upward, row 0 of
/// every image at the bottom.
/// Threads: a value; one thread at a time.

/// The sizes a reader accepts before it allocates anything. Process-wide;
/// the defaults are the paint core's image limits. Tests and fuzz harnesses
/// lower them; nothing changes them while a file is being read.
struct ktDocumentLimits {
    /// Largest width or height of the canvas and of any layer image.
    int32_t maxSide = 30000;
    /// Largest pixel count of one image.
    int64_t maxPixels = 40960000;
    /// Most layers of one document.
    int32_t maxLayers = 100000;
    /// Largest sum of the pixel bytes of one document (its layers and
    /// composite).
    uint64_t maxTotalBytes = uint64_t(8) << 30;

    /// True when an image of this size (0 and up) is within the limits.
    bool fits(int64_t width, int64_t height) const {
        return width >= 0 && height >= 0 && width <= maxSide && height <= maxSide &&
               width * height <= maxPixels;
    }

    static ktDocumentLimits& current();
};

/// Farthest a layer's offset may move it from the canvas origin, either way,
/// in pixels. The layer stack adds offsets, origins and margins in 32-bit
/// integers; a reader refuses an offset beyond this.
inline constexpr float kDocumentFarthestOffset = 536870912.0f; // 2^29

/// True when an offset keeps a layer within that reach (false for NaN).
inline bool offsetWithinReach(float offset) {
    return std::fabs(offset) <= kDocumentFarthestOffset;
}

/// The pixels of a layer or of the composite: `channels` 4 (premultiplied
/// blue, green, red, alpha bytes, the layer-image memory order) or 1 (grey
/// coverage), rows from the bottom, no gap between rows. (x, y) places
/// column 0 of row 0 in the layer's own coordinates (the layer's offset
/// then moves it on the canvas). Width or height 0: no pixels.
struct ktDocumentImage {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 4;
    std::vector<uint8_t> pixels;

    bool isEmpty() const { return width <= 0 || height <= 0; }
    size_t rowBytes() const { return size_t(width) * size_t(channels); }
    /// Row r counted from the bottom.
    uint8_t* row(int32_t r) { return pixels.data() + size_t(r) * rowBytes(); }
    const uint8_t* row(int32_t r) const { return pixels.data() + size_t(r) * rowBytes(); }

    /// Sizes the image (zeroed: transparent) after checking the size
    /// against the limits; false with a message otherwise. A width or height
    /// of 0 gives an empty image.
    bool allocate(int32_t width, int32_t height, int32_t channels, ktString::CString& error);
    /// The same image with 4 channels (grey g becomes g, g, g, 255).
    ktDocumentImage toFourChannels() const;
};

/// The style of one run of a text layer's text, field for field the
/// paint core's text run style.
struct ktDocumentRunStyle {
    /// At most 99 bytes.
    ktString::CString fontName{"Arial"};
    float size = 36.0f;
    ktColor color{1.0f, 0.0f, 0.0f, 1.0f};
    uint8_t bold = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    int32_t charset = 0;
};

struct ktDocumentTextRun {
    ktString::CString text;
    ktDocumentRunStyle style;
};

/// The text a text layer was made from and the placement of its block.
struct ktDocumentText {
    std::vector<ktDocumentTextRun> runs;
    float positionX = 0.0f;
    float positionY = 0.0f;
    /// Radians.
    float rotation = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    int32_t pixelOffsetX = 0;
    int32_t pixelOffsetY = 0;
};

/// The kinds of layer. A text layer is a paint layer that carries its text
/// (its flag word has 0x4 as well); mask and stencil layers act on the
/// nearest paint layer below them.
enum class ktLayerKind : uint8_t { Paint = 0, Mask = 1, Stencil = 2, Text = 3 };

/// Blend mode codes of the paint core.
enum ktBlendMode : int32_t {
    kBlendNormal = 0,
    kBlendMultiply = 1,
    kBlendAdd = 2,
    kBlendScreen = 3,
    kBlendOverlay = 4,
};

struct ktDocumentLayer {
    /// At most 127 bytes; empty lets the layer stack give its own name.
    ktString::CString name;
    /// 0..1.
    float opacity = 1.0f;
    int32_t blendMode = kBlendNormal;
    bool visible = true;
    bool locked = false;
    int32_t preserveTransparency = 0;
    ktLayerKind kind = ktLayerKind::Paint;
    /// The layer's flag word as the stack keeps it.
    uint32_t flags = 0xA1;
    /// 0..7.
    int32_t colorLabel = 0;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    /// Both offsets within the stack's reach.
    bool offsetsWithinReach() const {
        return offsetWithinReach(offsetX) && offsetWithinReach(offsetY);
    }
    /// The left and bottom edges on the canvas of a picture of this layer
    /// (its own image, or the same pixels converted): the offsets truncated
    /// toward 0, as the layer moves by whole pixels, plus the picture's
    /// origin. Meant for offsets within reach.
    struct Edges {
        int64_t left = 0;
        int64_t bottom = 0;
    };
    Edges placedEdges(const ktDocumentImage& picture) const {
        return {int64_t(std::trunc(offsetX)) + picture.x, int64_t(std::trunc(offsetY)) + picture.y};
    }
    Edges placedEdges() const { return placedEdges(image); }
    ktColor overlayColor{1.0f, 0.0f, 0.0f, 1.0f};
    float overlayOpacity = 0.5f;
    ktString::CString note;
    /// Present for text layers.
    std::optional<ktDocumentText> text;
    /// Shrink-wrapped: only the box that holds pixels.
    ktDocumentImage image;
    /// The layer's pixels when a reader put them straight into pages of the
    /// paint core for a layer stack (`image` then holds none); null
    /// otherwise. Only readers asked for pages make them; the writers
    /// refuse such layers.
    std::shared_ptr<const ktDocumentPages> pages;
};

/// The rows of a canvas-sized 4-channel picture kept where it was made (a
/// layer stack's composite, whose empty pages take no memory), read a band
/// at a time by the writers instead of being copied whole first.
/// Threads: the thread that made it.
class ktDocumentRows {
public:
    virtual ~ktDocumentRows() = default;
    /// Copies `count` rows from row `first` (counted from the bottom) into
    /// `out`: rows from the bottom, no gap, the composite's pixel layout.
    /// False when they cannot be read.
    virtual bool readRows(int32_t first, int32_t count, uint8_t* out) const = 0;
};

struct ktLayeredDocument {
    int32_t width = 0;
    int32_t height = 0;
    /// Index of the current layer from the bottom; -1 none.
    int32_t currentLayer = -1;
    ktColor background{1.0f, 1.0f, 1.0f, 1.0f};
    ktString::CString note;
    /// Texts and resolution; its width, height and layer count follow the
    /// document when a writer runs.
    ImageFileInfo info;
    /// Bottom first.
    std::vector<ktDocumentLayer> layers;
    /// The picture as the canvas shows it, canvas-sized, 4 channels; empty
    /// when not known.
    ktDocumentImage composite;
    /// The composite read a band of rows at a time, when `composite` is
    /// empty; null when there is none. The writers save the same bytes
    /// either way.
    std::shared_ptr<const ktDocumentRows> compositeRows;

    /// The composite when there is one (the rows of `compositeRows` when
    /// only they are), else the visible paint and text
    /// layers composited over transparency with their blend modes and
    /// opacities (mask and stencil layers take no part; pixels held in
    /// pages are read from them).
    ktDocumentImage flatten() const;
};

/// Sum of the pixel bytes the document holds (in pages too).
uint64_t documentPixelBytes(const ktLayeredDocument& document);
