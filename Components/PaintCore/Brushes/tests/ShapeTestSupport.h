#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/PaintCore/Brushes/ShapeOwner.h"
#include "Components/PaintCore/Brushes/tests/BrushesTestSupport.h"
#include "Components/PaintCore/Memory/ImageBox.h"

class PaintOps;

/// A polyline: (x, y) pairs.
using Polyline = std::vector<float>;

/// A paint-core context whose host works on small polylines in place of
/// the geometry library's curves: a curve is a ring of B-splines, each
/// standing for a polyline. The host answers a curve's box, the closed
/// outline of a curve's polylines as edges, a spline's points as its
/// samples, copies and frees of curves, and matches the points of two
/// curves pair by pair. It also answers the canvas boxes and the warp-grid
/// colour that shapes ask of the paint manager. Installed for the scope;
/// one at a time.
class ShapeHost : public FakeHost {
public:
    ShapeHost();
    ~ShapeHost() override;

    /// A new curve holding one B-spline per polyline (the host owns it
    /// until it is freed through the host).
    AG_CURVE* makeCurve(const std::vector<Polyline>& splines);
    /// The polyline a spline stands for.
    const Polyline& pointsOf(AG_SPLINE* spline) const { return splines_.at(spline); }
    /// Curves made and not yet freed.
    int32_t liveCurves() const { return int32_t(curves_.size()); }
    /// The curves freed through the host so far.
    int32_t freedCurves = 0;
    /// How often each curve entry was asked.
    int32_t boxQueries = 0;
    int32_t tessellations = 0;
    int32_t samplings = 0;

    /// Switch entries off.
    void withoutCurveServices();
    void withoutMatching() { table.matchCurvePoints = nullptr; }

    ImageBox layerCanvasBox(int32_t layerHandle) override;
    void stackCanvasBounds(int32_t* x, int32_t* y, int32_t* width, int32_t* height,
                           int32_t stackHandle) override;
    void getWarpGridColor(float color[4]) override;
    float warpGridOpacity() override { return gridOpacity; }

    /// The canvas every stack answers, and the layer handle whose box is
    /// asked last.
    ImageBox canvas{0, 0, 0, 200, 100, 1};
    int32_t askedLayer = -1;
    float gridColor[4] = {0, 0, 0, 0};
    float gridOpacity = 0.5f;

private:
    struct CurveRecord {
        AG_CURVE curve{};
        std::vector<std::unique_ptr<AG_SPLINE>> splines;
        double min[2] = {0, 0};
        double max[2] = {0, 0};
        AG_BOX box{};
    };

    static ShapeHost* current_;
    static ShapeHost& self() { return *current_; }
    CurveRecord* recordOf(AG_CURVE* curve);

    std::map<AG_CURVE*, std::unique_ptr<CurveRecord>> curves_;
    std::map<AG_SPLINE*, Polyline> splines_;
};

/// A layer stand-in that holds shapes: paint operations on an image of its
/// own and a handle.
class FakeShapeOwner : public ShapeOwner {
public:
    explicit FakeShapeOwner(PaintOps* ops, int32_t handle = 7) : ops_(ops), handle_(handle) {}
    PaintOps* shapeTargetOps() override { return ops_; }
    int32_t shapeOwnerHandle() const override { return handle_; }

private:
    PaintOps* ops_;
    int32_t handle_;
};

/// The mask's pixels over the box (the fill value outside its pages).
std::vector<uint8_t> readMask(ilImage* mask, const ImageBox& box);
