#pragma once

#include "Application/Editors/TpPaletteImage.h"

class TpCurrentColorInfoView;
class TpNuvexColorGroup;
class TpNuvexLibraryController;

/// The whole picture of the marker-colour library panel and the router of
/// its pointer events: four views stacked from the top, whose ids are
/// their places in the stack and the view ids the controller keeps with a
/// pick: 0 the brand banner, 1 the standard colour group, 2 the
/// current-colour view, 3 the custom colour group.
///
/// Panel coordinates have their origin at the bottom-left corner, y
/// upward; the panel is 146 points wide and as high as its views. A
/// swatch's item id is its colour's index; buttons and bars carry ids
/// made from their view's id; -1 is no item.
/// Ownership: owned by the library window; the controller outlives it.
/// Threads: UI thread only.
class TpNuvexLibraryImage : public TpPaletteImage {
public:
    static constexpr int32_t kWidth = 146;
    static constexpr int32_t kBrandView = 0;
    static constexpr int32_t kStandardView = 1;
    static constexpr int32_t kCurrentView = 2;
    static constexpr int32_t kCustomView = 3;

    TpNuvexLibraryImage(TpNuvexLibraryController* controller, int32_t scale);
    ~TpNuvexLibraryImage() override;

    /// Makes the four views (called once, right after construction).
    void build();

    int32_t width() override { return kWidth; }
    int32_t height() override;
    int32_t pixelHeight() override { return height() * scale_; }
    int32_t pixelMinimumHeight() override { return pixelHeight(); }
    /// The panel's own regions, then the views from the last; the first id
    /// above 0 wins.
    int32_t hitTest(int32_t x, int32_t y) override;
    void updateHotRegions(TpToolTipController* sink) override;
    /// Places the views from the top and registers their tool tips.
    void layout() override;
    void compose() override { render(); }
    void loadImages() override {}

    /// The view under the point, -1 when none.
    int32_t viewAt(int32_t x, int32_t y) { return tabletIndexAt(x, y); }
    void clearItems() override;
    void rebuildItems();
    /// The groups fold as the collapse preferences say; then rebuilt and
    /// laid out.
    void syncCollapsed();
    bool acceptsDrop(int32_t viewId) const { return viewId == kCustomView; }
    /// Presses the item: a swatch shows its pressed image and stays pressed
    /// (that marks the current colour) until another item of its kind is
    /// pressed. False when there is no such item or it is pressed already.
    bool press(int32_t viewId, int32_t itemId);
    /// Ends a press that left a release pending: header buttons fold or
    /// unfold their view, and the view hears the click. False when none
    /// was pending or there is no such item.
    bool release(int32_t viewId, int32_t itemId);
    void toggleExpanded(int32_t viewId);
    /// Draws the whole panel into the target.
    void render();
    bool isGroupBarItem(int32_t id) const;

    TpNuvexColorGroup* standardGroup() const { return standard_; }
    TpCurrentColorInfoView* currentColorView() const { return current_; }
    TpNuvexColorGroup* customGroup() const { return custom_; }
    TpNuvexLibraryController* libraryController() const { return library_; }

private:
    void pressCurrentSwatch();

    TpNuvexLibraryController* library_;
    TpNuvexColorGroup* standard_ = nullptr;
    TpCurrentColorInfoView* current_ = nullptr;
    TpNuvexColorGroup* custom_ = nullptr;
};
