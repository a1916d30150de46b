#pragma once

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/UI/ktUIWindowLayout.h"

class TpPanePopupMenuItem;
class TpPanTextItem;

namespace ktUI {
class Color;
}

/// One row of a popup menu's window. Rows take every mouse event the menu
/// window hands them; a text row reports it through its signals with its
/// entry's id and draws its text white while highlighted.
class TpPanePopupMenuItemLayout : public ktUI::WindowLayout {
public:
    TpPanePopupMenuItemLayout(const ktString::CString& name, TpPanePopupMenuItem* entry);
    ~TpPanePopupMenuItemLayout() override;

    bool onMouse(ktUI::MouseEvent& event) override;

    ktRTB::SignalOf<int> pressed;
    ktRTB::SignalOf<int> highlighted;
    ktRTB::SignalOf<int> chosen;
    ktRTB::SignalOf<int> left;

    TpPanePopupMenuItem* entry() const { return entry_; }

protected:
    TpPanePopupMenuItem* entry_;
};

class TpPanePopupMenuTextItemLayout : public TpPanePopupMenuItemLayout {
public:
    TpPanePopupMenuTextItemLayout(const ktString::CString& name, TpPanePopupMenuItem* entry,
                                  int width, int height, float fontSize,
                                  const ktString::IString& fontName, ktUI::Color* textColor);
    ~TpPanePopupMenuTextItemLayout() override;

    /// Highlighted and white; pressed while a button is held; chosen (in
    /// the normal colour again) on the final release.
    bool onMouse(ktUI::MouseEvent& event) override;
    bool handleLeave() override;

    TpPanTextItem* textItem() const { return textItem_; }

private:
    void drawText(ktUI::Color* color);

    TpPanTextItem* textItem_ = nullptr;
    float fontSize_;
    ktString::IString fontName_;
    kt::RefPtr<ktUI::Color> textColor_;
};

class TpPanePopupMenuSeparatorItemLayout : public TpPanePopupMenuItemLayout {
public:
    TpPanePopupMenuSeparatorItemLayout(const ktString::CString& name, TpPanePopupMenuItem* entry);
    ~TpPanePopupMenuSeparatorItemLayout() override;
};
