#pragma once

#include "Application/PaneViews/BrushLibrary/TpBrushGroupInfo.h"
#include "Components/UI/ktUIWindowLayout.h"

class TpBrushGroupContainer;
class TpBrushLayoutItem;
class TpBrushSubgroupLayout;
class TpMultiStateGenericItemRep;
class TpPanEditableTextItem;

/// One group of the brush library list, 760 wide, read from the top: a
/// title row with the group's editable name and its marking-menu button
/// (shown while the group is selected), rows of up to 18 brush icons, a
/// 29-pixel gap and a separator line. Its height is 40 per shown row + 73.
///
/// Rows are only ever added: a refill with fewer brushes hides rows, a later
/// one shows them again. A selected group shows a background picture for
/// one or two rows (and keeps the picture it had for more).
/// Threads: UI thread only.
class TpBrushGroupLayout : public ktUI::WindowLayout {
public:
    static constexpr int kGroupWidth = 760;
    static constexpr int kTitleHeight = 42;

    /// An empty horizontal layout named "BrushGroup": the type of a drop
    /// target.
    TpBrushGroupLayout();
    /// The group of the record, in the container's list.
    TpBrushGroupLayout(const ktString::CString& name, TpBrushGroupContainer* container,
                       const TpBrushGroupInfo& info);
    ~TpBrushGroupLayout() override;

    /// Refills the group from a new record and lays it out afresh.
    void rebuild(const TpBrushGroupInfo& info);
    static int groupWidth() { return kGroupWidth; }
    /// 40 per shown row + 73.
    int height() const;
    int visibleRowCount() const;
    /// The first shown slot with the preset, rows from the top; null when
    /// none.
    TpBrushLayoutItem* findItem(int32_t presetId) const;
    /// The answer of the last row, from the top, that has an interactive
    /// slot (hidden rows included); null when none has.
    TpBrushLayoutItem* lastInteractiveItem() const;
    /// Shows the selection: the menu button, the background for one or two
    /// rows, the name in black; the palette controller's current group
    /// becomes this one. Redraws the group at once.
    void setSelected(bool selected);
    /// Shows (true) or hides the separator, redrawing it when that changed.
    void setSeparatorShown(bool shown);

    /// A press on the group itself (not on one of its items; the position
    /// in the pane's coordinates) selects it; on the menu button it then
    /// opens the group marking menu. Handled only when a command was chosen
    /// there.
    bool onMouse(ktUI::MouseEvent& event) override;

    int groupIndex() const { return groupIndex_; }
    const ktString::IString& groupName() const { return name_; }
    int rowCount() const { return subgroups_.size(); }
    TpBrushSubgroupLayout* rowAt(int index) const { return subgroups_[index]; }
    TpPanEditableTextItem* nameItem() const { return nameItem_; }
    ktUI::WindowLayoutItem* menuButton() const { return menuButton_; }
    ktUI::WindowLayoutItem* separator() const { return separator_; }
    ktUI::WindowLayout* title() const { return title_; }
    TpMultiStateGenericItemRep* background() const;
    TpMultiStateGenericItemRep* separatorRep() const;

    /// The name item's handlers.
    void onNamePressed(TpPanEditableTextItem* item);
    void onNameEdited(TpPanEditableTextItem* item, ktString::IString& text);

private:
    TpBrushSubgroupLayout* makeRow(int number, const TpBrushItemInfoList& brushes);
    void invalidateInPane(ktUI::WindowLayoutItem* item, bool updateNow, bool wholePane);

    TpBrushGroupContainer* container_ = nullptr;
    ktUI::WindowLayout* title_ = nullptr;
    TpPanEditableTextItem* nameItem_ = nullptr;
    ktUI::WindowLayoutItem* menuButton_ = nullptr;
    ktUI::WindowLayoutItem* separator_ = nullptr;
    int groupIndex_ = -1;
    ktString::IString name_;
    ktDynArrayOf<TpBrushSubgroupLayout*> subgroups_;
};
