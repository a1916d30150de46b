/*
 * Keeps one process-wide set of object makers, which set overwrites as a whole and current returns
 * by reference.
 */
#include "Application/Input/Win32/ktInkObjects.h"

namespace {

ktInkObjectFactory& inkFactory() {
    static ktInkObjectFactory f;
    return f;
}

} // namespace

void ktInkObjectFactory::set(const ktInkObjectFactory& factory) {
    inkFactory() = factory;
}

const ktInkObjectFactory& ktInkObjectFactory::current() {
    return inkFactory();
}
