/*
 * Gives a new menu its default colours: black text and border on white, with a blue highlight.
 */
#include "Application/Panes/TpPanePopupMenuConfig.h"

TpPanePopupMenuConfig::TpPanePopupMenuConfig()
    : textColor(new ktUI::Color(0, 0, 0, 255)), borderColor(new ktUI::Color(0, 0, 0, 255)),
      backgroundColor(new ktUI::Color(255, 255, 255, 255)),
      highlightColor(new ktUI::Color(51, 153, 255, 255)) {}

TpPanePopupMenuConfig::~TpPanePopupMenuConfig() = default;
