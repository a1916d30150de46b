/*
 * Builds a radial menu, decides which item the pointer selects, and draws the result. Items sit
 * either in one of sixteen compass slots or in a column below the centre, and all share one vector
 * that the menu owns. Building comes first, because the column's size is cached and its anchors
 * are shifted the first time listWidth() runs. After that, track() turns pointer positions into
 * `current` and the item states, which draw() passes on to the renderer. Coordinates are relative
 * to the menu's centre, with y growing upward.
 */
#include "Application/Overlays/MarkingMenu/ktMarkMenu.h"

#include "Application/Overlays/MarkingMenu/ktMarkRender.h"

#include <algorithm>
#include <cmath>

namespace {

// Shared by all menus. It starts true, so no centre is drawn until setHideCentre(false) is called.
bool gHideCentre = true;

bool onMainCompassPoint(int32_t position) {
    return position == 0 || position == 4 || position == 8 || position == 12;
}

} // namespace

bool ktMarkMenu::defaultClampToScreen = true;

ktMarkMenu::ktMarkMenu() : title(u"untitled"), clampToScreen(defaultClampToScreen) {}

ktMarkMenu::~ktMarkMenu() {
    for (ktMarkItem* item : items)
        delete item;
}

void ktMarkMenu::setHideCentre(bool on) {
    gHideCentre = on;
}

bool ktMarkMenu::hideCentre() {
    return gHideCentre;
}

// Takes ownership of the item in either outcome: it is stored in the menu or deleted here, so
// after a false result the caller must not touch the pointer.
bool ktMarkMenu::placeItem(ktMarkItem* item, int32_t position, float radius) {
    if (position == ktMarkPosition::kNone) {
        // Automatic slots run 4, 3, 2, 1, 0, then 15, 14 and on downward. The counter moves before
        // the slot is checked, so it advances even when the item is then refused.
        position = nextAutoPosition;
        if (--nextAutoPosition < 0)
            nextAutoPosition = 15;
    }
    if (position < 0 || position > 15 || itemAtPosition(position)) {
        delete item;
        return false;
    }
    // Text items pass -1 to get the default: with itemRadius 36 they sit at 36, but at 46 straight
    // above and below the centre.
    if (radius < 0.0f)
        radius = (position == 4 || position == 12) ? itemRadius + 10.0f : itemRadius;
    item->position = ktMarkPosition(position, radius);
    items.push_back(item);
    item->compact = compact;
    // The new item is already in the list, so the loop reaches it too. Later items copy the
    // cleared flag from the menu, which makes this a one-time switch.
    if (compact && !onMainCompassPoint(position)) {
        // Items between the main points would overlap their neighbours if
        // pushed out only a little, so every item moves out by half its width.
        for (ktMarkItem* each : items)
            each->compact = false;
        compact = false;
    }
    return true;
}

ktMarkItem* ktMarkMenu::addImageItem(const ktString::IString& normal,
                                     const ktString::IString& rolledOver,
                                     const ktString::IString& disabled,
                                     const ktString::IString& tooltip, int32_t data,
                                     int32_t position) {
    ktMarkImageItem* item = createImageItem();
    item->setNormalImage(normal);
    item->setRolledOverImage(rolledOver);
    item->setDisabledImage(disabled);
    item->setTooltip(tooltip);
    item->data = data;
    return placeItem(item, position, itemRadius) ? item : nullptr;
}

ktMarkItem* ktMarkMenu::addTextItem(const ktString::IString& label,
                                    const ktString::IString& tooltip, int32_t data,
                                    int32_t position, const ktMarkFont& font) {
    ktMarkTextItem* item = createTextItem();
    item->label = label;
    item->setTooltip(tooltip);
    item->data = data;
    item->font = font;
    return placeItem(item, position, -1.0f) ? item : nullptr;
}

ktMarkItem* ktMarkMenu::addImageSubMenu(const ktString::IString& normal,
                                        const ktString::IString& rolledOver,
                                        const ktString::IString& disabled,
                                        const ktString::IString& tooltip, ktMarkMenu* subMenu,
                                        int32_t position) {
    ktMarkItem* item = addImageItem(normal, rolledOver, disabled, tooltip, 0, position);
    // When the slot is refused the sub-menu is not attached, so it still belongs to the caller;
    // once attached, the item deletes it.
    if (item)
        item->subMenu = subMenu;
    return item;
}

ktMarkItem* ktMarkMenu::addTextSubMenu(const ktString::IString& label,
                                       const ktString::IString& tooltip, ktMarkMenu* subMenu,
                                       int32_t position, const ktMarkFont& font) {
    ktMarkItem* item = addTextItem(label, tooltip, 0, position, font);
    if (item)
        item->subMenu = subMenu;
    return item;
}

ktMarkItem* ktMarkMenu::addListItem(const ktString::IString& label,
                                    const ktString::IString& tooltip, int32_t data,
                                    const ktMarkFont& font) {
    int32_t listed = 0;
    for (ktMarkItem* each : items)
        listed += each->listItem ? 1 : 0;
    ktMarkTextItem* item = createTextItem();
    item->label = label;
    item->setTooltip(tooltip);
    item->data = data;
    item->font = font;
    item->listItem = true;
    // Rows hang straight down from the centre at 68, 86, 104 and so on for itemRadius 36; the step
    // of 18 is a 16 pixel text row plus a gap of 2.
    item->position = ktMarkPosition(ktMarkPosition::kList,
                                    itemRadius + 32.0f + 18.0f * static_cast<float>(listed));
    // Everything from this index onward is handled as part of the column, so compass items belong
    // before the first list item.
    if (firstListIndex < 0)
        firstListIndex = itemCount();
    items.push_back(item);
    item->compact = compact;
    if (compact) {
        for (ktMarkItem* each : items)
            each->compact = false;
        compact = false;
    }
    return item;
}

ktMarkItem* ktMarkMenu::addOptionBox(int32_t data, const ktString::IString& tooltip,
                                     void* context) {
    if (items.empty())
        return nullptr;
    ktMarkItem* owner = items.back();
    // An item holds one option box; a second call replaces the first, and pointers to the old box
    // become invalid.
    delete owner->optionBox;
    auto* box = new ktMarkOptionBoxItem(owner);
    box->data = data;
    box->setTooltip(tooltip);
    box->context = context;
    owner->optionBox = box;
    return box;
}

void ktMarkMenu::addSeparator() {
    if (!items.empty() && items.back()->listItem)
        items.back()->separatorAfter = true;
}

ktMarkItem* ktMarkMenu::itemAt(int32_t index) const {
    if (index < 0 || index >= itemCount())
        return nullptr;
    return items[static_cast<size_t>(index)];
}

ktMarkItem* ktMarkMenu::itemAtPosition(int32_t position) const {
    for (ktMarkItem* item : items)
        if (item->position.position == position)
            return item;
    return nullptr;
}

int32_t ktMarkMenu::dataAtPosition(int32_t position) const {
    ktMarkItem* item = itemAtPosition(position);
    return item ? item->data : 0;
}

ktMarkItem* ktMarkMenu::highlightedItem() const {
    // `current` can rest on a disabled item, which keeps its disabled state and so is not reported
    // here.
    return current && current->state == ktMarkItem::kHighlighted ? current : nullptr;
}

// Measures the column and also lays it out. The cache does more than save time: a second pass
// would shift the anchors left again. The column must be complete before the first call.
float ktMarkMenu::listWidth() {
    if (cachedListWidth != -1.0f)
        return cachedListWidth;
    float widest = 0.0f;
    if (firstListIndex >= 0) {
        for (size_t i = static_cast<size_t>(firstListIndex); i < items.size(); ++i)
            widest = std::max(widest, items[i]->width());
        // One width for the whole column, left-aligned under the centre.
        for (size_t i = static_cast<size_t>(firstListIndex); i < items.size(); ++i) {
            ktMarkItem* item = items[i];
            item->cachedWidth = widest;
            // Anchors start on the centre line and become top-left corners: with a widest row of
            // 100, (0, -68) moves to (-50, -68).
            const float x = item->position.x() - widest / 2.0f, y = item->position.y();
            const int32_t kind = item->position.position;
            item->position = ktMarkPosition::fromPoint(x, y);
            // fromPoint() knows only the geometry, so the slot number is put back for
            // itemAtPosition() to keep finding the row.
            item->position.position = kind;
        }
    }
    cachedListWidth = widest;
    return widest;
}

float ktMarkMenu::listHeight() {
    if (cachedListHeight != -1.0f)
        return cachedListHeight;
    float h = 0.0f;
    if (!items.empty()) {
        int32_t listed = 0;
        for (ktMarkItem* each : items)
            listed += each->listItem ? 1 : 0;
        // With a text item in front, three rows give (16 + 2) * 3 = 54, in step with the spacing
        // used by addListItem().
        h = (items.front()->height() + 2.0f) * static_cast<float>(listed);
    }
    cachedListHeight = h;
    return h;
}

bool ktMarkMenu::inListBox(float x, float y) {
    if (firstListIndex < 0)
        return false;
    // Must run before the first anchor is read, since listWidth() may still move it.
    const float w = listWidth(), h = listHeight();
    const ktMarkItem* first = items[static_cast<size_t>(firstListIndex)];
    const float left = first->position.x(), top = first->position.y();
    return left <= x && x <= left + w && top - h <= y && y <= top;
}

ktMarkItem* ktMarkMenu::hitItem(float x, float y) const {
    for (ktMarkItem* item : items) {
        if (!item->contains(x, y))
            continue;
        // The option box is tried before its owner, because it lies within the owner's box and
        // could otherwise never be picked.
        if (itemsShown && item->optionBox && item->optionBox->contains(x, y))
            return item->optionBox;
        return item;
    }
    return nullptr;
}

int32_t ktMarkMenu::nearestItemByAngle(float x, float y) const {
    if (items.empty())
        return -1;
    const float pi = 3.1415927f, twoPi = 6.2831855f;
    const float pointer = std::atan2(y, x);
    float best = maxAngle;
    int32_t answer = -1;
    // List rows are left out: they are picked by their boxes, not by direction.
    const int32_t end = firstListIndex >= 0 ? firstListIndex : itemCount();
    for (int32_t i = 0; i < end; ++i) {
        float d = std::fabs(items[static_cast<size_t>(i)]->centre().angle - pointer);
        // Takes the short way round the circle: angles 3.0 and -3.0 differ by 6.0, which becomes
        // about 0.28.
        if (d >= pi)
            d = twoPi - d;
        if (d < best) {
            best = d;
            answer = i;
        }
    }
    return answer;
}

// Announces the change before the state is altered, so highlightChanged() still sees the old
// state. `current` itself is left for the caller to replace.
void ktMarkMenu::dropHighlight() {
    if (!current)
        return;
    highlightChanged(current);
    if (current->state != ktMarkItem::kDisabled)
        current->setState(ktMarkItem::kNormal);
}

void ktMarkMenu::track(float x, float y, bool force) {
    changed = false;
    // Inside the column, or when forced, only a direct box hit counts; the gap between two rows
    // must not select a compass item by direction.
    const bool skip = inListBox(x, y) || force;
    if (!itemsShown && skip)
        return;
    ktMarkItem* candidate = hitItem(x, y);
    if (!candidate && !skip) {
        const int32_t i = nearestItemByAngle(x, y);
        const float d = std::sqrt(x * x + y * y);
        // With the default radii a pointer 30 from the centre selects by direction, while one at
        // 10 or 300 selects nothing unless it is inside an item's box.
        if (i >= 0 && innerRadius < d && d < outerRadius)
            candidate = items[static_cast<size_t>(i)];
        const bool beyond = outerRadius < d;
        if (beyond != beyondOuter)
            setBeyondOuter(beyond);
    }
    changed = true;
    // Runs even if the candidate is the same item, which is then reset and highlighted again.
    // Without a candidate the highlight is simply cleared.
    dropHighlight();
    current = candidate;
    if (current) {
        highlightChanged(current);
        if (current->state != ktMarkItem::kDisabled)
            current->setState(ktMarkItem::kHighlighted);
    }
}

void ktMarkMenu::setHighlightIndex(int32_t index) {
    if (index < 0 || index >= itemCount())
        return;
    changed = true;
    dropHighlight();
    current = items[static_cast<size_t>(index)];
    current->setState(ktMarkItem::kHighlighted);
}

void ktMarkMenu::draw(ktMarkRender& render, bool withShadows) {
    // Ancestors are painted first, so this menu lands on top of them. The shift is undone before
    // the connecting line, which is drawn in this menu's own coordinates.
    if (parent) {
        render.translate(parentOffsetX, parentOffsetY);
        parent->draw(render, true);
        render.translate(-parentOffsetX, -parentOffsetY);
        render.drawLine(0.0f, 0.0f, parentOffsetX, parentOffsetY);
    }
    if (!itemsShown) {
        drawCentre(render);
        return;
    }
    if (withShadows)
        for (ktMarkItem* item : items)
            item->drawShadow(render);
    drawCentre(render);
    if (firstListIndex >= 0) {
        // listWidth() has to come before the frame and the items, as it settles the anchors and
        // the common width that both use.
        const float w = listWidth(), h = listHeight();
        const ktMarkItem* first = items[static_cast<size_t>(firstListIndex)];
        render.drawListFrame(first->position.x(), first->position.y(), w, h);
    }
    for (ktMarkItem* item : items)
        item->draw(render, true);
}

void ktMarkMenu::drawCentre(ktMarkRender& render) {
    if (gHideCentre || (itemsShown && !alwaysDrawCentre))
        return;
    if (!drawCentreImage(render, centreHighlighted))
        render.drawCentreMark(centreHighlighted);
}

void ktMarkMenu::bounds(float* top, float* left, float* bottom, float* right) const {
    // Starting from zero keeps the centre inside the bounds even if all items lie to one side.
    float t = 0.0f, l = 0.0f, b = 0.0f, r = 0.0f;
    for (const ktMarkItem* item : items) {
        t = std::max(t, item->boxTop());
        l = std::min(l, item->boxLeft());
        b = std::min(b, item->boxBottom());
        r = std::max(r, item->boxRight());
    }
    *top = t;
    *left = l;
    *bottom = b;
    *right = r;
}

bool ktMarkMenu::isNearParentCentre(float x, float y) const {
    if (!parent)
        return false;
    // The offsets give the parent's centre in this menu's coordinates: with offset (-100, 0) and a
    // parent inner radius of 25, the pointer (-80, 0) is 20 away and counts as near.
    const float dx = x - parentOffsetX, dy = y - parentOffsetY;
    return std::sqrt(dx * dx + dy * dy) <= parent->innerRadius;
}
