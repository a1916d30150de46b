/*
 * Defines the abstract interpolator's destructor out of line, with default behaviour.
 */
#include "Components/PaintCore/Brushes/Interpolate2D.h"

Interpolate2D::~Interpolate2D() = default;
