#pragma once

#include "Application/Panes/TpPanTextItem.h"
#include "Components/UI/ktUIRectangle.h"

class TpPane;

namespace ktUI {
class EditBox;
class Timer;
} // namespace ktUI

/// A text item the user renames in place: a double click hides it and puts
/// the pane's edit box over it with the same text, selected; when the box
/// loses the focus (Enter gives it back to the pane, or a click elsewhere
/// takes it) the item shows again and reports the box's text. The item does
/// not change its own text: its owner decides and calls setText.
/// Threads: UI thread only.
class TpPanEditableTextItem : public TpPanTextItem {
public:
    /// The box is shared by the pane's editable items (a reference is
    /// taken); without one, double clicks are ignored.
    TpPanEditableTextItem(const ktString::CString& name, ktUI::EditBox* editBox, TpPane* owner);
    ~TpPanEditableTextItem() override;

    /// Emitted when an edit ends, with the box's text.
    ktRTB::SignalOf<TpPanEditableTextItem*, ktString::IString&> textEdited;
    /// Emitted on the first press of a click.
    ktRTB::SignalOf<TpPanEditableTextItem*> clicked;

    /// A double click starts editing on the next turn of the loop (taken);
    /// a first press reports clicked and is left to the pane.
    bool onMouse(ktUI::MouseEvent& event) override;

    void setText(const ktString::IString& text);
    const ktString::IString& text() const { return text_; }
    void setTextColor(ktUI::Color* color);
    void setEditFontSize(int points) { editFontSize_ = points; }
    void setTextSize(int points) { textSize_ = points; }
    bool isEditing() const { return editing_; }

    void beginEditing(ktUI::Timer* timer);
    void onEditBoxFocusChanged(ktUI::EditBox* box, bool hasFocus);
    void onEditBoxEditEnded(bool accepted);

private:
    kt::RefPtr<ktUI::EditBox> editBox_;
    TpPane* owner_;
    kt::RefPtr<ktUI::Color> textColor_;
    kt::RefPtr<ktUI::Color> backgroundColor_;
    kt::RefPtr<ktUI::Color> borderColor_;
    ktString::IString text_;
    ktString::IString fontName_{u"Microsoft Sans Serif"};
    int editFontSize_ = 22;
    int textSize_ = 12;
    kt::RefPtr<ktUI::Timer> editTimer_;
    bool editing_ = false;
};

/// Where the edit box goes over an item: the item's rectangle with its top
/// brought down by half the height the text leaves spare (y grows upward,
/// so the lower edge stays).
ktUI::Rectangle editBoxRect(const ktUI::Rectangle& itemRect, double textHeight);
