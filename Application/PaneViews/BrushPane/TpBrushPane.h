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
class TpDragAndDropManager;
class TpMultiStateGenericItemRep;
class TpPanEditableTextItem;
class TpPanTextItem;
class TpPaneScrollBar;
class TpPaneScrolledLayoutManager;

namespace ktUI {
class Cursor;
class EditBox;
class ILayoutItemVisitContext;
class ResizeBar;
class ScrollBar;
class Timer;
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
    /// The library's margins above and below it. Together with its preview
    /// panel and foot strip they leave the sets a view that is a set's
    /// title and whole rows of icons tall at every height of whole column
    /// rows the pane snaps to (the column's fixed parts and the library's
    /// differ by a set title and whole rows): the library runs from the
    /// column's title down to the pane's foot.
    static constexpr int kLibraryTopMargin = 16;
    static constexpr int kLibraryFootMargin = 0;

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
    /// With the library open, a drag of more than 8 pixels toward the
    /// library's side moves the pane freely (no snapping or docking).
    bool constrainMove(double& dx, double& dy) override;
    bool onGeometryChanged(ktUI::Window* window) override;

    // Drawing. Items inside a scrolled region (the icon columns, the sets,
    // the library) are drawn cut to the region's view, so a row half
    // scrolled out stops at the region's edge; a drag shows where the
    // brush would land.
    void visitUpdate(ktUI::WindowUpdateContext& context, ktUI::WindowLayoutItem* item) override;
    void invalidateItem(ktUI::WindowLayoutItem* item, bool updateNow, bool wholePane) override;
    void postVisit(ktUI::ILayoutItemVisitContext& context) override;
    /// The first scrolled region, in the order they were registered, that
    /// holds the item (not the item itself); false when none does.
    bool findScrolledLayout(ktUI::WindowLayoutItem* item, ktUI::WindowLayout*& layout);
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
    /// The words before the type and set texts of the preview panel.
    static const char16_t* brushTypeLabel();
    static const char16_t* brushSetLabel();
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
    /// The preview panel shows the brush: its stamp, type, name and set.
    void showBrushInfo(int32_t presetId);
    /// The preview's sample stroke is painted again (the colour or the
    /// brush's parameters changed).
    void refreshPreview();
    /// The icons of the brush take its record again (name, pictures).
    void refreshBrush(int32_t presetId);
    /// One column of icons or two: the pane's width follows.
    void toggleColumns();
    /// The title's name fills the bar up to the close button at closeLeft.
    void placeTitleText(int closeLeft);
    void setColumnWidth(int width);
    /// A brush icon of the column, or of the library.
    bool isPaletteBrush(ktUI::WindowLayoutItem* item);
    bool isLibraryBrush(ktUI::WindowLayoutItem* item);
    /// The brush name of the preview panel was edited in place.
    void onNameEdited(TpPanEditableTextItem* item, ktString::IString& text);
    int32_t currentBrush() const { return currentBrush_; }

    // The pointer. A press and release on a brush icon within 15 pixels
    // chooses its brush; in the column a longer drag scrolls the column by
    // whole rows. A press on the library toggle opens or closes the
    // library, one on the properties toggle the brush editor; a double
    // press on a brush icon shows the brush editor.
    bool onMouse(ktUI::MouseEvent& event) override;
    bool onPress(ktUI::MouseEvent& event) override;
    bool onRelease(ktUI::MouseEvent& event) override;
    bool onDoublePress(ktUI::MouseEvent& event) override;
    bool onMove(ktUI::MouseEvent& event, bool dragging) override;
    bool onPaneWheel(ktUI::WheelEvent& event) override;
    bool enterItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item) override;
    bool leaveItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item) override;
    /// The library's sets scrolled to the scroll bar's value (0 the top, 1
    /// the foot).
    void scrollLibraryTo(ktUI::ScrollBar* bar, double value);
    void syncScrollBar();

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
    TpDragAndDropManager* dragAndDrop() const { return dragAndDrop_.get(); }
    TpPanEditableTextItem* nameItem() const { return nameItem_; }
    TpPanEditableTextItem* typeNameItem() const { return typeNameItem_; }
    TpPanEditableTextItem* groupNameItem() const { return groupNameItem_; }
    TpBrushLayoutItem* stampItem() const { return stampItem_; }
    ktUI::WindowLayoutItem* columnToggle() const { return columnToggle_; }
    /// The pane's name drawn in its title bar.
    TpPanTextItem* titleText() const { return titleText_; }
    TpPaneScrollBar* scrollBar() const { return scrollBar_; }
    ktUI::WindowLayout* scrollContainer() const { return scrollContainer_; }
    ktUI::WindowLayout* previewPanel() const { return previewPanel_; }
    ktUI::WindowLayout* operationStrip() const { return operationStrip_; }
    /// A brush drag is under way, and a drop target takes it.
    bool isDraggingBrush() const { return dragging_; }
    ktUI::WindowLayoutItem* dropTarget() const { return dropTarget_; }
    const ktDynArrayOf<TpBrushLineLayout*>& brushLines() const { return brushLines_; }

private:
    void buildPalette();
    void buildLibrary();
    void resetLayoutPositions();
    void onResizeStarted() {}
    TpBrushLineLayout* lineOf(ktUI::WindowLayoutItem* item) const;
    void markBrush(int32_t presetId, int state);
    /// The current brush's icons keep their pressed look under the pointer.
    bool isMarked(ktUI::WindowLayoutItem* item) const;
    void invalidateHoverLook(ktUI::WindowLayoutItem* item);
    void registerDropTargets(bool rebuilt);
    void onRedrawTimer(ktUI::Timer* timer);
    void onTooltipTimer(ktUI::Timer* timer);
    /// Draws the part of the item that lies in the view of the scrolled
    /// region L (pane coordinates of L's view given), within the walk's
    /// dirty parts.
    bool drawClipped(ktUI::WindowUpdateContext& context, ktUI::WindowLayoutItem* item,
                     ktUI::WindowLayout* region);
    void endBrushDrag();
    /// The dragged column scrolled so the pointer's travel since the press
    /// moves it as far (pane y).
    void scrollLinesTo(int y);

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
    TpPanTextItem* titleText_ = nullptr;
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
    ktUI::Rectangle scrollStartRect_;
    bool scrollPressed_ = false;
    kt::RefPtr<TpDragAndDropManager> dragAndDrop_;
    kt::RefPtr<kt::ReferenceCount> payloadPrototype_;
    kt::RefPtr<kt::ReferenceCount> lineTargetPrototype_;
    kt::RefPtr<kt::ReferenceCount> groupTargetPrototype_;
    kt::RefPtr<ktUI::Timer> redrawTimer_;
    kt::RefPtr<ktUI::Timer> tooltipTimer_;
    kt::RefPtr<ktUI::Cursor> dragCursor_;
    bool dragging_ = false;
    bool dragAccepted_ = false;
    bool snapMoves_ = true;
    bool tooltipRefresh_ = false;
    bool firstUpdateDone_ = false;
    /// The icon a drop would land before (or the set's last icon, with
    /// dropAfterLast_), found while drawing the drag's feedback.
    ktUI::WindowLayoutItem* dropTarget_ = nullptr;
    bool dropAfterLast_ = false;
    ktLinear::Point2d lastDragPoint_{0.0, 0.0};
    /// The pointer's screen point at the last event.
    ktLinear::Point2d pointerScreen_{0.0, 0.0};
};

/// Whether a dragged brush may land on the layout: always on a column of
/// the quick-access brushes; on a set when the set takes brushes, is not
/// full, and the set the brush comes from lets it go.
bool acceptsBrushDrop(ktUI::WindowLayoutItem* target);
