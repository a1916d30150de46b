/*
 * Implements the text value, which keeps its own copy of the string.
 */
#include "Components/Base/Values/ktStringValue.h"

ktStringValue::ktStringValue(const ktString::IString& text) : text_(text) {}

ktStringValue::~ktStringValue() = default;

ktString::IString ktStringValue::toString() const {
    return text_;
}
