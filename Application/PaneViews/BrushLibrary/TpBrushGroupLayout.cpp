/*
 * Builds one band of the brush list and handles its selection, renaming and menu. Title, rows and
 * separator are added from the top down, and a refill must keep that order. A press on the band or
 * its name goes to the container, which deselects the old group and calls back setSelected here,
 * so setSelected should not be used alone to change the selection. Renaming, the menu and the
 * palette are reached through optional hooks, and redrawing needs the container's pane; where one
 * is absent, that step is skipped.
 */
#include "Application/PaneViews/BrushLibrary/TpBrushGroupLayout.h"

#include "Application/PaneViews/BrushLibrary/TpBrushGroupContainer.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLayoutItem.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLibraryHooks.h"
#include "Application/PaneViews/BrushLibrary/TpBrushPaletteController.h"
#include "Application/PaneViews/BrushLibrary/TpBrushSubgroupLayout.h"
#include "Application/Panes/TpMultiStateGenericItemRep.h"
#include "Application/Panes/TpPanEditableTextItem.h"
#include "Application/Panes/TpPane.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIMouseEvent.h"

#include <cmath>

namespace {

/// A look of one picture (or none) in all four states, and one colour.
TpPaneGenericItemRep* makeGroupStateSet(const char* name, const char16_t* picture,
                                        ktUI::Color* color) {
    auto* set = new TpPaneGenericItemRep(name);
    const ktString::IString image(picture ? picture : u"");
    set->setStateImageNames(image, image, image, image);
    if (color)
        set->setColors(color, color, color, color);
    return set;
}

/// The brushes of a group cut into rows of 18; an empty group is one empty
/// row.
ktDynArrayOf<TpBrushItemInfoList> cutIntoRows(const TpBrushItemInfoList& brushes) {
    // With rows of 18, 40 brushes give 18, 18 and 4, while 36 give two full rows and no empty
    // third. The single empty row for an empty group keeps its height at 113.
    ktDynArrayOf<TpBrushItemInfoList> rows;
    TpBrushItemInfoList row;
    row.reserve(TpBrushSubgroupLayout::kSlotsPerRow);
    for (const TpBrushItemInfo& brush : brushes) {
        row.pushBack(brush);
        if (row.size() == TpBrushSubgroupLayout::kSlotsPerRow) {
            rows.pushBack(row);
            row.clear();
        }
    }
    if (!row.empty() || brushes.empty())
        rows.pushBack(row);
    return rows;
}

} // namespace

// The child pointers, the container and the row list stay empty here, which is why the methods
// below check for null. With no rows, height() gives 73.
TpBrushGroupLayout::TpBrushGroupLayout() : ktUI::WindowLayout("BrushGroup", Horizontal) {}

TpBrushGroupLayout::TpBrushGroupLayout(const ktString::CString& name,
                                       TpBrushGroupContainer* container,
                                       const TpBrushGroupInfo& info)
    : ktUI::WindowLayout(name, Vertical), container_(container) {
    setInteractive(true);
    // setSelected picks these sets by number, so the order of adding matters: 0 is unselected, 1
    // is for one row, 2 for two.
    auto* background = new TpMultiStateGenericItemRep("BackgroundRep");
    kt::RefPtr<ktUI::Color> plain(new ktUI::Color(239, 239, 239, 255));
    background->addStateSet(makeGroupStateSet("UnselectedRep", nullptr, plain.get()));
    background->addStateSet(
        makeGroupStateSet("Selected1Rep", u"library_group_sel_single.png", nullptr));
    background->addStateSet(
        makeGroupStateSet("Selected2Rep", u"library_group_sel_double.png", nullptr));
    background->selectStateSet(0);
    setRep(background);

    groupIndex_ = info.groupIndex;
    name_ = info.name;

    title_ = new ktUI::WindowLayout("BrushGroupTitle", Horizontal);
    prepend(title_);
    title_->setSize(kGroupWidth, kTitleHeight);

    TpPane* pane = container_ ? container_->owner() : nullptr;
    nameItem_ =
        new TpPanEditableTextItem("GroupName", container_ ? container_->editBox() : nullptr, pane);
    ktRTB::connect(
        nameItem_->textEdited,
        ktRTB::makeFunction<TpPanEditableTextItem*, ktString::IString&, TpBrushGroupLayout>(
            this, &TpBrushGroupLayout::onNameEdited),
        connections);
    // A press on the name goes to the name item and not to the group's onMouse, so it needs its
    // own way to select the group.
    ktRTB::connect(nameItem_->clicked,
                   ktRTB::makeFunction<TpPanEditableTextItem*, TpBrushGroupLayout>(
                       this, &TpBrushGroupLayout::onNamePressed),
                   connections);
    nameItem_->setEditFontSize(15);
    nameItem_->setTextSize(9);
    nameItem_->setTextColor(kt::RefPtr<ktUI::Color>(new ktUI::Color(92, 91, 91, 255)).get());
    nameItem_->setText(name_);
    title_->append(nameItem_);
    nameItem_->setSize(200, kTitleHeight);
    nameItem_->setPosition(10, 0);

    menuButton_ = new ktUI::WindowLayoutItem("BrushGroupMM");
    // As the button takes no input itself, a press on it reaches the group's onMouse, which
    // compares the position with the button's rectangle.
    menuButton_->setInteractive(false);
    auto* buttonLook = new TpPaneGenericItemRep("BrushGroupMMRep");
    const ktString::IString buttonPicture(u"PrimeMMBlue.png");
    buttonLook->setStateImageNames(buttonPicture, buttonPicture, buttonPicture, buttonPicture);
    menuButton_->setRep(buttonLook);
    title_->append(menuButton_);
    menuButton_->setVisible(false);
    menuButton_->setSize(25, 25);
    // The button starts at 727 and is 25 wide, so it ends at 752, 8 short of the right edge.
    menuButton_->setPosition(kGroupWidth - 33, 8);

    const ktDynArrayOf<TpBrushItemInfoList> rows = cutIntoRows(info.brushes);
    for (int k = 0; k < rows.size(); ++k)
        (void)makeRow(k + 1, rows[k]);

    separator_ = new ktUI::WindowLayoutItem("Separator");
    prepend(separator_);
    separator_->setInteractive(false);
    separator_->setSize(720, 2);
    // The side margins and the width fill the band: 20 + 720 + 20 = 760. The gap of 29 and the
    // line's 2 are part of the fixed 73 in height().
    separator_->setMargins(20, 29, 20, 0);
    // Set 0 shows the line and set 1 has no picture. Hiding the line by its look, not by its
    // visibility, leaves the item in the layout, so the group's height stays the same.
    auto* line = new TpMultiStateGenericItemRep("SeparatorRep");
    line->addStateSet(makeGroupStateSet("ShownRep", u"library_separator.png", nullptr));
    line->addStateSet(makeGroupStateSet("HiddenRep", nullptr, nullptr));
    line->selectStateSet(0);
    separator_->setRep(line);
}

TpBrushGroupLayout::~TpBrushGroupLayout() = default;

// The new row goes to the bottom of the layout. The constructor therefore makes its rows before
// the separator, and rebuild has to move the separator down again after each call.
TpBrushSubgroupLayout* TpBrushGroupLayout::makeRow(int number, const TpBrushItemInfoList& brushes) {
    ktString::CString rowName;
    (void)rowName.format("%s.%d", "BrushSubGroup", number);
    auto* row = new TpBrushSubgroupLayout(rowName, brushes);
    prepend(row);
    row->setMargins(20, 0, 0, 0);
    subgroups_.pushBack(row);
    return row;
}

void TpBrushGroupLayout::rebuild(const TpBrushGroupInfo& info) {
    groupIndex_ = info.groupIndex;
    name_ = info.name;
    if (nameItem_)
        nameItem_->setText(name_);
    const ktDynArrayOf<TpBrushItemInfoList> rows = cutIntoRows(info.brushes);
    for (int k = 0; k < rows.size(); ++k) {
        if (k < subgroups_.size()) {
            subgroups_[k]->setVisible(true);
            subgroups_[k]->setBrushes(rows[k]);
        } else {
            (void)makeRow(k + 1, rows[k]);
            // The separator stays the lowest child.
            kt::RefPtr<ktUI::WindowLayoutItem> keep(separator_);
            (void)remove(separator_);
            // separator_ is a plain pointer, so the local reference holds the item between its
            // removal and this call.
            prepend(separator_);
        }
    }
    // Going from 40 brushes to 10 leaves one row in use and hides the other two, so the height
    // falls from 193 to 113.
    for (int k = rows.size(); k < subgroups_.size(); ++k)
        subgroups_[k]->setVisible(false);
    if (title_)
        title_->unsetPosition();
    for (TpBrushSubgroupLayout* row : subgroups_)
        row->unsetPosition();
    if (separator_)
        separator_->unsetPosition();
    unsetSize();
    update();
}

int TpBrushGroupLayout::height() const {
    // The fixed part is the title's 42, the gap of 29 and the separator's 2. Changing one of those
    // sizes means changing 73 too, or the container's padding will be off.
    return 40 * visibleRowCount() + 73;
}

int TpBrushGroupLayout::visibleRowCount() const {
    int count = 0;
    for (TpBrushSubgroupLayout* row : subgroups_)
        count += row->isVisible() ? 1 : 0;
    return count;
}

TpBrushLayoutItem* TpBrushGroupLayout::findItem(int32_t presetId) const {
    for (TpBrushSubgroupLayout* row : subgroups_)
        if (TpBrushLayoutItem* item = row->findItem(presetId))
            return item;
    return nullptr;
}

TpBrushLayoutItem* TpBrushGroupLayout::lastInteractiveItem() const {
    TpBrushLayoutItem* last = nullptr;
    for (TpBrushSubgroupLayout* row : subgroups_)
        if (TpBrushLayoutItem* item = row->lastInteractiveItem())
            last = item;
    return last;
}

TpMultiStateGenericItemRep* TpBrushGroupLayout::background() const {
    return asMultiStateGenericItemRep(rep());
}

TpMultiStateGenericItemRep* TpBrushGroupLayout::separatorRep() const {
    return separator_ ? asMultiStateGenericItemRep(separator_->rep()) : nullptr;
}

void TpBrushGroupLayout::invalidateInPane(ktUI::WindowLayoutItem* item, bool updateNow,
                                          bool wholePane) {
    if (TpPane* pane = container_ ? container_->owner() : nullptr)
        pane->invalidateItem(item, updateNow, wholePane);
}

void TpBrushGroupLayout::setSelected(bool selected) {
    if (menuButton_)
        menuButton_->setVisible(selected);
    if (TpMultiStateGenericItemRep* look = background()) {
        if (selected) {
            // One row or none takes set 1 and two rows take set 2. With three or more the current
            // set stays, so a group of 40 brushes that was unselected keeps the plain background.
            const int rows = visibleRowCount();
            if (rows < 2)
                look->selectStateSet(1);
            else if (rows == 2)
                look->selectStateSet(2);
        } else {
            look->selectStateSet(0);
        }
    }
    if (selected) {
        // Both the hook and the controller it returns may be null; the palette's current group is
        // then left alone.
        if (auto controller = brushLibraryHooks().paletteController)
            if (TpBrushPaletteController* palette = controller())
                palette->setCurrentGroup(groupIndex_);
    }
    if (nameItem_) {
        kt::RefPtr<ktUI::Color> color(selected ? new ktUI::Color(0, 0, 0, 255)
                                               : new ktUI::Color(92, 91, 91, 255));
        nameItem_->setTextColor(color.get());
        nameItem_->setText(name_);
    }
    invalidateInPane(this, true, false);
}

void TpBrushGroupLayout::setSeparatorShown(bool shown) {
    TpMultiStateGenericItemRep* look = separatorRep();
    const int set = shown ? 0 : 1;
    if (!look || look->currentSet() == set)
        return;
    look->selectStateSet(set);
    invalidateInPane(separator_, false, false);
}

bool TpBrushGroupLayout::onMouse(ktUI::MouseEvent& event) {
    if (event.buttons() == 0)
        return false;
    // Selection comes before the button test, so one press on the button's place in an unselected
    // group selects it, shows the button and can go on to open the menu.
    if (container_)
        container_->selectGroup(this);
    TpPane* pane = container_ ? container_->owner() : nullptr;
    ktUI::Rectangle button;
    if (!pane || !findItemRect(pane, menuButton_, button))
        return false;
    if (!button.contains(event.position()))
        return false;
    ktLinear::Point2d screen = event.screenPosition();
    (void)pane->toScreen(screen);
    auto popup = brushLibraryHooks().popupGroupMenu;
    const int32_t chosen =
        popup ? popup(int32_t(std::trunc(screen.x)), int32_t(std::trunc(screen.y))) : -1;
    // Without a popup hook the result is -1, treated like a menu closed without a choice: the
    // press counts as not handled, though the group is now selected.
    if (chosen <= 0)
        return false;
    if (auto refresh = brushLibraryHooks().scheduleLibraryRefresh)
        refresh();
    return true;
}

void TpBrushGroupLayout::onNamePressed(TpPanEditableTextItem*) {
    if (container_)
        container_->selectGroup(this);
}

void TpBrushGroupLayout::onNameEdited(TpPanEditableTextItem*, ktString::IString& text) {
    // An empty name is dropped before anything changes, so name_ and the library keep the old one.
    if (text.isEmpty())
        return;
    if (nameItem_)
        nameItem_->setText(text);
    if (auto rename = brushLibraryHooks().renameGroup)
        (void)rename(groupIndex_, text);
    // The group shows what the user typed whatever the library answered;
    // the next rebuild shows the library's name again.
    name_ = text;
    // The null item goes with the whole-pane flag: the entire pane is redrawn at once, not just
    // this group.
    invalidateInPane(nullptr, true, true);
}
