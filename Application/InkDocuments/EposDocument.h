#pragma once

#include "Application/InkDocuments/EposRegion.h"

namespace Epos {

/// A trace of the pen: its points in drawing order.
class Stroke : public Region<Point> {
public:
    void prepend(const Point& point) override;
    void extendBounds(const Point& point) override;
};

/// A group of strokes (an InkML trace group), with annotations.
class Layer : public AnnotatedRegion<Stroke> {
public:
    void prepend(const Stroke& stroke) override;
    void extendBounds(const Stroke& stroke) override;
};

/// A pen-ink document: its layers, annotations, and whether a reader read
/// it whole (`loaded`); only loaded documents are painted.
class Document : public AnnotatedRegion<Layer> {
public:
    void prepend(const Layer& layer) override;
    void extendBounds(const Layer& layer) override;

    Property<bool> loaded{false};
};

} // namespace Epos
