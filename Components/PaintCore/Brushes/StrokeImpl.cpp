/*
 * Defines the virtual destructor, which deletes neither the stroke nor the operations.
 */
#include "Components/PaintCore/Brushes/StrokeImpl.h"

StrokeImpl::~StrokeImpl() = default;
