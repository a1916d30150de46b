/*
 * Links the program's side of a text field to its platform implementation. Text set by the program
 * is stored and then pushed with update; text typed by the user comes back through
 * nativeTextChanged, which stores it and emits. Both compare against the same text_, which is what
 * stops echoes. createImpl gets the implementation from the factory, and setFocus calls it when
 * the box has none yet.
 */
#include "Components/UI/ktUIEditBox.h"

#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIFactory.h"
#include "Components/UI/ktUIToolkitImpl.h"

namespace ktUI {

ToolkitEditBoxImpl::ToolkitEditBoxImpl(EditBox* box) : ToolkitControlImpl(box) {}

EditBox::EditBox(const ktString::CString& name, Window* owner)
    : NativeCommonControl(name, owner), textColor_(new Color(255, 255, 0, 255)),
      backgroundColor_(new Color(50, 50, 50, 50)), borderColor_(new Color(220, 150, 100, 250)),
      fontName_(u"Arial") {}

EditBox::~EditBox() = default;

void EditBox::setText(const ktString::IString& text) {
    if (text == text_)
        return;
    // Stored before update, so a native report of the same text finds no difference and emits
    // nothing.
    text_ = text;
    if (ToolkitEditBoxImpl* impl = editImpl())
        impl->update();
}

void EditBox::setTextColor(Color* color) {
    textColor_ = color;
}

void EditBox::setBackgroundColor(Color* color) {
    backgroundColor_ = color;
}

void EditBox::setBorderColor(Color* color) {
    borderColor_ = color;
}

bool EditBox::setFocus(bool focus) {
    if (focus) {
        if (!isRealized()) {
            if (impl())
                realize();
            else
                createImpl();
        }
        // Asked again because realizing can fail, for example when the factory returns no
        // implementation.
        if (!isRealized())
            return false;
        ToolkitEditBoxImpl* e = editImpl();
        return e ? e->takeFocus() : false;
    }
    if (!isRealized())
        return false;
    ToolkitEditBoxImpl* e = editImpl();
    return e ? e->giveFocusBack() : false;
}

void EditBox::createImpl() {
    // An implementation already held is realized, never replaced.
    if (impl()) {
        realizeIfVisible();
        return;
    }
    Factory* factory = Factory::instance();
    ToolkitEditBoxImpl* made = factory ? factory->createEditBoxImpl(this) : nullptr;
    if (!made)
        return;
    attachImpl(made);
    realizeIfVisible();
}

bool EditBox::isEditBox() const {
    return true;
}

ToolkitEditBoxImpl* EditBox::editImpl() const {
    // Null as well when the held implementation is of another kind, so callers test the result.
    return dynamic_cast<ToolkitEditBoxImpl*>(impl());
}

void EditBox::nativeTextChanged(const ktString::IString& text) {
    if (text == text_)
        return;
    text_ = text;
    textChanged.emit(this);
}

void EditBox::nativeFocusChanged(bool focused) {
    focusChanged.emit(this, focused);
}

void EditBox::nativeEditEnded(bool accepted) {
    editEnded.emit(accepted);
}

} // namespace ktUI
