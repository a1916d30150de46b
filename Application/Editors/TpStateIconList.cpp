/*
 * Keeps the icons in a vector that owns them and in a map that only points at them by id, so both
 * are filled and emptied together.
 */
#include "Application/Editors/TpStateIconList.h"

#include "Application/Overlays/Lagoon/TpStateIcons.h"

TpStateIconList::TpStateIconList(int32_t capacity) : capacity_(capacity) {}

TpStateIconList::~TpStateIconList() {
    clear();
}

bool TpStateIconList::add(TpStateIcons* icon) {
    if (!icon || size() >= capacity_)
        return false;
    icons_.push_back(icon);
    byId_[icon->id()] = icon;
    ++lastIndex_;
    return true;
}

void TpStateIconList::clear() {
    // Deletion walks the vector, because an icon whose id was taken over is no longer in the map.
    for (TpStateIcons* icon : icons_)
        delete icon;
    icons_.clear();
    byId_.clear();
    lastIndex_ = -1;
}

TpStateIcons* TpStateIconList::find(int32_t id) const {
    const auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : found->second;
}

TpStateIcons* TpStateIconList::at(int32_t i) const {
    return i >= 0 && i < size() ? icons_[static_cast<size_t>(i)] : nullptr;
}
