#pragma once

#include "Components/Base/Utility/ktDynArray.h"

/// A corner of a textured triangle: its destination position (x, y), a
/// weight w carried along (1 for a new vertex; the shader does not read it)
/// and its source position (u, v). Pixel (i, j) of either image covers
/// [i, i + 1) x [j, j + 1).
struct TexVertex {
    double x = 0.0;
    double y = 0.0;
    double w = 1.0;
    double u = 0.0;
    double v = 0.0;
};

/// Three corners in a row.
struct TexTriangle {
    TexVertex v[3];
};

/// The triangle lists of the polygon shader and the smart-image resampling.
using TexTriangleList = ktDynArrayOf<TexTriangle>;
