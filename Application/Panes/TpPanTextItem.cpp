/*
 * Hands a line of text and its style to a text look, which is made on first use and takes the
 * place of a look of another type. The three setters follow one path: fetch the look, reset it,
 * then give it the new values. No drawing happens here; the look renders when it is asked for a
 * picture.
 */
#include "Application/Panes/TpPanTextItem.h"

#include "Application/Panes/TpPanTextItemRep.h"
#include "Components/UI/ktUIColor.h"

TpPanTextItem::TpPanTextItem(const ktString::CString& name) : TpPanLayoutItem(name) {}

TpPanTextItem::~TpPanTextItem() = default;

TpPanTextItemRep* TpPanTextItem::textRep() {
    auto* look = dynamic_cast<TpPanTextItemRep*>(rep());
    if (!look) {
        kt::RefPtr<TpPanTextItemRep> made(new TpPanTextItemRep(name() + "Rep", this));
        // The item holds the look from here on, which keeps the plain pointer valid after the
        // local reference goes.
        setRep(made.get());
        look = made.get();
    }
    return look;
}

void TpPanTextItem::setText(const ktString::IString& text, float size, int alignment) {
    TpPanTextItemRep* look = textRep();
    look->reset();
    // The colour of an earlier call survives, while the family goes back to the default.
    look->setText(text, size, u"Microsoft Sans Serif", look->textColor(), alignment);
}

void TpPanTextItem::setText(const ktString::IString& text, float size,
                            const ktString::IString& fontName, ktUI::Color* color, int alignment) {
    TpPanTextItemRep* look = textRep();
    look->reset();
    look->setText(text, size, fontName, color, alignment);
}

void TpPanTextItem::setText(const ktString::IString& text, float size,
                            const ktString::IString& fontName, ktUI::Color* color, int alignment,
                            bool bold, bool italic, bool underline, bool strikeout, float offset) {
    TpPanTextItemRep* look = textRep();
    look->reset();
    look->setStyledText(text, size, fontName, color, alignment, bold, italic, underline, strikeout,
                        offset);
}
