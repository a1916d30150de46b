#pragma once

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"

#include <cstdint>
#include <vector>

/// A picture of the palette's frames: premultiplied 0xAARRGGBB words, rows
/// from the bottom up (as the window's DIB keeps them). Empty when the
/// picture could not be loaded.
struct ktColorPalettePicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool empty() const { return pixels.empty(); }
};

/// One swatch of the palette: its colour in display order (0xAARRGGBB),
/// its place in the palette picture (rows from the bottom) and whether it
/// is the target of a drop.
struct ktColorPaletteCell {
    uint32_t color = 0;
    int x = 0;
    int y = 0;
    int highlight = 0;
};

/// The custom colour palette of the colour editor: a grid of swatches, four
/// to a row, 36 pixels each, that the user fills by dropping colours and
/// picks from with a click. Each swatch is kept in a user preference
/// ("Custom 01", "Custom 02", ...), stored with red and blue exchanged so
/// that the default reads as the empty swatch colour.
///
/// The palette renders into pixels it does not own (the window's DIB), so
/// the window only blits them.
///
/// Ownership: the palette window. Threads: UI thread.
class ktColorPalette : public ktPreferenceResetEventHandler {
public:
    static constexpr int kCellSize = 36;
    static constexpr int kWidth = 4 * kCellSize;

    /// The column frames (four), the frame of a drop target and the mask of
    /// an empty or targeted swatch.
    struct Pictures {
        ktColorPalettePicture columns[4];
        ktColorPalettePicture hover;
        ktColorPalettePicture mask;
    };

    /// `count` swatches in a palette `height` pixels tall, each taking its
    /// colour from its preference. Joins the preference-reset handlers.
    ktColorPalette(int count, int height, const Pictures& pictures);
    virtual ~ktColorPalette();
    ktColorPalette(const ktColorPalette&) = delete;
    ktColorPalette& operator=(const ktColorPalette&) = delete;

    /// Rows of swatches that a screen of that height has room for: none at
    /// 400 pixels or less.
    static int rowsForScreenHeight(int screenHeight);
    /// The rows of this process, from the primary screen's height, measured
    /// once.
    static int processRows();
    /// The colour of an empty swatch, (216, 213, 213), in display order.
    static uint32_t emptySwatchColor();
    /// The preference value of a swatch colour and back (red and blue
    /// exchanged).
    static ktColor storedValueOf(uint32_t displayColor);
    static uint32_t displayColorOf(const ktColor& stored);

    /// Rendering goes into these pixels (rows from the bottom) from now on.
    void setTarget(uint32_t* pixels, int width, int height);
    /// Draws every swatch into the target and lays out the hit regions.
    void render();

    int count() const { return static_cast<int>(cells_.size()); }
    int height() const { return height_; }
    const ktColorPaletteCell& cell(int index) const { return cells_[static_cast<size_t>(index)]; }
    bool isEmpty(int index) const { return cell(index).color == emptySwatchColor(); }

    /// The swatch under a point of the palette picture (y from the bottom),
    /// or -1; the one-pixel seams between regions belong to none.
    int cellAt(int x, int y) const;
    /// What a drop at the point does: -1 nothing, 0 replaces the swatch, 2
    /// inserts after it (the right band of a filled swatch before a filled
    /// one).
    int dropKind(int x, int y) const;
    /// Marks the swatch as the drop target (only it); false for no change.
    bool highlight(int index);
    bool clearHighlight();

    uint32_t pendingColor() const { return pendingColor_; }
    void setPendingColor(uint32_t displayColor) { pendingColor_ = displayColor; }
    /// The pending colour goes into the swatch and its preference.
    void storePending(int index);
    /// The pending colour goes after the swatch; the following swatches
    /// move up one place as far as the first empty one (the last colour is
    /// pushed out when none is empty).
    void insertPending(int index);

    /// A colour reset empties every swatch (and its preference).
    void onPreferencesReset(int32_t kinds) override;

private:
    void setCellColor(int index, uint32_t displayColor);
    void composeCell(int index, std::vector<uint32_t>& out, int& w, int& h) const;

    Pictures pictures_;
    std::vector<ktColorPaletteCell> cells_;
    std::vector<ktColor*> preferences_;
    uint32_t pendingColor_ = 0;
    uint32_t* target_ = nullptr;
    int targetWidth_ = 0;
    int targetHeight_ = 0;
    int height_ = 0;
};
