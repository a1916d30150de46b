/*
 * Numbers each record from a plain process-wide counter and supplies the defaults that subclasses
 * override: no payload, nothing to release, and a target that matches whatever it is asked about.
 */
#include "Components/PaintCore/Manager/PntUndoOper.h"

namespace {

int32_t nextUndoHandle = 1;

} // namespace

PntUndoOper::PntUndoOper(const char* name) : IdList(name), undoHandle_(nextUndoHandle++) {
    addType("OxrOper");
}

PntUndoOper::~PntUndoOper() = default;

int32_t PntUndoOper::byteSize() {
    return kByteSize + payloadSize();
}

int32_t PntUndoOper::payloadSize() {
    return 0;
}

void PntUndoOper::release(PntUndoDatabase*) {}

void PntUndoOper::dump() {}

PntUndoOper* PntUndoOper::sameTarget(PntUndoOper*) {
    return this;
}

PntUndoOper* PntUndoOper::matchKind(PntUndoOper* other) {
    // One-sided: a.matchKind(b) can succeed where b.matchKind(a) gives null.
    if (!other || !other->hasType(name()))
        return nullptr;
    return other->sameTarget(this);
}

int32_t PntUndoOper::peekNextUndoHandle() {
    return nextUndoHandle;
}
