/*
 * Tests the pointer against a list of layout items and supplies the picture shown during a drag.
 * The items are held as plain pointers, so the list must be replaced through setItems before any
 * of them is destroyed.
 */
#include "Application/Panes/TpDroppableInfo.h"

#include "Application/Panes/PaneImagesPrivate.h"
#include "Application/Panes/TpPane.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIMouseEvent.h"

TpDroppableInfo::TpDroppableInfo(kt::ReferenceCount* sourcePrototype,
                                 kt::ReferenceCount* targetPrototype,
                                 const ktDynArrayOf<ktUI::WindowLayoutItem*>& items,
                                 const ktString::IString& imageName, int hotX, int hotY,
                                 AcceptTest accept)
    : sourcePrototype_(sourcePrototype), targetPrototype_(targetPrototype), items_(items),
      imageName_(imageName), hotX_(hotX), hotY_(hotY), accept_(accept) {}

TpDroppableInfo::~TpDroppableInfo() = default;

bool TpDroppableInfo::hitTest(ktUI::Window* window, const ktUI::MouseEvent& event,
                              ktUI::WindowLayoutItem*& item, TpDroppableInfo*& droppable) {
    // Both outputs are cleared first, so every return of false leaves them null.
    item = nullptr;
    droppable = nullptr;
    for (int i = 0; i < items_.size(); ++i) {
        ktUI::Rectangle rect;
        if (!findItemRect(window, items_[i], rect) || !rect.contains(event.position()))
            continue;
        if (accept_ && !accept_(items_[i]))
            return false;
        item = items_[i];
        droppable = this;
        return true;
    }
    return false;
}

ktUI::Image* TpDroppableInfo::dragImage() {
    // The member keeps the returned picture alive. The next call replaces it, so a caller that
    // keeps the pointer longer needs its own reference.
    image_ = loadPaneImage(imageName_);
    return image_.get();
}

void TpDroppableInfo::setItems(const ktDynArrayOf<ktUI::WindowLayoutItem*>& items) {
    items_ = items;
}
