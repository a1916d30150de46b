#pragma once

#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIEntity.h"

/// The sizes, font and colours of a pane popup menu. Owners set the sizes
/// before the menu is first shown.
class TpPanePopupMenuConfig : public ktUI::Entity {
public:
    TpPanePopupMenuConfig();
    ~TpPanePopupMenuConfig() override;

    int width = 100;
    int borderWidth = 1;
    int rowHeight = 20;
    int separatorHeight = 8;
    int fontSize = 10;
    ktString::IString fontName;
    kt::RefPtr<ktUI::Color> textColor;
    kt::RefPtr<ktUI::Color> borderColor;
    kt::RefPtr<ktUI::Color> backgroundColor;
    kt::RefPtr<ktUI::Color> highlightColor;
};
