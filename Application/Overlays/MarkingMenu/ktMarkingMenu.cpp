/*
 * Binds compass positions to owned copies of commands and mirrors each copy into an image item of
 * the screen menu. A command goes first into its slot, then into the item at that position, which
 * is added when there is none and updated in place otherwise. The context given to an item is the
 * address of the slot, not the command, so it stays valid while the command behind it is replaced
 * or cleared. The highlight is the one answer not read from the slots: it compares the menu's
 * items with its current one.
 */
#include "Application/Overlays/MarkingMenu/ktMarkingMenu.h"

#include "Application/Overlays/MarkingMenu/TpMMCommand.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkImageItem.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkMenu.h"

#include <cstddef>

const std::array<int32_t, 8> ktMarkingMenu::kPositions = {4, 2, 0, 14, 12, 10, 8, 6};

namespace {

bool isCommandPosition(int32_t position) {
    return position >= 0 && position <= 14 && position % 2 == 0;
}

} // namespace

ktMarkingMenu::ktMarkingMenu(void* owner) : menu_(new ktWinMarkMenu), owner_(owner) {
    // Application menus open exactly where the pen is.
    menu_->clampToScreen = false;
}

ktMarkingMenu::~ktMarkingMenu() {
    for (int32_t position : kPositions)
        delete slots_[static_cast<size_t>(position)];
    delete menu_;
}

ktMarkingMenu& ktMarkingMenu::operator=(const ktMarkingMenu& other) {
    if (this == &other)
        return *this;
    for (int32_t position : kPositions) {
        // Both branches are needed: without the clear, a position that is empty in the other menu
        // would keep this menu's old command.
        if (const TpMMCommand* c = other.command(position))
            setCommand(position, *c);
        else
            clearCommand(position);
    }
    owner_ = other.owner_;
    return *this;
}

void ktMarkingMenu::setCommand(int32_t position, const TpMMCommand& command) {
    if (position < 0 || position >= static_cast<int32_t>(slots_.size()))
        return;
    TpMMCommand*& slot = slots_[static_cast<size_t>(position)];
    // The copy is made before the old command is deleted, because the argument may be the very
    // object the slot holds, as when a caller passes back what command() returned.
    auto* copy = new TpMMCommand(command);
    delete slot;
    slot = copy;
    ktMarkItem* item = menu_->itemAtPosition(position);
    if (!item) {
        item = menu_->addImageItem(copy->normalImage, copy->rolledOverImage, copy->disabledImage,
                                   copy->tooltip, copy->commandId, position);
    } else if (auto* image = dynamic_cast<ktMarkImageItem*>(item)) {
        image->setNormalImage(copy->normalImage);
        image->setRolledOverImage(copy->rolledOverImage);
        image->setDisabledImage(copy->disabledImage);
        image->setTooltip(copy->tooltip);
        image->setData(copy->commandId);
    }
    // The slot lives inside this object, so its address holds as long as the object does. Whoever
    // reads the context must allow for a slot that clearCommand has set to null.
    if (item)
        item->setContext(&slot);
}

void ktMarkingMenu::clearCommand(int32_t position) {
    if (position < 0 || position >= static_cast<int32_t>(slots_.size()))
        return;
    delete slots_[static_cast<size_t>(position)];
    slots_[static_cast<size_t>(position)] = nullptr;
}

const TpMMCommand* ktMarkingMenu::command(int32_t position) const {
    if (!isCommandPosition(position))
        return nullptr;
    return slots_[static_cast<size_t>(position)];
}

void ktMarkingMenu::commands(std::map<int32_t, int32_t>& out) const {
    out.clear();
    for (int32_t position : kPositions) {
        const TpMMCommand* c = slots_[static_cast<size_t>(position)];
        out[position] = c ? c->commandId : 0;
    }
}

int32_t ktMarkingMenu::highlightedPosition() const {
    const ktMarkItem* current = menu_->currentItem();
    for (int32_t position : kPositions)
        if (current && menu_->itemAtPosition(position) == current)
            return position;
    return 4;
}

void ktMarkingMenu::setItemVisible(int32_t position, bool visible) {
    if (ktMarkItem* item = menu_->itemAtPosition(position))
        item->setVisible(visible);
}

void ktMarkingMenu::setItemRadius(int32_t radius) {
    menu_->setItemRadius(static_cast<float>(radius));
}

void ktMarkingMenu::setInnerRadius(int32_t radius) {
    menu_->setInnerRadius(static_cast<float>(radius));
}
