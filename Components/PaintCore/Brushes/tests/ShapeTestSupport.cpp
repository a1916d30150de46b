/*
 * Each table entry is a captureless function that reaches the one live host through self() and
 * answers from two maps. curves_ owns the heap records, and splines_ keeps the polyline of each
 * spline, keyed by the address of a spline that such a record owns. makeCurve fills both maps and
 * the free entry empties both, so the lookups by spline address hold as long as the two stay in
 * step. The arrays handed out are fresh copies, while a box points into its curve's record and
 * dies with it.
 */
#include "Components/PaintCore/Brushes/tests/ShapeTestSupport.h"

#include <algorithm>
#include <cassert>

#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Brushes/ShapeEdge.h"
#include "Components/PaintCore/Memory/ilImage.h"

ShapeHost* ShapeHost::current_ = nullptr;

ShapeHost::ShapeHost() {
    // The entries find their host through this static pointer, so a second live host would
    // redirect the first one's table.
    assert(!current_);
    current_ = this;
    // Shape strokes stamp through the paint operations' renderers.
    installBrushLibrary();
    table.getShapeOutlineCache = [](AG_CURVE* curve) -> void* {
        // Counted before the lookup, so a query for an unknown curve counts too; the other
        // counters work the same way.
        ++self().boxQueries;
        CurveRecord* record = self().recordOf(curve);
        return record ? &record->box : nullptr;
    };
    table.getShapeFillPoints = [](AG_CURVE* curve, ImageBox*, int32_t* count) -> ShapeEdge* {
        ++self().tessellations;
        CurveRecord* record = self().recordOf(curve);
        if (!record)
            return nullptr;
        std::vector<ShapeEdge> edges;
        for (const auto& spline : record->splines) {
            const Polyline& p = self().splines_.at(spline.get());
            const size_t n = p.size() / 2;
            for (size_t i = 0; i < n; ++i) {
                // The modulo closes the outline. For (0,0), (4,0), (4,4), (0,4) the last edge
                // starts at (0,4) with the delta (0,-4). A single point gives one edge of zero
                // length.
                const size_t j = (i + 1) % n;
                edges.push_back(
                    {p[2 * i], p[2 * i + 1], p[2 * j] - p[2 * i], p[2 * j + 1] - p[2 * i + 1]});
            }
        }
        *count = int32_t(edges.size());
        auto* out = new ShapeEdge[edges.size()];
        std::copy(edges.begin(), edges.end(), out);
        return out;
    };
    table.getShapeStrokeItems = [](void* spline, int32_t* count) -> void* {
        ++self().samplings;
        // An unknown spline is an ordinary case here and answers null, leaving the count as it
        // was; the curve entries use at() because their splines come from a live record.
        auto it = self().splines_.find(static_cast<AG_SPLINE*>(spline));
        if (it == self().splines_.end() || it->second.empty())
            return nullptr;
        *count = int32_t(it->second.size() / 2);
        auto* out = new float[it->second.size()];
        std::copy(it->second.begin(), it->second.end(), out);
        return out;
    };
    table.ag_curve_copy = [](AG_CURVE* curve, AG_CURVE*) -> AG_CURVE* {
        CurveRecord* record = self().recordOf(curve);
        if (!record)
            return nullptr;
        // The polylines are copied out and given to makeCurve, so the new curve has splines, ring
        // and box of its own and outlives the source. The second argument is ignored.
        std::vector<Polyline> lines;
        for (const auto& spline : record->splines)
            lines.push_back(self().splines_.at(spline.get()));
        return self().makeCurve(lines);
    };
    table.ag_free = [](void** object) -> void* {
        auto* curve = static_cast<AG_CURVE*>(*object);
        auto it = self().curves_.find(curve);
        if (it != self().curves_.end()) {
            // The splines' entries go first: erasing the record destroys the list of splines that
            // names their keys.
            for (const auto& spline : it->second->splines)
                self().splines_.erase(spline.get());
            self().curves_.erase(it);
            ++self().freedCurves;
        }
        *object = nullptr;
        return nullptr;
    };
    // Pairs points by index, using the first spline of each curve. With 5 points against 3 the
    // count is 3 and the rest are dropped. If either curve is unknown or has no splines, the
    // outputs stay untouched.
    table.matchCurvePoints = [](AG_CURVE* deformed, AG_CURVE* rest, float** p, float** q,
                                int32_t* count) {
        CurveRecord* a = self().recordOf(deformed);
        CurveRecord* b = self().recordOf(rest);
        if (!a || !b || a->splines.empty() || b->splines.empty())
            return;
        const Polyline& from = self().splines_.at(a->splines[0].get());
        const Polyline& to = self().splines_.at(b->splines[0].get());
        const size_t n = std::min(from.size(), to.size()) / 2;
        *p = new float[2 * n];
        *q = new float[2 * n];
        std::copy(from.begin(), from.begin() + std::ptrdiff_t(2 * n), *p);
        std::copy(to.begin(), to.begin() + std::ptrdiff_t(2 * n), *q);
        *count = int32_t(n);
    };
}

ShapeHost::~ShapeHost() {
    // Lets a later test build its own host.
    current_ = nullptr;
}

// Copying and freeing stay available, so curves can still be duplicated and released.
void ShapeHost::withoutCurveServices() {
    table.getShapeOutlineCache = nullptr;
    table.getShapeFillPoints = nullptr;
    table.getShapeStrokeItems = nullptr;
    table.matchCurvePoints = nullptr;
}

AG_CURVE* ShapeHost::makeCurve(const std::vector<Polyline>& lines) {
    auto record = std::make_unique<CurveRecord>();
    record->curve.id = AG_CURVE_ID;
    record->curve.dim = 2;
    record->curve.nbs = int32_t(lines.size());
    // An inverted box, so that the first point sets both ends. A curve without points keeps it
    // inverted.
    record->min[0] = record->min[1] = 1e30;
    record->max[0] = record->max[1] = -1e30;
    for (const Polyline& line : lines) {
        auto spline = std::make_unique<AG_SPLINE>();
        spline->id = AG_SPLINE_ID;
        spline->dim = 2;
        // A trailing x without its y is skipped.
        for (size_t i = 0; i + 1 < line.size(); i += 2)
            for (int axis = 0; axis < 2; ++axis) {
                record->min[axis] = std::min(record->min[axis], double(line[i + size_t(axis)]));
                record->max[axis] = std::max(record->max[axis], double(line[i + size_t(axis)]));
            }
        splines_[spline.get()] = line;
        record->splines.push_back(std::move(spline));
    }
    // The ring: each spline's next is the following one, the last's the
    // first.
    const size_t n = record->splines.size();
    // With three splines, the last one's next is 0 and the first one's prev is (0 + 3 - 1) % 3 =
    // 2. Adding n first keeps the unsigned index from wrapping, and a lone spline links to itself.
    for (size_t i = 0; i < n; ++i) {
        record->splines[i]->next = record->splines[(i + 1) % n].get();
        record->splines[i]->prev = record->splines[(i + n - 1) % n].get();
    }
    record->curve.bs0 = n ? record->splines[0].get() : nullptr;
    // The box holds pointers to the record's own arrays, so a record must stay at its address;
    // moving the unique_ptr below keeps it there.
    record->box.min = record->min;
    record->box.max = record->max;
    // Taken before the move, which leaves record null.
    AG_CURVE* curve = &record->curve;
    curves_[curve] = std::move(record);
    return curve;
}

ShapeHost::CurveRecord* ShapeHost::recordOf(AG_CURVE* curve) {
    auto it = curves_.find(curve);
    return it == curves_.end() ? nullptr : it->second.get();
}

ImageBox ShapeHost::layerCanvasBox(int32_t layerHandle) {
    askedLayer = layerHandle;
    return canvas;
}

void ShapeHost::stackCanvasBounds(int32_t* x, int32_t* y, int32_t* width, int32_t* height,
                                  int32_t) {
    *x = canvas.x;
    *y = canvas.y;
    *width = canvas.nx;
    *height = canvas.ny;
}

void ShapeHost::getWarpGridColor(float color[4]) {
    std::copy(gridColor, gridColor + 4, color);
}

std::vector<uint8_t> readMask(ilImage* mask, const ImageBox& box) {
    // Bytes that the read does not write keep 0xEE, so a null mask gives a buffer full of it.
    std::vector<uint8_t> out(size_t(box.nx) * size_t(box.ny), 0xEE);
    if (mask)
        (void)mask->readRegion(box.x, box.y, 0, box.nx, box.ny, 1, out.data(), box.x, box.y, 0,
                               box.nx, box.ny, 1, nullptr);
    return out;
}
