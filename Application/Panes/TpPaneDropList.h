#pragma once

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/UI/ktUIWindowLayout.h"

class TpPanePopupMenu;
class TpPanTextItem;

namespace ktUI {
class Color;
}

/// A pane item showing the current choice of a list as text in a bordered
/// box; a press opens (or closes) a popup menu of the choices below it, or
/// above it when there is no room below. The owner sizes it, sets its font
/// and colours, adds the choices and builds it.
/// Threads: UI thread only.
class TpPaneDropList : public ktUI::WindowLayout {
public:
    TpPaneDropList(const ktString::CString& name, ktUI::Window* owner);
    ~TpPaneDropList() override;

    /// Emitted with the chosen entry's id (ids count from 0 in the order
    /// entries were added).
    ktRTB::SignalOf<int> selectionChanged;

    /// Any event with a button held toggles the menu; every event is taken.
    bool onMouse(ktUI::MouseEvent& event) override;

    void setHeight(int h) { height_ = h; }
    void setWidth(int w) { width_ = w; }
    void setTextPosition(int x, int y) {
        textX_ = x;
        textY_ = y;
    }
    void setFontSize(int size) { fontSize_ = size; }
    void setBorderWidth(int w) { borderWidth_ = w; }
    void setFontName(const ktString::IString& name) { fontName_ = name; }
    void setTextColor(ktUI::Color* color);
    void setBorderColor(ktUI::Color* color);
    void setBackgroundColor(ktUI::Color* color);

    /// The border, the box and the text item inside; answers the text item.
    TpPanTextItem* build();
    TpPanePopupMenu* popupMenu();
    void addItem(const ktString::IString& text);
    void addSeparator();
    /// Shows the entry's text and reports its id.
    void onItemChosen(int id);

    TpPanTextItem* textItem() const { return textItem_; }

private:
    kt::RefPtr<TpPanePopupMenu> menu_;
    ktUI::Window* owner_;
    TpPanTextItem* textItem_ = nullptr;
    int height_ = 20;
    int width_ = 100;
    int textX_ = 0;
    int textY_ = 0;
    int fontSize_ = 10;
    int borderWidth_ = 1;
    kt::RefPtr<ktUI::Color> textColor_;
    kt::RefPtr<ktUI::Color> borderColor_;
    kt::RefPtr<ktUI::Color> backgroundColor_;
    ktString::IString fontName_;
};
