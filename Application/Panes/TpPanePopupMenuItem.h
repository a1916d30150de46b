#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/UI/ktUIEntity.h"

/// An entry of a pane popup menu: a line of text or a separator, numbered
/// by the menu in the order entries are added (separators count too).
class TpPanePopupMenuItem : public ktUI::Entity {
public:
    TpPanePopupMenuItem();
    ~TpPanePopupMenuItem() override;
    virtual bool isText() const;
    virtual bool isSeparator() const;
    int id = -1;
};

class TpPanePopupMenuTextItem : public TpPanePopupMenuItem {
public:
    explicit TpPanePopupMenuTextItem(const ktString::IString& label) : text(label) {}
    ~TpPanePopupMenuTextItem() override;
    bool isText() const override;
    ktString::IString text;
};

class TpPanePopupMenuSeparatorItem : public TpPanePopupMenuItem {
public:
    ~TpPanePopupMenuSeparatorItem() override;
    bool isSeparator() const override;
};
