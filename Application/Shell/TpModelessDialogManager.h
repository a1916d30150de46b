#pragma once

#include "Components/Base/Values/ktIntRect.h"
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"

#include <cstdint>

/// Keeps where the floating editors, palettes and panes stand and whether
/// they are shown, as user preferences, shows the visible ones again after
/// start-up and puts them back to their defaults on a preference reset.
///
/// A position of (32767, 32767) means that none is stored yet: the dialog
/// then chooses its own place. The preferences fall in three reset groups:
/// brush (reset on flag 1), colour (flag 2) and general (flag 8); flag 16,
/// the full interface reset, resets all three.
///
/// The dialogs and panes read the values when they open and write them when
/// they move, resize, dock, show or hide; the getters and setters touch
/// only the registered values, never the preferences file.
///
/// Lifetime: made on first use, lives until exit.
/// Threads: UI thread.
class TpModelessDialogManager final : public ktPreferenceResetEventHandler {
public:
    /// The calls that show each kind of floating dialog, filled at start-up
    /// by the subsystems that own them; a null entry is a dialog that does
    /// not exist, and restoring skips it.
    struct DialogShows {
        void (*brushEditor)() = nullptr;
        void (*layerPane)() = nullptr;
        void (*layersEditor)() = nullptr;
        void (*brushPalette)() = nullptr;
        void (*brushPane)() = nullptr;
        void (*toolPalette)() = nullptr;
        void (*toolPane)() = nullptr;
        void (*nuvexLibrary)() = nullptr;
        void (*colorEditor)() = nullptr;
    };
    static void setDialogShows(const DialogShows& shows);
    /// The calls set so far, so that each subsystem fills in its own.
    static DialogShows dialogShows();

    static TpModelessDialogManager& instance();
    ~TpModelessDialogManager();
    TpModelessDialogManager(const TpModelessDialogManager&) = delete;
    TpModelessDialogManager& operator=(const TpModelessDialogManager&) = delete;

    /// The pane interface is on unless "KLV_HIDE_PANE_UI" is set; the
    /// palette interface is on when "KLV_SHOW_PALETTE_UI" is set. The two
    /// are independent: both may be on.
    static bool isPaneUIEnabled();
    static bool isPaletteUIEnabled();

    /// Shows the dialogs whose visibility preference is true: brush editor,
    /// layer pane and/or layers editor, brush palette and/or brush pane,
    /// tool palette and/or tool pane, marker-colour library, colour editor.
    void restoreDialogs();

    /// Resets the groups whose flag bit (or bit 16) is set.
    void onPreferencesReset(int32_t kinds) override;

    // Brush group.
    void getBrushEditorPosition(int32_t& x, int32_t& y) const { get(BrushEditorPosition, x, y); }
    void setBrushEditorPosition(int32_t x, int32_t y) { set(BrushEditorPosition, x, y); }
    bool isBrushEditorVisible() const { return *flags_[BrushEditorVisible]; }
    void setBrushEditorVisible(bool on) { *flags_[BrushEditorVisible] = on; }
    void getBrushPalettePosition(int32_t& x, int32_t& y) const { get(BrushPalettePosition, x, y); }
    void setBrushPalettePosition(int32_t x, int32_t y) { set(BrushPalettePosition, x, y); }
    bool isBrushPaletteVisible() const { return *flags_[BrushPaletteVisible]; }
    void setBrushPaletteVisible(bool on) { *flags_[BrushPaletteVisible] = on; }
    int32_t getBrushPaletteDockPosition() const { return *ints_[BrushPaletteDock]; }
    void setBrushPaletteDockPosition(int32_t dock) { *ints_[BrushPaletteDock] = dock; }
    void getBrushPaletteSize(int32_t& x, int32_t& y) const { get(BrushPaletteSize, x, y); }
    void setBrushPaletteSize(int32_t x, int32_t y) { set(BrushPaletteSize, x, y); }

    // Colour group.
    void getColorEditorPosition(int32_t& x, int32_t& y) const { get(ColorEditorPosition, x, y); }
    void setColorEditorPosition(int32_t x, int32_t y) { set(ColorEditorPosition, x, y); }
    bool isColorEditorVisible() const { return *flags_[ColorEditorVisible]; }
    void setColorEditorVisible(bool on) { *flags_[ColorEditorVisible] = on; }
    void getColorEditorSize(int32_t& x, int32_t& y) const { get(ColorEditorSize, x, y); }
    void setColorEditorSize(int32_t x, int32_t y) { set(ColorEditorSize, x, y); }
    void getColorEditorPaletteSize(int32_t& x, int32_t& y) const {
        get(ColorEditorPaletteSize, x, y);
    }
    void setColorEditorPaletteSize(int32_t x, int32_t y) { set(ColorEditorPaletteSize, x, y); }
    void getNuvexLibraryPosition(int32_t& x, int32_t& y) const { get(NuvexLibraryPosition, x, y); }
    void setNuvexLibraryPosition(int32_t x, int32_t y) { set(NuvexLibraryPosition, x, y); }
    bool isNuvexLibraryVisible() const { return *flags_[NuvexLibraryVisible]; }
    void setNuvexLibraryVisible(bool on) { *flags_[NuvexLibraryVisible] = on; }

    // General group.
    void getToolPalettePosition(int32_t& x, int32_t& y) const { get(ToolPalettePosition, x, y); }
    void setToolPalettePosition(int32_t x, int32_t y) { set(ToolPalettePosition, x, y); }
    bool isToolPaletteVisible() const { return *flags_[ToolPaletteVisible]; }
    void setToolPaletteVisible(bool on) { *flags_[ToolPaletteVisible] = on; }
    int32_t getToolPaletteDockPosition() const { return *ints_[ToolPaletteDock]; }
    void setToolPaletteDockPosition(int32_t dock) { *ints_[ToolPaletteDock] = dock; }
    void getLayersEditorPosition(int32_t& x, int32_t& y) const { get(LayersEditorPosition, x, y); }
    void setLayersEditorPosition(int32_t x, int32_t y) { set(LayersEditorPosition, x, y); }
    bool isLayersEditorVisible() const { return *flags_[LayersEditorVisible]; }
    void setLayersEditorVisible(bool on) { *flags_[LayersEditorVisible] = on; }
    void getImageColorEditorPosition(int32_t& x, int32_t& y) const {
        get(ImageColorEditorPosition, x, y);
    }
    void setImageColorEditorPosition(int32_t x, int32_t y) { set(ImageColorEditorPosition, x, y); }
    void getImageColorEditorSize(int32_t& x, int32_t& y) const { get(ImageColorEditorSize, x, y); }
    void setImageColorEditorSize(int32_t x, int32_t y) { set(ImageColorEditorSize, x, y); }

    /// The position that means "none stored yet".
    static constexpr int32_t kNoPosition = 32767;

private:
    enum Point {
        BrushEditorPosition,
        BrushPalettePosition,
        BrushPaletteSize,
        ColorEditorPosition,
        ColorEditorSize,
        ColorEditorPaletteSize,
        NuvexLibraryPosition,
        ToolPalettePosition,
        LayersEditorPosition,
        ImageColorEditorPosition,
        ImageColorEditorSize,
        PointCount
    };
    enum Flag {
        BrushEditorVisible,
        BrushPaletteVisible,
        ColorEditorVisible,
        NuvexLibraryVisible,
        ToolPaletteVisible,
        LayersEditorVisible,
        FlagCount
    };
    enum Int { BrushPaletteDock, ToolPaletteDock, IntCount };
    struct PointKey;
    struct FlagKey;
    struct IntKey;
    /// The registered values by slot, with their defaults.
    static const PointKey kPointKeys[];
    static const FlagKey kFlagKeys[];
    static const IntKey kIntKeys[];

    TpModelessDialogManager();
    void get(Point which, int32_t& x, int32_t& y) const {
        x = points_[which]->x;
        y = points_[which]->y;
    }
    void set(Point which, int32_t x, int32_t y) { *points_[which] = ktIntPoint(x, y); }

    ktIntPoint* points_[PointCount] = {};
    bool* flags_[FlagCount] = {};
    int32_t* ints_[IntCount] = {};
};
