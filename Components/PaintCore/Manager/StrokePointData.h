#pragma once

/// One point of an imported pen-ink stroke: position in view pixels and the
/// pen pressure 0..1.
struct StrokePointData {
    StrokePointData() = default;
    StrokePointData(float px, float py, float p) : x(px), y(py), pressure(p) {}
    virtual ~StrokePointData() = default;
    StrokePointData(const StrokePointData&) = default;
    StrokePointData& operator=(const StrokePointData&) = default;

    void get(float* px, float* py, float* p) const {
        *px = x;
        *py = y;
        *p = pressure;
    }

    float x = 0;
    float y = 0;
    float pressure = 0;
};
