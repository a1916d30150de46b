#pragma once

#include "Application/Panes/TpPane.h"
#include "Components/Base/Utility/ktDynArray.h"

#include <cstdint>
#include <memory>

class IQuickAccessBrushesDataProvider;
class TpBrushGroupContainer;
class TpBrushLayoutItem;
class TpBrushLibraryLayout;
class TpBrushLineContainerLayout;
class TpBrushLineLayout;
class TpBrushPaletteLayout;
class TpBrushPreviewLayout;
class TpMultiStateGenericItemRep;
class TpPanEditableTextItem;
class TpPaneScrollBar;
class TpPaneScrolledLayoutManager;

namespace ktUI {
class EditBox;
class ResizeBar;
} // namespace ktUI

/// The brush pane: a column of quick-access brush icons under a title bar
/// and a strip of two toggles, with a resize bar along its foot, and beside
/// it, on demand, the brush library (a preview of the current brush above
/// the brush sets). The column is 83 wide for two columns of icons; the
/// library adds 777 on the side away from the screen's nearer edge.
///
/// The pane builds both trees once, when it is realized, from the records
/// of its data provider; the column shows four rows at first and its foot
/// bar sets the height in whole rows. Its place comes from the brush
/// palette preferences, or below the top left of the main window.
/// Threads: UI thread only.
class TpBrushPane : public TpPane {
public:
    static constexpr int kRowHeight = 40;
    static constexpr int kLibraryWidth = 777;
    static constexpr int kLibraryOuterWidth = 778;

    TpBrushPane();
    ~TpBrushPane() override;

    /// Where the trees get their brushes (not owned); the pane's own reader
    /// of the preset lists when none is set. Set it before the pane opens.
    void setDataProvider(IQuickAccessBrushesDataProvider* provider) { provider_ = provider; }

    void initialize() override;
    void didRealize(ktUI::Window* window) override;
    bool placePane() override;
    bool savedGeometry(ktUI::Rectangle& geometry) override;
    int dockSide() override;
    bool isDragHandle(ktUI::WindowLayoutItem* item) override;
    /// The looks of the trees' layouts are drawn under their items.
    bool drawLayout(ktUI::WindowUpdateContext& context, ktUI::WindowLayout* layout) override;
    bool handleDockChange(ktUI::DockAttribute* attribute, bool docked) override;
    void hide() override;
    /// The set name editor is a native window owned by the pane: it goes
    /// with it.
    void close() override;

    /// Heights of the parts that do not scroll: title, toggle strip and
    /// foot bar of the column; preview panel, foot strip and margins of the
    /// library.
    int paletteFixedHeight() const;
    int libraryFixedHeight() const;
    /// The column with all its rows, and with the four rows it opens with.
    int contentPaneHeight() const;
    int visiblePaneHeight() const;
    /// The pane's height becomes `height`: the icon grid takes what the
    /// fixed parts leave, keeping its top row; the top edge stays.
    void setPaneHeight(int height);
    /// The height to the nearest whole row, each column scrolled to a whole
    /// row.
    void snapPaneHeight();

    void showLibrary();
    void hideLibrary();
    /// Hides an open library; otherwise opens it on the side with more
    /// room (to the left for a pane in the right half of the main window).
    void toggleLibrary();
    /// The properties toggle's text: "Hide Brush Properties" while the
    /// brush editor shows, else "Show Brush Properties".
    static const char16_t* propertiesToggleLabel();
    /// The library toggle's text.
    const char16_t* libraryToggleLabel() const;
    /// The properties toggle takes the text of the editor's state now.
    void refreshPropertiesToggle();
    /// The dock look: title and foot pictures and corner radii for a pane
    /// docked to the left (side 4) or right (8) edge, or floating.
    void applyDockLook(int side, bool docked);
    /// The column's place and size, without the library.
    ktUI::Rectangle columnRect();

    // Brushes shown.
    /// Shows the brush's icons pressed (and the others no longer); with
    /// force also when it already was the current brush. Its set's group
    /// is selected in the library.
    void selectBrush(int32_t presetId, bool force);
    /// Refills the column's icons and rebuilds the library from the data
    /// provider, then marks the current brush again.
    void refreshAll();
    void reloadLines();
    void rebuildLibrary();
    /// Selects the library's group of the set.
    void openLibrarySet(int32_t setIndex);
    int32_t currentBrush() const { return currentBrush_; }

    // The pointer. A press and release on a brush icon within 15 pixels
    // chooses its brush; in the column a longer drag scrolls the column by
    // whole rows. A press on the library toggle opens or closes the
    // library, one on the properties toggle the brush editor; a double
    // press on a brush icon shows the brush editor.
    bool onPress(ktUI::MouseEvent& event) override;
    bool onRelease(ktUI::MouseEvent& event) override;
    bool onDoublePress(ktUI::MouseEvent& event) override;
    bool onMove(ktUI::MouseEvent& event, bool dragging) override;

    bool isBuilt() const { return built_; }
    bool isLibraryShown() const { return libraryShown_; }
    int librarySide() const { return librarySide_; }
    int columns() const { return columns_; }
    ktUI::WindowLayout* mainLayout() const { return mainLayout_; }
    ktUI::WindowLayout* titleLayout() const { return titleLayout_; }
    ktUI::WindowLayout* libraryContainer() const { return libraryContainer_; }
    TpBrushLineContainerLayout* lineContainer() const { return lineContainer_; }
    TpBrushGroupContainer* groupContainer() const { return groupContainer_; }
    TpBrushPreviewLayout* preview() const { return preview_; }
    /// The button that opens and closes the library.
    ktUI::WindowLayoutItem* libraryToggle() const { return libraryToggle_; }
    /// The button that shows and hides the brush editor.
    ktUI::WindowLayoutItem* propertyToggle() const { return propertyToggle_; }
    ktUI::ResizeBar* bottomBar() const { return bottomBar_; }
    TpMultiStateGenericItemRep* titleRep() const { return titleRep_.get(); }
    TpMultiStateGenericItemRep* bottomBarRep() const { return bottomBarRep_.get(); }
    TpPaneScrolledLayoutManager* scrolledLayouts() const { return scrolled_.get(); }
    const ktDynArrayOf<TpBrushLineLayout*>& brushLines() const { return brushLines_; }

private:
    void buildPalette();
    void buildLibrary();
    void resetLayoutPositions();
    void onResizeStarted() {}
    TpBrushLineLayout* lineOf(ktUI::WindowLayoutItem* item) const;
    void markBrush(int32_t presetId, int state);

    IQuickAccessBrushesDataProvider* provider_ = nullptr;
    std::unique_ptr<IQuickAccessBrushesDataProvider> ownProvider_;
    bool built_ = false;
    ktUI::WindowLayout* mainLayout_ = nullptr;
    kt::RefPtr<TpBrushPaletteLayout> paletteLayout_;
    kt::RefPtr<ktUI::WindowLayout> libraryContainer_ref_;
    ktUI::WindowLayout* libraryContainer_ = nullptr;
    TpBrushLibraryLayout* library_ = nullptr;
    ktUI::WindowLayout* libraryBody_ = nullptr;
    ktUI::WindowLayout* titleLayout_ = nullptr;
    kt::RefPtr<TpMultiStateGenericItemRep> titleRep_;
    ktUI::WindowLayoutItem* columnToggle_ = nullptr;
    kt::RefPtr<TpMultiStateGenericItemRep> columnToggleRep_;
    ktUI::WindowLayout* toggleContainer_ = nullptr;
    ktUI::WindowLayoutItem* libraryToggle_ = nullptr;
    ktUI::WindowLayoutItem* propertyToggle_ = nullptr;
    ktDynArrayOf<TpBrushLineLayout*> brushLines_;
    TpBrushLineContainerLayout* lineContainer_ = nullptr;
    kt::RefPtr<TpMultiStateGenericItemRep> bottomBarRep_;
    ktUI::ResizeBar* bottomBar_ = nullptr;
    ktUI::ResizeBar* leftBar_ = nullptr;
    ktUI::ResizeBar* rightBar_ = nullptr;
    ktUI::WindowLayout* previewPanel_ = nullptr;
    TpBrushPreviewLayout* preview_ = nullptr;
    TpBrushLayoutItem* stampItem_ = nullptr;
    kt::RefPtr<ktUI::EditBox> editBox_;
    TpPanEditableTextItem* typeNameItem_ = nullptr;
    TpPanEditableTextItem* nameItem_ = nullptr;
    TpPanEditableTextItem* groupNameItem_ = nullptr;
    ktUI::WindowLayout* scrollContainer_ = nullptr;
    TpBrushGroupContainer* groupContainer_ = nullptr;
    TpPaneScrollBar* scrollBar_ = nullptr;
    ktUI::WindowLayout* operationStrip_ = nullptr;
    kt::RefPtr<TpPaneScrolledLayoutManager> scrolled_;
    int columns_ = 0;
    bool libraryShown_ = false;
    int librarySide_ = 1;
    int32_t currentBrush_ = -1;
    bool busy_ = false;
    /// The icon under the last press, the column it lies in (for a drag
    /// scroll) and the pointer's height then.
    TpBrushLayoutItem* pressedItem_ = nullptr;
    TpBrushLineLayout* scrollLine_ = nullptr;
    double pressY_ = 0.0;
};
