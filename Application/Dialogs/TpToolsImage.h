#pragma once

#include "Application/Editors/TpIconImage.h"
#include "Application/Overlays/MarkingMenu/ktHotRegion.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class TpToolPaletteController;

/// The picture of the tool palette: one strip, 40 pixels high, of the tool
/// buttons of the tool button table in their order, 40 pixels a button,
/// with a black line one pixel wide between the groups, over the strip's
/// background picture. It keeps each button's look (0 normal, 1 rolled
/// over, 2 checked, 3 disabled), says which button lies under a point,
/// applies the press rules of the button flags, and draws the strip into
/// the pixels of the palette's strip window when something changed.
///
/// Coordinates are those of the strip: x to the right, y = 0 the bottom
/// row (the row order of the window's bottom-up pixels).
/// Ownership: the strip window owns it; the controller, which receives one
/// tool tip per button, is not owned. Threads: UI thread only.
class TpToolsImage : public TpIconImage {
public:
    static constexpr int32_t cellSize = 40;
    static constexpr int32_t separatorWidth = 1;
    static constexpr int32_t kNormal = 0;
    static constexpr int32_t kRollover = 1;
    static constexpr int32_t kChecked = 2;
    static constexpr int32_t kDisabled = 3;

    explicit TpToolsImage(TpToolPaletteController* controller);
    ~TpToolsImage() override;
    TpToolsImage(const TpToolsImage&) = delete;
    TpToolsImage& operator=(const TpToolsImage&) = delete;

    void invalidate() override { dirty_ = true; }
    bool isDirty() const { return dirty_; }

    /// The strip's size: 40 high, 40 a button and 1 a separator across
    /// (924 with the whole table).
    static int32_t toolPaletteHeight() { return cellSize; }
    static int32_t toolPaletteWidth();
    /// Buttons and separators of the tool button table.
    static void countToolButtons(int32_t& buttons, int32_t& separators);

    /// Builds the separators and the buttons from the table, once.
    void layoutButtons();
    /// The picture that wraps the window's pixels; all drawing goes into a
    /// second image over the same memory.
    void setTarget(ilImage* target);
    ilImage* target() const { return target_.get(); }
    /// Draws the whole strip and clears the dirty flag.
    void compose();

    /// The origin of the button at a layout position.
    void buttonOrigin(int32_t position, int32_t& x, int32_t& y) const;
    TpStateIcons* buttonById(int32_t buttonId);
    TpStateIcons* buttonAt(int32_t x, int32_t y) const;
    /// Each answers true when the strip should be drawn and shown again.
    bool setHoverButton(TpStateIcons* button);
    bool pressButton(TpStateIcons* button);
    bool setButtonChecked(TpStateIcons* button, bool checked);
    bool setButtonEnabled(TpStateIcons* button, bool enabled);

    TpStateIcons* hoverButton() const { return hover_; }
    int32_t buttonCount() const { return int32_t(buttons_.size()); }
    TpStateIcons* buttonAtPosition(int32_t position) const {
        return buttons_[size_t(position)].get();
    }
    const std::vector<int32_t>& separatorPositions() const { return separators_; }

private:
    void addButton(int32_t buttonId, const ktString::IString& normal,
                   const ktString::IString& rollover, const ktString::IString& pressed,
                   const ktString::IString& disabled, const ktString::IString& tooltip);
    bool isDisabled(const TpStateIcons* button) const;
    void makeCompositionImage();

    ilImageRef target_;
    ilImageRef composition_;
    ilImageRef background_;
    TpStateIcons* hover_ = nullptr;
    bool dirty_ = true;
    ktHotRegion regions_;
    std::vector<std::unique_ptr<TpStateIcons>> buttons_;
    std::map<int32_t, TpStateIcons*> byId_;
    std::map<int32_t, bool> disabled_;
    std::vector<int32_t> separators_;
    TpToolPaletteController* controller_;
};
