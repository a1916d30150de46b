/*
 * Default match tests answer false, so a function object overrides only the one that fits its
 * kind.
 */
#include "Components/Base/Utility/ktRTBFunction.h"

namespace ktRTB {

FunctionBase::~FunctionBase() = default;

bool FunctionBase::matchesFunction(PlainFunction) const {
    return false;
}

bool FunctionBase::matchesObject(const void*) const {
    return false;
}

} // namespace ktRTB
