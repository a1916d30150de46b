#pragma once

#include "Application/PaneViews/BrushPane/IQuickAccessBrushesDataProvider.h"
#include "Application/PaneViews/BrushPane/TpQuickAccessBrushes.h"
#include "Application/Panes/TpPaneController.h"
#include "Components/UI/ktUIEntity.h"

#include <cstdint>
#include <memory>

class TpBrushMM;
class TpBrushPane;
class TpBrushPaletteController;

namespace ktUI {
class Timer;
}

/// The one controller of the brush pane: shows and hides it (keeping the
/// "Brush Palette Visible" preference), stores its place after every move,
/// answers its questions about brushes, and owns the brush palette
/// controller that runs the brush and brush-set commands and the brush
/// marking menu. While it lives it is what the brush library layouts ask
/// (their hooks).
///
/// All of the pane's state is held here or in the pane, none in statics, so
/// that tests can make a fresh controller.
/// Threads: UI thread only.
class TpBrushPaneController : public ktUI::Entity,
                              public TpPaneController,
                              public IQuickAccessBrushesDataProvider {
public:
    /// Takes the brush pane from the pane manager.
    TpBrushPaneController();
    ~TpBrushPaneController() override;

    TpBrushPane* pane() const;
    ktUI::Window* window() override;
    /// The base show, then the pane is recorded as visible.
    bool show() override;
    /// The base hide, then the pane is recorded as hidden.
    void hide() override;
    void onCloseRequested() override;
    void onMoved() override;

    void quickAccessBrushes(TpBrushItemInfoList& records, bool refresh) override;
    bool brushSets(TpBrushGroupInfoList& records) override;

    /// Makes the brush current: the palette controller takes it (and its
    /// set) as current and changes the brush through a recorded action,
    /// with the tool that goes with it.
    void changeBrush(int32_t presetId);
    /// The pane follows the brush tool's current brush.
    void followCurrentBrush();
    /// Shows the brush editor over the main window unless it shows.
    void showBrushEditorIfHidden();
    /// Hides the brush editor when it shows, else shows it.
    void toggleBrushEditor();
    /// Whether the brush editor shows.
    static bool isBrushEditorShown();
    /// Renames the library's set; false for an index out of range or a set
    /// whose name is fixed.
    bool renameSet(int32_t setIndex, const ktString::IString& name);
    /// Renames the library's brush.
    void renameBrush(int32_t presetId, const ktString::IString& name);
    /// Whether the library holds a brush of the current id (only such a
    /// brush can be renamed in the pane).
    bool isCurrentBrushPreset() const;
    /// The brush's type and the set's name, empty when unknown.
    ktString::IString brushTypeName(int32_t presetId) const;
    ktString::IString setName(int32_t setIndex) const;
    /// Whether the set cannot take one more brush (-1: the library cannot
    /// take one more set); whether brushes may be dropped into, or moved
    /// out of, the set.
    bool isSetFull(int32_t setIndex) const;
    bool setTakesBrushes(int32_t setIndex) const;
    bool setReleasesBrushes(int32_t setIndex) const;
    /// The brush takes the column's place of `beforeId`: moved there when it
    /// is in the column already, else shown there instead of that brush.
    bool moveQuickBrush(int32_t presetId, int32_t beforeId);
    /// The brush moves into the set before `beforeId` (-1: at its end).
    bool moveBrushToSet(int32_t presetId, int32_t setIndex, int32_t beforeId);
    /// The current colour changed: the preview's sample stroke follows.
    void setColor();
    /// The pane goes back to the place its preferences give (its default
    /// place once they were reset), shown as they say.
    void resetPlacement();
    /// Rebuilds the library on the next turn of the loop, keeping the
    /// palette controller's current set.
    void scheduleSetChange();
    void onSetChangeTimer(ktUI::Timer* timer);
    /// The brush marking menu at the screen point; the command chosen, -1
    /// for none.
    int32_t popupBrushMenu(int32_t x, int32_t y);
    /// Position and size of the column (without the library) and the dock
    /// side into the preferences; nothing while the pane is put back in
    /// place.
    void storePlacement();
    /// Shows or hides the pane after its preference.
    void applyVisibility();

    TpBrushPaletteController* paletteController() const { return palette_.get(); }
    TpBrushMM* brushMenu() const { return brushMenu_.get(); }

private:
    std::unique_ptr<TpBrushPaletteController> palette_;
    kt::RefPtr<TpBrushMM> brushMenu_;
    kt::RefPtr<ktUI::Timer> setChangeTimer_;
    TpQuickAccessBrushes records_;
};

/// The process's controller, made on first use.
TpBrushPaneController& getBrushPaneController();
