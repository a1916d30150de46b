#pragma once

#include "Application/Editors/TpBrushTablet.h"

#include <memory>

class TpNuvexColorBar;
class TpNuvexImageIconGenerator;
class TpNuvexLibraryController;

/// One block of colour swatches of the marker-colour library panel. The
/// standard group (view 1) shows the colours of the selected group of the
/// shown colour set, under two buttons that switch the set ("Illustration"
/// and "Design") and a bar of all groups of the set; the custom group
/// (view 3) shows the user's own colours and takes drops. Each swatch is a
/// state icon whose id is its colour's library index.
///
/// Geometry in panel points (y upward, the origin the view's top-left):
/// cells of 32 in 4 columns 35 apart; 17 for the header strip; expanded,
/// rows x 32 + (rows - 1) x 3 + 23, plus 47 for the standard group's set
/// strip and group bar.
/// Ownership: owned by the library image; the controller outlives it.
/// Threads: UI thread only.
class TpNuvexColorGroup : public TpBrushTablet {
public:
    static constexpr int32_t kCell = 32;
    static constexpr int32_t kColumns = 4;
    static constexpr int32_t kSlots = 36;
    static constexpr int32_t kDesignSlots = 24;
    static constexpr int32_t kCustomSlots = 16;
    static constexpr int32_t kWidth = 146;
    /// The set strip and the group bar with its gaps.
    static constexpr int32_t kStandardExtra = 47;
    static constexpr int32_t kFirstSetButtonId = 16777152;

    TpNuvexColorGroup(TpNuvexLibraryController* controller, int32_t viewId, bool custom);
    ~TpNuvexColorGroup() override;

    int32_t width() override { return kWidth; }
    int32_t height() override { return heightFor(isExpanded()); }
    int32_t expandedHeight() override { return heightFor(true); }
    int32_t heightFor(bool expanded) override;
    bool containsY(int32_t x, int32_t y) override;
    void updateHotRegions(TpToolTipController* sink) override;
    TpStateIcons* iconById(int32_t id) override;
    /// A set button marks the running press; the group bar too. True for
    /// those two.
    bool onItemPressed(int32_t id) override;
    /// A set button shows its set; the group bar selects the group under the
    /// last pressed x.
    void onItemClicked(int32_t id) override;
    ktString::IString tooltipFor(int32_t id) override;
    void setOrigin(int32_t x, int32_t y) override;
    void setScale(int32_t scale) override;
    void clearItems() override;
    /// Fills the swatches (nothing while collapsed).
    void buildItems() override;
    void draw(int32_t x, int32_t y, ImageBlender& blender, ilImage* target,
              ilImage* background) override;

    bool isCustom() const { return custom_; }
    bool acceptsDrops() const { return custom_; }
    int32_t illustrationButtonId() const { return 2 * index_ + kFirstSetButtonId + 1; }
    int32_t designButtonId() const { return 2 * index_ + kFirstSetButtonId + 2; }
    /// 1 or 2 for a set button's id, else 0.
    int32_t setButtonNumber(int32_t id) const;
    TpNuvexColorBar* groupBar() const { return groupBar_.get(); }
    TpStateIcons* setButton(int32_t number) const;
    /// Where swatch i goes (its lower-left corner) for a view at (x, y).
    void swatchOrigin(int32_t x, int32_t y, int32_t i, int32_t& sx, int32_t& sy) const;

private:
    void fillStandard();
    void fillCustom();
    void addSwatch(int32_t index, uint32_t packed, bool current);
    void placeGroupBar(int32_t x, int32_t y);
    void layoutSetButtons(int32_t x, int32_t y);
    void placeHeaderIcons(int32_t x, int32_t y);

    TpNuvexLibraryController* controller_;
    bool custom_;
    std::unique_ptr<TpNuvexImageIconGenerator> generator_;
    std::unique_ptr<TpStateIcons> illustrationButton_;
    std::unique_ptr<TpStateIcons> designButton_;
    std::unique_ptr<TpNuvexColorBar> groupBar_;
};
