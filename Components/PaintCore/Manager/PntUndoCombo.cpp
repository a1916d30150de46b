/*
 * Bundles several undo records so that they are undone, redone, measured and released as one. add
 * takes a reference on each child and the destructor gives it back. The children's own answers to
 * undo and redo are ignored, so the combo reports true whatever they return.
 */
#include "Components/PaintCore/Manager/PntUndoCombo.h"

#include <cstring>

namespace {

bool isCombo(const PntUndoOper* record) {
    return std::strcmp(record->name(), "OxrCombo") == 0;
}

} // namespace

PntUndoCombo::PntUndoCombo(PntUndoOper* a, PntUndoOper* b, PntUndoOper* c, PntUndoOper* d,
                           PntUndoOper* e, const char* name)
    : PntUndoOper(name) {
    addType("OxrCombo");
    for (PntUndoOper* record : {a, b, c, d, e})
        if (record)
            add(record);
}

PntUndoCombo::~PntUndoCombo() {
    for (PntUndoOper* child : children_)
        child->unref();
}

void PntUndoCombo::add(PntUndoOper* record) {
    if (!record)
        return;
    // Taking and dropping a reference around the refusal frees a combo that nobody else holds,
    // instead of leaking it.
    record->ref();
    if (isCombo(record)) {
        record->unref();
        return;
    }
    addType(record->name());
    children_.push_back(record);
}

bool PntUndoCombo::undo(bool* changed) {
    for (PntUndoOper* child : children_)
        child->undo(changed);
    return true;
}

bool PntUndoCombo::redo(bool* changed) {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        (*it)->redo(changed);
    return true;
}

int32_t PntUndoCombo::payloadSize() {
    // Two children of 1280 bytes give 2560 here, and byteSize adds 164 for 2724.
    int32_t sum = 0;
    for (PntUndoOper* child : children_)
        sum += child->byteSize();
    return sum;
}

void PntUndoCombo::release(PntUndoDatabase* database) {
    for (PntUndoOper* child : children_)
        child->release(database);
}

PntUndoOper* PntUndoCombo::sameTarget(PntUndoOper* other) {
    if (!other)
        return nullptr;
    for (PntUndoOper* child : children_) {
        if (isCombo(child))
            continue;
        // The first child of a matching kind decides: if its sameTarget answers null, later
        // children are not tried.
        if (other->matchKind(child))
            return child->sameTarget(other);
    }
    return nullptr;
}
