/*
 * Shows the current choice of a list in a bordered box and lets a popup menu change it. The menu
 * is made on first request, and its chosen signal runs onItemChosen, which updates the text,
 * repaints the box and then emits selectionChanged. The setters only store their values: sizes,
 * offsets and the border and background colours must be set before build(), while the font and
 * text colour are read at each choice.
 */
#include "Application/Panes/TpPaneDropList.h"

#include "Application/Panes/TpPanTextItem.h"
#include "Application/Panes/TpPane.h"
#include "Application/Panes/TpPanePopupMenu.h"
#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIGenericLayoutItemRep.h"
#include "Components/UI/ktUIMouseEvent.h"

namespace {

void giveAllStatesColor(ktUI::WindowLayoutItem* item, const char* name, ktUI::Color* color) {
    kt::RefPtr<ktUI::GenericLayoutItemRep> rep(new ktUI::GenericLayoutItemRep(name));
    rep->setColors(color, color, color, color);
    item->setRep(rep.get());
}

} // namespace

TpPaneDropList::TpPaneDropList(const ktString::CString& name, ktUI::Window* owner)
    : ktUI::WindowLayout(name, Horizontal), owner_(owner),
      textColor_(new ktUI::Color(1, 1, 1, 255)), borderColor_(new ktUI::Color(1, 1, 1, 255)),
      backgroundColor_(new ktUI::Color(255, 255, 255, 255)) {
    setInteractive(true);
}

TpPaneDropList::~TpPaneDropList() {
    // The menu is reference counted and may outlive this list, so the handler bound to this object
    // is removed.
    if (menu_)
        menu_->chosen.disconnectObject(this);
}

void TpPaneDropList::setTextColor(ktUI::Color* color) {
    textColor_ = color;
}

void TpPaneDropList::setBorderColor(ktUI::Color* color) {
    borderColor_ = color;
}

void TpPaneDropList::setBackgroundColor(ktUI::Color* color) {
    backgroundColor_ = color;
}

TpPanTextItem* TpPaneDropList::build() {
    // A generic look the list already has is kept, and the border colour is then not applied.
    if (!ktUI::asGenericRep(rep()))
        giveAllStatesColor(this, "DropListBorderRep", borderColor_.get());
    kt::RefPtr<ktUI::WindowLayout> container(new ktUI::WindowLayout("TextContainer", Horizontal));
    container->setSize(width_, height_);
    // Shifted by the border width so the list's own colour shows beside the box; by default a 100
    // by 20 box starts at (1, 1).
    container->setPosition(borderWidth_, borderWidth_);
    giveAllStatesColor(container.get(), "DropListBackgroundRep", backgroundColor_.get());
    kt::RefPtr<TpPanTextItem> text(new TpPanTextItem("DropListText"));
    text->setInteractive(false);
    text->setSize(width_, height_);
    text->setPosition(textX_, textY_);
    container->append(text.get());
    append(container.get());
    // A plain pointer: the item lives on through the layout tree it was just appended to.
    textItem_ = text.get();
    return textItem_;
}

TpPanePopupMenu* TpPaneDropList::popupMenu() {
    if (!menu_) {
        menu_ = new TpPanePopupMenu(owner_);
        ktRTB::connect(
            menu_->chosen,
            ktRTB::makeFunction<int, TpPaneDropList>(this, &TpPaneDropList::onItemChosen),
            connections);
    }
    return menu_.get();
}

void TpPaneDropList::addItem(const ktString::IString& text) {
    popupMenu()->addTextItem(text);
}

void TpPaneDropList::addSeparator() {
    popupMenu()->addSeparator();
}

void TpPaneDropList::onItemChosen(int id) {
    // Without build() there is no text to change, but the choice is still reported below.
    if (textItem_)
        textItem_->setText(popupMenu()->selectedText(), float(fontSize_), fontName_,
                           textColor_.get(), 0, true, false, false, false, 0.0f);
    if (auto* pane = dynamic_cast<TpPane*>(owner_))
        pane->invalidateItem(this, true, false);
    selectionChanged.emit(id);
}

bool TpPaneDropList::onMouse(ktUI::MouseEvent& event) {
    if (!event.isDown())
        return true;
    TpPanePopupMenu* menu = popupMenu();
    if (menu->isShown()) {
        menu->hide();
        return true;
    }
    ktUI::Rectangle r;
    if (!owner_ || !findItemRect(owner_, this, r))
        return true;
    ktUI::Rectangle g;
    owner_->frame(g);
    const int x = int(r.x() + g.x() + 0.5);
    // The menu's bottom edge, with y up: a list at y 50 in a window at y 300 with a menu 80 high
    // gives 50 + 300 - 80 = 270.
    int y = int(r.y() + g.y() - menu->height() + 0.5);
    // No room below: the menu opens upward from the list's top edge.
    if (y < 0)
        y = int(r.height() + g.y() + r.y() + 0.5);
    menu->showAt(x, y);
    return true;
}
