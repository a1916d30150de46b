#pragma once

#include "Application/Editors/TpBrushTablet.h"

#include <memory>
#include <vector>

class TpMarkingMenu;

/// The off-screen picture of a whole palette: a bar of three buttons along
/// its foot (resize pad, properties, marking menu) and a stack of tablets
/// above it, one per set of icons. It lays the tablets out, composes them
/// into the pixels of the window that shows it, answers the window's hit
/// tests, keeps the hover and press states of the icons and the palette's
/// marking menu, and hands clicks on the bar buttons to hooks that a
/// subclass fills.
///
/// It is a tablet itself for the geometry, hot regions, images and labels;
/// its own cells play no part.
/// Threads: UI thread only.
class TpPaletteImage : public TpBrushTablet {
public:
    /// Ids of the bar buttons.
    static constexpr int32_t kResizeButtonId = -4;
    static constexpr int32_t kEditButtonId = -3;
    static constexpr int32_t kMenuButtonId = -2;
    /// Height of the bar.
    static constexpr int32_t kBarHeight = 26;

    explicit TpPaletteImage(int32_t scale);
    ~TpPaletteImage() override;

    // The palette never folds; its height is the bar and its tablets.
    int32_t expandedHeight() override { return height(); }
    int32_t width() override;
    int32_t height() override;
    int32_t pixelExpandedHeight() override { return pixelHeight(); }
    int32_t pixelHeight() override;
    int32_t pixelMinimumHeight() override;
    void updateHotRegions(TpToolTipController* sink) override;
    int32_t hitTest(int32_t x, int32_t y) override;
    TpStateIcons* iconById(int32_t id) override;
    bool isHeaderId(int32_t id) override;
    void setScale(int32_t scale) override;
    void loadImages() override;

    virtual int32_t paletteMinimumHeight();
    /// The last tablet whose band holds the row, or null.
    virtual TpBrushTablet* tabletAt(int32_t x, int32_t y);
    virtual TpBrushTablet* tabletAtIndex(int32_t i);
    /// The index of the tablet under the point; -1 off the palette's width
    /// or off every tablet.
    virtual int32_t tabletIndexAt(int32_t x, int32_t y);
    /// Places the tablet under the ones already stacked and takes it.
    virtual bool addTablet(TpBrushTablet* tablet);
    virtual bool isActive() { return true; }
    virtual bool isMenuButtonId(int32_t id) { return id == kMenuButtonId; }
    virtual bool isResizeButtonId(int32_t id) { return id == kResizeButtonId; }
    virtual bool isEditButtonId(int32_t id) { return id == kEditButtonId; }
    /// An icon of a tablet: not a bar button and not a header arrow.
    virtual bool isItemId(int32_t id);
    /// Pops up the marking menu at the screen point and runs the chosen
    /// command; answers it, -1 when none (or no menu).
    virtual int32_t openMarkingMenu(TpToolTipController* controller, int32_t x, int32_t y);
    virtual void onResizeButton() {}
    virtual void onEditButton(bool /*toggle*/) {}
    /// False when the icon is already hovered or pressed.
    virtual bool setHoverIcon(TpStateIcons* icon);
    /// Tablet i is marked as the drop target; -1 clears every mark.
    virtual bool setDropTarget(int32_t index);
    /// Tablet i is highlighted as the current one; false (no change)
    /// outside the tablets.
    virtual bool setCurrentTablet(int32_t index);
    /// Presses the icon of the id; a brush stays pressed while a header
    /// arrow is pressed, and the reverse. False when there is no such icon
    /// or it is already pressed.
    virtual bool pressIcon(int32_t tabletIndex, int32_t id);
    /// Ends a click that began on a header arrow: true when one was
    /// pending and the id names an icon.
    virtual bool releaseIcon(int32_t id);
    virtual void layout();
    virtual bool removeAllTablets();
    virtual bool rebuild(bool /*reloadSettings*/) { return true; }
    virtual bool refresh();
    virtual void reset();
    virtual void loadPaletteImages() { loadImages(); }
    virtual void createMarkingMenu();
    virtual void createBarButtons();
    /// Where the n-th tablet of full capacity would start below the bar.
    virtual int32_t stackOffset(int32_t n);
    virtual void setController(TpToolTipController* controller) { controller_ = controller; }
    /// Draws the palette into the target's pixels.
    virtual void compose();
    virtual void performMenuCommand(TpToolTipController* /*controller*/, int32_t /*command*/) {}
    virtual void updateMenuItems(TpToolTipController* /*controller*/) {}
    virtual ktString::IString resizeButtonTooltip() { return {}; }
    virtual ktString::IString editButtonTooltip() { return {}; }

    /// The picture the window shows; composing writes its pixels.
    void setTargetImage(ilImage* image);
    ilImage* targetImage() const { return target_.get(); }
    TpStateIcons* iconAt(int32_t x, int32_t y) { return iconById(hitTest(x, y)); }
    int32_t tabletCount() const { return static_cast<int32_t>(tablets_.size()); }
    int32_t cellSize() const { return cellSize_; }
    void setColumns(int32_t columns) { columns_ = columns; }
    TpStateIcons* hoveredIcon() const { return hovered_; }
    TpStateIcons* pressedIcon() const { return pressed_; }
    bool isClickPending() const { return clickPending_; }
    TpMarkingMenu* markingMenu() const { return menu_.get(); }
    TpToolTipController* controller() const { return controller_; }

protected:
    enum Bar { kResize = 0, kEdit = 1, kMenu = 2 };
    static int32_t imageWidth(ilImage* image);
    static int32_t imageHeight(ilImage* image);
    void deleteBarButtons();

    std::vector<std::unique_ptr<TpBrushTablet>> tablets_;
    int32_t cellSize_ = 40;
    int32_t spare_ = 10;
    int32_t tabletCapacity_ = 18;
    ilImageRef target_;
    ilImageRef composed_;
    TpStateIcons* hovered_ = nullptr;
    TpStateIcons* pressed_ = nullptr;
    TpToolTipController* controller_ = nullptr;
    bool clickPending_ = false;
    TpStateIcons* resizeButton_ = nullptr;
    TpStateIcons* editButton_ = nullptr;
    TpStateIcons* menuButton_ = nullptr;
    std::unique_ptr<TpMarkingMenu> menu_;
    ilImageRef barImages_[3][4];
    ilImageRef background_;
};
