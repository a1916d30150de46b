#pragma once

#include "Application/Panes/TpPanLayoutItem.h"

namespace ktUI {
class Color;
}

class TpPanTextItemRep;

/// A pane item showing one line of text (rendered by its text look, cut to
/// its width). Each setter resets the look so the text is rendered afresh.
class TpPanTextItem : public TpPanLayoutItem {
public:
    explicit TpPanTextItem(const ktString::CString& name);
    ~TpPanTextItem() override;

    /// In the default family and the look's current colour.
    void setText(const ktString::IString& text, float size, int alignment);
    void setText(const ktString::IString& text, float size, const ktString::IString& fontName,
                 ktUI::Color* color, int alignment);
    void setText(const ktString::IString& text, float size, const ktString::IString& fontName,
                 ktUI::Color* color, int alignment, bool bold, bool italic, bool underline,
                 bool strikeout, float offset);

    /// The text look, made on first use.
    TpPanTextItemRep* textRep();
};
