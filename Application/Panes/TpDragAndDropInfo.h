#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktReferenceCount.h"

class TpDroppableInfo;

/// One kind of dragged thing (its example's run-time class identifies it)
/// and the kinds of drop targets that take it, in registration order.
class TpDragAndDropInfo : public kt::ReferenceCount {
public:
    explicit TpDragAndDropInfo(kt::ReferenceCount* payloadPrototype);
    ~TpDragAndDropInfo() override;

    /// The object is of exactly the example's class (a subclass is not).
    bool matches(const kt::ReferenceCount* object) const;
    /// The first droppable whose target example is of the same class.
    kt::RefPtr<TpDroppableInfo> findDroppable(const kt::ReferenceCount* targetPrototype) const;
    void append(TpDroppableInfo* droppable);

    int droppableCount() const { return droppables_.size(); }
    TpDroppableInfo* droppableAt(int index) const { return droppables_[index].get(); }

private:
    kt::RefPtr<kt::ReferenceCount> payloadPrototype_;
    ktDynArrayOf<kt::RefPtr<TpDroppableInfo>> droppables_;
};

/// Whether two objects are of exactly the same run-time class.
bool sameDynamicType(const kt::ReferenceCount* a, const kt::ReferenceCount* b);
