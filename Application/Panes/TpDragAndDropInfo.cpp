/*
 * Compares objects by their exact run-time class, and uses that to recognise a dragged payload and
 * to look up a kind of drop target in a list searched from the front.
 */
#include "Application/Panes/TpDragAndDropInfo.h"

#include "Application/Panes/TpDroppableInfo.h"

#include <typeinfo>

// Null on either side gives no match. The null test has to come first, because typeid on a
// dereferenced null pointer throws std::bad_typeid.
bool sameDynamicType(const kt::ReferenceCount* a, const kt::ReferenceCount* b) {
    return a && b && typeid(*a) == typeid(*b);
}

TpDragAndDropInfo::TpDragAndDropInfo(kt::ReferenceCount* payloadPrototype)
    : payloadPrototype_(payloadPrototype) {}

TpDragAndDropInfo::~TpDragAndDropInfo() = default;

bool TpDragAndDropInfo::matches(const kt::ReferenceCount* object) const {
    return sameDynamicType(object, payloadPrototype_.get());
}

kt::RefPtr<TpDroppableInfo>
TpDragAndDropInfo::findDroppable(const kt::ReferenceCount* targetPrototype) const {
    for (int i = 0; i < droppables_.size(); ++i)
        if (sameDynamicType(droppables_[i]->targetPrototype(), targetPrototype))
            return droppables_[i];
    return kt::RefPtr<TpDroppableInfo>();
}

void TpDragAndDropInfo::append(TpDroppableInfo* droppable) {
    droppables_.pushBack(kt::RefPtr<TpDroppableInfo>(droppable));
}
