#pragma once

#include "Application/Editors/TpPaletteImage.h"

class TpBrushPaletteController;

/// The picture of the floating brush palette: one tablet per brush set of
/// the preset library, its brushes as icons; the bar's buttons show or
/// hide the brush resize pad and the brush properties, and the marking
/// menu's commands are the brush palette controller's.
/// Threads: UI thread only.
class TpBrushPaletteImage : public TpPaletteImage {
public:
    /// Strips behind the first set's header and the others', and behind
    /// the current set's.
    static constexpr const char16_t* kFirstSetStrip = u"Standard_arror_background.png";
    static constexpr const char16_t* kSetStrip = u"Custom_arror_background.png";
    static constexpr const char16_t* kActiveSetStrip = u"group_active_background.png";

    /// Built at scale 1, then given the scale, then reset.
    TpBrushPaletteImage(TpBrushPaletteController* controller, int32_t scale);
    ~TpBrushPaletteImage() override;

    void onResizeButton() override;
    void onEditButton(bool toggle) override;
    /// Only a set of the user's is marked as a drop target.
    bool setDropTarget(int32_t index) override;
    bool rebuild(bool reloadSettings) override;
    void reset() override;
    void performMenuCommand(TpToolTipController* controller, int32_t command) override;
    void updateMenuItems(TpToolTipController* controller) override;
    ktString::IString resizeButtonTooltip() override;
    ktString::IString editButtonTooltip() override;

    /// One tablet per brush set, with its brushes unless it is folded.
    void buildTablets();
    TpBrushPaletteController* brushController() const { return brushController_; }

private:
    TpBrushPaletteController* brushController_;
};

/// A new brush palette picture for the controller.
TpBrushPaletteImage* createBrushPaletteImage(TpBrushPaletteController* controller, int32_t scale);
