/*
 * Gives the abstract base's virtual destructor its single out-of-line definition.
 */
#include "Components/PaintCore/Brushes/GenericFunction.h"

GenericFunction::~GenericFunction() = default;
