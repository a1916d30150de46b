/*
 * Keeps one entry per payload class, each with its own droppables, and tracks a single drag at a
 * time. beginDrag picks the entry for the payload, updateDropTarget searches that entry and
 * records the hit, dropFeedback reads from the recorded droppable, and endDrag clears it all. The
 * drag state is plain pointers, so the payload must stay alive until endDrag.
 */
#include "Application/Panes/TpDragAndDropManager.h"

#include "Application/Panes/TpDragAndDropInfo.h"

TpDragAndDropManager::TpDragAndDropManager() = default;

TpDragAndDropManager::~TpDragAndDropManager() = default;

TpDragAndDropInfo* TpDragAndDropManager::findInfo(const kt::ReferenceCount* object) const {
    for (int i = 0; i < infos_.size(); ++i)
        if (infos_[i]->matches(object))
            return infos_[i].get();
    return nullptr;
}

void TpDragAndDropManager::registerDroppable(kt::ReferenceCount* payloadPrototype,
                                             kt::ReferenceCount* sourcePrototype,
                                             kt::ReferenceCount* targetPrototype,
                                             const ktDynArrayOf<ktUI::WindowLayoutItem*>& items,
                                             const ktString::IString& imageName, int hotX, int hotY,
                                             TpDroppableInfo::AcceptTest accept) {
    // Payload examples of the same class share one entry: registering two targets for one class
    // gives one info with two droppables, tried in that order.
    TpDragAndDropInfo* info = findInfo(payloadPrototype);
    if (!info) {
        infos_.pushBack(kt::RefPtr<TpDragAndDropInfo>(new TpDragAndDropInfo(payloadPrototype)));
        info = infos_[infos_.size() - 1].get();
    }
    info->append(new TpDroppableInfo(sourcePrototype, targetPrototype, items, imageName, hotX, hotY,
                                     accept));
}

void TpDragAndDropManager::setDroppableItems(const kt::ReferenceCount* payloadPrototype,
                                             const kt::ReferenceCount* targetPrototype,
                                             const ktDynArrayOf<ktUI::WindowLayoutItem*>& items) {
    TpDragAndDropInfo* info = findInfo(payloadPrototype);
    // An unregistered payload or target kind is ignored; nothing is created here.
    if (!info)
        return;
    if (kt::RefPtr<TpDroppableInfo> droppable = info->findDroppable(targetPrototype))
        droppable->setItems(items);
}

bool TpDragAndDropManager::beginDrag(kt::ReferenceCount* payload) {
    payload_ = payload;
    // The plain pointer stays valid during the drag because infos_ holds a reference and entries
    // are only ever appended.
    currentInfo_ = findInfo(payload);
    if (!currentInfo_)
        payload_ = nullptr;
    return currentInfo_ != nullptr;
}

bool TpDragAndDropManager::updateDropTarget(ktUI::Window* window, const ktUI::MouseEvent& event) {
    if (!currentInfo_)
        return false;
    // The old target is forgotten before the search, so moving off every item also stops
    // dropFeedback from reporting a picture.
    dropItem_ = nullptr;
    dropTarget_ = nullptr;
    for (int i = 0; i < currentInfo_->droppableCount(); ++i) {
        ktUI::WindowLayoutItem* item = nullptr;
        TpDroppableInfo* droppable = nullptr;
        if (currentInfo_->droppableAt(i)->hitTest(window, event, item, droppable)) {
            dropItem_ = item;
            dropTarget_ = droppable;
            return true;
        }
    }
    return false;
}

bool TpDragAndDropManager::dropFeedback(ktUI::Image*& image, int& hotX, int& hotY) {
    if (!dropTarget_)
        return false;
    image = dropTarget_->dragImage();
    hotX = dropTarget_->hotX();
    hotY = dropTarget_->hotY();
    return true;
}

void TpDragAndDropManager::endDrag() {
    payload_ = nullptr;
    currentInfo_ = nullptr;
    dropItem_ = nullptr;
    dropTarget_ = nullptr;
}
