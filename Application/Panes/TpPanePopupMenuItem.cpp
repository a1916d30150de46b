/*
 * Answers the two kind queries for menu entries: the base says no to both, and each subclass
 * overrides just the one that is true of it.
 */
#include "Application/Panes/TpPanePopupMenuItem.h"

TpPanePopupMenuItem::TpPanePopupMenuItem() = default;
TpPanePopupMenuItem::~TpPanePopupMenuItem() = default;

bool TpPanePopupMenuItem::isText() const {
    return false;
}

bool TpPanePopupMenuItem::isSeparator() const {
    return false;
}

TpPanePopupMenuTextItem::~TpPanePopupMenuTextItem() = default;

bool TpPanePopupMenuTextItem::isText() const {
    return true;
}

TpPanePopupMenuSeparatorItem::~TpPanePopupMenuSeparatorItem() = default;

bool TpPanePopupMenuSeparatorItem::isSeparator() const {
    return true;
}
