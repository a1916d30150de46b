/*
 * Turns an item's anchor and content into the box that drawing and hit testing share. The box
 * edges derive from the virtual centre(), width() and height(), so overriding one of these also
 * moves the hit area. In image and text items a cachedWidth other than -1 replaces the measured
 * width. An option box reads its size and first place from its owner, which must therefore outlive
 * it.
 */
#include "Application/Overlays/MarkingMenu/ktMarkItem.h"

#include "Application/Overlays/MarkingMenu/ktMarkMenu.h"
#include "Application/Overlays/MarkingMenu/ktMarkRender.h"

#include <algorithm>

ktMarkItem::ktMarkItem() = default;

ktMarkItem::~ktMarkItem() {
    delete subMenu;
    // The option box is not among the menu's items, so its owner item is
    // the one place that can let it go.
    delete optionBox;
}

ktMarkPosition ktMarkItem::centre() const {
    ktMarkPosition c = position;
    c.radius += width() * (compact ? 0.2f : 0.5f);
    return c;
}

void ktMarkItem::setState(int32_t value) {
    if (value == state || value > kHighlighted)
        return;
    state = value;
    dirty = true;
}

void ktMarkItem::setCheckbox(bool on) {
    if (!checkbox && !radio) {
        checkbox = true;
        // Fixes the width from here on, so the label should be set first: five characters measure
        // 72, and with the 16 for the mark the item stays at 88. The flag test above keeps
        // repeated calls from widening it again.
        cachedWidth = width() + height();
    }
    checked = on;
}

void ktMarkItem::setRadio(bool on) {
    if (!checkbox && !radio) {
        radio = true;
        cachedWidth = width() + height();
    }
    checked = on;
}

bool ktMarkItem::contains(float x, float y) const {
    return x >= boxLeft() && x <= boxRight() && y >= boxBottom() && y <= boxTop();
}

float ktMarkItem::boxTop() const {
    return centre().y() + height() / 2.0f;
}

float ktMarkItem::boxLeft() const {
    return centre().x() - width() / 2.0f;
}

float ktMarkItem::boxBottom() const {
    return centre().y() - height() / 2.0f;
}

float ktMarkItem::boxRight() const {
    return centre().x() + width() / 2.0f;
}

float ktMarkImageItem::width() const {
    return cachedWidth != -1.0f ? cachedWidth : 0.0f;
}

float ktMarkImageItem::height() const {
    return 0.0f;
}

void ktMarkImageItem::setNormalImage(const ktString::IString& name) {
    normalImage = name;
    label = name;
}

ktMarkPosition ktMarkTextItem::centre() const {
    float x = position.x(), y = position.y();
    const float w = width(), h = height();
    // The margin of 1 absorbs rounding, as the cosine of a straight-up angle is not exactly zero.
    // A 72 wide item anchored at (36, 0) gets its centre at x = 72 and spans 36 to 108.
    if (x > 1.0f || listItem)
        x += w / 2.0f;
    else if (x < -1.0f)
        x -= w / 2.0f;
    if (y > 1.0f || listItem)
        y -= h / 2.0f;
    else if (y < -1.0f)
        y += h / 2.0f;
    return ktMarkPosition::fromPoint(x, y);
}

float ktMarkTextItem::width() const {
    if (cachedWidth != -1.0f)
        return cachedWidth;
    // Three characters give 56, raised to 60; from 21 characters on the width stays at 200.
    float w = 2.0f * (16.0f + 4.0f * static_cast<float>(label.length()));
    return std::clamp(w, 60.0f, 200.0f);
}

void ktMarkTextItem::paint(ktMarkRender& render, bool) {
    const ktMarkPosition c = centre();
    render.drawTextItem(*this, c.x(), c.y());
    if (optionBox)
        optionBox->paint(render, true);
}

void ktMarkTextItem::drawAt(float x, float y, ktMarkRender& render) {
    render.drawTextItem(*this, x, y);
}

float ktMarkOptionBoxItem::width() const {
    return owner ? owner->height() : 0.0f;
}

float ktMarkOptionBoxItem::height() const {
    return owner ? owner->height() : 0.0f;
}

void ktMarkOptionBoxItem::paint(ktMarkRender& render, bool) {
    // Right edges line up: for an owner centred at x = 72 and 72 wide, a 16 wide box is centred at
    // 72 + 36 - 8 = 100.
    if (position.isUnset() && owner) {
        const ktMarkPosition oc = owner->centre();
        position =
            ktMarkPosition::fromPoint(oc.x() + owner->width() / 2.0f - width() / 2.0f, oc.y());
    }
    render.drawOptionBox(position.x(), position.y(), width(), state);
}
