/*
 * Defines the outline provider's virtual destructor out of line, in one place.
 */
#include "Application/Guides/TpBSplineDataProvider.h"

TpBSplineDataProvider::~TpBSplineDataProvider() = default;
