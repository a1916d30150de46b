/*
 * Builds the menu's rows as a layout tree and turns pointer events into row states and menu
 * signals. buildList makes one row for each entry and connects its signals; the enter, leave,
 * press and release handlers set the state in a row's look, repaint the row and pass the event to
 * it. Row signals come back through onRowHighlighted and onRowChosen, which store the id in the
 * menu before it emits. The position travels from showAt through x_ and y_ to initialize and
 * defaultPosition.
 */
#include "Application/Panes/TpPanePopupMenuImpl.h"

#include "Application/Panes/TpPanePopupMenu.h"
#include "Application/Panes/TpPanePopupMenuItemLayout.h"
#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIGenericLayoutItemRep.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUITimer.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"
#include "Components/UI/ktUIWindowStyle.h"

namespace {

// Each call makes a new look because the state is kept in the look: rows sharing one would all
// light up together.
void giveColors(ktUI::WindowLayoutItem* item, const char* name, ktUI::Color* normal,
                ktUI::Color* over) {
    kt::RefPtr<ktUI::GenericLayoutItemRep> rep(new ktUI::GenericLayoutItemRep(name));
    rep->setColors(normal, over, over, normal);
    item->setRep(rep.get());
}

} // namespace

TpPanePopupMenuImpl::TpPanePopupMenuImpl(TpPanePopupMenu* menu, ktUI::Window* owner)
    : menu_(menu), menuOwner_(owner), hideTimer_(new ktUI::Timer(0.0)) {
    setHoverWhileDragging(true);
    setDeferEnabled(false);
    ktRTB::connect(
        hideTimer_->timeout,
        ktRTB::makeFunction<ktUI::Timer*, TpPanePopupMenuImpl>(this, &TpPanePopupMenuImpl::hideNow),
        connections);
}

TpPanePopupMenuImpl::~TpPanePopupMenuImpl() {
    // Stops a pending hide from firing into a window that is being destroyed.
    hideTimer_->stop();
}

void TpPanePopupMenuImpl::showAt(int x, int y) {
    // The point is stored before open(), since initialize and defaultPosition read it from x_ and
    // y_.
    x_ = x;
    y_ = y;
    if (isCreated())
        invalidate(true, ktUI::Rectangle());
    else
        open();
    // Needed on every show: a window that already exists does not run initialize again and would
    // stay at its old place.
    setGeometry(ktUI::Rectangle(x_, y_, menu_->width(), menu_->height()));
    show();
}

void TpPanePopupMenuImpl::hideNow(ktUI::Timer*) {
    hide();
}

void TpPanePopupMenuImpl::activated(bool active) {
    // The hide goes through the timer so that it does not run inside the activation call itself.
    if (!active)
        hideTimer_->start();
}

void TpPanePopupMenuImpl::initialize() {
    setColor(nullptr);
    TpPane::initialize();
    setOwner(menuOwner_);
    // The rows must be in the tree before the root layout is updated and given its size.
    buildList();
    rootLayout()->update();
    rootLayout()->setGeometry(ktUI::Rectangle(x_, y_, menu_->width(), menu_->height()));
    style()->topLeftRadius = style()->bottomLeftRadius = 0;
    style()->topRightRadius = style()->bottomRightRadius = 0;
}

void TpPanePopupMenuImpl::buildList() {
    TpPanePopupMenuConfig* config = menu_->config();
    const int b = config->borderWidth;
    rootLayout()->setOrientation(ktUI::WindowLayout::Vertical);
    kt::RefPtr<ktUI::WindowLayout> container(
        new ktUI::WindowLayout("RootListContainerLayout", ktUI::WindowLayout::Vertical));
    giveColors(container.get(), "ListBorderRep", config->borderColor.get(),
               config->borderColor.get());
    kt::RefPtr<ktUI::WindowLayout> list(
        new ktUI::WindowLayout("RootListLayout", ktUI::WindowLayout::Vertical));
    // These margins take up what the rows leave free: with the defaults a row is 100 - 2 * 1 = 98
    // wide, and 1 on each side makes up the 100. TpPanePopupMenu::height() counts the same border
    // above and below.
    list->setMargins(b, b, b, b);
    giveColors(list.get(), "ListBackgroundRep", config->backgroundColor.get(),
               config->backgroundColor.get());
    ktDynArrayOf<kt::RefPtr<TpPanePopupMenuItem>> entries;
    menu_->items(entries);
    for (int i = 0; i < entries.size(); ++i) {
        TpPanePopupMenuItem* entry = entries[i].get();
        ktString::CString name;
        kt::RefPtr<TpPanePopupMenuItemLayout> row;
        if (entry->isText()) {
            (void)name.format("Text%d", entry->id);
            row = new TpPanePopupMenuTextItemLayout(name, entry, config->width - 2 * b,
                                                    config->rowHeight, float(config->fontSize),
                                                    config->fontName, config->textColor.get());
            // The normal colour equals the list's background, so a row stands out only while its
            // look is in a highlighted state.
            giveColors(row.get(), "TextItemLayoutRep", config->backgroundColor.get(),
                       config->highlightColor.get());
            // Only text rows are made interactive here; enterItem passes over other items, so a
            // separator is not highlighted by it.
            row->setInteractive(true);
        } else {
            (void)name.format("Separator%d", entry->id);
            row = new TpPanePopupMenuSeparatorItemLayout(name, entry);
            row->setSize(config->width - 2 * b, config->separatorHeight);
        }
        ktRTB::connect(row->highlighted,
                       ktRTB::makeFunction<int, TpPanePopupMenuImpl>(
                           this, &TpPanePopupMenuImpl::onRowHighlighted),
                       connections);
        ktRTB::connect(
            row->left,
            ktRTB::makeFunction<int, TpPanePopupMenuImpl>(this, &TpPanePopupMenuImpl::onRowLeft),
            connections);
        ktRTB::connect(
            row->chosen,
            ktRTB::makeFunction<int, TpPanePopupMenuImpl>(this, &TpPanePopupMenuImpl::onRowChosen),
            connections);
        // Columns run upward: each row goes in front of the ones before it
        // so that the first entry shows at the top.
        list->prepend(row.get());
    }
    container->append(list.get());
    rootLayout()->append(container.get());
    // Plain pointers: both layouts stay alive through the tree under the root layout once the
    // local references end.
    container_ = container.get();
    list_ = list.get();
}

// Sets changed when the state really changes and otherwise leaves it as it was, so callers start
// it at false. A null row or one without a look is skipped.
void TpPanePopupMenuImpl::setRowState(ktUI::WindowLayoutItem* row, int state, bool& changed) {
    if (row && row->rep() && row->rep()->state() != state) {
        row->rep()->setState(state);
        changed = true;
    }
}

bool TpPanePopupMenuImpl::enterItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item) {
    if (TpPane::enterItem(event, item))
        return true;
    if (!item || !item->isInteractive())
        return true;
    // An item that is already the hover item keeps its state, so a pressed row is not turned back
    // to Over by a repeated enter.
    if (item != hoverItem()) {
        bool changed = false;
        setRowState(item, ktUI::WindowLayoutItemRep::Over, changed);
        if (event)
            (void)item->handleMouse(*event);
        invalidateItem(item, true, false);
    }
    return true;
}

bool TpPanePopupMenuImpl::leaveItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item) {
    if (TpPane::leaveItem(event, item))
        return true;
    if (!event)
        return false;
    // A row that is already normal, for instance after onRelease, gets neither the leave call nor
    // a repaint.
    if (item->rep() && item->rep()->state() != ktUI::WindowLayoutItemRep::Normal) {
        item->rep()->setState(ktUI::WindowLayoutItemRep::Normal);
        (void)item->handleLeave();
        invalidateItem(item, true, false);
    }
    return false;
}

bool TpPanePopupMenuImpl::onPress(ktUI::MouseEvent& event) {
    // The close button comes first; a press it takes does not reach the rows.
    if (pressCloseButton(event))
        return true;
    ktUI::WindowLayoutItem* row = hoverItem();
    if (!row)
        return false;
    bool changed = false;
    setRowState(row, ktUI::WindowLayoutItemRep::Pressed, changed);
    (void)row->handleMouse(event);
    invalidateItem(row, true, false);
    return false;
}

bool TpPanePopupMenuImpl::onRelease(ktUI::MouseEvent& event) {
    if (TpPane::onRelease(event))
        return true;
    ktUI::WindowLayoutItem* row = hoverItem();
    if (!row)
        return false;
    bool changed = false;
    // The row goes back to normal before it gets the event, because the release can choose the row
    // and hide the menu. Done later, the row could still look pressed at the next show.
    setRowState(row, ktUI::WindowLayoutItemRep::Normal, changed);
    if (changed)
        invalidateItem(row, true, false);
    (void)row->handleMouse(event);
    return false;
}

bool TpPanePopupMenuImpl::onMove(ktUI::MouseEvent& event, bool dragging) {
    return TpPane::onMove(event, dragging);
}

// Answers with the point given to the last showAt, so the window opens where the caller asked.
bool TpPanePopupMenuImpl::defaultPosition(ktLinear::Point2d& position) {
    position = ktLinear::Point2d{double(x_), double(y_)};
    return true;
}

bool TpPanePopupMenuImpl::onLeave() {
    // The row is put back to normal before the base class handles the leave, so no highlight
    // remains once the pointer is outside. Here handleLeave is called whatever state the row is
    // in, while leaveItem calls it only for a row that is not normal.
    if (ktUI::WindowLayoutItem* row = hoverItem()) {
        (void)row->handleLeave();
        bool changed = false;
        setRowState(row, ktUI::WindowLayoutItemRep::Normal, changed);
        if (changed)
            invalidateItem(row, true, false);
    }
    return TpPane::onLeave();
}

// Draws just the dirty parts of the layout and reports true whatever that drawing returned.
bool TpPanePopupMenuImpl::drawLayout(ktUI::WindowUpdateContext& context,
                                     ktUI::WindowLayout* layout) {
    (void)drawItemDirtyParts(context, layout);
    return true;
}

void TpPanePopupMenuImpl::onRowHighlighted(int id) {
    // Stored first, because emitHighlighted sends the stored id; the other order would report the
    // previous row.
    menu_->setHighlightedId(id);
    menu_->emitHighlighted();
}

// Leaving a row changes nothing in the menu, so highlightedId() keeps the last highlighted row
// until another one replaces it.
void TpPanePopupMenuImpl::onRowLeft(int) {}

// The id is stored before the signal that sends it, and the window hides last, so listeners run
// while the hide is still to come. Choosing the same row again emits again.
void TpPanePopupMenuImpl::onRowChosen(int id) {
    menu_->setChosenId(id);
    menu_->emitChosen();
    hide();
}
