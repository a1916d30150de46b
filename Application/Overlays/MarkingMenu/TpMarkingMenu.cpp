/*
 * Turns eight command ids in reading order into commands at the menu's positions. Position 0 is
 * east and the numbers rise anticlockwise, 2 for each 45 degrees, so north is 4, west 8 and south
 * 12.
 */
#include "Application/Overlays/MarkingMenu/TpMarkingMenu.h"

#include "Application/Overlays/MarkingMenu/TpMMCommandCatalogue.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkMenu.h"

TpMarkingMenu::TpMarkingMenu(void* owner, int32_t id1, int32_t id2, int32_t id3, int32_t id4,
                             int32_t id5, int32_t id6, int32_t id7, int32_t id8)
    : ktMarkingMenu(owner) {
    setCommandIds(id1, id2, id3, id4, id5, id6, id7, id8);
}

void TpMarkingMenu::setCommandIds(int32_t id1, int32_t id2, int32_t id3, int32_t id4, int32_t id5,
                                  int32_t id6, int32_t id7, int32_t id8) {
    // Set in the items' order (north, then clockwise), so that of two
    // directions equally near the one further round loses.
    setCommandId(4, id2);
    setCommandId(2, id3);
    setCommandId(0, id5);
    setCommandId(14, id8);
    setCommandId(12, id7);
    setCommandId(10, id6);
    setCommandId(8, id4);
    setCommandId(6, id1);
}

void TpMarkingMenu::setCommandId(int32_t position, int32_t id) {
    // Returns without touching the position, so a command set there earlier stays; passing 0 does
    // not clear it.
    if (id == 0)
        return;
    if (const TpMMCommand* command = TpMMCommandCatalogue::lookup(id))
        setCommand(position, *command);
}

void TpMarkingMenu::setItemEnabled(int32_t position, bool on) {
    // A position without an item is skipped, so callers need not know which places are filled.
    if (ktMarkItem* item = menu_->itemAtPosition(position))
        item->setState(on ? ktMarkItem::kNormal : ktMarkItem::kDisabled);
}
