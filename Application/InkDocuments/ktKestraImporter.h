#pragma once

#include "Application/FileIO/ktImageFileIO.h"

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Manager/StrokePointData.h"

#include <cstdint>
#include <memory>
#include <vector>

class InkMLDocumentReader;

namespace Epos {
class Document;
class Stroke;
class WpiParser;
} // namespace Epos

/// The pen-ink importer: a format plug-in for InkML documents (".wac",
/// format "WAC") and WPI pen recordings (".wpi", format "WPI"). It reads
/// the file into the ink document model and paints every stroke through
/// the paint manager with the current brush, one paint layer per document
/// layer, the document scaled to the canvas's smaller side and centred.
/// Threads: the UI thread (it paints through the paint manager).
class ktKestraImporter : public ktImageFileIO {
public:
    ktKestraImporter();

    bool canRead() const override { return true; }
    bool canWrite() const override { return false; }
    /// True for the names this plug-in claims by extension; the file is not
    /// opened.
    bool canReadFile(const ktString::IString& fileName) override;
    bool isLayered() const override { return true; }
    /// 100 x 100 and the document's layer count (0 when it does not read);
    /// true for any ".wpi" file, for a ".wac" file only when it loads.
    bool readInfo(const ktString::IString& fileName, ImageFileInfo& info) override;
    /// The current canvas size; the file is not opened.
    bool getImageSize(const ktString::IString& fileName, int32_t& width, int32_t& height) override;
    /// No image: the manager then reads the document through `readImage`.
    ilImageRef readLayered(ilImageRef& image, const ktString::IString& fileName, int32_t stack,
                           bool& readOnly, ilSize& size, ImageFileInfo* info,
                           ktUtil::TaskProgress* progress) override;
    bool writeLayered(ilImage*, int32_t, const ImageFileInfo*, const ktString::IString&, bool,
                      ktUtil::TaskProgress*) override {
        return false;
    }
    /// The document painted into a stack of its own and flattened; no
    /// image when no stack slot is free. Nothing is recorded for undo.
    ilImageRef readImage(ilImageRef& image, const ktString::IString& fileName,
                         ktString::CString& formatName, ImageFileInfo* info) override;

    /// Paints a loaded document a number of strokes at a time (below).
    class Painter;

    /// Reads the file (format "WPI" or "WAC") with the current brush for the
    /// strokes and answers the painter of its strokes into `stack` (the
    /// caller makes it current); null, with the reason of a refusal in
    /// `lastError`, when the file cannot be read whole (missing, truncated,
    /// not of its format) or is past the limits.
    std::unique_ptr<Painter> startDocument(const ktString::IString& fileName, int32_t stack,
                                           const ktString::CString& format, float squish,
                                           float angle);
    /// Reads the file and paints it whole into the stack (see
    /// `startDocument`). `size` receives the current canvas size (width,
    /// height, 1, 4), or 0 x 0 when nothing could be painted.
    void paintDocument(ilSize& size, const ktString::IString& fileName, int32_t stack,
                       const ktString::CString& format, float squish, float angle);
    /// Paints a loaded document whole: each layer's strokes, and a new
    /// layer before each further document layer.
    void paintLayers(int32_t stack, const Epos::Document& document);
    /// The current canvas size as `paintDocument` answers it.
    static ilSize canvasSize();
    /// The layer count of a loaded document, else 0.
    static int32_t countLayers(const Epos::Document& document);

    /// The most a pen-ink document may hold to be painted: its cost grows
    /// with layers (each a canvas of its own) and strokes, so a document
    /// past any of these is refused with a message instead of taking
    /// minutes and gigabytes.
    static constexpr int32_t kMaxLayers = 100;
    static constexpr int64_t kMaxStrokes = 10000;
    static constexpr int64_t kMaxPoints = 1000000;
    /// True when the document is within the limits; else false with the
    /// reason in `why`.
    /// `paintDocument` paints nothing of a document past them and leaves
    /// the reason in `lastError`.
    static bool withinLimits(const Epos::Document& document, ktString::CString& why);

    /// Where document positions land on a canvas: the document's larger
    /// extent spans the canvas's smaller side, its centre on the canvas
    /// centre, y flipped. A document without extent keeps its own scale.
    struct CanvasFit {
        float halfWidth = 0.0f;
        float halfHeight = 0.0f;
        float centreX = 0.0f;
        float centreY = 0.0f;
        float scale = 1.0f;
    };
    static CanvasFit fitToCanvas(const Epos::Document& document, int32_t canvasWidth,
                                 int32_t canvasHeight);
    /// The stroke's samples placed by the fit, a raw pressure of 1023 as
    /// full pressure; samples that land on no finite position are left out.
    static void canvasPoints(const Epos::Stroke& stroke, const CanvasFit& fit,
                             std::vector<StrokePointData>& points);

    float squish = 0.0f;
    float angle = 0.0f;

    /// Gives the current stack's display (and so its canvas) a size; the
    /// canvas view that owns the display fills it in at start-up. Without
    /// it `readImage`'s stack of its own has the size its view gives it.
    using CanvasSizer = bool (*)(int32_t width, int32_t height);
    static void setCanvasSizer(CanvasSizer sizer);
    /// Hands the current brush (colour, radius and opacity ranges, stroke
    /// settings) to the paint manager before a document is painted; the
    /// brush tool's owner fills it in at start-up.
    using BrushApplier = void (*)();
    static void setBrushApplier(BrushApplier applier);

private:
    /// Reads the document of the format and hands it to `use`; false when
    /// the format is neither or (for "WAC") the file does not load.
    template <class Use>
    bool withDocument(const ktString::IString& fileName, const ktString::CString& format, Use use);
};

/// Paints a loaded document a number of strokes at a time, so that a
/// long import can show its progress and stop between two strokes.
/// Each document layer's strokes go to the current layer, a new layer
/// coming before each further document layer. The user's mirrors are
/// held off while a part is painted.
/// Ownership: the caller's; the document must outlive it (a painter
/// made by `startDocument` owns its document).
/// Threads: the UI thread.
class ktKestraImporter::Painter {
public:
    Painter(int32_t stack, const Epos::Document& document, float squish, float angle);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    /// Paints up to `strokes` more strokes; true while some remain.
    bool paintSome(int64_t strokes);
    /// Paints every stroke that remains.
    void paintAll() { (void)paintSome(INT64_MAX); }
    int64_t strokeCount() const { return total_; }
    int64_t strokesPainted() const { return painted_; }
    int64_t positionCount() const { return positions_; }
    bool isFinished() const { return layer_ >= layerCount_; }

private:
    friend class ktKestraImporter;
    std::unique_ptr<Epos::WpiParser> wpi_;
    std::unique_ptr<InkMLDocumentReader> inkml_;
    const Epos::Document* document_;
    int32_t stack_;
    float squish_;
    float angle_;
    size_t layerCount_ = 0;
    size_t layer_ = 0;
    size_t stroke_ = 0;
    int64_t total_ = 0;
    int64_t painted_ = 0;
    int64_t positions_ = 0;
    ktKestraImporter::CanvasFit fit_;
    std::vector<StrokePointData> points_;
};
