#pragma once

#include "Application/Panes/TpPanImageItemRep.h"

#include <functional>

class TpPanLayoutItem;

/// The look of a pane text item: the line of text of each state rendered
/// into a picture the size of the item (twice that on double-resolution
/// panes), centred vertically, aligned left, centred or right, and cut to
/// the item's width with a trailing "..." when it is too long. Every setter
/// of the item resets the look, so the text is rendered again at the next
/// update. The look keeps a plain pointer to its item, which holds it.
class TpPanTextItemRep : public TpPanImageItemRep {
public:
    TpPanTextItemRep(const ktString::CString& name, TpPanLayoutItem* item);
    ~TpPanTextItemRep() override;

    /// Renders the state's text when it has none yet; then the current
    /// picture (the normal one for a state without its own).
    ktUI::Image* imageForState(int state) override;

    /// The same text in every state; the style is left as it is.
    void setText(const ktString::IString& text, float size, const ktString::IString& fontName,
                 ktUI::Color* color, int alignment);
    void setStyledText(const ktString::IString& text, float size, const ktString::IString& fontName,
                       ktUI::Color* color, int alignment, bool bold, bool italic, bool underline,
                       bool strikeout, float offset);

    ktUI::Color* textColor() const { return color_.get(); }
    float fontSize() const { return fontSize_; }
    const ktString::IString& fontName() const { return fontName_; }

    /// The picture of the text as the look renders it at that size.
    kt::RefPtr<ktUI::Image> renderText(const ktString::IString& text, int width, int height,
                                       float size) const;

private:
    TpPanLayoutItem* item_;
    ktString::IString fontName_{u"Microsoft Sans Serif"};
    float fontSize_ = 10.0f;
    int alignment_ = 0;
    kt::RefPtr<ktUI::Color> color_;
    bool styled_ = false;
    bool bold_ = false;
    bool italic_ = false;
    bool underline_ = false;
    bool strikeout_ = false;
    float offset_ = 0.0f;
};

/// The text cut to fit the width: when it is wider, its first f - 1
/// characters (f = n x width / measured, truncated) with "..." appended,
/// then one character fewer at a time until it fits. The cutting stops
/// when only "..." is left, so a width narrower than "..." ends with it.
ktString::IString fitTextToWidth(const ktString::IString& text, float width,
                                 const std::function<float(const ktString::IString&)>& measure);

/// The box the draw image reports for the text in that font and size.
void measureText(const ktString::IString& text, float size, const ktString::IString& fontName,
                 float& x, float& y, float& width, float& height);
int textHeight(const ktString::IString& text, float size, const ktString::IString& fontName);
