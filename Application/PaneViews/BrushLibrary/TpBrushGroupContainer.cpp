/*
 * Stacks the brush groups from top to bottom, pads a short list with a placeholder and keeps at
 * most one group selected. A refill reuses the existing group layouts by position, hides the
 * surplus and adds what is lacking, then clears old positions before the new layout pass. Preset
 * lookups walk the groups in order and stop at the first match. The other selection calls end in
 * selectGroup, which the groups also call when they are pressed.
 */
#include "Application/PaneViews/BrushLibrary/TpBrushGroupContainer.h"

#include "Application/PaneViews/BrushLibrary/TpBrushGroupLayout.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLayoutItem.h"

TpBrushGroupContainer::TpBrushGroupContainer(const ktString::CString& name,
                                             const TpBrushGroupInfoList& groups, int minimumHeight,
                                             TpPane* owner, ktUI::EditBox* editBox)
    : ktUI::WindowLayout(name, Vertical), owner_(owner), editBox_(editBox),
      minimumHeight_(minimumHeight) {
    for (int i = 0; i < groups.size(); ++i)
        addGroup(i, groups[i]);
    addPlaceholderIfShort();
    update();
}

TpBrushGroupContainer::~TpBrushGroupContainer() = default;

void TpBrushGroupContainer::addGroup(int index, const TpBrushGroupInfo& info) {
    ktString::CString groupName;
    (void)groupName.format("%s.%d", "BrushGroup", index);
    auto* group = new TpBrushGroupLayout(groupName, this, info);
    prepend(group);
    groups_.pushBack(group);
}

void TpBrushGroupContainer::addPlaceholderIfShort() {
    // Group heights come from row counts, so the sum is right before anything is laid out. With a
    // minimum of 500 and groups of one and two rows, 113 + 153 = 266, and the placeholder gets
    // 234.
    const int content = contentHeight(true);
    if (placeholder_ || minimumHeight_ <= content)
        return;
    placeholder_ = new ktUI::WindowLayoutItem("Placeholder");
    placeholder_->setSize(40, minimumHeight_ - content);
    prepend(placeholder_.get());
}

void TpBrushGroupContainer::rebuild(const TpBrushGroupInfoList& groups) {
    for (int i = groups.size(); i < groups_.size(); ++i)
        groups_[i]->setVisible(false);
    // prepend puts a child at the bottom, so an old placeholder would end up above any group added
    // later, and its presence would stop addPlaceholderIfShort from making one of the right
    // height.
    if (placeholder_) {
        (void)remove(placeholder_.get());
        placeholder_ = nullptr;
    }
    for (int i = 0; i < groups.size(); ++i) {
        if (i < groups_.size()) {
            groups_[i]->setVisible(true);
            groups_[i]->rebuild(groups[i]);
        } else {
            addGroup(i, groups[i]);
        }
    }
    addPlaceholderIfShort();
    if (placeholder_)
        placeholder_->unsetPosition();
    for (TpBrushGroupLayout* group : groups_)
        group->unsetPosition();
    unsetSize();
    update();
}

int TpBrushGroupContainer::contentHeight(bool withoutPlaceholder) const {
    int height = 0;
    for (TpBrushGroupLayout* group : groups_)
        if (group->isVisible())
            height += group->height();
    if (placeholder_ && !withoutPlaceholder)
        height += int(placeholder_->size().y);
    return height;
}

void TpBrushGroupContainer::collectGroups(ktDynArrayOf<TpBrushGroupLayout*>& groups) const {
    for (TpBrushGroupLayout* group : groups_)
        groups.pushBack(group);
}

TpBrushLayoutItem* TpBrushGroupContainer::findItem(int32_t presetId) const {
    for (TpBrushGroupLayout* group : groups_)
        if (TpBrushLayoutItem* item = group->findItem(presetId))
            return item;
    return nullptr;
}

void TpBrushGroupContainer::refreshLabel(int32_t presetId) {
    if (TpBrushLayoutItem* item = findItem(presetId))
        item->refreshLabel();
}

TpBrushGroupLayout* TpBrushGroupContainer::groupOf(int32_t presetId) const {
    for (TpBrushGroupLayout* group : groups_)
        if (group->findItem(presetId))
            return group;
    return nullptr;
}

int TpBrushGroupContainer::groupIndexOf(int32_t presetId) const {
    TpBrushGroupLayout* group = groupOf(presetId);
    return group ? group->groupIndex() : -1;
}

void TpBrushGroupContainer::selectGroup(TpBrushGroupLayout* group) {
    if (!group)
        return;
    if (group != selected_) {
        // The lines directly above and below the selected band go.
        const int index = group->groupIndex();
        // A group's line lies at its own bottom, so the line above the selection belongs to the
        // group before: selecting index 3 hides the lines of 3 and 2. Library indices are compared
        // here, not positions in groups_.
        for (TpBrushGroupLayout* each : groups_) {
            const int other = each->groupIndex();
            each->setSeparatorShown(other != index && other != index - 1);
        }
        if (selected_)
            selected_->setSelected(false);
    }
    // This also runs for a group that is already selected, so its background is chosen again from
    // the current row count.
    group->setSelected(true);
    selected_ = group;
}

// A preset that no group holds gives null, which leaves the selection as it is.
void TpBrushGroupContainer::selectGroupOf(int32_t presetId) {
    selectGroup(groupOf(presetId));
}

// The index is a position in groups_, hidden groups included, not a library index.
void TpBrushGroupContainer::selectGroupAt(int index) {
    if (index >= 0 && index < groups_.size())
        selectGroup(groups_[index]);
}

int TpBrushGroupContainer::groupWidth() {
    return 760;
}
