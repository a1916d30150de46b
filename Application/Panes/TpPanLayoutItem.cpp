/*
 * Turns mouse events that arrive with a button held into a signal, and keeps an item's
 * interactivity in step with the disabled state of its look. The image item makes its picture look
 * on demand, so names can be set on it without preparing one first.
 */
#include "Application/Panes/TpPanLayoutItem.h"

#include "Application/Panes/TpPanImageItemRep.h"
#include "Components/UI/ktUIMouseEvent.h"

TpPanLayoutItem::TpPanLayoutItem(const ktString::CString& name) : ktUI::WindowLayoutItem(name) {}

TpPanLayoutItem::~TpPanLayoutItem() = default;

bool TpPanLayoutItem::onMouse(ktUI::MouseEvent& event) {
    if (event.isDown())
        pressed.emit(this, event);
    return true;
}

// Without a look only the interactivity changes, and isDisabled() still answers false afterwards.
void TpPanLayoutItem::setDisabled(bool disabled) {
    setInteractive(!disabled);
    if (rep())
        rep()->setDisabled(disabled);
}

bool TpPanLayoutItem::isDisabled() const {
    return rep() && rep()->isDisabled();
}

TpPanImageItem::TpPanImageItem(const ktString::CString& name) : TpPanLayoutItem(name) {}

TpPanImageItem::~TpPanImageItem() = default;

void TpPanImageItem::setStateImageNames(const ktString::IString& normal,
                                        const ktString::IString& over,
                                        const ktString::IString& down,
                                        const ktString::IString& disabled) {
    // A look of another type fails this cast and is replaced, just as a missing one is filled in.
    auto* look = dynamic_cast<TpPanImageItemRep*>(rep());
    if (!look) {
        kt::RefPtr<TpPanImageItemRep> made(new TpPanImageItemRep(name() + "Rep"));
        setRep(made.get());
        look = made.get();
    }
    look->reset();
    look->setStateImageNames(normal, over, down, disabled);
}
