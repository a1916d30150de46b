#pragma once

#include "Application/PaneViews/BrushLibrary/TpBrushGroupInfo.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/UI/ktUIWindowLayout.h"

class TpBrushGroupLayout;
class TpBrushLayoutItem;
class TpPane;

namespace ktUI {
class EditBox;
}

/// The brush library list: one group per library group, from the top, and
/// below them, when they are shorter than the minimum height, a placeholder
/// that pads the content to it. Groups are only ever added: a shorter
/// library hides the surplus, a longer one shows them again. One group at a
/// time is selected; the separators just above and below it are hidden.
/// Threads: UI thread only.
class TpBrushGroupContainer : public ktUI::WindowLayout {
public:
    /// One group "BrushGroup.<i>" per record, then the placeholder, laid
    /// out. The owner (may be null) is the pane that is redrawn and whose
    /// edit box renames groups in place.
    TpBrushGroupContainer(const ktString::CString& name, const TpBrushGroupInfoList& groups,
                          int minimumHeight, TpPane* owner, ktUI::EditBox* editBox = nullptr);
    ~TpBrushGroupContainer() override;

    /// Refills the list from a new group list and lays it out afresh; the
    /// selected group stays selected.
    void rebuild(const TpBrushGroupInfoList& groups);
    /// The shown groups' heights, plus the placeholder's unless asked not
    /// to.
    int contentHeight(bool withoutPlaceholder) const;
    /// Appends every group (hidden ones too) to the array.
    void collectGroups(ktDynArrayOf<TpBrushGroupLayout*>& groups) const;
    /// The first slot with the preset, hidden groups included; null when
    /// none.
    TpBrushLayoutItem* findItem(int32_t presetId) const;
    /// The slot's label from the library again; nothing when no slot shows
    /// the preset.
    void refreshLabel(int32_t presetId);
    TpBrushGroupLayout* groupOf(int32_t presetId) const;
    /// The library index of the group showing the preset, -1 when none.
    int groupIndexOf(int32_t presetId) const;
    void selectGroup(TpBrushGroupLayout* group);
    void selectGroupOf(int32_t presetId);
    void selectGroupAt(int index);
    static int groupWidth();

    TpBrushGroupLayout* selectedGroup() const { return selected_; }
    int groupCount() const { return groups_.size(); }
    TpBrushGroupLayout* groupAt(int index) const { return groups_[index]; }
    ktUI::WindowLayoutItem* placeholder() const { return placeholder_.get(); }
    int minimumHeight() const { return minimumHeight_; }
    TpPane* owner() const { return owner_; }
    ktUI::EditBox* editBox() const { return editBox_; }

private:
    void addGroup(int index, const TpBrushGroupInfo& info);
    void addPlaceholderIfShort();

    TpBrushGroupLayout* selected_ = nullptr;
    TpPane* owner_;
    ktUI::EditBox* editBox_;
    ktDynArrayOf<TpBrushGroupLayout*> groups_;
    int minimumHeight_;
    kt::RefPtr<ktUI::WindowLayoutItem> placeholder_;
};
