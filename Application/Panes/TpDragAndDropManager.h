#pragma once

#include "Application/Panes/TpDroppableInfo.h"

class TpDragAndDropInfo;

/// A pane's registry of what may be dragged onto what, and the state of
/// the drag under way: the pane registers, per kind of dragged thing, the
/// kinds of targets that take it (kinds are run-time classes of example
/// objects), begins a drag on a press, asks for the target under the
/// pointer and the feedback to draw while it moves, performs the drop on
/// the target it was told and ends the drag. UI thread only.
class TpDragAndDropManager : public kt::ReferenceCount {
public:
    TpDragAndDropManager();
    ~TpDragAndDropManager() override;

    void registerDroppable(kt::ReferenceCount* payloadPrototype,
                           kt::ReferenceCount* sourcePrototype, kt::ReferenceCount* targetPrototype,
                           const ktDynArrayOf<ktUI::WindowLayoutItem*>& items,
                           const ktString::IString& imageName, int hotX, int hotY,
                           TpDroppableInfo::AcceptTest accept);
    /// Replaces the items of the first droppable of that target kind.
    void setDroppableItems(const kt::ReferenceCount* payloadPrototype,
                           const kt::ReferenceCount* targetPrototype,
                           const ktDynArrayOf<ktUI::WindowLayoutItem*>& items);
    /// False, leaving no drag, for a payload of no registered kind.
    bool beginDrag(kt::ReferenceCount* payload);
    bool isDragging() const { return payload_ != nullptr; }
    /// The first droppable that has an item under the pointer becomes the
    /// target; none when no droppable hits.
    bool updateDropTarget(ktUI::Window* window, const ktUI::MouseEvent& event);
    /// The target's feedback picture and hot spot; false without a target.
    bool dropFeedback(ktUI::Image*& image, int& hotX, int& hotY);
    void endDrag();

    kt::ReferenceCount* payload() const { return payload_; }
    ktUI::WindowLayoutItem* dropItem() const { return dropItem_; }
    TpDroppableInfo* dropTarget() const { return dropTarget_; }

private:
    TpDragAndDropInfo* findInfo(const kt::ReferenceCount* object) const;

    ktDynArrayOf<kt::RefPtr<TpDragAndDropInfo>> infos_;
    kt::ReferenceCount* payload_ = nullptr;
    TpDragAndDropInfo* currentInfo_ = nullptr;
    ktUI::WindowLayoutItem* dropItem_ = nullptr;
    TpDroppableInfo* dropTarget_ = nullptr;
};
