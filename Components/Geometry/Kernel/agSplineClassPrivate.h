#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

namespace agPrivate {

/// 1 when the box that ag_box_of gives bs is valid and its diagonal is
/// shorter than size, else 0. A box not computed yet that would be the box
/// of the control points is not made: the points are read only until their
/// box is as long as size.
int splineBoxShorterThan(AG_SPLINE* bs, double size);

} // namespace agPrivate
