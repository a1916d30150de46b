#pragma once

#include "Application/Overlays/MarkingMenu/ktMarkPosition.h"

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

class ktMarkMenu;
class ktMarkRender;
class ktMarkOptionBoxItem;

/// The font of a text item: face, style 0-4 (a setter ignores other
/// values) and size in pixels.
class ktMarkFont {
public:
    void setStyle(int32_t value) {
        if (value >= 0 && value <= 4)
            style = value;
    }

    ktString::IString face;
    int32_t style = 0;
    int32_t size = 12;
};

/// One item of a marking menu: where it sits, what a pick returns
/// (`data`), its state and its look. The menu owns its items; an item owns
/// its sub-menu. UI thread only.
class ktMarkItem {
public:
    enum State { kNormal = 0, kDisabled = 1, kHighlighted = 2 };

    ktMarkItem();
    virtual ~ktMarkItem();
    ktMarkItem(const ktMarkItem&) = delete;
    ktMarkItem& operator=(const ktMarkItem&) = delete;

    virtual void setTooltip(const ktString::IString& text) { tooltip = text; }
    /// The centre of the item's box: its anchor pushed out along the
    /// anchor's angle by 0.2 of the width (compact menus) or half of it.
    virtual ktMarkPosition centre() const;
    virtual float width() const = 0;
    virtual float height() const = 0;
    void draw(ktMarkRender& render, bool flag) { paint(render, flag); }
    void drawShadow(ktMarkRender& render) { paintShadow(render); }
    /// Draws the item at a given point, as the feedback of a pick.
    virtual void drawAt(float, float, ktMarkRender&) {}
    virtual void paint(ktMarkRender& render, bool flag) = 0;
    virtual void paintShadow(ktMarkRender&) {}

    /// Stores a state of at most 2 that differs from the current one and
    /// marks the item dirty.
    void setState(int32_t value);
    void setVisible(bool on) { visible = on; }
    void setData(int32_t value) { data = value; }
    void setContext(void* value) { context = value; }
    /// The first call makes the item a checkbox (a radio mark) and widens
    /// it by its height; later calls only set `checked`.
    void setCheckbox(bool on);
    void setRadio(bool on);

    /// The item box, edges included.
    bool contains(float x, float y) const;
    float boxTop() const;
    float boxLeft() const;
    float boxBottom() const;
    float boxRight() const;

    ktString::IString label;
    ktString::IString tooltip;
    ktMarkPosition position;
    bool compact = true;
    void* context = nullptr;
    int32_t data = 0;
    int32_t state = kNormal;
    bool dirty = true;
    bool listItem = false;
    bool visible = true;
    bool separatorAfter = false;
    bool checkbox = false;
    bool radio = false;
    bool checked = false;
    /// -1: the width comes from the content.
    float cachedWidth = -1.0f;
    ktMarkMenu* subMenu = nullptr;
    ktMarkOptionBoxItem* optionBox = nullptr;
};

/// An item shown as an image per state. The base measures nothing; the
/// platform item loads the bitmaps and measures them.
class ktMarkImageItem : public ktMarkItem {
public:
    float width() const override;
    float height() const override;
    void paint(ktMarkRender&, bool) override {}

    virtual void setNormalImage(const ktString::IString& name);
    virtual void setRolledOverImage(const ktString::IString& name) { rolledOverImage = name; }
    virtual void setDisabledImage(const ktString::IString& name) { disabledImage = name; }

    ktString::IString normalImage;
    ktString::IString rolledOverImage;
    ktString::IString disabledImage;
};

/// An item shown as a label: 16 pixels high, 8 pixels per character plus
/// 32 wide, within 60..200. Side items extend away from the centre; items
/// above or below hang toward it; a list item's anchor is its top-left.
class ktMarkTextItem : public ktMarkItem {
public:
    ktMarkPosition centre() const override;
    float width() const override;
    float height() const override { return 16.0f; }
    void paint(ktMarkRender& render, bool flag) override;
    void drawAt(float x, float y, ktMarkRender& render) override;

    ktMarkFont font;
};

/// The small square box at the right end of its owner item, with a data
/// value of its own. It takes its place on first paint and keeps it.
class ktMarkOptionBoxItem : public ktMarkItem {
public:
    explicit ktMarkOptionBoxItem(ktMarkItem* itemOwner) : owner(itemOwner) {}
    ktMarkPosition centre() const override { return position; }
    float width() const override;
    float height() const override;
    void paint(ktMarkRender& render, bool flag) override;

    ktMarkItem* owner;
};
