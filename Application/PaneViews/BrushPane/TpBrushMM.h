#pragma once

#include "Components/UI/ktUIEntity.h"

#include <cstdint>
#include <memory>

class TpBrushPaletteController;
class TpMarkingMenu;

/// The brush marking menu of the brush pane: eight brush and brush-set
/// commands on a radial menu, each enabled by the palette controller's
/// rules when the menu opens, each run through the palette controller when
/// it is chosen.
///
///   ring position:  0 rename set   2 delete set   4 new set     6 new brush
///                   8 copy brush  10 delete brush 12 import set 14 export set
///
/// The radial menu lives from construction until destroyMenu (the
/// application releases it before its windows go); afterwards popups answer
/// -1.
/// Threads: UI thread only.
class TpBrushMM : public ktUI::Entity {
public:
    /// The radial menu is made at once; owner is kept for its user.
    explicit TpBrushMM(void* owner = nullptr);
    ~TpBrushMM() override;

    /// Makes the radial menu when there is none.
    void createMenu();
    void destroyMenu();
    /// -1 when the menu is released or disabled. Otherwise the items are
    /// enabled for the palette's state, the menu runs at the screen point,
    /// and a chosen command is performed; answers it (or -1).
    int32_t popup(TpBrushPaletteController& palette, int32_t x, int32_t y);
    void updateItems(TpBrushPaletteController& palette);
    /// Runs the palette controller's operation of the command; nothing for
    /// any other command.
    void perform(TpBrushPaletteController& palette, int32_t command);

    /// Whether the command may run now: the palette controller's rule, and
    /// for deleting, that neither the brush nor a brush of the set is one of
    /// the quick-access brushes.
    static bool isCommandEnabled(TpBrushPaletteController& palette, int32_t command);
    /// The ring position of a command (0, 2, ... 14), -1 for another id.
    static int32_t ringPosition(int32_t command);

    TpMarkingMenu* markingMenu() const { return menu_.get(); }

private:
    std::unique_ptr<TpMarkingMenu> menu_;
    void* owner_;
};
