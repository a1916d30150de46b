// The guides' drawing, per frame, at 1920 x 1080 and 3840 x 2160.
//
// Paint/temporary, Paint/kept: the standard dotted guide line (a white
// continuous pass, then a black pass of separate dots, size 1.4) across the
// window at 45 degrees, painted by the paint core through a stack made for
// the drawing (the line renderer) or kept between drawings (the ruler's
// image, with its two end dots). The reference is cairo drawing the same
// passes over the same points into an image of the same size: a round-
// capped line of width 2.8 and then the same line dashed with cairo_set_dash
// into dots 6.5 x 2.8 apart (plus the end dots for the kept form).
//
// Strip/turn: the ruler picture (the slice tiled to the window's diagonal,
// 199 high) turned by 30 degrees with the image library's filtered
// resampling, beside pixman's bilinear pixman_image_composite32 of the same
// pixels by the same turn into a target of the turned bounds.
//
// Ellipse/mode 0, 1: the ellipse guide's picture for an ellipse of 600 x 200
// and of 2000 x 1500 (turned 30 degrees): its closed dotted outline (217
// points) painted by the paint core, in mode 0 over the ellipse graphic
// (1500 x 1500) scaled to the axes and turned, in mode 1 alone. The
// reference is cairo's closed path over the same points, continuous then
// dashed, and in mode 0 the same graphic drawn scaled and turned under it
// through a cairo pattern matrix with the bilinear filter.
//
// Ellipse/texture: the ellipse graphic scaled to a 600 x 200 ellipse and
// turned by 30 degrees with the image library's filtered resampling, beside
// pixman's bilinear composite with the same scale and turn into a target
// of the turned bounds.
//
// Symmetry/axes: both symmetry axes over a 1920 x 1080 window painted by the
// symmetry guide (its kept stack) across a document canvas of the window's
// size, beside cairo's two dotted lines across the window.
//
// FrenchCurve/mode/scale: the French-curve guide's picture of its first
// shape (the second outline) at scales 12 and 30, turned by 30 degrees: in
// mode 0 (full) its closed dotted outline (201 points) over the template
// picture (1305 x 647) zoomed to the outline and turned, in mode 1 (fast,
// while a handle is dragged) the coarser outline (101 points) alone. The
// reference is cairo's closed path, continuous then dashed, through the
// path the paint core's smoothed stroke takes through the same points (the
// outline asks for the smoothed interpolation: the paint manager's damped
// filter, run in the reference's time too), and in mode 0 pixman's bilinear
// composite of the same template pixels by the same zoom and turn under it,
// read with its rows the way up ours takes them.
//
// Before timing, after one run of each side (printed as the first use):
// the dotted lines alone (Paint/*, Ellipse/mode 1, Symmetry/axes,
// FrenchCurve/mode 1) by where each side inks, of the pixels either inks
// strongly the share with no ink of the other within a pixel (the two
// rasterise dots and edges otherwise; above 10% stops the row); the turned
// pictures (Strip/turn, Ellipse/texture) and the ellipse and French curve
// over their pictures (mode 0) by what each covers, each picture from the
// corner of what it covers, the share covered by one side only (the
// filters soften the edges otherwise; above 3% stops the row). Values are
// not compared, and the labels say so.
//
// ratio = reference time / ours (above 1: we are faster). Each side has an
// untimed warm-up run, then every iteration runs ours and the reference
// straight after it; several repetitions.

#include <benchmark/benchmark.h>

#include "bench/BesideReference.h"
#include "bench/PictureComparison.h"
#include "bench/PixmanPlacement.h"

#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Guides/GuideFrame.h"
#include "Application/Guides/TpBSplineCurveDefinition.h"
#include "Application/Guides/TpEllipseDefinition.h"
#include "Application/Guides/TpFrenchCurveDataProviders.h"
#include "Application/Guides/TpGuideManipulator.h"
#include "Application/Guides/TpPaintCoreCurveRenderer.h"
#include "Application/Guides/TpPaintCoreEllipseRenderer.h"
#include "Application/Guides/TpSymmetryTool.h"
#include "Application/Guides/TpGuidePainter.h"
#include "Application/Guides/TpPaintCoreRulerRenderer.h"
#include "Application/Shell/TpDrawImageText.h"
#include "Application/Shell/TpPaintHostCallbacks.h"

#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Brushes/PointSmoother.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"

#include <cairo.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr float kSize = 1.4f;

/// The process's paint manager with the application's host table (guide
/// stacks show in their target images) and a document stack of its own,
/// and a canvas view controller of the window size.
struct GuideBench {
    GuideBench(int w, int h) : width(w), height(h) {
        installBrushLibrary();
        installPaintHostCallbacks();
        paintHostHooks().createLayerStackView = &TpLayerStackView::create;
        PaintManager& m = thePaintManager();
        m.hostCallbacks() = applicationPaintHostCallbacks();
        m.bgrOrder = true;
        m.setUndoSuspended(true);
        document = m.createStack(nullptr);
        PaintManager::AddLayerRecord layer;
        layer.recordUndo = false;
        (void)m.addLayer(layer);
        controller = std::make_unique<TpSketchViewController>();
        controller->setViewSize(w, h);
    }
    ~GuideBench() {
        controller.reset();
        PaintManager& m = thePaintManager();
        m.deleteStack(document);
    }
    int width, height;
    int32_t document = -1;
    std::unique_ptr<TpSketchViewController> controller;
};

using BenchComparison::Comparison;

// Of the inked pixels of one side, the most (percent) with no ink of the
// other within a pixel: the two rasterise the same dots and lines with
// other edges and dot phases, so their values are not compared.
constexpr double kMostLinePercent = 10.0;
// Of the pixels either turned picture covers, the most (percent) covered by
// one side only: the filters soften the edges differently.
constexpr double kMostCoverPercent = 3.0;

/// Our picture's pixels, empty when there is no picture or its size is not
/// the one asked. Rows in memory order (`fromTop` false: what a resampling
/// of the same source bytes gives both sides) or from the top as cairo
/// counts them (true: what the guides draw, counting y upward).
std::vector<uint32_t> pixelsOf(ilImage* image, int w, int h, bool fromTop) {
    if (!image || image->getWidth() != w || image->getHeight() != h)
        return {};
    std::vector<uint32_t> rows(size_t(w) * size_t(h), 0u);
    const PixelLayout four(DataType::UChar, DimensionOrder::Interleaved, 4);
    (void)image->readRegion(0, 0, 0, w, h, 1, rows.data(), 0, 0, 0, w, h, 1, &four);
    if (!fromTop)
        return rows;
    std::vector<uint32_t> top(rows.size());
    for (int y = 0; y < h; ++y)
        std::memcpy(&top[size_t(y) * size_t(w)], &rows[size_t(h - 1 - y) * size_t(w)],
                    size_t(w) * 4);
    return top;
}

/// A cairo image surface's pixels, rows packed.
std::vector<uint32_t> pixelsOf(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface),
              h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(&px[size_t(y) * size_t(w)], data + size_t(y) * size_t(stride), size_t(w) * 4);
    return px;
}

/// The dotted lines of both sides (alpha only): where each side inks.
Comparison sameGuideLines(ilImage* ours, cairo_surface_t* theirs) {
    const int w = cairo_image_surface_get_width(theirs), h = cairo_image_surface_get_height(theirs);
    const std::vector<uint32_t> mine = pixelsOf(ours, w, h, true);
    if (mine.empty())
        return Comparison::different("our picture is missing or not " + std::to_string(w) + " x " +
                                     std::to_string(h));
    const std::vector<uint32_t> reference = pixelsOf(theirs);
    return BenchComparison::sameLines(mine.data(), reference.data(), w, h, kMostLinePercent);
}

/// Of the pixels either picture covers (alpha above 0), each taken from the
/// corner of the box of what it covers (the two bounds may differ by a
/// border), the share (percent) only one covers; different above
/// kMostCoverPercent or when either covers nothing.
Comparison sameCoverFromCorner(const std::vector<uint32_t>& a, int aw, int ah,
                               const std::vector<uint32_t>& b, int bw, int bh) {
    struct Corner {
        int x = 1 << 30, y = 1 << 30;
    };
    auto covered = [](const std::vector<uint32_t>& p, int w, int h, int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && (p[size_t(y) * size_t(w) + size_t(x)] >> 24);
    };
    auto cornerOf = [&](const std::vector<uint32_t>& p, int w, int h) {
        Corner c;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (covered(p, w, h, x, y)) {
                    c.x = std::min(c.x, x);
                    c.y = std::min(c.y, y);
                }
        return c;
    };
    if (a.size() != size_t(aw) * size_t(ah) || b.size() != size_t(bw) * size_t(bh))
        return Comparison::different("a picture is missing");
    const Corner ca = cornerOf(a, aw, ah), cb = cornerOf(b, bw, bh);
    if (ca.x == 1 << 30 || cb.x == 1 << 30)
        return Comparison::different("a side covers nothing");
    const int nw = std::max(aw - ca.x, bw - cb.x), nh = std::max(ah - ca.y, bh - cb.y);
    size_t either = 0, one = 0;
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x) {
            const bool inA = covered(a, aw, ah, ca.x + x, ca.y + y);
            const bool inB = covered(b, bw, bh, cb.x + x, cb.y + y);
            either += inA || inB;
            one += inA != inB;
        }
    const double percent = 100.0 * double(one) / double(either);
    if (percent > kMostCoverPercent)
        return Comparison::different(std::to_string(percent) +
                                     "% of the covered pixels are covered by one side only");
    return one == 0 ? Comparison::equal() : Comparison::within(percent, Comparison::Percent);
}

/// The same for our picture beside the reference's rows (pixelsOf's
/// `fromTop`).
Comparison sameCoverFromCorner(ilImage* ours, bool fromTop, const std::vector<uint32_t>& theirs,
                               int tw, int th) {
    if (!ours)
        return Comparison::different("no picture of ours");
    const int w = ours->getWidth(), h = ours->getHeight();
    return sameCoverFromCorner(pixelsOf(ours, w, h, fromTop), w, h, theirs, tw, th);
}

// The 45-degree line through the middle of the window, clipped to it (y
// down), as both sides draw it.
std::vector<float> diagonal(int w, int h) {
    return TpPaintCoreRulerRenderer::clipLine(float(w) / 2, float(h) / 2, 1.0f, w, h);
}

// cairo's passes over the same points (y down; cairo counts y down too).
void cairoGuideLine(cairo_t* cr, const std::vector<float>& line, bool endDots) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 2.0 * kSize);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.4);
    cairo_move_to(cr, line[0], line[1]);
    cairo_line_to(cr, line[2], line[3]);
    cairo_stroke(cr);
    const double dots[2] = {0.0, 6.5 * 2.0 * kSize};
    cairo_set_dash(cr, dots, 2, 0.0);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
    cairo_move_to(cr, line[0], line[1]);
    cairo_line_to(cr, line[2], line[3]);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0.0);
    if (endDots)
        for (int i = 0; i < 2; ++i) {
            const double x = line[0] + (line[2] - line[0]) * (0.25 + 0.5 * i);
            const double y = line[1] + (line[3] - line[1]) * (0.25 + 0.5 * i);
            cairo_set_source_rgba(cr, 1, 1, 1, 1);
            cairo_arc(cr, x, y, 4.0, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_arc(cr, x, y, 3.0, 0, 2 * M_PI);
            cairo_fill(cr);
        }
}

void paintTemporary(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    GuideBench bench(w, h);
    TpPaintCoreRulerRenderer renderer;
    renderer.setLine(float(w) / 2, float(h) / 2, 1.0f);
    const std::vector<float> line = diagonal(w, h);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    ilImageRef picture;
    static BenchComparison::FirstUse first;
    BenchComparison::Honesty honesty;
    honesty.firstUse = &first;
    honesty.compare = [&] { return sameGuideLines(picture.get(), surface); };
    BenchComparison::runBesideReference(
        state, [&] { picture = renderer.render(); },
        [&] {
            cairoGuideLine(cr, line, false);
            cairo_surface_flush(surface);
        },
        honesty);
    state.SetLabel("the inked pixels compared, not their values");
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void paintKept(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    GuideBench bench(w, h);
    const std::vector<float> line = diagonal(w, h);
    const GuideFrame frame(h);
    std::vector<float> up = line;
    for (size_t i = 1; i < up.size(); i += 2)
        up[i] = frame.flipY(up[i]);
    std::vector<GuidePass> passes(6);
    const ktColor white(1, 1, 1, 1), black(0, 0, 0, 1);
    passes[0] = {white, 1.5f, kSize, 0.4f, up, false};
    passes[1] = {black, 6.5f, kSize, 0.4f, up, false};
    for (int i = 0; i < 2; ++i) {
        const float x = up[0] + (up[2] - up[0]) * (0.25f + 0.5f * float(i));
        const float y = up[1] + (up[3] - up[1]) * (0.25f + 0.5f * float(i));
        passes[size_t(2 + 2 * i)] = {white, 6.5f, 4.0f, 1.0f, {x, y, x + 0.1f, y + 0.1f}, false};
        passes[size_t(3 + 2 * i)] = {black, 6.5f, 3.0f, 1.0f, {x, y, x + 0.1f, y + 0.1f}, false};
    }
    TpGuidePainter painter;
    ilImageRef image;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    static BenchComparison::FirstUse first;
    BenchComparison::Honesty honesty;
    honesty.firstUse = &first;
    honesty.compare = [&] { return sameGuideLines(image.get(), surface); };
    BenchComparison::runBesideReference(
        state, [&] { (void)painter.paint(image, w, h, passes); },
        [&] {
            cairoGuideLine(cr, line, true);
            cairo_surface_flush(surface);
        },
        honesty);
    state.SetLabel("the inked pixels compared, not their values");
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void stripTurn(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    const int length = int(std::sqrt(double(w) * w + double(h) * h) + 0.5);
    const int sw = (length / 20 + 1) * 20, sh = 199;
    std::vector<uint32_t> pixels = BenchComparison::randomPremultipliedPixels(size_t(sw) * sh, 11u);
    ilDKMemoryImg strip(pixels.data(), ilSize(sw, sh, 1, 4), DataType::UChar,
                        DimensionOrder::Interleaved);
    strip.ref();
    constexpr double kDegrees = 30.0;
    const double radians = kDegrees * M_PI / 180.0;
    ilImageRef turned;
    auto ours = [&] {
        float ox = 0, oy = 0;
        turned = ilImageRef(transformImage(&strip, 1.0f, 1.0f, float(radians), float(sw) / 2,
                                           float(sh) / 2, ox, oy));
    };
    ours();
    const int tw = turned ? turned->getWidth() : 1, th = turned ? turned->getHeight() : 1;
    std::vector<uint32_t> target(size_t(tw) * size_t(th), 0u);
    // a8r8g8b8 over the same bytes: the bilinear filter weighs every
    // channel alike, and pixman turns a8b8g8r8 on a path 2.5 times slower.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, sw, sh, pixels.data(), sw * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, tw, th, target.data(), tw * 4);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    const int left = -int(double(sh) * std::sin(radians)) - 1;
    BenchComparison::setPixmanPlacement(src, 1.0, kDegrees, left, -1);
    static BenchComparison::FirstUse first;
    BenchComparison::Honesty honesty;
    honesty.firstUse = &first;
    honesty.compare = [&] { return sameCoverFromCorner(turned.get(), false, target, tw, th); };
    BenchComparison::runBesideReference(
        state, ours,
        [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, tw, th);
        },
        honesty);
    state.SetLabel("the covered pixels compared, not their values");
    pixman_image_unref(dst);
    pixman_image_unref(src);
}

// The ellipse graphic as both sides draw it: random premultiplied pixels
// of its real size.
std::vector<uint32_t>& ellipseGraphicPixels() {
    static std::vector<uint32_t> pixels =
        BenchComparison::randomPremultipliedPixels(size_t(1500) * 1500, 17u);
    return pixels;
}

ilImageRef benchEllipseGraphic(const ktString::IString&, int) {
    auto* image =
        new ilDKMemoryImg(ilSize(1500, 1500, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    ilImageRef ref(image);
    ilDKMemoryImg source(ellipseGraphicPixels().data(), ilSize(1500, 1500, 1, 4), DataType::UChar,
                         DimensionOrder::Interleaved);
    source.ref();
    (void)image->copyRegionFrom(0, 0, 0, 1500, 1500, 1, &source, 0, 0, 0, nullptr, true);
    return ref;
}

// A definition of the given semi-axes centred in its image, turned.
void shapeEllipse(TpEllipseDefinition& d, float a, float b, float degrees) {
    d.setWidthVertex({1000.0f - a, 1000.0f});
    d.setHeightVertex({1000.0f, 1000.0f + b});
    d.refreshDerived();
    d.setRotation(degrees);
}

void ellipseRender(benchmark::State& state) {
    const int mode = int(state.range(0));
    const float a = float(state.range(1)) / 2, b = float(state.range(2)) / 2;
    GuideBench bench(2600, 2000);
    TpGuideManipulator::setImageLoader(&benchEllipseGraphic);
    TpEllipseDefinition definition;
    shapeEllipse(definition, a, b, 30.0f);
    TpPaintCoreEllipseRenderer renderer(&definition);
    renderer.setMode(mode);
    (void)renderer.render();
    const int w = definition.imageWidth(), h = definition.imageHeight();
    std::vector<float> outline;
    definition.outline(outline);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_surface_t* graphic = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(ellipseGraphicPixels().data()), CAIRO_FORMAT_ARGB32, 1500,
        1500, 1500 * 4);
    auto reference = [&] {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
        if (mode == 0) {
            cairo_save(cr);
            cairo_translate(cr, w / 2.0, h / 2.0);
            cairo_rotate(cr, -30.0 * M_PI / 180.0);
            cairo_scale(cr, 2.0 * a / 1300.0, 2.0 * b / 1300.0);
            cairo_translate(cr, -750.0, -750.0);
            cairo_set_source_surface(cr, graphic, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
            cairo_paint(cr);
            cairo_restore(cr);
        }
        cairo_set_line_width(cr, 2.0 * kSize);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        for (int pass = 0; pass < 2; ++pass) {
            const double dots[2] = {0.0, 6.5 * 2.0 * kSize};
            cairo_set_dash(cr, pass ? dots : nullptr, pass ? 2 : 0, 0.0);
            cairo_set_source_rgba(cr, pass ? 0 : 1, pass ? 0 : 1, pass ? 0 : 1, 0.4);
            cairo_move_to(cr, outline[0], outline[1]);
            for (size_t i = 2; i + 1 < outline.size(); i += 2)
                cairo_line_to(cr, outline[i], outline[i + 1]);
            cairo_close_path(cr);
            cairo_stroke(cr);
        }
        cairo_set_dash(cr, nullptr, 0, 0.0);
        cairo_surface_flush(surface);
    };
    ilImageRef picture;
    static BenchComparison::FirstUse first;
    BenchComparison::Honesty honesty;
    honesty.firstUse = &first;
    // The lines alone (mode 1) by where each side inks; over the graphic
    // (mode 0) by what the whole picture covers.
    honesty.compare = [&] {
        return mode == 1 ? sameGuideLines(picture.get(), surface)
                         : sameCoverFromCorner(picture.get(), true, pixelsOf(surface), w, h);
    };
    BenchComparison::runBesideReference(
        state, [&] { picture = renderer.render(); }, reference, honesty);
    state.SetLabel(mode == 1 ? "the inked pixels compared, not their values"
                             : "the covered pixels compared, not their values");
    cairo_surface_destroy(graphic);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    TpGuideManipulator::setImageLoader(nullptr);
}

void ellipseTexture(benchmark::State& state) {
    std::vector<uint32_t>& pixels = ellipseGraphicPixels();
    ilDKMemoryImg graphic(pixels.data(), ilSize(1500, 1500, 1, 4), DataType::UChar,
                          DimensionOrder::Interleaved);
    graphic.ref();
    constexpr double kDegrees = 30.0;
    const double radians = kDegrees * M_PI / 180.0;
    const float sx = 600.0f / 1300.0f, sy = 200.0f / 1300.0f;
    ilImageRef turned;
    auto ours = [&] {
        float ox = 0, oy = 0;
        turned =
            ilImageRef(transformImage(&graphic, sx, sy, float(radians), 750.0f, 750.0f, ox, oy));
    };
    ours();
    const int tw = turned ? turned->getWidth() : 1, th = turned ? turned->getHeight() : 1;
    std::vector<uint32_t> target(size_t(tw) * size_t(th), 0u);
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, 1500, 1500, pixels.data(), 1500 * 4);
    // a8r8g8b8 as for the strip's turn: the same bytes off pixman's slow
    // a8b8g8r8 turn.
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, tw, th, target.data(), tw * 4);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // Target → source: back to the target's centre, unturn (the turn runs
    // the way ours does over the rows in memory), unscale, to the
    // graphic's centre.
    pixman_f_transform_t f;
    pixman_f_transform_init_identity(&f);
    pixman_f_transform_translate(&f, nullptr, -tw / 2.0, -th / 2.0);
    pixman_f_transform_rotate(&f, nullptr, std::cos(radians), std::sin(-radians));
    pixman_f_transform_scale(&f, nullptr, 1.0 / sx, 1.0 / sy);
    pixman_f_transform_translate(&f, nullptr, 750.0, 750.0);
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &f);
    pixman_image_set_transform(src, &t);
    static BenchComparison::FirstUse first;
    BenchComparison::Honesty honesty;
    honesty.firstUse = &first;
    honesty.compare = [&] { return sameCoverFromCorner(turned.get(), false, target, tw, th); };
    BenchComparison::runBesideReference(
        state, ours,
        [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, tw, th);
        },
        honesty);
    state.SetLabel("the covered pixels compared, not their values");
    pixman_image_unref(dst);
    pixman_image_unref(src);
}

void symmetryAxes(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    GuideBench bench(w, h);
    // The document's canvas the size of the window (at zoom 1, unpanned):
    // the tool draws its axes across the canvas, cairo across the window.
    if (!TpLayerStackView::setCurrentCanvasSize(w, h)) {
        state.SkipWithError("no canvas of the window's size");
        return;
    }
    symmetryMirrorX = symmetryMirrorY = true;
    TpSymmetryTool tool(nullptr);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    const std::vector<float> across{0.0f, float(h) / 2, float(w), float(h) / 2};
    const std::vector<float> down{float(w) / 2, 0.0f, float(w) / 2, float(h)};
    static BenchComparison::FirstUse first;
    BenchComparison::Honesty honesty;
    honesty.firstUse = &first;
    honesty.compare = [&] { return sameGuideLines(tool.axesImage(), surface); };
    BenchComparison::runBesideReference(
        state, [&] { tool.refresh(false); },
        [&] {
            cairoGuideLine(cr, across, false);
            // The second axis over the first, without clearing.
            const double dots[2] = {0.0, 6.5 * 2.0 * kSize};
            cairo_set_source_rgba(cr, 1, 1, 1, 0.4);
            cairo_move_to(cr, down[0], down[1]);
            cairo_line_to(cr, down[2], down[3]);
            cairo_stroke(cr);
            cairo_set_dash(cr, dots, 2, 0.0);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
            cairo_move_to(cr, down[0], down[1]);
            cairo_line_to(cr, down[2], down[3]);
            cairo_stroke(cr);
            cairo_set_dash(cr, nullptr, 0, 0.0);
            cairo_surface_flush(surface);
        },
        honesty);
    state.SetLabel("the inked pixels compared, not their values");
    symmetryMirrorX = symmetryMirrorY = false;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// The template picture of the French curve's second outline as both sides
// draw it: random premultiplied pixels of its real size.
constexpr int kTemplateWidth = 1305, kTemplateHeight = 647;

std::vector<uint32_t>& templatePixels() {
    static std::vector<uint32_t> pixels =
        BenchComparison::randomPremultipliedPixels(size_t(kTemplateWidth) * kTemplateHeight, 23u);
    return pixels;
}

ilImageRef benchTemplatePicture(const ktString::IString&, int) {
    auto* image = new ilDKMemoryImg(ilSize(kTemplateWidth, kTemplateHeight, 1, 4), DataType::UChar,
                                    DimensionOrder::Interleaved);
    ilImageRef ref(image);
    ilDKMemoryImg source(templatePixels().data(), ilSize(kTemplateWidth, kTemplateHeight, 1, 4),
                         DataType::UChar, DimensionOrder::Interleaved);
    source.ref();
    (void)image->copyRegionFrom(0, 0, 0, kTemplateWidth, kTemplateHeight, 1, &source, 0, 0, 0,
                                nullptr, true);
    return ref;
}

// The path the paint core's smoothed stroke takes through a closed
// outline's points (the first point again at the end), moved by (cx, cy):
// the paint manager's damped filter with its constants (0.9, 0.921), six
// substeps a point, the first point only placing it, and no run on to the
// last point (a stroke along a guide ends where the filter brought it).
// The smoothing lags behind the points and swings out on the tight turns,
// by up to a few pixels: straight segments through the points lie
// elsewhere.
void smoothedOutline(const std::vector<ICurveDefinition::CurvePoint>& points, double cx, double cy,
                     std::vector<double>& path) {
    path.clear();
    SmoothedSubsteps filter(0.9f, 0.921f, 6);
    for (size_t i = 0; i <= points.size(); ++i) {
        const ICurveDefinition::CurvePoint& p = points[i % points.size()];
        const float at[2] = {p.x, p.y};
        filter.addPoint(at);
        float substep[2];
        while (filter.nextSubstep(substep)) {
            path.push_back(double(substep[0]) + cx);
            path.push_back(double(substep[1]) + cy);
        }
    }
}

void frenchCurvePaint(benchmark::State& state) {
    const bool fast = state.range(0) == 1;
    const float scale = float(state.range(1));
    constexpr double kDegrees = 30.0;
    const double radians = kDegrees * M_PI / 180.0;
    GuideBench bench(1920, 1080);
    TpGuideManipulator::setImageLoader(&benchTemplatePicture);
    TpBSplineCurveDefinition definition;
    TpFrenchCurve2DataProvider shape;
    definition.setShape(&shape);
    if (scale != definition.scale())
        (void)definition.setScale(scale);
    (void)definition.setRotation(float(radians));
    TpPaintCoreCurveRenderer renderer(&definition);
    renderer.setFastMode(fast);
    ilImageRef first = renderer.render();
    if (!first) {
        state.SkipWithError("no French-curve picture");
        TpGuideManipulator::setImageLoader(nullptr);
        return;
    }
    const int w = first->getWidth(), h = first->getHeight();
    // The same points in the same place as the renderer lays them (its
    // origin at the picture's centre, here counted y down as cairo does).
    std::vector<ICurveDefinition::CurvePoint> points;
    definition.samplePoints(points, 0.0f, fast);
    float mx = 0.0f, my = 0.0f;
    for (const ICurveDefinition::CurvePoint& p : points) {
        mx = std::max(mx, std::fabs(p.x));
        my = std::max(my, std::fabs(p.y));
    }
    const double cx = double(int(2.0f * mx + 0.5f) / 2 + (w - int(2.0f * mx + 0.5f)) / 2);
    const double cy = double(int(2.0f * my + 0.5f) / 2 + (h - int(2.0f * my + 0.5f)) / 2);
    first.reset();

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kTemplateWidth, kTemplateHeight,
                                                   templatePixels().data(), kTemplateWidth * 4);
    pixman_image_t* dst = pixman_image_create_bits(
        PIXMAN_a8r8g8b8, w, h, reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface)),
        cairo_image_surface_get_stride(surface));
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    const double zoom = double(definition.scale()) / double(definition.texturePixelsPerUnit());
    // Target → template: from the picture's centre, up the other way (our
    // template's first row in memory is its bottom one, pixman's its top
    // one), unturn, unzoom, to the template's centre.
    pixman_f_transform_t f;
    pixman_f_transform_init_identity(&f);
    pixman_f_transform_translate(&f, nullptr, -w / 2.0, -h / 2.0);
    pixman_f_transform_scale(&f, nullptr, 1.0, -1.0);
    pixman_f_transform_rotate(&f, nullptr, std::cos(radians), std::sin(radians));
    pixman_f_transform_scale(&f, nullptr, 1.0 / zoom, 1.0 / zoom);
    pixman_f_transform_translate(&f, nullptr, kTemplateWidth / 2.0, kTemplateHeight / 2.0);
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &f);
    pixman_image_set_transform(src, &t);

    std::vector<double> path;
    auto reference = [&] {
        cairo_surface_flush(surface);
        if (fast) {
            cairo_save(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_paint(cr);
            cairo_restore(cr);
        } else {
            pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h);
            cairo_surface_mark_dirty(surface);
        }
        cairo_set_line_width(cr, 2.0 * kSize);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        for (int pass = 0; pass < 2; ++pass) {
            const double dots[2] = {0.0, 6.5 * 2.0 * kSize};
            cairo_set_dash(cr, pass ? dots : nullptr, pass ? 2 : 0, 0.0);
            cairo_set_source_rgba(cr, pass ? 0 : 1, pass ? 0 : 1, pass ? 0 : 1, 0.4);
            smoothedOutline(points, cx, cy, path);
            cairo_move_to(cr, path[0], path[1]);
            for (size_t i = 2; i + 1 < path.size(); i += 2)
                cairo_line_to(cr, path[i], path[i + 1]);
            cairo_stroke(cr);
        }
        cairo_set_dash(cr, nullptr, 0, 0.0);
        cairo_surface_flush(surface);
    };
    ilImageRef picture;
    static BenchComparison::FirstUse firstUse;
    BenchComparison::Honesty honesty;
    honesty.firstUse = &firstUse;
    // The outline alone (mode 1) by where each side inks; over the
    // template (mode 0) by what the whole picture covers.
    honesty.compare = [&] {
        return fast ? sameGuideLines(picture.get(), surface)
                    : sameCoverFromCorner(picture.get(), true, pixelsOf(surface), w, h);
    };
    BenchComparison::runBesideReference(
        state, [&] { picture = renderer.render(); }, reference, honesty);
    state.SetLabel(fast ? "the inked pixels compared, not their values"
                        : "the covered pixels compared, not their values");
    state.counters["width"] = double(w);
    state.counters["height"] = double(h);
    pixman_image_unref(dst);
    pixman_image_unref(src);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    TpGuideManipulator::setImageLoader(nullptr);
}

} // namespace

BENCHMARK(paintTemporary)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->UseManualTime()
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(paintKept)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->UseManualTime()
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(stripTurn)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->UseManualTime()
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(ellipseRender)
    ->Args({0, 600, 200})
    ->Args({1, 600, 200})
    ->Args({0, 2000, 1500})
    ->Args({1, 2000, 1500})
    ->UseManualTime()
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ellipseTexture)->UseManualTime()->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(symmetryAxes)
    ->Args({1920, 1080})
    ->UseManualTime()
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(frenchCurvePaint)
    ->ArgsProduct({{0, 1}, {12, 30}})
    ->UseManualTime()
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
