/*
 * Builds and runs the brush pane: a column of quick-access brushes that scrolls by dragging, and a
 * library of brush sets that opens beside it by widening the window. Brush records come from
 * provider_; renames and moves go to the pane's controller. The scroll manager keeps a content
 * size and a visible rectangle for each scrolled part, and resizing, opening and scrolling change
 * those rectangles before the layouts are measured again. A press leaves its state in
 * pressedItem_, scrollLine_, dragging_ or scrollPressed_, which later moves and the release
 * follow.
 */
#include "Application/PaneViews/BrushPane/TpBrushPane.h"

#include "Application/PaneViews/BrushLibrary/TpBrushGroupContainer.h"
#include "Application/PaneViews/BrushLibrary/TpBrushGroupLayout.h"
#include "Application/PaneViews/BrushLibrary/TpBrushItemImageRep.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLayoutItem.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLibraryLayout.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLineContainerLayout.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLineLayout.h"
#include "Application/PaneViews/BrushLibrary/TpBrushMainLayout.h"
#include "Application/PaneViews/BrushLibrary/TpBrushPaletteController.h"
#include "Application/PaneViews/BrushLibrary/TpBrushPaletteLayout.h"
#include "Application/PaneViews/BrushLibrary/TpBrushPreviewLayout.h"
#include "Application/PaneViews/BrushPane/TpBrushPaneController.h"
#include "Application/PaneViews/BrushPane/TpQuickAccessBrushes.h"
#include "Application/Panes/TpDragAndDropManager.h"
#include "Application/Panes/TpMultiStateGenericItemRep.h"
#include "Application/Panes/TpPanEditableTextItem.h"
#include "Application/Panes/TpPanTextItem.h"
#include "Application/Panes/TpPaneScrollBar.h"
#include "Application/Panes/TpPaneScrolledLayoutManager.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/UI/Win32/ktUIWinGeometry.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUICursor.h"
#include "Components/UI/ktUIDockAttribute.h"
#include "Components/UI/ktUIEditBox.h"
#include "Components/UI/ktUIToolkitImpl.h"
#include "Components/UI/ktUIFactory.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIResizeBar.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUITimer.h"
#include "Components/UI/ktUIWheelEvent.h"
#include "Components/UI/ktUIWindowDockStyle.h"
#include "Components/UI/ktUIWindowStyle.h"

#include <algorithm>
#include <cmath>

namespace {

/// The pane whose drop targets are being tested (one brush pane exists).
TpBrushPane* gDropPane = nullptr;

/// Stored places of the pane that were never set.
constexpr int32_t kUnsetPlace = 32767;

/// The set names and picture stems of the title and foot bars, in the
/// order of their image sets: two columns floating, docked left, docked
/// right; then the same for one column.
const char* const kBarSetNames[6] = {"float2", "leftDocked2", "rightDocked2",
                                     "float",  "leftDocked",  "rightDocked"};
// Entry i belongs to set name i. applyDockLook counts on this order and adds 3 for one column, so
// docked right in one column is 2 + 3 = 5, "_1c_right_docked".
const char* const kBarSetSuffixes[6] = {"",    "_left_docked",    "_right_docked",
                                        "_1c", "_1c_left_docked", "_1c_right_docked"};

ktString::IString paneArtName(const std::string& name) {
    return ktString::IString(ktString::CString(name.c_str()), ktString::UTF8);
}

// The picture names go in the order normal, over, pressed, disabled.
TpPaneGenericItemRep* paneLook(const char* name, const std::string& normal, const std::string& over,
                               const std::string& pressed, const std::string& disabled) {
    auto* look = new TpPaneGenericItemRep(name);
    look->setStateImageNames(paneArtName(normal), paneArtName(over), paneArtName(pressed),
                             paneArtName(disabled));
    return look;
}

TpPaneGenericItemRep* paneLookOf(const char* name, const std::string& picture) {
    return paneLook(name, picture, picture, picture, picture);
}

/// The six looks of a bar: normal and disabled the plain picture, over and
/// pressed its "_over" picture; set 0 selected.
TpMultiStateGenericItemRep* barLooks(const char* name, const char* stem) {
    auto* looks = new TpMultiStateGenericItemRep(name);
    for (int i = 0; i < 6; ++i) {
        const std::string plain = std::string(stem) + kBarSetSuffixes[i] + ".png";
        const std::string over = std::string(stem) + kBarSetSuffixes[i] + "_over.png";
        looks->addStateSet(paneLook(kBarSetNames[i], plain, over, over, plain));
    }
    looks->selectStateSet(0);
    return looks;
}

// One colour object serves the four states, so the item looks the same under the pointer, pressed
// or disabled.
ktUI::GenericLayoutItemRep* colourLook(const char* name, int r, int g, int b, int a) {
    auto* look = new ktUI::GenericLayoutItemRep(name);
    kt::RefPtr<ktUI::Color> colour(new ktUI::Color(r, g, b, a));
    look->setColors(colour.get(), colour.get(), colour.get(), colour.get());
    return look;
}

// Size plus top and bottom margin, cut to whole units. A null item counts 0, so the height sums
// can be taken before each part is built.
int fixedHeightOf(ktUI::WindowLayoutItem* item) {
    if (!item)
        return 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    item->getMargins(left, top, right, bottom);
    return int(item->size().y) + top + bottom;
}

} // namespace

TpBrushPane::TpBrushPane()
    : scrolled_(new TpPaneScrolledLayoutManager), dragAndDrop_(new TpDragAndDropManager),
      redrawTimer_(new ktUI::Timer(0.0)), tooltipTimer_(new ktUI::Timer(0.0)) {
    // Both timers are only connected here. A brush drag starts redrawTimer_, and entering an item
    // after a library scroll starts tooltipTimer_.
    ktRTB::connect(
        redrawTimer_->timeout,
        ktRTB::makeFunction<ktUI::Timer*, TpBrushPane>(this, &TpBrushPane::onRedrawTimer),
        connections);
    ktRTB::connect(
        tooltipTimer_->timeout,
        ktRTB::makeFunction<ktUI::Timer*, TpBrushPane>(this, &TpBrushPane::onTooltipTimer),
        connections);
}

TpBrushPane::~TpBrushPane() {
    // acceptsBrushDrop reaches the pane through this global, so it must not outlive the pane.
    // Another pane's registration is left alone.
    if (gDropPane == this)
        gDropPane = nullptr;
    redrawTimer_->stop();
    tooltipTimer_->stop();
    // The drag cursor is taken off the window before its reference is dropped.
    if (cursor() == dragCursor_.get())
        setCursor(nullptr);
    dragCursor_.reset();
    brushLines_.clear();
}

void TpBrushPane::initialize() {
    // No background colour of its own, given before the frame is built: the
    // frame would otherwise be filled with the pane's default opaque black
    // wherever no item covers it (the library's transparent margins) and, at
    // each partial redraw, over the whole pane.
    setColor(nullptr);
    TpPane::initialize();
    // A provider given beforehand is kept. Otherwise the pane makes its own, which ownProvider_
    // owns while provider_ merely points to it.
    if (!provider_) {
        ownProvider_ = std::make_unique<TpQuickAccessBrushes>();
        provider_ = ownProvider_.get();
    }
    mainLayout_ = new TpBrushMainLayout;
    rootLayout()->append(mainLayout_);
    // The palette goes first: it fills brushLines_, from which buildLibrary derives its full and
    // visible heights.
    buildPalette();
    buildLibrary();
    // Comes after both builds, since it collects the brush lines of the one and the set groups of
    // the other.
    registerDropTargets(false);
    mainLayout_->update();
    rootLayout()->update();
    // The default place depends on the height of the built palette, so it is asked for only now.
    ktUI::Rectangle place;
    (void)savedGeometry(place);
    setGeometry(place);
    style()->topLeftRadius = 4;
    style()->bottomLeftRadius = 0;
    style()->topRightRadius = 4;
    style()->bottomRightRadius = 0;
    dockStyle()->addMainWindowTarget(ktUI::DockMode::Inside, 12);
    // Set last: selectBrush, refreshBrush, reloadLines, rebuildLibrary and refreshAll return at
    // once until the trees are complete.
    built_ = true;
}

void TpBrushPane::buildPalette() {
    paletteLayout_ = new TpBrushPaletteLayout;
    mainLayout_->append(paletteLayout_.get());

    auto* container =
        new ktUI::WindowLayout("containerWithResizeBar", ktUI::WindowLayout::Horizontal);
    container->setRep(colourLook("ContainerWithResizeBarRep", 242, 242, 242, 255));

    bottomBar_ = new ktUI::ResizeBar(this, paletteLayout_.get(), ktUI::ResizeBar::Bottom, 13,
                                     "BottomResizeBar");
    bottomBarRep_ = barLooks("BottomResizeBarRep", "palette_bottom_resize_bar");
    bottomBar_->setRep(bottomBarRep_.get());
    paletteLayout_->append(bottomBar_);
    paletteLayout_->append(container);

    leftBar_ = new ktUI::ResizeBar(this, container, ktUI::ResizeBar::Left, 1, "LeftResizeBar");
    leftBar_->setRep(colourLook("LeftResizeBarRep", 214, 213, 213, 255));
    // The widths of one and of two columns, 41 * 1 + 1 = 42 and 41 * 2 + 1 = 83.
    leftBar_->setSizeLimits(42, 83);
    container->append(leftBar_);

    auto* column = new ktUI::WindowLayout("container", ktUI::WindowLayout::Vertical);
    column->setRep(colourLook("BackgroundRep", 214, 213, 213, 255));
    container->append(column);

    TpBrushItemInfoList quick;
    provider_->quickAccessBrushes(quick, false);
    // Two lines are asked for, but the widths below follow the count the container reports.
    lineContainer_ = new TpBrushLineContainerLayout(quick, 2);
    columns_ = lineContainer_->lineCount();
    auto* tile = paneLookOf("LineContainerRep", "palette_body.png");
    tile->setImageMode(ktUI::GenericLayoutItemRep::Tile);
    lineContainer_->setRep(tile);
    column->append(lineContainer_);

    // 81 for two columns, 40 for one. The window itself is two units wider, see paneWidth.
    const int columnWidth = 41 * columns_ - 1;
    toggleContainer_ = new ktUI::WindowLayout("ToggleContainer", ktUI::WindowLayout::Horizontal);
    toggleContainer_->setSize(columnWidth, kRowHeight);
    toggleContainer_->setMargins(0, 0, 0, 0);
    toggleContainer_->setRep(paneLookOf("TogglesBackgroundRep", "palette_icon_bar.png"));
    column->append(toggleContainer_);
    propertyToggle_ = new ktUI::WindowLayoutItem("PropertyToggle");
    propertyToggle_->setSize(30, 21);
    // The two toggles start at 5 and 46, one column step of 41 apart, so each sits at the same
    // place under its own column.
    propertyToggle_->setPosition(5, 9);
    propertyToggle_->setLabel(propertiesToggleLabel());
    propertyToggle_->setRep(paneLook(
        "PropertyToggleRep", "palette_property_toggle.png", "palette_property_toggle_over.png",
        "palette_property_toggle_press.png", "palette_property_toggle.png"));
    toggleContainer_->append(propertyToggle_);
    libraryToggle_ = new ktUI::WindowLayoutItem("LibToggle");
    libraryToggle_->setSize(30, 21);
    libraryToggle_->setPosition(46, 9);
    libraryToggle_->setLabel(u"Show Brush Library");
    libraryToggle_->setRep(
        paneLook("LibToggleRep", "palette_library_toggle.png", "palette_library_toggle_over.png",
                 "palette_library_toggle_press.png", "palette_library_toggle.png"));
    toggleContainer_->append(libraryToggle_);

    rightBar_ = new ktUI::ResizeBar(this, container, ktUI::ResizeBar::Right, 1, "RightResizeBar");
    rightBar_->setRep(colourLook("RightResizeBarRep", 214, 213, 213, 255));
    rightBar_->setSizeLimits(42, 83);
    container->append(rightBar_);

    // The title bar, the pane's grip, with the close button at its right.
    const int paneWidth = 41 * columns_ + 1;
    titleLayout_ = new ktUI::WindowLayout("BrushPane.Title", ktUI::WindowLayout::Horizontal);
    titleLayout_->setInteractive(true);
    titleRep_ = barLooks("TitleBarRep", "palette_title_bar");
    titleLayout_->setRep(titleRep_.get());
    paletteLayout_->append(titleLayout_);
    titleLayout_->setSize(paneWidth, 18);
    columnToggle_ = new ktUI::WindowLayoutItem("columnToggle");
    columnToggle_->setVisible(false);
    columnToggle_->setSize(13, 13);
    // Set 0 shows the change from two columns to one, set 1 the way back. Set 0 is selected to go
    // with the two lines asked for above.
    columnToggleRep_ = new TpMultiStateGenericItemRep("ColumnNumAdjustItemRep");
    columnToggleRep_->addStateSet(
        paneLook("2c_to_1c", "palette_2c_to_1c_toggle.png", "palette_2c_to_1c_toggle_over.png",
                 "palette_2c_to_1c_toggle_over.png", "palette_2c_to_1c_toggle.png"));
    columnToggleRep_->addStateSet(
        paneLook("1c_to_2c", "palette_1c_to_2c_toggle.png", "palette_1c_to_2c_toggle_over.png",
                 "palette_1c_to_2c_toggle_over.png", "palette_1c_to_2c_toggle.png"));
    columnToggleRep_->selectStateSet(0);
    columnToggle_->setRep(columnToggleRep_.get());
    titleLayout_->append(columnToggle_);
    columnToggle_->setPosition(7, 2);
    // The pane's name, left of the close button. It does not take the
    // pointer: the bar under it stays the pane's grip.
    titleText_ = new TpPanTextItem("BrushPane.TitleText");
    titleText_->setInteractive(false);
    kt::RefPtr<ktUI::Color> ink(new ktUI::Color(60, 60, 60, 255));
    titleText_->setText(ktResourceManager::localized(u"Brushes"), 8.0f,
                        ktString::IString(u"Microsoft Sans Serif"), ink.get(), 0);
    titleLayout_->append(titleText_);
    // The same x as the close button gets below, 81 - 18 = 63 with two columns, so the name ends
    // short of the button.
    placeTitleText(columnWidth - 18);
    titleLayout_->append(closeButton());
    closeButton()->setPosition(columnWidth - 18, 2);

    // From here on brushLines_[0] stands for the column's content length and visible height, so
    // the container must supply at least one line.
    lineContainer_->copyLines(brushLines_);
    // Each line scrolls by itself: it is registered with its icon size, its full length and the
    // part now in view.
    for (TpBrushLineLayout* line : brushLines_)
        scrolled_->add(line, TpBrushLineLayout::itemSizeOf(), line->length(), line->topRect());
    const int visible = int(brushLines_[0]->topRect().height());
    // Content and view are the same size here, so the container has nothing to scroll; the lines
    // inside it do the scrolling.
    scrolled_->add(lineContainer_, columnWidth, visible,
                   ktUI::Rectangle(0, 0, columnWidth, visible));

    // The pane can shrink to one row of brushes and grow until the first line shows its full
    // length; the title, toggle and foot bars are added to both limits.
    bottomBar_->setSizeLimits(kRowHeight + paletteFixedHeight(),
                              brushLines_[0]->length() + paletteFixedHeight());
    // While the foot bar is dragged each new height is applied as it comes, and the end of the
    // drag rounds it to whole rows.
    ktRTB::connect(bottomBar_->resizeStarted,
                   ktRTB::makeFunction(this, &TpBrushPane::onResizeStarted), connections);
    ktRTB::connect(bottomBar_->resized,
                   ktRTB::makeFunction<int, TpBrushPane>(this, &TpBrushPane::setPaneHeight),
                   connections);
    ktRTB::connect(bottomBar_->resizeEnded, ktRTB::makeFunction(this, &TpBrushPane::snapPaneHeight),
                   connections);
}

void TpBrushPane::placeTitleText(int closeLeft) {
    if (!titleText_)
        return;
    // From the bar's left end to a little short of the close button; in one
    // column the name is cut to the room left.
    constexpr int kLeft = 5;
    titleText_->setPosition(kLeft, 0);
    // Room from x = 5 to 2 short of the button: 63 - 2 - 5 = 56 with two columns, 22 - 2 - 5 = 15
    // with one. The maximum keeps a very narrow bar from giving a negative width.
    titleText_->setSize(double(std::max(0, closeLeft - 2 - kLeft)), 18.0);
    if (titleText_->rep())
        titleText_->rep()->reset();
}

void TpBrushPane::buildLibrary() {
    // The height with each row of the first line showing. The library is built at this size and
    // then shown through a rectangle of the visible height.
    const int contentHeight = contentPaneHeight();
    // The first member holds the reference, the second is the plain pointer the rest of the pane
    // uses. The container can thus leave the main layout and come back when the library changes
    // sides.
    libraryContainer_ref_ =
        new ktUI::WindowLayout("LibraryContainer", ktUI::WindowLayout::Horizontal);
    libraryContainer_ = libraryContainer_ref_.get();
    // On a layered window the area behind the library is fully transparent; otherwise it has to be
    // filled, here with white.
    const bool layered = ktUI::isLayeredPanel(nullptr);
    libraryContainer_->setRep(layered ? colourLook("LibraryContainerRep", 0, 0, 0, 0)
                                      : colourLook("LibraryContainerRep", 255, 255, 255, 255));
    mainLayout_->append(libraryContainer_);

    library_ = new TpBrushLibraryLayout;
    library_->setOrientation(ktUI::WindowLayout::Vertical);
    library_->setSize(kLibraryOuterWidth, contentHeight);
    library_->setMargins(0, kLibraryTopMargin, 0, kLibraryFootMargin);
    library_->setRep(colourLook("LibraryRep", 0, 0, 0, 0));
    libraryContainer_->append(library_);

    operationStrip_ = new ktUI::WindowLayout("BrushOperationArea", ktUI::WindowLayout::Horizontal);
    operationStrip_->setMargins(0, 0, 0, 0);
    operationStrip_->setSize(kLibraryOuterWidth, 8);
    operationStrip_->setRep(paneLookOf("BrushOperationBkRep", "library_bottom_bar.png"));
    library_->append(operationStrip_);

    libraryBody_ = new ktUI::WindowLayout("LibraryWithoutBottom", ktUI::WindowLayout::Vertical);
    // The body takes what the 8 high operation strip leaves of the library.
    libraryBody_->setSize(kLibraryOuterWidth, contentHeight - 8);
    libraryBody_->setRep(colourLook("LibraryBackgroundRep", 214, 213, 213, 255));
    library_->append(libraryBody_);

    // One editor is shared by the set names and the three text items. It is made only for a
    // layered window; otherwise they are handed null, and the pane tests editBox_ before using it.
    if (layered) {
        editBox_ = new ktUI::EditBox("Editor", this);
        editBox_->setGeometry(ktUI::Rectangle(0, 0, 1, 1));
        editBox_->setFontSize(18);
    }

    scrollContainer_ = new ktUI::WindowLayout("ScrollContainer", ktUI::WindowLayout::Horizontal);
    scrollContainer_->setMargins(1, 0, 1, 0);
    libraryBody_->append(scrollContainer_);
    TpBrushGroupInfoList sets;
    (void)provider_->brushSets(sets);
    groupContainer_ =
        new TpBrushGroupContainer("BrushGroupContainer", sets, 633, this, editBox_.get());
    groupContainer_->setRep(colourLook("BrushGroupContainerBkRep", 239, 239, 239, 255));
    scrollContainer_->append(groupContainer_);
    scrollBar_ = new TpPaneScrollBar(this, "BrushPane.ScrollBar", ktUI::WindowLayout::Vertical);
    scrollBar_->setMargins(0, 0, 0, 0);
    scrollBar_->setLineStep(kRowHeight);
    // The six ways to move the bar lead to one slot, so each uses the same conversion from bar
    // value to scroll place.
    for (ktRTB::SignalOf<ktUI::ScrollBar*, double>* moved :
         {&scrollBar_->endPressed, &scrollBar_->homePressed, &scrollBar_->nextPagePressed,
          &scrollBar_->prevPagePressed, &scrollBar_->wheelScrolled, &scrollBar_->thumbDragged})
        ktRTB::connect(*moved,
                       ktRTB::makeFunction<ktUI::ScrollBar*, double, TpBrushPane>(
                           this, &TpBrushPane::scrollLibraryTo),
                       connections);
    scrollContainer_->append(scrollBar_);

    previewPanel_ =
        new ktUI::WindowLayout("PreviewAndTestContainer", ktUI::WindowLayout::Horizontal);
    previewPanel_->setMargins(1, 1, 1, 0);
    previewPanel_->setRep(paneLookOf("PreviewAndTestContainerRep", "library_preview_bg.png"));
    libraryBody_->append(previewPanel_);
    auto* previewRow = new ktUI::WindowLayout("PreviewContainer", ktUI::WindowLayout::Horizontal);
    previewRow->setSize(776, 124);
    previewPanel_->append(previewRow);
    auto* texts =
        new ktUI::WindowLayout("StampAndBrushNameContainer", ktUI::WindowLayout::Vertical);
    texts->setMargins(22, 0, 0, 0);
    texts->setSize(340, 124);
    previewRow->append(texts);

    kt::RefPtr<ktUI::Color> grey(new ktUI::Color(92, 91, 91, 255));
    kt::RefPtr<ktUI::Color> black(new ktUI::Color(0, 0, 0, 255));
    groupNameItem_ = new TpPanEditableTextItem("BrushGroupName", editBox_.get(), this);
    groupNameItem_->setSize(300, 18);
    groupNameItem_->setMargins(0, 0, 0, 12);
    groupNameItem_->setEditFontSize(14);
    groupNameItem_->setTextSize(8);
    groupNameItem_->setTextColor(grey.get());
    texts->append(groupNameItem_);
    nameItem_ = new TpPanEditableTextItem("BrushName", editBox_.get(), this);
    nameItem_->setSize(300, 27);
    nameItem_->setMargins(0, 0, 0, 0);
    nameItem_->setEditFontSize(22);
    nameItem_->setTextSize(13);
    nameItem_->setTextColor(black.get());
    // Of the three text items only the brush name reports its edits to the pane.
    ktRTB::connect(nameItem_->textEdited,
                   ktRTB::makeFunction<TpPanEditableTextItem*, ktString::IString&, TpBrushPane>(
                       this, &TpBrushPane::onNameEdited),
                   connections);
    texts->append(nameItem_);
    // With the id -1 the stamp never counts as a brush: presses need an id of 0 or more, and
    // markBrush and isMarked pass over negative ids.
    stampItem_ = new TpBrushLayoutItem("BrushStamp", -1);
    stampItem_->setInteractive(false);
    stampItem_->setMargins(0, 0, 0, 0);
    stampItem_->setSize(40, 40);
    stampItem_->setRep(new TpBrushItemImageRep("StampRep"));
    texts->append(stampItem_);
    typeNameItem_ = new TpPanEditableTextItem("BrushTypeName", editBox_.get(), this);
    typeNameItem_->setInteractive(false);
    typeNameItem_->setSize(300, 18);
    typeNameItem_->setMargins(0, 0, 0, 0);
    typeNameItem_->setEditFontSize(13);
    typeNameItem_->setTextSize(8);
    typeNameItem_->setTextColor(grey.get());
    texts->append(typeNameItem_);
    preview_ = new TpBrushPreviewLayout(306, 118);
    previewRow->append(preview_);
    // With y = 3 the 118 high preview has 3 units free on either side in the 124 high row.
    preview_->setPosition(776 - 416, 3);
    preview_->setSize(306, 118);

    // Laid out from the inside outwards, so that the preview panel and the sets have measured
    // heights before these are read below.
    groupContainer_->update();
    scrollContainer_->update();
    libraryBody_->update();

    // What is left of the visible pane for the sets once preview, operation strip and library
    // margins are taken off.
    const int visibleSets = visiblePaneHeight() - libraryFixedHeight();
    const int setsHeight = groupContainer_->contentHeight(false);
    scrollBar_->setLength(visibleSets);
    scrollBar_->setContentLength(setsHeight);
    const int groupsWidth = TpBrushGroupContainer::groupWidth();
    // The y counts up from the foot of the content. If the sets grow, y grows by as much, so the
    // view keeps its distance from the first set.
    scrolled_->add(groupContainer_, groupsWidth, setsHeight,
                   ktUI::Rectangle(0, (contentHeight - visiblePaneHeight()) + (setsHeight - 633),
                                   groupsWidth, visibleSets));

    library_->update();
    libraryContainer_->update();
    // Registered with a width of 0: the library starts closed and showLibrary gives it its width.
    scrolled_->add(libraryContainer_, kLibraryOuterWidth, contentHeight,
                   ktUI::Rectangle(0, 0, 0, visiblePaneHeight()));

    // The positions and full-content sizes served for building and measuring. They are released
    // here, so the next update can lay the parts out anew.
    previewPanel_->unsetPosition();
    scrollContainer_->unsetPosition();
    scrollContainer_->unsetSize();
    library_->unsetPosition();
    library_->unsetSize();
    libraryBody_->unsetPosition();
    libraryBody_->unsetSize();
    library_->update();
}

void TpBrushPane::didRealize(ktUI::Window* window) {
    TpPane::didRealize(window);
    // The editor stays hidden and without focus until a name is edited.
    if (editBox_) {
        editBox_->setVisible(false);
        (void)editBox_->setFocus(false);
    }
}

void TpBrushPane::close() {
    // The layouts' text items share the set name editor, so it may outlive
    // the pane: its native window is ended here, with the pane's.
    if (editBox_) {
        // The editor may have no native control, so the pointer is tested before the control is
        // told to end.
        if (ktUI::ToolkitControlImpl* native = editBox_->impl())
            native->controlGone();
        editBox_.reset();
    }
    TpPane::close();
}

bool TpBrushPane::placePane() {
    if (!TpPane::placePane())
        return false;
    if (editBox_) {
        editBox_->setVisible(false);
        (void)editBox_->setFocus(false);
    }
    // The window may have been placed at another height than the one the trees were built for, so
    // lines, sets and scroll bar are fitted to the actual frame.
    ktUI::Rectangle place;
    frame(place);
    setPaneHeight(int(place.height()));
    return true;
}

int TpBrushPane::dockSide() {
    return TpModelessDialogManager::instance().getBrushPaletteDockPosition();
}

// Gives the stored place if there is one, otherwise a place by the main window, and answers true
// either way.
bool TpBrushPane::savedGeometry(ktUI::Rectangle& geometry) {
    const TpModelessDialogManager& places = TpModelessDialogManager::instance();
    // Preset to the unset mark, so values the manager leaves alone are taken as never stored.
    int32_t x = kUnsetPlace, y = kUnsetPlace, w = kUnsetPlace, h = kUnsetPlace;
    places.getBrushPalettePosition(x, y);
    places.getBrushPaletteSize(w, h);
    // A pair counts as unset only when both its values carry the mark, and position and size must
    // both be set to be used.
    if (!(x == kUnsetPlace && y == kUnsetPlace) && !(w == kUnsetPlace && h == kUnsetPlace)) {
        // The stored width only takes part in the test above. The pane opens at 83, two columns
        // with the library closed.
        geometry = ktUI::Rectangle(x, y, 83, h);
        return true;
    }
    // Without a main window this rectangle stays as constructed and the place is reckoned from
    // that.
    ktUI::Rectangle host;
    ktUI::Factory* factory = ktUI::Factory::instance();
    if (ktUI::Window* main = factory ? factory->mainWindow() : nullptr)
        main->frame(host);
    const int height = visiblePaneHeight();
    // The edge at y + height ends 160 short of the main window's. With a main window at y = 0,
    // 1000 high, and a pane of 400, y is 440 and the edge 840.
    geometry = ktUI::Rectangle(host.x(), host.y() + host.height() - height - 160, 83, height);
    return true;
}

bool TpBrushPane::isDragHandle(ktUI::WindowLayoutItem* item) {
    // The null test matters before the title is built, when a null item would otherwise equal the
    // null titleLayout_.
    return item && item == titleLayout_;
}

bool TpBrushPane::drawLayout(ktUI::WindowUpdateContext& context, ktUI::WindowLayout* layout) {
    // Layouts without a look, and the root, are not drawn by the pane.
    if (!layout->rep() || layout->isRoot())
        return false;
    return drawItemDirtyParts(context, layout);
}

void TpBrushPane::hide() {
    // Closing the library first takes its width off the window, so the pane comes back as the
    // column alone.
    hideLibrary();
    TpPane::hide();
}

// The part of the pane's height that does not scroll. Total heights are turned into grid heights,
// and back, by this sum.
int TpBrushPane::paletteFixedHeight() const {
    return fixedHeightOf(titleLayout_) + fixedHeightOf(toggleContainer_) +
           fixedHeightOf(bottomBar_);
}

int TpBrushPane::libraryFixedHeight() const {
    return fixedHeightOf(previewPanel_) + fixedHeightOf(operationStrip_) + kLibraryTopMargin +
           kLibraryFootMargin;
}

// The pane's height if the whole first line were in view; visiblePaneHeight is its counterpart for
// the rows now showing.
int TpBrushPane::contentPaneHeight() const {
    return (brushLines_.empty() ? 0 : brushLines_[0]->length()) + paletteFixedHeight();
}

int TpBrushPane::visiblePaneHeight() const {
    // Before there are lines, four rows are assumed.
    return (brushLines_.empty() ? 4 * kRowHeight : int(brushLines_[0]->topRect().height())) +
           paletteFixedHeight();
}

// Fits the pane to a total height. The lines take the new grid height, the library's sets grow or
// shrink by the same amount, both containers are measured again, and the window is set last.
void TpBrushPane::setPaneHeight(int height) {
    // The place before the trees are laid out again: laying out the root
    // sizes the window to its content.
    ktUI::Rectangle g;
    frame(g);
    // The height left for the rows of brushes.
    const int grid = height - paletteFixedHeight();
    // The side bars run along the grid and the toggle row below it, which is kRowHeight high.
    for (ktUI::ResizeBar* bar : {leftBar_, rightBar_})
        if (bar)
            bar->setSize(bar->size().x, double(grid + kRowHeight));
    // Remembers how much the lines changed, for the sets of the library further down; 0 if no line
    // did.
    int change = 0;
    for (TpBrushLineLayout* line : brushLines_) {
        ktUI::Rectangle r;
        if (!scrolled_->itemRect(line, r))
            continue;
        const int d = int(std::trunc(grid - r.height()));
        if (d == 0)
            continue;
        change = d;
        // Keeps the edge at y + height in place. With y = 50 and height 160, a grid of 200 gives d
        // = 40 and y = 10, and both end at 210.
        int top = int(std::trunc(r.y() - d));
        // Too little content below the view. With y = 30, height 160 and grid 200, the view first
        // stretches down to the foot, 0 to 190, and then takes the rest above it, 0 to 200.
        if (top < 0) {
            (void)scrolled_->resizeItem(line,
                                        ktUI::Rectangle(r.x(), 0, r.width(), r.y() + r.height()));
            top = 0;
        }
        (void)scrolled_->resizeItem(line, ktUI::Rectangle(r.x(), top, r.width(), grid));
        line->setSize(r.width(), double(grid));
    }
    // The old fixed size must go first, or the update would not measure the container from its
    // resized lines.
    lineContainer_->unsetSize();
    lineContainer_->update();
    {
        ktUI::Rectangle r;
        (void)scrolled_->itemRect(lineContainer_, r);
        // The measured height goes to the content size, the visible rectangle and the layout,
        // which must agree.
        const ktLinear::Pair2d measured = lineContainer_->size();
        (void)scrolled_->setContentSize(lineContainer_, int(measured.x), int(measured.y));
        (void)scrolled_->resizeItem(lineContainer_,
                                    ktUI::Rectangle(r.x(), 0, r.width(), measured.y));
        lineContainer_->setSize(r.width(), measured.y);
    }
    // The sets' view changes by the same amount as the lines and by the same rule at the foot, so
    // library and column stay equally high.
    if (library_ && change != 0) {
        ktUI::Rectangle r;
        if (scrolled_->itemRect(groupContainer_, r)) {
            int top = int(std::trunc(r.y() - change));
            if (top < 0) {
                (void)scrolled_->resizeItem(
                    groupContainer_, ktUI::Rectangle(r.x(), 0, r.width(), r.y() + r.height()));
                top = 0;
            }
            (void)scrolled_->resizeItem(
                groupContainer_, ktUI::Rectangle(r.x(), top, r.width(), r.height() + change));
            groupContainer_->setSize(r.width(), r.height() + change);
            // The bar's length is the height of the view, so it has to follow each resize.
            scrollBar_->setLength(int(std::trunc(r.height() + change)));
        }
    }
    if (library_) {
        // Positions and sizes left from the last layout would hold the library at its old height,
        // so they are dropped before it is measured again.
        previewPanel_->unsetPosition();
        operationStrip_->unsetPosition();
        scrollContainer_->unsetPosition();
        scrollContainer_->unsetSize();
        library_->unsetPosition();
        library_->unsetSize();
        libraryBody_->unsetPosition();
        libraryBody_->unsetSize();
        library_->update();
        ktUI::Rectangle r;
        (void)scrolled_->itemRect(libraryContainer_, r);
        libraryContainer_->unsetPosition();
        libraryContainer_->unsetSize();
        libraryContainer_->update();
        const ktLinear::Pair2d measured = libraryContainer_->size();
        (void)scrolled_->setContentSize(libraryContainer_, int(measured.x), int(measured.y));
        (void)scrolled_->resizeItem(libraryContainer_,
                                    ktUI::Rectangle(r.x(), 0, r.width(), measured.y));
        // Only the height comes from the measurement. The width stays that of the scroll
        // rectangle, which is 0 while the library is closed, so a resize does not open it.
        libraryContainer_->setSize(r.width(), measured.y);
    }
    resetLayoutPositions();
    // Uses the frame read at the start. For y = 300 and height 400, a new height of 450 gives y =
    // 250, and y + height stays 700.
    setGeometry(ktUI::Rectangle(g.x(), g.y() - (height - g.height()), g.width(), height));
    redraw();
}

// Run when the foot bar is let go: rounds the pane to whole rows, then moves each line so that it
// starts on a row.
void TpBrushPane::snapPaneHeight() {
    if (brushLines_.empty())
        return;
    ktUI::Rectangle first;
    (void)scrolled_->itemRect(brushLines_[0], first);
    // A partly visible row counts as a whole one once at least kRowHeight - 20 of it shows.
    const int rows = int(std::trunc((first.height() + 20) / kRowHeight));
    // setPaneHeight takes the fixed height off again, so the grid becomes exactly this number of
    // rows.
    setPaneHeight(rows * kRowHeight + paletteFixedHeight());
    for (TpBrushLineLayout* line : brushLines_) {
        ktUI::Rectangle r;
        if (!scrolled_->itemRect(line, r))
            continue;
        // The scroll offset is rounded by the same rule as the row count.
        const double y = std::trunc((r.y() + 20) / kRowHeight) * kRowHeight;
        (void)scrolled_->scrollItem(line, ktUI::Rectangle(r.x(), y, r.width(), r.height()));
    }
    redraw();
}

void TpBrushPane::resetLayoutPositions() {
    // These parts have sizes the pane sets by hand, some from their scroll rectangles, so they are
    // listed as the ones to keep when the rest of the tree is reset.
    ktDynArrayOf<ktUI::WindowLayoutItem*> keep;
    keep.pushBack(lineContainer_);
    keep.pushBack(toggleContainer_);
    keep.pushBack(titleLayout_);
    if (libraryContainer_)
        keep.pushBack(libraryContainer_);
    uninitPosAndSize(rootLayout(), keep);
    rootLayout()->update();
}

// Opens the library on the side in librarySide_: 1 puts it right of the column, 0 left of it.
// toggleLibrary chooses the side before it calls this.
void TpBrushPane::showLibrary() {
    if (libraryShown_ || !library_)
        return;
    libraryShown_ = true;
    ktUI::Rectangle g;
    // Read before the layouts change, because the new window place is reckoned from the closed
    // one.
    frame(g);
    libraryContainer_->setVisible(true);
    ktUI::Rectangle r;
    (void)scrolled_->itemRect(libraryContainer_, r);
    // On the right side the view starts one unit into the content, and library_ is moved by -1
    // below to go with it.
    const double x = librarySide_ == 1 ? 1.0 : 0.0;
    if (r.x() != x)
        (void)scrolled_->scrollItem(libraryContainer_,
                                    ktUI::Rectangle(x, r.y(), r.width(), r.height()));
    (void)scrolled_->resizeItem(libraryContainer_,
                                ktUI::Rectangle(x, r.y(), kLibraryWidth, r.height()));
    libraryContainer_->setSize(double(kLibraryWidth), r.height());
    library_->setPosition(librarySide_ == 1 ? -1.0 : 0.0, library_->position().y);
    resetLayoutPositions();
    // When opening to the left, the window's left edge moves out by the library's width, so the
    // column stays where it was on the screen.
    const double left = librarySide_ == 1 ? g.x() : g.x() - kLibraryWidth;
    setGeometry(ktUI::Rectangle(left, g.y(), g.width() + kLibraryWidth, g.height()));
    // selectBrush does not repaint the preview of a closed library, so it may still show an
    // earlier brush.
    if (preview_)
        preview_->invalidate();
    redraw();
}

void TpBrushPane::hideLibrary() {
    if (!libraryShown_ || !library_)
        return;
    libraryShown_ = false;
    ktUI::Rectangle g;
    frame(g);
    ktUI::Rectangle r;
    (void)scrolled_->itemRect(libraryContainer_, r);
    // On the left side the empty view is set at the far end, x = kLibraryWidth, next to the
    // column.
    const double x = librarySide_ == 1 ? r.x() : double(kLibraryWidth);
    (void)scrolled_->resizeItem(libraryContainer_, ktUI::Rectangle(x, r.y(), 0, r.height()));
    libraryContainer_->setSize(0.0, r.height());
    libraryContainer_->setVisible(false);
    resetLayoutPositions();
    // Undoes the shift made by showLibrary, so opening and closing leaves the column in place.
    const double left = librarySide_ == 1 ? g.x() : g.x() + kLibraryWidth;
    setGeometry(ktUI::Rectangle(left, g.y(), g.width() - kLibraryWidth, g.height()));
    redraw();
}

void TpBrushPane::toggleLibrary() {
    if (libraryShown_) {
        hideLibrary();
        return;
    }
    // The side is chosen anew at each opening, as the pane may have been moved since the last one.
    ktUI::Rectangle g, host;
    frame(g);
    ktUI::Factory* factory = ktUI::Factory::instance();
    if (ktUI::Window* main = factory ? factory->mainWindow() : nullptr)
        main->frame(host);
    // A pane whose centre lies right of the main window's centre opens its library to the left. A
    // pane centred at 941 over a window centred at 500 gives 0; equal centres give 1.
    const int side = g.x() + g.width() / 2 > host.x() + host.width() / 2 ? 0 : 1;
    if (side != librarySide_ && library_) {
        // Holds a reference while the container belongs to no layout.
        kt::RefPtr<ktUI::WindowLayout> keep(libraryContainer_);
        (void)mainLayout_->remove(libraryContainer_);
        if (side == 1) {
            // The place in the main layout decides the side: after the palette is right, before it
            // is left. The view is left with a width of 0, the closed state showLibrary starts
            // from.
            mainLayout_->append(libraryContainer_);
            (void)scrolled_->resizeItem(libraryContainer_, ktUI::Rectangle(1, 0, 0, g.height()));
        } else {
            mainLayout_->prepend(libraryContainer_);
            (void)scrolled_->resizeItem(libraryContainer_,
                                        ktUI::Rectangle(kLibraryWidth, 0, 0, g.height()));
        }
        librarySide_ = side;
    }
    showLibrary();
}

bool TpBrushPane::handleDockChange(ktUI::DockAttribute* attribute, bool docked) {
    applyDockLook(attribute ? attribute->sides : 0, docked);
    return true;
}

void TpBrushPane::applyDockLook(int side, bool docked) {
    // Skips the three two-column sets in the order of kBarSetNames.
    const int oneColumn = columns_ == 1 ? 3 : 0;
    // Stays -1 when docked at a side other than 4 or 8; bars and corners then keep their present
    // look.
    int set = -1;
    int radii[4] = {4, 0, 4, 0}; // top-left, bottom-left, top-right, bottom-right
    if (!docked) {
        set = 0;
        for (ktUI::ResizeBar* bar : {leftBar_, rightBar_})
            if (bar)
                bar->setRep(colourLook(bar == leftBar_ ? "LeftResizeBarRep" : "RightResizeBarRep",
                                       214, 213, 213, 255));
    } else if (side == 4) {
        set = 1;
        // The corner at the docked edge is made square, here the top left, and the top right for
        // side 8.
        radii[0] = 0;
    } else if (side == 8) {
        set = 2;
        radii[2] = 0;
    }
    if (set >= 0) {
        if (titleRep_)
            titleRep_->selectStateSet(set + oneColumn);
        if (bottomBarRep_)
            bottomBarRep_->selectStateSet(set + oneColumn);
        style()->topLeftRadius = radii[0];
        style()->bottomLeftRadius = radii[1];
        style()->topRightRadius = radii[2];
        style()->bottomRightRadius = radii[3];
    }
    // A docked pane shows no close button.
    if (closeButton())
        closeButton()->setVisible(!docked);
    invalidate(true, ktUI::Rectangle());
}

// The part of the window taken up by the brush column, in the frame's coordinates. With the
// library open it is the 83 wide strip at the end away from the library.
ktUI::Rectangle TpBrushPane::columnRect() {
    ktUI::Rectangle g;
    frame(g);
    if (!libraryShown_)
        return g;
    if (librarySide_ == 1)
        return ktUI::Rectangle(g.x(), g.y(), 83, g.height());
    return ktUI::Rectangle(g.x() + g.width() - 83, g.y(), 83, g.height());
}

// Searches the quick-access lines only, so the icons of the library and the stamp give null.
TpBrushLineLayout* TpBrushPane::lineOf(ktUI::WindowLayoutItem* item) const {
    for (TpBrushLineLayout* line : brushLines_)
        for (int i = 0; i < line->itemCount(); ++i)
            if (line->itemAt(i) == item)
                return line;
    return nullptr;
}

// Sets the state in the column and in the library, since one brush can have an icon in both. The
// callers pass 2 for the chosen brush and 0 to take the mark off.
void TpBrushPane::markBrush(int32_t presetId, int state) {
    if (presetId < 0)
        return;
    for (TpBrushLineLayout* line : brushLines_)
        for (int i = 0; i < line->itemCount(); ++i)
            if (line->itemAt(i)->presetId() == presetId && line->itemAt(i)->rep())
                line->itemAt(i)->rep()->setState(state);
    if (groupContainer_)
        if (TpBrushLayoutItem* item = groupContainer_->findItem(presetId))
            if (item->rep())
                item->rep()->setState(state);
}

void TpBrushPane::selectBrush(int32_t presetId, bool force) {
    if (!built_)
        return;
    // Choosing the same brush again only renews its texts. After a rebuild, force is needed, as
    // the new icons have to be marked though the id is unchanged.
    if (presetId == currentBrush_ && !force) {
        showBrushInfo(currentBrush_);
        return;
    }
    // The old mark comes off while currentBrush_ still names the old brush.
    markBrush(currentBrush_, 0);
    currentBrush_ = presetId;
    showBrushInfo(presetId);
    markBrush(presetId, 2);
    // A brush that is in no set of the library leaves the selected set as it is.
    if (groupContainer_ && groupContainer_->findItem(presetId))
        groupContainer_->selectGroupOf(presetId);
    // The library's preview shows the sample stroke of the brush in use;
    // painting it borrows the paint manager, so only an open library's
    // preview is painted now (opening the library paints it).
    if (preview_ && libraryShown_)
        preview_->invalidate();
    invalidateItem(nullptr, force, true);
}

void TpBrushPane::showBrushInfo(int32_t presetId) {
    if (!library_ || !groupContainer_ || !stampItem_)
        return;
    // The details are read from the brush's library icon. Without one, the stamp and texts keep
    // what they show.
    TpBrushLayoutItem* icon = groupContainer_->findItem(presetId);
    if (!icon)
        return;
    TpBrushItemInfo stamp;
    stamp.presetId = presetId;
    // The stamp takes over the icon's four state pictures; an icon with another kind of look
    // passes none on.
    if (auto* look = dynamic_cast<TpPaneGenericItemRep*>(icon->rep()))
        for (int state = 0; state < 4; ++state)
            stamp.imageNames[state] = look->stateImageName(state);
    stampItem_->assign(stamp);
    auto* owner = dynamic_cast<TpBrushPaneController*>(controller());
    const ktString::IString separator(u": ");
    // Without a brush pane controller only the label and the separator are shown.
    typeNameItem_->setText(ktString::IString(brushTypeLabel()) + separator +
                           (owner ? owner->brushTypeName(presetId) : ktString::IString()));
    nameItem_->setText(icon->label());
    groupNameItem_->setText(
        ktString::IString(brushSetLabel()) + separator +
        (owner ? owner->setName(groupContainer_->groupIndexOf(presetId)) : ktString::IString()));
    // Only the four changed items are marked for drawing, not the whole pane.
    for (ktUI::WindowLayoutItem* item : {static_cast<ktUI::WindowLayoutItem*>(stampItem_),
                                         static_cast<ktUI::WindowLayoutItem*>(typeNameItem_),
                                         static_cast<ktUI::WindowLayoutItem*>(nameItem_),
                                         static_cast<ktUI::WindowLayoutItem*>(groupNameItem_)})
        invalidateItem(item, false, false);
}

const char16_t* TpBrushPane::brushTypeLabel() {
    return u"Brush Type";
}

const char16_t* TpBrushPane::brushSetLabel() {
    return u"Brush Set";
}

void TpBrushPane::onNameEdited(TpPanEditableTextItem* item, ktString::IString& text) {
    // An empty text is dropped, so the edit cannot take a brush's name away.
    if (item != nameItem_ || text.isEmpty())
        return;
    nameItem_->setText(text);
    // The rename must come before the refresh calls, because refreshBrush asks the provider for
    // the records again and would otherwise put the old name back.
    if (auto* owner = dynamic_cast<TpBrushPaneController*>(controller()))
        owner->renameBrush(currentBrush_, text);
    refreshBrush(currentBrush_);
    if (lineContainer_)
        lineContainer_->refreshLabels();
    if (groupContainer_)
        groupContainer_->refreshLabel(currentBrush_);
    redraw();
}

// Renews the icons of one brush in column and library from a fresh record. The quick-access
// records are tried first; the sets are read only if they lack the brush and the library has an
// icon for it.
void TpBrushPane::refreshBrush(int32_t presetId) {
    if (!built_ || presetId < 0)
        return;
    TpBrushItemInfoList records;
    provider_->quickAccessBrushes(records, false);
    TpBrushItemInfo record;
    bool found = false;
    for (int i = 0; i < records.size() && !found; ++i)
        if (records[i].presetId == presetId) {
            record = records[i];
            found = true;
        }
    if (found) {
        for (TpBrushLineLayout* line : brushLines_)
            for (int i = 0; i < line->itemCount(); ++i)
                if (line->itemAt(i)->presetId() == presetId)
                    line->itemAt(i)->assign(record);
    }
    if (groupContainer_)
        if (TpBrushLayoutItem* icon = groupContainer_->findItem(presetId)) {
            if (!found) {
                TpBrushGroupInfoList sets;
                (void)provider_->brushSets(sets);
                for (int s = 0; s < sets.size() && !found; ++s)
                    for (int i = 0; i < sets[s].brushes.size() && !found; ++i)
                        if (sets[s].brushes[i].presetId == presetId) {
                            record = sets[s].brushes[i];
                            found = true;
                        }
            }
            if (found)
                icon->assign(record);
        }
    // The chosen look is set again after the records were assigned, in case that changed it.
    if (presetId == currentBrush_)
        markBrush(presetId, 2);
    redraw();
}

// Repaints the sample stroke at once, with the library open or closed, unlike selectBrush.
void TpBrushPane::refreshPreview() {
    if (!preview_)
        return;
    preview_->invalidate();
    invalidateItem(preview_, true, false);
}

void TpBrushPane::reloadLines() {
    if (!built_)
        return;
    TpBrushItemInfoList quick;
    provider_->quickAccessBrushes(quick, true);
    // brushLines_ and the drop targets are not renewed here, so this relies on the container
    // refilling its present lines.
    lineContainer_->assignAll(quick);
}

void TpBrushPane::rebuildLibrary() {
    if (!built_ || !groupContainer_)
        return;
    // While this is set, onMouse and onPress turn pointer events away, so none reaches an icon
    // that is being replaced.
    busy_ = true;
    // Taken before the rebuild; the difference to the new height tells how far the view has to
    // move.
    const int before = groupContainer_->contentHeight(false);
    TpBrushGroupInfoList sets;
    (void)provider_->brushSets(sets);
    groupContainer_->rebuild(sets);
    const int after = groupContainer_->contentHeight(false);
    ktUI::Rectangle r;
    (void)scrolled_->itemRect(groupContainer_, r);
    (void)scrolled_->setContentSize(groupContainer_, TpBrushGroupContainer::groupWidth(), after);
    // The sets above the view keep their place when sets grow or shrink
    // (the content's foot is y = 0).
    const double y = r.y() + (after - before);
    // More was removed than lay below the view, so the view ends up on the content's foot. It is
    // first shortened to the part still there and then given its full height again.
    if (y < 0)
        (void)scrolled_->resizeItem(groupContainer_,
                                    ktUI::Rectangle(r.x(), 0, r.width(), r.height() + r.y()));
    (void)scrolled_->resizeItem(groupContainer_, ktUI::Rectangle(r.x(), 0, r.width(), r.height()));
    // Nothing to do at exactly 0, where the resize above has already put the view.
    if (y > 0)
        (void)scrolled_->scrollItem(groupContainer_,
                                    ktUI::Rectangle(r.x(), y, r.width(), r.height()));
    if (scrollBar_) {
        scrollBar_->setLength(int(r.height()));
        scrollBar_->setContentLength(after);
    }
    syncScrollBar();
    redraw();
    // The rebuild may have made new groups, so the drop manager is given the current ones.
    registerDropTargets(true);
    busy_ = false;
}

void TpBrushPane::refreshAll() {
    if (!built_)
        return;
    reloadLines();
    rebuildLibrary();
    // Comes last and forced, since icons made by the rebuild do not carry the chosen look yet.
    selectBrush(currentBrush_, true);
}

void TpBrushPane::openLibrarySet(int32_t setIndex) {
    if (groupContainer_)
        groupContainer_->selectGroupAt(setIndex);
}

void TpBrushPane::scrollLibraryTo(ktUI::ScrollBar*, double value) {
    if (!groupContainer_)
        return;
    ktUI::Rectangle r;
    if (!scrolled_->itemRect(groupContainer_, r))
        return;
    const double content = groupContainer_->contentHeight(false);
    // The value runs from 0 at the top of the sets to 1 at the foot, where y is 0. With 1000 of
    // content and a view of 400, 0 gives y = 600, 0.25 gives 450 and 1 gives 0.
    const double y = content - (r.height() + (content - r.height()) * value);
    (void)scrolled_->scrollItem(groupContainer_, ktUI::Rectangle(0, y, r.width(), r.height()));
    // The whole pane: the scroll bar's own change may have made the
    // window's picture anew, and a part alone would leave the rest blank.
    invalidateItem(nullptr, true, true);
    // Makes the next enterItem start the tooltip timer, as other icons now lie under the pointer.
    tooltipRefresh_ = true;
}

// The reverse of scrollLibraryTo: y = 450 with 1000 of content and a view of 400 gives (1000 - 450
// - 400) / 600 = 0.25.
void TpBrushPane::syncScrollBar() {
    if (!groupContainer_ || !scrollBar_)
        return;
    ktUI::Rectangle r;
    if (!scrolled_->itemRect(groupContainer_, r))
        return;
    const double content = groupContainer_->contentHeight(false);
    // When the sets just fill the view, the divisor would be 0, so the bar is put at its start.
    const double value =
        r.height() != content ? ((content - r.y()) - r.height()) / (content - r.height()) : 0.0;
    scrollBar_->setValue(value);
}

// The wheel scrolls the library's sets, and is declined while the library is closed.
bool TpBrushPane::onPaneWheel(ktUI::WheelEvent& event) {
    if (!scrollBar_ || !libraryShown_)
        return false;
    return scrollBar_->handleWheel(event);
}

bool TpBrushPane::enterItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item) {
    if (TpPane::enterItem(event, item))
        return true;
    // Moving over items with a button held from an earlier press does not light them up.
    if (event && event->isDown() && !event->isInitialPress())
        return true;
    if (!item || !item->isInteractive() || !item->rep())
        return true;
    if (tooltipRefresh_)
        tooltipTimer_->start();
    // The chosen brush keeps its mark under the pointer, and an item already lit is not drawn
    // again.
    if (isMarked(item) || item->rep()->state() == ktUI::WindowLayoutItemRep::Over)
        return true;
    item->rep()->setState(ktUI::WindowLayoutItemRep::Over);
    invalidateHoverLook(item);
    return true;
}

bool TpBrushPane::leaveItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item) {
    if (!item)
        return true;
    // The pointer may have left the bar only for an item lying on it, such as the close button.
    // While it is still inside the bar's rectangle, the bar keeps its look.
    if (item == titleLayout_ && event) {
        ktUI::Rectangle title;
        if (findItemRect(this, titleLayout_, title) && title.contains(event->position()))
            return true;
    }
    // Leaving the toggle straight out of the bar: the bar's own leave was held back above when the
    // pointer went onto the toggle, so it is made up for here.
    if (item == columnToggle_ && event) {
        ktUI::Rectangle title;
        if (findItemRect(this, titleLayout_, title) && !title.contains(event->position()))
            (void)leaveItem(event, titleLayout_);
    }
    if (TpPane::leaveItem(event, item))
        return true;
    if (!item->rep())
        return false;
    if (isMarked(item) || item->rep()->state() == ktUI::WindowLayoutItemRep::Normal)
        return true;
    item->rep()->setState(ktUI::WindowLayoutItemRep::Normal);
    invalidateHoverLook(item);
    return true;
}

bool TpBrushPane::isMarked(ktUI::WindowLayoutItem* item) const {
    auto* brush = dynamic_cast<TpBrushLayoutItem*>(item);
    // The test for 0 or more keeps the stamp, whose id is -1, from matching when no brush is
    // chosen.
    return brush && currentBrush_ >= 0 && brush->presetId() == currentBrush_;
}

void TpBrushPane::invalidateHoverLook(ktUI::WindowLayoutItem* item) {
    // An icon of the column is drawn with its whole grid (the grid's rows
    // are clipped together at the foot bar).
    if (isPaletteBrush(item) && lineContainer_)
        invalidateItem(lineContainer_, true, false);
    else
        invalidateItem(item, true, false);
}

namespace {

// Depth-first search through the tree. Two null pointers would match, so callers test for null
// beforehand.
bool withinTree(ktUI::WindowLayoutItem* tree, ktUI::WindowLayoutItem* item) {
    if (tree == item)
        return true;
    if (!tree || !tree->isLayout())
        return false;
    auto* layout = static_cast<ktUI::WindowLayout*>(tree);
    for (int i = 0; i < layout->childCount(); ++i)
        if (withinTree(layout->childAt(i), item))
            return true;
    return false;
}

} // namespace

// Handed to the drag manager as a plain function that gets only the target, which is why it finds
// the pane through gDropPane. A quick-access line takes each brush, while a set has conditions.
bool acceptsBrushDrop(ktUI::WindowLayoutItem* target) {
    if (dynamic_cast<TpBrushLineLayout*>(target))
        return true;
    auto* set = dynamic_cast<TpBrushGroupLayout*>(target);
    if (!set)
        return false;
    auto* owner =
        gDropPane ? dynamic_cast<TpBrushPaneController*>(gDropPane->controller()) : nullptr;
    if (!owner)
        return false;
    const int32_t index = set->groupIndex();
    // The palette's current set stands for the set the brush comes from; -1 without a palette
    // controller.
    const int32_t from = owner->paletteController() ? owner->paletteController()->currentSet() : -1;
    // The target has to accept brushes and have room, and the source has to let its brushes go.
    return owner->setTakesBrushes(index) && owner->setReleasesBrushes(from) &&
           !owner->isSetFull(index);
}

// The first call makes the prototypes and registers both kinds of target. Later calls, with
// rebuilt true, only swap the list of sets, since the lines stay the same.
void TpBrushPane::registerDropTargets(bool rebuilt) {
    gDropPane = this;
    ktDynArrayOf<ktUI::WindowLayoutItem*> sets;
    if (groupContainer_) {
        ktDynArrayOf<TpBrushGroupLayout*> groups;
        groupContainer_->collectGroups(groups);
        // Hidden groups are left out and so cannot be dropped on.
        for (TpBrushGroupLayout* group : groups)
            if (group->isVisible())
                sets.pushBack(group);
    }
    if (rebuilt) {
        // Passes the same prototype objects as the first registration, which is why they are kept
        // in members.
        dragAndDrop_->setDroppableItems(payloadPrototype_.get(), groupTargetPrototype_.get(), sets);
        return;
    }
    payloadPrototype_ = new TpBrushLayoutItem("Brush", -1);
    lineTargetPrototype_ = new TpBrushLineLayout;
    groupTargetPrototype_ = new TpBrushGroupLayout;
    ktDynArrayOf<ktUI::WindowLayoutItem*> lines;
    for (TpBrushLineLayout* line : brushLines_)
        lines.pushBack(line);
    dragAndDrop_->registerDroppable(
        payloadPrototype_.get(), payloadPrototype_.get(), lineTargetPrototype_.get(), lines,
        ktString::IString(u"palette_brush_drop_preview.png"), 0, 0, &acceptsBrushDrop);
    dragAndDrop_->registerDroppable(
        payloadPrototype_.get(), payloadPrototype_.get(), groupTargetPrototype_.get(), sets,
        ktString::IString(u"palette_brush_insert_preview.png"), -5, 0, &acceptsBrushDrop);
}

// Decides by where the icon lies in the pane, not by which tree holds it. With the library on the
// right the column covers x below 81, the width of two columns; on the left it starts at
// kLibraryOuterWidth.
bool TpBrushPane::isPaletteBrush(ktUI::WindowLayoutItem* item) {
    if (!dynamic_cast<TpBrushLayoutItem*>(item))
        return false;
    ktUI::Rectangle r;
    if (!findItemRect(this, item, r))
        return false;
    if (!libraryShown_)
        return true;
    return librarySide_ == 1 ? r.x() < 81 : r.x() >= kLibraryOuterWidth;
}

bool TpBrushPane::isLibraryBrush(ktUI::WindowLayoutItem* item) {
    return dynamic_cast<TpBrushLayoutItem*>(item) && !isPaletteBrush(item);
}

bool TpBrushPane::onMouse(ktUI::MouseEvent& event) {
    // The library is being rebuilt: its items are about to change.
    if (busy_)
        return false;
    // Kept before the event is passed on, so handlers called from there find the current pointer
    // place.
    pointerScreen_ = event.screenPosition();
    const bool taken = TpPane::onMouse(event);
    // The foot bar resizes the pane: while the pointer is on it (the hover
    // stays on it through a drag), presses, motions and the release go to it.
    if (bottomBar_ && hoverItem() == bottomBar_ && event.clickCount() != 2) {
        if (ktUI::Factory* factory = ktUI::Factory::instance())
            setCursor(factory->cursor(ktUI::Cursor::UpDownResize));
        (void)bottomBar_->onMouse(event);
        return true;
    }
    return taken;
}

bool TpBrushPane::onPress(ktUI::MouseEvent& event) {
    if (TpPane::onPress(event))
        return true;
    if (busy_)
        return true;
    // Clears whatever an earlier press left, so moves and the release follow this press alone.
    pressedItem_ = nullptr;
    scrollLine_ = nullptr;
    dragging_ = dragAccepted_ = false;
    ktUI::WindowLayoutItem* item = itemAt(event.position());
    // A press anywhere but on the text being edited ends the edit.
    if (editBox_ && !dynamic_cast<TpPanEditableTextItem*>(item) && event.isInitialPress() &&
        event.button() == 1) {
        editBox_->setVisible(false);
        (void)editBox_->setFocus(false);
    }
    // From here until the release the scroll bar gets the moves, even when the pointer leaves it.
    if (item && scrollBar_ && withinTree(scrollBar_, item)) {
        pressedItem_ = nullptr;
        scrollPressed_ = true;
        (void)scrollBar_->handleMouse(event);
        return true;
    }
    if (item && item == libraryToggle_) {
        toggleLibrary();
        // Set after the toggle, because the label depends on whether the library is now shown.
        libraryToggle_->setLabel(libraryToggleLabel());
        redraw();
        return true;
    }
    if (item && item == propertyToggle_) {
        if (auto* c = dynamic_cast<TpBrushPaneController*>(controller()))
            c->toggleBrushEditor();
        refreshPropertiesToggle();
        return true;
    }
    if (item && item == columnToggle_) {
        toggleColumns();
        return true;
    }
    // Icons with a negative id stand for no brush and are passed on like other items.
    if (auto* brush = dynamic_cast<TpBrushLayoutItem*>(item); brush && brush->presetId() >= 0) {
        pressedItem_ = brush;
        pressY_ = std::trunc(event.position().y);
        if (isPaletteBrush(brush)) {
            // A press in the column may turn into a scroll, so the brush is chosen only on
            // release. The line's rectangle is kept, as scrolling is reckoned from it.
            scrollLine_ = lineOf(brush);
            if (scrollLine_)
                (void)scrolled_->itemRect(scrollLine_, scrollStartRect_);
        } else {
            // A library brush is chosen at once and may be dragged into a
            // set or onto the column.
            pressedItem_->selectPreset();
            dragging_ = dragAndDrop_->beginDrag(brush);
        }
        return true;
    }
    // The foot bar hears the press from the pane's pointer handler.
    if (item && item == bottomBar_)
        return true;
    // What the pane does not handle itself goes to the item (a group's own
    // press, its menu button, a name to edit).
    return item ? item->onMouse(event) : false;
}

bool TpBrushPane::onMove(ktUI::MouseEvent& event, bool held) {
    const bool result = TpPane::onMove(event, held);
    // Without a button held there is nothing to scroll or drag.
    if (!held)
        return result;
    if (scrollPressed_ && scrollBar_) {
        (void)scrollBar_->handleMouse(event);
        return true;
    }
    if (scrollLine_ && pressedItem_) {
        scrollLinesTo(int(std::trunc(event.position().y)));
        return true;
    }
    if (!dragging_ || !pressedItem_)
        return result;
    ktUI::Rectangle home;
    // An icon that can no longer be found counts as left behind. Until the pointer leaves the
    // icon, the cursor stays as it is, so a plain click shows no drag picture.
    const bool outside =
        !findItemRect(this, pressedItem_, home) || !home.contains(event.position());
    if (outside && !dragCursor_ && pressedItem_->rep())
        if (ktUI::Image* image = pressedItem_->rep()->image()) {
            // The picture is in pixels, the hot spot in unscaled units at its centre: 80 pixels at
            // scale 2 give 80 / (2 * 2) = 20. A scale of 0 or less is taken as 1.
            const float scale = scaleFactor() > 0 ? scaleFactor() : 1.0f;
            const ktLinear::Point2d hot{image->width() / (2.0 * scale),
                                        image->height() / (2.0 * scale)};
            dragCursor_ = new ktUI::Cursor(ktString::IString(u"BrushPane.Preview"), image, hot);
            setCursor(dragCursor_.get());
        }
    lastDragPoint_ = event.position();
    // onRelease carries out the move only if the last update here accepted the target.
    dragAccepted_ = dragAndDrop_->updateDropTarget(this, event);
    redrawTimer_->start();
    return true;
}

// Scrolls the pressed line so that it follows the pointer; y is the pointer's place in the pane.
void TpBrushPane::scrollLinesTo(int y) {
    if (!scrollLine_ || brushLines_.empty())
        return;
    // Reckoned from the place at the press, so rounding does not add up over many moves. With a
    // start of 100 and a press at 300, the pointer at 340 gives 60; at 420 it would be -20 and
    // becomes 0.
    int b = std::max(0, int(std::trunc(scrollStartRect_.y() - (y - pressY_))));
    const int content = brushLines_[0]->length();
    // The view must not pass the content's end: with 500 of content and a view of 160, the offset
    // stops at 340.
    if (content < scrollStartRect_.height() + b)
        b = std::max(0, int(content - scrollStartRect_.height()));
    (void)scrolled_->scrollItem(scrollLine_,
                                ktUI::Rectangle(scrollStartRect_.x(), b, scrollStartRect_.width(),
                                                scrollStartRect_.height()));
    redraw();
}

void TpBrushPane::endBrushDrag() {
    // The normal cursor is set before the drag cursor's reference is dropped, the order the
    // destructor keeps too.
    if (ktUI::Factory* factory = ktUI::Factory::instance())
        setCursor(factory->cursor(0));
    dragCursor_.reset();
    dragging_ = dragAccepted_ = false;
    dragAndDrop_->endDrag();
    redraw();
}

bool TpBrushPane::onRelease(ktUI::MouseEvent& event) {
    // Copied and cleared at the start, so whichever branch returns, no pressed state is left
    // behind.
    TpBrushLayoutItem* item = pressedItem_;
    TpBrushLineLayout* line = scrollLine_;
    pressedItem_ = nullptr;
    scrollLine_ = nullptr;
    if (scrollPressed_) {
        scrollPressed_ = false;
        if (scrollBar_)
            (void)scrollBar_->handleMouse(event);
        return true;
    }
    if (dragging_) {
        // The drop's target, item and flags are read before endBrushDrag ends the drag and before
        // a rebuild replaces the icons.
        ktUI::WindowLayoutItem* target = dropTarget_;
        ktUI::WindowLayoutItem* dropItem = dragAndDrop_->dropItem();
        const bool accepted = dragAccepted_;
        const bool afterLast = dropAfterLast_;
        dropAfterLast_ = false;
        dropTarget_ = nullptr;
        auto* owner = dynamic_cast<TpBrushPaneController*>(controller());
        auto* targetIcon = dynamic_cast<TpBrushLayoutItem*>(target);
        if (owner && item && targetIcon && accepted) {
            // Ids are kept instead of icons, because the icons may not survive the reload or
            // rebuild that follows a move.
            const int32_t dragged = item->presetId();
            int32_t before = targetIcon->presetId();
            if (dynamic_cast<TpBrushLineLayout*>(dropItem)) {
                if (owner->moveQuickBrush(dragged, before)) {
                    reloadLines();
                    // The reloaded icons now show other brushes than before, so the look is taken
                    // off the target brush and given to the dragged one.
                    markBrush(before, 0);
                    markBrush(dragged, 2);
                }
            } else if (auto* set = dynamic_cast<TpBrushGroupLayout*>(dropItem)) {
                // Behind the last icon there is no brush to insert before; -1 says so.
                if (afterLast)
                    before = -1;
                if (owner->moveBrushToSet(dragged, set->groupIndex(), before)) {
                    // Both trees are renewed before the brush is chosen, so that the mark lands on
                    // the new icons. It is forced since the brush is usually the current one
                    // already.
                    rebuildLibrary();
                    reloadLines();
                    selectBrush(dragged, true);
                }
            }
        }
        // Runs whether the drop was accepted or not, so cursor and drag state are reset in either
        // case.
        endBrushDrag();
        return true;
    }
    // No brush was pressed, so the release belongs to the base pane.
    if (!item)
        return TpPane::onRelease(event);
    const int p = int(std::trunc(event.position().y));
    const int travel = std::abs(p - int(pressY_));
    if (line) {
        // Rounds the drag to whole rows. A travel below kRowHeight - 20 gives 0 rows, and the line
        // goes back to where it was at the press.
        const int rows = int(std::trunc((travel + 20) / kRowHeight)) * (p > pressY_ ? 1 : -1);
        // scrollLinesTo works on this member, which was cleared above, so it is lent for the one
        // call.
        scrollLine_ = line;
        scrollLinesTo(int(pressY_) + rows * kRowHeight);
        scrollLine_ = nullptr;
    }
    // Up to 14 units of travel still count as a click and choose the brush; from 15 on it was a
    // scroll.
    if (travel < 15)
        item->selectPreset();
    return true;
}

// The label names what a press would do, the opposite of the present state.
const char16_t* TpBrushPane::propertiesToggleLabel() {
    return TpBrushPaneController::isBrushEditorShown() ? u"Hide Brush Properties"
                                                       : u"Show Brush Properties";
}

const char16_t* TpBrushPane::libraryToggleLabel() const {
    return libraryShown_ ? u"Hide Brush Library" : u"Show Brush Library";
}

bool TpBrushPane::onDoublePress(ktUI::MouseEvent& event) {
    ktUI::WindowLayoutItem* item = itemAt(event.position());
    if (item && item == nameItem_) {
        // Only a brush of the library has a name of its own to change.
        auto* owner = dynamic_cast<TpBrushPaneController*>(controller());
        if (owner && owner->isCurrentBrushPreset()) {
            (void)nameItem_->onMouse(event);
            invalidateItem(nameItem_, true, false);
        }
        // Taken even if the name cannot be edited, so the base pane does not act on the double
        // press.
        return true;
    }
    // The type and set lines share the look of the name but are not edited by a double press.
    if (item && (item == typeNameItem_ || item == groupNameItem_))
        return true;
    auto* brush = dynamic_cast<TpBrushLayoutItem*>(item);
    if (!brush || brush->presetId() < 0)
        return TpPane::onDoublePress(event);
    // The second press still chooses the brush on its release, as a single
    // press does; the editor then shows it.
    (void)onPress(event);
    if (auto* c = dynamic_cast<TpBrushPaneController*>(controller()))
        c->showBrushEditorIfHidden();
    return true;
}

void TpBrushPane::refreshPropertiesToggle() {
    // May be called before the palette is built, when there is no toggle to label.
    if (!propertyToggle_)
        return;
    propertyToggle_->setLabel(propertiesToggleLabel());
    redraw();
}
