#include "Application/Panes/TpPanEditableTextItem.h"

#include "Application/Panes/TpPane.h"
#include "Application/Panes/TpPanTextItemRep.h"
#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIEditBox.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUITimer.h"

ktUI::Rectangle editBoxRect(const ktUI::Rectangle& itemRect, double textHeight) {
    const double h = itemRect.height();
    return ktUI::Rectangle(itemRect.x(), itemRect.y(), itemRect.width(),
                           h - (h - textHeight) / 2.0);
}

TpPanEditableTextItem::TpPanEditableTextItem(const ktString::CString& name, ktUI::EditBox* editBox,
                                             TpPane* owner)
    : TpPanTextItem(name), editBox_(editBox), owner_(owner),
      textColor_(new ktUI::Color(0, 0, 0, 255)),
      backgroundColor_(new ktUI::Color(255, 255, 255, 255)),
      borderColor_(new ktUI::Color(146, 175, 207, 255)), editTimer_(new ktUI::Timer(0.0)) {
    ktRTB::connect(editTimer_->timeout,
                   ktRTB::makeFunction<ktUI::Timer*, TpPanEditableTextItem>(
                       this, &TpPanEditableTextItem::beginEditing),
                   connections);
}

TpPanEditableTextItem::~TpPanEditableTextItem() {
    editTimer_->stop();
}

bool TpPanEditableTextItem::onMouse(ktUI::MouseEvent& event) {
    if (event.clickCount() == 2) {
        editTimer_->start();
        return true;
    }
    if (event.isInitialPress())
        clicked.emit(this);
    return false;
}

void TpPanEditableTextItem::setText(const ktString::IString& text) {
    text_ = text;
    TpPanTextItem::setText(text, float(textSize_), fontName_, textColor_.get(), 0);
}

void TpPanEditableTextItem::setTextColor(ktUI::Color* color) {
    textColor_ = color;
}

void TpPanEditableTextItem::beginEditing(ktUI::Timer*) {
    if (!editBox_)
        return;
    setInteractive(false);
    setVisible(false);
    if (owner_)
        owner_->invalidateItem(this, true, true);
    ktUI::Rectangle rect;
    if (owner_)
        (void)findItemRect(owner_, this, rect);
    rect = editBoxRect(rect, textHeight(text_, float(textSize_), fontName_));
    editBox_->setTextColor(textColor_.get());
    editBox_->setBackgroundColor(backgroundColor_.get());
    editBox_->setBorderColor(borderColor_.get());
    editBox_->setText(text_);
    editBox_->setFontName(fontName_);
    editBox_->setFontSize(float(editFontSize_));
    editing_ = true;
    editBox_->setGeometry(rect);
    // The box rewrites its text when it updates, which drops a selection:
    // it is shown and updated first, so that taking the focus, last,
    // leaves the whole text selected for typing over.
    editBox_->setVisible(true);
    editBox_->update();
    // Taking the focus activates the box's window first, which can move the
    // focus away and back: the item listens once the box has it, so that
    // only a real loss ends the edit.
    (void)editBox_->setFocus(true);
    editBox_->focusChanged.disconnectObject(this);
    editBox_->editEnded.disconnectObject(this);
    ktRTB::connect(editBox_->focusChanged,
                   ktRTB::makeFunction<ktUI::EditBox*, bool, TpPanEditableTextItem>(
                       this, &TpPanEditableTextItem::onEditBoxFocusChanged),
                   connections);
    ktRTB::connect(editBox_->editEnded,
                   ktRTB::makeFunction<bool, TpPanEditableTextItem>(
                       this, &TpPanEditableTextItem::onEditBoxEditEnded),
                   connections);
}

void TpPanEditableTextItem::onEditBoxFocusChanged(ktUI::EditBox*, bool hasFocus) {
    if (hasFocus || !editBox_)
        return;
    editBox_->focusChanged.disconnectObject(this);
    editing_ = false;
    setInteractive(true);
    setVisible(true);
    editBox_->setVisible(false);
    ktString::IString edited = editBox_->text();
    textEdited.emit(this, edited);
    if (owner_)
        owner_->invalidateItem(this, true, true);
}

void TpPanEditableTextItem::onEditBoxEditEnded(bool accepted) {
    // Escape leaves the edit running: only the box's loss of focus ends it.
    if (!editBox_ || !accepted)
        return;
    editBox_->editEnded.disconnectObject(this);
    (void)editBox_->setFocus(false);
}
