/*
 * Gives up one holder's reference, deleting the value with the last.
 */
#include "Components/Base/Values/ktValue.h"

ktValue::~ktValue() = default;

int32_t ktValue::unref() {
    if (refCount_ < 2) {
        delete this;
        return 0;
    }
    return --refCount_;
}
