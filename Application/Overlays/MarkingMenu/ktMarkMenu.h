#pragma once

#include "Application/Overlays/MarkingMenu/ktMarkItem.h"

#include <cstdint>
#include <vector>

/// A radial marking menu: items laid out around a centre, and the rules
/// that decide which item a pointer position highlights (the item whose
/// box holds the pointer, else the one nearest in direction within
/// `maxAngle` while the pointer lies between the inner and the outer
/// radius). It knows nothing of windows: it draws through a `ktMarkRender`
/// and its subclass supplies `popup`. Owns its items. UI thread only.
class ktMarkMenu {
public:
    ktMarkMenu();
    virtual ~ktMarkMenu();
    ktMarkMenu(const ktMarkMenu&) = delete;
    ktMarkMenu& operator=(const ktMarkMenu&) = delete;

    virtual void setCentreImages(const ktString::IString&, const ktString::IString&) {}
    /// Shows the menu centred on the screen point and answers the picked
    /// item's data, or -1.
    virtual int popup(float x, float y, bool showOnClick) = 0;
    virtual void draw(ktMarkRender& render, bool withShadows);
    virtual bool isNearParentCentre(float x, float y) const;
    /// Evaluates the highlight for the pointer (x, y) in menu coordinates.
    virtual void track(float x, float y, bool force);
    virtual void setHighlightIndex(int32_t index);
    virtual void drawCentre(ktMarkRender& render);
    virtual void setBeyondOuter(bool on) { beyondOuter = on; }
    /// Called with each item whose highlight is about to change.
    virtual void highlightChanged(ktMarkItem*) {}

    // Building; each answers the new item, or null when nothing was added
    // (position 18 takes the next automatic one).
    ktMarkItem* addImageItem(const ktString::IString& normal, const ktString::IString& rolledOver,
                             const ktString::IString& disabled, const ktString::IString& tooltip,
                             int32_t data, int32_t position);
    ktMarkItem* addTextItem(const ktString::IString& label, const ktString::IString& tooltip,
                            int32_t data, int32_t position, const ktMarkFont& font = {});
    ktMarkItem* addImageSubMenu(const ktString::IString& normal,
                                const ktString::IString& rolledOver,
                                const ktString::IString& disabled, const ktString::IString& tooltip,
                                ktMarkMenu* subMenu, int32_t position);
    ktMarkItem* addTextSubMenu(const ktString::IString& label, const ktString::IString& tooltip,
                               ktMarkMenu* subMenu, int32_t position, const ktMarkFont& font = {});
    ktMarkItem* addListItem(const ktString::IString& label, const ktString::IString& tooltip,
                            int32_t data, const ktMarkFont& font = {});
    /// Attached to the last item (which then owns it); null on an empty menu.
    ktMarkItem* addOptionBox(int32_t data, const ktString::IString& tooltip, void* context);
    /// Marks the last item, when it is a list item, as followed by a line.
    void addSeparator();

    int32_t itemCount() const { return static_cast<int32_t>(items.size()); }
    ktMarkItem* itemAt(int32_t index) const;
    ktMarkItem* itemAtPosition(int32_t position) const;
    int32_t dataAtPosition(int32_t position) const;
    ktMarkItem* highlightedItem() const;
    ktMarkItem* currentItem() const { return current; }
    void showItems() { itemsShown = true; }
    void hideItems() { itemsShown = false; }
    bool areItemsShown() const { return itemsShown; }
    void setInnerRadius(float r) { innerRadius = r; }
    void setItemRadius(float r) { itemRadius = r; }
    void setOuterRadius(float r) { outerRadius = r; }
    /// In degrees; kept in radians.
    void setMaxAngle(float degrees) { maxAngle = degrees * 3.1415927f / 180.0f; }
    void setAlwaysDrawCentre(bool on) { alwaysDrawCentre = on; }
    void setCentreHighlighted(bool on) { centreHighlighted = on; }
    static void setHideCentre(bool on);
    static bool hideCentre();

    /// The index of the item nearest in direction within `maxAngle`, or -1;
    /// the earlier item on equal distance.
    int32_t nearestItemByAngle(float x, float y) const;
    /// The first item whose box holds the point (its option box when that
    /// holds it too and the items show); null when none does.
    ktMarkItem* hitItem(float x, float y) const;
    float listWidth();
    float listHeight();
    bool inListBox(float x, float y);
    /// Top, left, bottom, right over every item box and the centre.
    void bounds(float* top, float* left, float* bottom, float* right) const;

    std::vector<ktMarkItem*> items;
    ktString::IString title;
    float innerRadius = 25.0f;
    float outerRadius = 250.0f;
    float itemRadius = 36.0f;
    bool compact = true;
    bool itemsShown = true;
    bool beyondOuter = false;
    bool changed = true;
    ktMarkMenu* parent = nullptr;
    float parentOffsetX = 0.0f;
    float parentOffsetY = 0.0f;
    ktMarkItem* current = nullptr;
    bool clampToScreen;
    float cachedListWidth = -1.0f;
    float cachedListHeight = -1.0f;
    bool alwaysDrawCentre = false;
    bool centreHighlighted = false;
    int32_t nextAutoPosition = 4;
    int32_t firstListIndex = -1;
    float maxAngle = 1.5707964f;

    /// The clamping that new menus start with (true).
    static bool defaultClampToScreen;

protected:
    virtual ktMarkImageItem* createImageItem() { return new ktMarkImageItem; }
    virtual ktMarkTextItem* createTextItem() { return new ktMarkTextItem; }
    /// Platform menus draw their centre images here.
    virtual bool drawCentreImage(ktMarkRender&, bool) { return false; }

private:
    bool placeItem(ktMarkItem* item, int32_t position, float radius);
    void dropHighlight();
};
