/*
 * Imports pen-ink files by painting their strokes with the paint engine instead of decoding
 * pixels. The format name picks the parser or the InkML reader, and the resulting document is
 * checked against size limits, fitted to the current canvas and handed to a painter that works
 * through it in portions. A picture is made by painting into a temporary stack, merging it and
 * copying the result out. Squish, angle and the last error are members set when a document is
 * started, so an import relies on the values of the latest start.
 */
#include "Application/InkDocuments/ktKestraImporter.h"

#include "Application/InkDocuments/EposDocument.h"
#include "Application/InkDocuments/InkMLDocumentReader.h"
#include "Application/InkDocuments/WpiParser.h"

#include "Application/FileIO/ktImageFileManager.h"

#include "Components/Base/OS/ktLog.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The extension keeps its dot and is lowered, matching the form in which the constructor registers
// them: "Sketch.WPI" gives ".wpi". A name without a dot gives the empty text.
ktString::CString kestraExtensionOf(const ktString::IString& fileName) {
    const uint32_t dot = fileName.rfind(u'.');
    if (dot == ktString::IString::npos)
        return ktString::CString();
    ktString::CString extension(fileName.substr(dot).asUTF8());
    extension.toLower();
    return extension;
}

// Both hooks are optional and stay null until set; each call to them is guarded.
ktKestraImporter::CanvasSizer gKestraCanvasSizer = nullptr;
ktKestraImporter::BrushApplier gKestraBrushApplier = nullptr;

void kestraCanvasSize(int32_t& width, int32_t& height) {
    int32_t x = 0, y = 0;
    // The sizes are zeroed first, so a query that writes nothing reads as an empty canvas. The
    // origin is not needed.
    width = height = 0;
    thePaintManager().getCanvasBounds(&x, &y, &width, &height, PaintManager::kCurrent);
}

} // namespace

void ktKestraImporter::setCanvasSizer(CanvasSizer sizer) {
    gKestraCanvasSizer = sizer;
}

void ktKestraImporter::setBrushApplier(BrushApplier applier) {
    gKestraBrushApplier = applier;
}

ktKestraImporter::ktKestraImporter() {
    extensions.push_back(".wac");
    extensions.push_back(".wpi");
}

bool ktKestraImporter::canReadFile(const ktString::IString& fileName) {
    // Only the extensions claimed: the manager asks by content, and any
    // file would otherwise come here.
    return claims(kestraExtensionOf(fileName));
}

// Runs the callback on the parsed document and returns false for an unreadable InkML file or
// another format. A WPI document reaches the callback even when its parse failed, so the callback
// must check the loaded flag itself. The local holders go when the function returns, so the
// callback must not keep the reference.
template <class Use>
bool ktKestraImporter::withDocument(const ktString::IString& fileName,
                                    const ktString::CString& format, Use use) {
    const char* path = fileName.asUTF8();
    if (format == ktString::CString("WPI")) {
        Epos::WpiParser parser(path);
        Epos::SharedPtr<Epos::WpiDocument> document = parser.document();
        use(*document.get());
        return true;
    }
    if (format == ktString::CString("WAC")) {
        InkMLDocumentReader reader(path);
        if (!reader.load())
            return false;
        Epos::SharedPtr<Epos::Document> document = reader.document();
        Epos::SharedPtr<Epos::InkMLDefinitions> definitions = reader.definitions();
        use(*document.get());
        return true;
    }
    return false;
}

int32_t ktKestraImporter::countLayers(const Epos::Document& document) {
    // This check matters for WPI files, which arrive here even when they could not be read.
    if (!document.loaded.get())
        return 0;
    return int32_t(document.count());
}

// Each limit is inclusive: a document with exactly the greatest number of layers passes. The
// reason is cleared first, so it is non-empty only after a refusal. Layers are checked before the
// loop, which spares walking a document that is refused anyway.
bool ktKestraImporter::withinLimits(const Epos::Document& document, ktString::CString& why) {
    why = ktString::CString();
    if (document.items.size() > size_t(kMaxLayers)) {
        why.format("The pen-ink document has %llu layers; at most %d are painted.",
                   static_cast<unsigned long long>(document.items.size()), int(kMaxLayers));
        return false;
    }
    // The sums are 64-bit so that a huge document is counted correctly and refused, not wrapped
    // round to a small number.
    int64_t strokes = 0, points = 0;
    for (const Epos::Layer& layer : document.items) {
        strokes += int64_t(layer.items.size());
        for (const Epos::Stroke& stroke : layer.items)
            points += int64_t(stroke.items.size());
    }
    if (strokes > kMaxStrokes) {
        why.format("The pen-ink document has %lld strokes; at most %lld are painted.",
                   static_cast<long long>(strokes), static_cast<long long>(kMaxStrokes));
        return false;
    }
    if (points > kMaxPoints) {
        why.format("The pen-ink document has %lld pen positions; at most %lld are painted.",
                   static_cast<long long>(points), static_cast<long long>(kMaxPoints));
        return false;
    }
    return true;
}

// The whole file is parsed just to learn its layer count. Width and height are fixed at 100 and do
// not come from the document, which is scaled to whatever canvas is open.
bool ktKestraImporter::readInfo(const ktString::IString& fileName, ImageFileInfo& info) {
    const ktString::CString format = ktImageFileManager::instance()->formatOf(fileName);
    int32_t layers = 0;
    const bool read = withDocument(fileName, format,
                                   [&layers](const Epos::Document& d) { layers = countLayers(d); });
    info.width = 100;
    info.height = 100;
    info.layerCount = layers;
    return read;
}

// The file name plays no part: a pen-ink document takes the size of the current canvas.
bool ktKestraImporter::getImageSize(const ktString::IString&, int32_t& width, int32_t& height) {
    kestraCanvasSize(width, height);
    return true;
}

ilImageRef ktKestraImporter::readLayered(ilImageRef& image, const ktString::IString&, int32_t,
                                         bool&, ilSize&, ImageFileInfo*, ktUtil::TaskProgress*) {
    image.reset();
    lastError_ = ktString::CString();
    return image;
}

// Prepares a document for painting without painting any of it, so the caller can spread the work
// over several calls. Null means nothing was painted; the last error then has a text only if a
// limit was exceeded.
std::unique_ptr<ktKestraImporter::Painter>
ktKestraImporter::startDocument(const ktString::IString& fileName, int32_t stack,
                                const ktString::CString& format, float s, float a) {
    squish = s;
    angle = a;
    if (gKestraBrushApplier)
        gKestraBrushApplier();
    // Cleared before reading, so a message about an earlier file is not shown for this one.
    lastError_ = ktString::CString();
    // The reader (or parser) owns the document: the painter keeps it.
    std::unique_ptr<Epos::WpiParser> wpi;
    std::unique_ptr<InkMLDocumentReader> inkml;
    const Epos::Document* document = nullptr;
    const char* path = fileName.asUTF8();
    if (format == ktString::CString("WPI")) {
        wpi = std::make_unique<Epos::WpiParser>(path);
        document = wpi->document().get();
    } else if (format == ktString::CString("WAC")) {
        inkml = std::make_unique<InkMLDocumentReader>(path);
        if (inkml->load())
            document = inkml->document().get();
    }
    // A file that could not be read whole, or that is past the limits, paints
    // nothing and gives no picture: the caller keeps what was open and tells
    // the user (a refused document's message says why), rather than showing a
    // blank canvas as if the file had been empty.
    if (!document || !document->loaded.get())
        return nullptr;
    // The limits are checked before a painter exists, so a refused document leaves the stack
    // untouched.
    ktString::CString why;
    if (!withinLimits(*document, why)) {
        lastError_ = why;
        return nullptr;
    }
    // The painter keeps a plain pointer to the document. Moving the owners in afterwards does not
    // invalidate it: only the unique pointers move, while the reader and its document stay where
    // they are.
    auto painter = std::make_unique<Painter>(stack, *document, squish, angle);
    painter->wpi_ = std::move(wpi);
    painter->inkml_ = std::move(inkml);
    return painter;
}

// Paints the whole document in one go. The size doubles as the result: the canvas size after
// painting, or zero by zero when no painter could be started.
void ktKestraImporter::paintDocument(ilSize& size, const ktString::IString& fileName, int32_t stack,
                                     const ktString::CString& format, float s, float a) {
    const std::unique_ptr<Painter> painter = startDocument(fileName, stack, format, s, a);
    if (painter)
        painter->paintAll();
    size = painter ? canvasSize() : ilSize(0, 0, 1, 4);
}

ilSize ktKestraImporter::canvasSize() {
    int32_t width = 0, height = 0;
    kestraCanvasSize(width, height);
    return ilSize(width, height, 1, 4);
}

void ktKestraImporter::paintLayers(int32_t stack, const Epos::Document& document) {
    if (!document.loaded.get())
        return;
    // This painter owns no reader and merely borrows the caller's document, which is enough
    // because it is finished and gone within this statement.
    Painter(stack, document, squish, angle).paintAll();
}

ktKestraImporter::Painter::Painter(int32_t stack, const Epos::Document& document, float squish,
                                   float angle)
    : document_(&document), stack_(stack), squish_(squish), angle_(angle) {
    int32_t canvasWidth = 0, canvasHeight = 0;
    kestraCanvasSize(canvasWidth, canvasHeight);
    // For whoever follows an import in the log; the painter's console stays
    // quiet.
    ktLog::log("PenInk", "there are %d layers in this document\n", int(document.count()));
    // The fit is worked out once, from the canvas as it is now; all portions use it, so strokes
    // painted later still line up with the earlier ones.
    fit_ = fitToCanvas(document, canvasWidth, canvasHeight);
    layerCount_ = document.items.size();
    for (const Epos::Layer& layer : document.items) {
        total_ += int64_t(layer.items.size());
        for (const Epos::Stroke& stroke : layer.items)
            positions_ += int64_t(stroke.items.size());
    }
}

ktKestraImporter::Painter::~Painter() = default;

// Paints at most the given number of strokes and returns true while some remain. The layer and
// stroke positions are members, so the next call goes on where this one stopped. With layers of 2
// and 1 strokes, a call for 2 paints the first layer, adds the second paint layer and returns
// true; the next call paints the last stroke and returns false.
bool ktKestraImporter::Painter::paintSome(int64_t strokes) {
    PaintManager& manager = thePaintManager();
    // The file's strokes are painted as the file holds them: the mirrors
    // the user set for drawing are held off while they are, and come back
    // as they were.
    struct MirrorsOff {
        // The saved values come back on every return, so between two portions the user draws with
        // the mirrors they chose.
        bool x = symmetryMirrorX, y = symmetryMirrorY;
        MirrorsOff() { symmetryMirrorX = symmetryMirrorY = false; }
        ~MirrorsOff() {
            symmetryMirrorX = x;
            symmetryMirrorY = y;
        }
        MirrorsOff(const MirrorsOff&) = delete;
        MirrorsOff& operator=(const MirrorsOff&) = delete;
    } mirrorsOff;
    int64_t left = strokes;
    while (layer_ < layerCount_) {
        const Epos::Layer& layer = document_->items[layer_];
        // Finished and empty layers are passed before the budget is looked at. A budget that runs
        // out exactly on the last stroke therefore returns false at once, without needing another
        // call.
        if (stroke_ >= layer.items.size()) {
            // The next document layer gets a paint layer of its own.
            if (++layer_ < layerCount_) {
                PaintManager::AddLayerRecord record;
                record.stack = stack_;
                record.insertPosition = PaintManager::kCurrent;
                record.recordUndo = true;
                (void)manager.addLayer(record);
            }
            stroke_ = 0;
            continue;
        }
        // The budget is tested only when a stroke is waiting, so true does mean that there is more
        // to paint.
        if (left <= 0)
            return true;
        canvasPoints(layer.items[stroke_], fit_, points_);
        manager.drawInkStroke(points_.data(), int32_t(points_.size()), squish_, angle_);
        ++stroke_;
        ++painted_;
        --left;
    }
    return false;
}

// Centres the document and scales its longer side to the shorter side of the canvas, so it fits
// whichever way either is turned. On an 800 by 600 canvas, bounds of 0 to 200 by 0 to 100 give the
// scale 600 / 200 = 3 and the centre (100, 50).
ktKestraImporter::CanvasFit ktKestraImporter::fitToCanvas(const Epos::Document& document,
                                                          int32_t canvasWidth,
                                                          int32_t canvasHeight) {
    const Epos::Point& low = document.boundsMin.get();
    const Epos::Point& high = document.boundsMax.get();
    CanvasFit fit;
    fit.halfWidth = float(canvasWidth) * 0.5f;
    fit.halfHeight = float(canvasHeight) * 0.5f;
    const float side = float(canvasWidth > canvasHeight ? canvasHeight : canvasWidth);
    const float dx = float(high.x.get() - low.x.get());
    const float dy = float(high.y.get() - low.y.get());
    const float extent = dy < dx ? dx : dy;
    fit.centreX = float(low.x.get()) + dx * 0.5f;
    fit.centreY = float(low.y.get()) + dy * 0.5f;
    // A document without extent (one position, or no points) is painted at
    // the canvas centre at its own scale rather than divided by zero.
    fit.scale = extent > 0.0f ? side / extent : 1.0f;
    // An extent above zero can still be so small that the division overflows: 600 / 1e-37 is past
    // the range of a float.
    if (!std::isfinite(fit.scale))
        fit.scale = 1.0f;
    return fit;
}

// With the fit of scale 3 and centre (100, 50) on 800 by 600, the document point (0, 0) lands at
// (100, 450) and (200, 100) at (700, 150). The output is cleared first, which lets the painter
// reuse one buffer for all strokes.
void ktKestraImporter::canvasPoints(const Epos::Stroke& stroke, const CanvasFit& fit,
                                    std::vector<StrokePointData>& points) {
    points.clear();
    // y grows upwards in the document and downwards on the canvas.
    for (const Epos::Point& p : stroke.items) {
        const float x = fit.halfWidth + (float(p.x.get()) - fit.centreX) * fit.scale;
        const float y = fit.halfHeight - (float(p.y.get()) - fit.centreY) * fit.scale;
        // A position that is not a finite number is left out, and the rest of the stroke is kept.
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        // Pressure is scaled so that 1023 becomes 1.0 and 0 stays 0.
        points.emplace_back(x, y, float(double(p.pressure.get()) / 1023.0));
    }
}

// Paints the file into a stack of its own and returns a flat copy, leaving the user's stack
// current again. The image is emptied first, so every early return hands back an empty reference.
ilImageRef ktKestraImporter::readImage(ilImageRef& image, const ktString::IString& fileName,
                                       ktString::CString& formatName, ImageFileInfo*) {
    image.reset();
    PaintManager& manager = thePaintManager();
    // The current stack and the canvas size are noted before the new stack takes over, because the
    // size query answers for the current stack.
    const int32_t previous = manager.getCurrentStackHandle();
    LayerStack* previousStack = manager.getCurrentStack();
    int32_t canvasWidth = 0, canvasHeight = 0;
    kestraCanvasSize(canvasWidth, canvasHeight);
    // Undo is held off for the whole import, so creating, painting and deleting the temporary
    // stack leaves no undo steps behind.
    const bool undoWas = manager.setUndoSuspended(true);
    const int32_t handle =
        manager.createStack(previousStack ? previousStack->getViewerParms() : nullptr);
    // No stack was made, so the undo state is the only thing to put back.
    if (handle == -1) {
        manager.setUndoSuspended(undoWas);
        return image;
    }
    // The stack must be current before the canvas is sized and the document painted, since the
    // painter fits strokes to the current canvas.
    manager.setCurrentStack(handle);
    // The stack of its own takes the canvas of the stack that was current.
    if (gKestraCanvasSizer && canvasWidth > 0 && canvasHeight > 0)
        (void)gKestraCanvasSizer(canvasWidth, canvasHeight);
    // This layer receives the first document layer; the painter adds paint layers only from the
    // second one on.
    PaintManager::AddLayerRecord record;
    record.stack = handle;
    record.recordUndo = false;
    (void)manager.addLayer(record);

    formatName = ktImageFileManager::instance()->formatOf(fileName);
    ilSize size;
    paintDocument(size, fileName, handle, formatName, 1.0f, 0.0f);
    // The order matters: the previous stack becomes current before the temporary one is deleted,
    // and undo returns last so that the deletion is not recorded. The previous handle is tested
    // because there may have been no valid stack.
    auto restore = [&] {
        if (manager.isValidStack(previous))
            manager.setCurrentStack(previous);
        manager.deleteStack(handle);
        manager.setUndoSuspended(undoWas);
    };
    // A zero size means that the document could not be read or was refused, so the temporary stack
    // is dropped without a picture.
    if (size.x <= 0 || size.y <= 0) {
        restore();
        return image;
    }
    LayerStack* stack = manager.getStack(handle);
    // Merging brings all painted layers down into the bottom one, whose colour image is then the
    // whole picture.
    stack->mergeLayers(false);
    ilImageRef merged(stack->bottomLayer ? stack->bottomLayer->colorImage.get() : nullptr);
    auto* flat = new ilDKMemoryImg(size, 2, 1);
    image = ilImageRef(flat);
    // The picture is filled before the copy, so its pixels are defined even when the stack has no
    // bottom layer to copy from.
    flat->fillRegion(0, 0, 0, size.x, size.y, 1, nullptr, nullptr, nullptr);
    if (merged)
        flat->copyRegionFrom(0, 0, 0, size.x, size.y, 1, merged.get(), 0, 0, 0, nullptr, true);
    // The stack may go only now that its pixels have been copied; the returned image has its own
    // memory and does not depend on it.
    restore();
    return image;
}
