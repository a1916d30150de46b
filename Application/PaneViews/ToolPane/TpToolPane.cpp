/*
 * Builds a strip of tool buttons from the tool button table and turns pointer events into button
 * looks and controller calls. initialize() lays out the grips, buttons and separators, and
 * applyDockLook() then dresses grips and background for the dock state. A button-down reaches
 * trackItem(), where pressTool() records the button and changes its look; onPress() later reads
 * both and reports them to the controller. hoverTool() keeps at most one button in hoveredTool_.
 * The controller changes looks from outside through setToolSelected() and setToolEnabled(), which
 * run no commands themselves.
 */
#include "Application/PaneViews/ToolPane/TpToolPane.h"

#include "Application/Panes/TpPaneItemColorRep.h"
#include "Application/Panes/TpPaneItemImageRep.h"
#include "Application/PaneViews/ToolPane/TpToolButtonTable.h"
#include "Application/PaneViews/ToolPane/TpToolPaneController.h"
#include "Application/Panes/TpPaneImage.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/UI/ktUIImage.h"
#include "Components/Base/Utility/ktColor.h"
#include "Components/UI/ktUIDockAttribute.h"
#include "Components/UI/ktUIFactory.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIWindowUpdateContext.h"
#include "Components/UI/ktUIWindowDockStyle.h"
#include "Components/UI/ktUIWindowLayout.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"
#include "Components/UI/ktUIWindowStyle.h"

#include <string>

namespace {

// Stored coordinate that stands for "no place yet"; defaultPosition() falls back to centring only
// when both x and y hold it.
constexpr int kUnplacedTool = 32767;
// The grips use the same picture rep as the buttons, so their ids must stay clear of every button
// and separator id; toolButtonIdOf() filters them out by these values.
constexpr int kLeftGripId = 1048577;
constexpr int kRightGripId = 1048578;

// Depth-first search that tests an item's own rep before its children, so a layout with a matching
// picture, such as the right grip, is returned itself. Colour reps are tested too, which makes
// separators findable by their number.
ktUI::WindowLayoutItem* findButtonIn(ktUI::WindowLayoutItem* item, int id) {
    if (!item)
        return nullptr;
    if (auto* image = dynamic_cast<TpPaneItemImageRep*>(item->rep()); image && image->id() == id)
        return item;
    if (auto* colour = dynamic_cast<TpPaneItemColorRep*>(item->rep()); colour && colour->id() == id)
        return item;
    if (!item->isLayout())
        return nullptr;
    // The static cast is valid only because isLayout() was checked just above.
    auto* layout = static_cast<ktUI::WindowLayout*>(item);
    for (int i = 0; i < layout->childCount(); ++i)
        if (ktUI::WindowLayoutItem* found = findButtonIn(layout->childAt(i), id))
            return found;
    return nullptr;
}

std::string toolItemName(const char* prefix, int value, const char* suffix) {
    return std::string(prefix) + std::to_string(value) + suffix;
}

} // namespace

// Separators carry a colour rep, so the cast fails and they give -1 like a null item, an item
// without a rep or a grip. Callers can therefore test for id < 0 alone.
int toolButtonIdOf(ktUI::WindowLayoutItem* item) {
    auto* image = item ? dynamic_cast<TpPaneItemImageRep*>(item->rep()) : nullptr;
    return image && image->id() != kLeftGripId && image->id() != kRightGripId ? image->id() : -1;
}

TpToolPane::TpToolPane() = default;

TpToolPane::~TpToolPane() = default;

// Null when no controller is attached or when it is of another kind, so callers check the result
// before each use.
TpToolPaneController* TpToolPane::controller() {
    return dynamic_cast<TpToolPaneController*>(TpPane::controller());
}

// The base class is initialized before its style, root layout and close button are used. Children
// are appended from left to right, so table position p becomes root child p + 1, with the grips as
// first and last child.
void TpToolPane::initialize() {
    setColor(nullptr);
    TpPane::initialize();
    style()->topLeftRadius = style()->bottomLeftRadius = style()->topRightRadius =
        style()->bottomRightRadius = 0;
    ktUI::RootWindowLayout* root = rootLayout();
    root->setOrientation(ktUI::WindowLayout::Horizontal);

    leftGrip_ = new ktUI::WindowLayoutItem("ToolPane.LeftGrip");
    leftGrip_->setSize(18, 44);
    root->append(leftGrip_);
    const TpToolButtonTable& table = getToolButtonTable();
    int separators = 0;
    for (int p = 0; p < table.count(); ++p) {
        const int id = table.buttonIdAt(p);
        if (id == TpToolButtonTable::kSeparatorId) {
            ++separators;
            // Separator numbers start above ten times the entry count to stay apart from button
            // ids: with 27 entries the first is 271 and the fourth 274. The number serves both as
            // rep id and in the item names.
            const int n = 10 * table.count() + separators;
            auto* holder =
                new ktUI::WindowLayout(toolItemName("ToolPane.sep_", n, "_layout").c_str(),
                                       ktUI::WindowLayout::Horizontal);
            holder->setSize(5, 44);
            auto* line = new ktUI::WindowLayoutItem(toolItemName("ToolPane.sep_", n, "").c_str());
            line->setInteractive(false);
            line->setSize(1, 42);
            // The margins fill the line up to its holder: 2 + 1 + 2 is 5 across, and 1 + 42 + 1 is
            // 44 down.
            line->setMargins(2, 1, 2, 1);
            line->setRep(
                new TpPaneItemColorRep(n, ktColor(198 / 255.0f, 198 / 255.0f, 198 / 255.0f, 1.0f)));
            holder->append(line);
            root->append(holder);
            continue;
        }
        auto* button = new ktUI::WindowLayoutItem(toolItemName("ToolPane.tool_", id, "").c_str());
        button->setSize(40, 44);
        button->setLabel(table.tooltipAt(p));
        ktString::IString names[4];
        table.imageNamesAt(p, names[0], names[1], names[2], names[3]);
        button->setRep(new TpPaneItemImageRep(id, names[0], names[1], names[2], names[3]));
        root->append(button);
    }
    rightGrip_ = new ktUI::WindowLayout("ToolPane.RightGrip", ktUI::WindowLayout::Horizontal);
    rightGrip_->setInteractive(true);
    rightGrip_->setSize(18, 44);
    closeButton()->setMargins(3, 2, 1, 29);
    rightGrip_->append(closeButton());
    root->append(rightGrip_);
    // Both grips must exist by now, since applyDockLook() dereferences them.
    applyDockLook(Floating);
    root->update();
    // defaultPosition() reads the root's width to centre the pane, so it is asked only after the
    // children are in and update() has run.
    ktLinear::Point2d place{0.0, 0.0};
    (void)defaultPosition(place);
    root->setPosition(place.x, place.y);
    dockStyle()->addMainWindowTarget(ktUI::DockMode::Inside,
                                     ktUI::DockSide::Top | ktUI::DockSide::Bottom);
}

// The state indexes both tables, so their rows must stay in the order of DockState: Floating 0,
// DockedTop 1, DockedBottom 2. A grip row holds left, left over, right, right over; the over
// picture also serves as the pressed one, and grips have no disabled picture.
void TpToolPane::applyDockLook(DockState state) {
    dockState_ = state;
    static const char16_t* const kGrips[3][4] = {
        {u"toolbar_handleL.png", u"toolbar_handleL_over.png", u"toolbar_handleR.png",
         u"toolbar_handleR_over.png"},
        {u"toolbar_handleL_top.png", u"toolbar_handleL_top_over.png", u"toolbar_handleR_top.png",
         u"toolbar_handleR_top_over.png"},
        {u"toolbar_handleL_bottom.png", u"toolbar_handleL_bottom_over.png",
         u"toolbar_handleR_bottom.png", u"toolbar_handleR_bottom_over.png"}};
    static const char16_t* const kBackgrounds[3] = {u"tool_pane_background.png",
                                                    u"tool_pane_background_top.png",
                                                    u"tool_pane_background_bottom.png"};
    const char16_t* const* g = kGrips[state];
    // The reps are created on the first call only; later dock changes rename the pictures of the
    // existing ones.
    if (!leftGrip_->rep())
        leftGrip_->setRep(new TpPaneItemImageRep(kLeftGripId, g[0], g[1], g[1], u""));
    if (!rightGrip_->rep())
        rightGrip_->setRep(new TpPaneItemImageRep(kRightGripId, g[2], g[3], g[3], u""));
    // The casts rely on the grips carrying no other kind of rep than the one set above.
    static_cast<TpPaneItemImageRep*>(leftGrip_->rep())->setStateImageNames(g[0], g[1], g[1], u"");
    static_cast<TpPaneItemImageRep*>(rightGrip_->rep())->setStateImageNames(g[2], g[3], g[3], u"");
    leftGrip_->rep()->reset();
    rightGrip_->rep()->reset();
    backgroundImage_ = kBackgrounds[state];
}

void TpToolPane::didRealize(ktUI::Window* window) {
    TpPane::didRealize(window);
    // Free starts selected, matching a pane on which no other tool button has been pressed yet.
    setToolSelected(TpToolButtonTable::kFreeButtonId, true);
}

bool TpToolPane::onGeometryChanged(ktUI::Window* window) {
    const bool result = TpPane::onGeometryChanged(window);
    // Each geometry change is passed on so that the controller can store the new place; onMoved()
    // itself decides which moves count.
    if (TpToolPaneController* c = controller())
        c->onMoved();
    return result;
}

// Gives the stored place if there is one, else a place centred across the main window. For a host
// frame at (100, 100) of 1000 x 700 and a pane 976 wide, x is 100 + 500 - 488 = 112 and y is 100 +
// 700 - 90 = 710.
bool TpToolPane::defaultPosition(ktLinear::Point2d& position) {
    int32_t x = kUnplacedTool, y = kUnplacedTool;
    TpModelessDialogManager::instance().getToolPalettePosition(x, y);
    // One real coordinate is enough: a stored (32767, 50) is still taken as a place.
    if (x != kUnplacedTool || y != kUnplacedTool) {
        position = ktLinear::Point2d{double(x), double(y)};
        return true;
    }
    ktUI::Factory* factory = ktUI::Factory::instance();
    ktUI::Window* host = factory ? factory->mainWindow() : nullptr;
    ktUI::Rectangle frame;
    if (host)
        host->frame(frame);
    const double width = rootLayout()->size().x;
    position = ktLinear::Point2d{frame.x() + frame.width() / 2 - width / 2,
                                 frame.y() + frame.height() - 90};
    return true;
}

int TpToolPane::dockSide() {
    return TpModelessDialogManager::instance().getToolPaletteDockPosition();
}

bool TpToolPane::handleDockChange(ktUI::DockAttribute* attribute, bool docked) {
    DockState state = Floating;
    // The side must equal Top or Bottom exactly; a combination of sides, or a missing attribute,
    // gives the floating look.
    if (docked && attribute)
        state = attribute->sides == ktUI::DockSide::Top      ? DockedTop
                : attribute->sides == ktUI::DockSide::Bottom ? DockedBottom
                                                             : Floating;
    // Visibility follows the docked flag alone, not the look chosen above.
    if (closeButton())
        closeButton()->setVisible(!docked);
    applyDockLook(state);
    invalidate(true, ktUI::Rectangle());
    return true;
}

bool TpToolPane::isDragHandle(ktUI::WindowLayoutItem* item) {
    // The null test matters: until initialize() the grip pointers are null too and would match a
    // null item.
    return item && (item == leftGrip_ || item == rightGrip_);
}

// The right grip is a layout with a picture of its own, so it is drawn here as an item. False
// leaves any other layout to the caller.
bool TpToolPane::drawLayout(ktUI::WindowUpdateContext& context, ktUI::WindowLayout* layout) {
    if (layout != rightGrip_)
        return false;
    (void)drawItemDirtyParts(context, layout);
    return true;
}

void TpToolPane::drawLayoutBackground(ktUI::WindowUpdateContext& context,
                                      ktUI::WindowLayout* layout, TpPaneImage* image) {
    // The base background goes first, so the tiled picture lies over it and the base look remains
    // when there is no picture to load.
    TpPane::drawLayoutBackground(context, layout, image);
    if (backgroundImage_.isEmpty() || !image)
        return;
    ilImageRef art = ktResourceManager::instance()->loadImage(backgroundImage_);
    if (!art)
        return;
    kt::RefPtr<ktUI::Image> picture(new ktUI::Image(art.get(), 1.0f));
    int l = 0, t = 0, r = 0, b = 0;
    layout->getMargins(l, t, r, b);
    const double w = layout->size().x, h = layout->size().y;
    // The strip leaves out the 18 wide grip at each end, hence the 36. Without margins a 976 x 44
    // layout gives a strip from x 18, 940 wide and 44 high.
    const ktUI::Rectangle strip(l + 18, b, w - (l + r) - 36, h - (t + b));
    // Only where the update repaints: the buttons elsewhere stay as drawn.
    if (context.dirtyRects.size() == 0) {
        // An empty list of dirty rectangles is taken as a full repaint, so the whole strip is
        // tiled.
        image->tileImage(picture.get(), strip);
        return;
    }
    for (int i = 0; i < context.dirtyRects.size(); ++i) {
        ktUI::Rectangle part;
        // Overlaps without area are skipped, so rectangles that merely touch the strip draw
        // nothing.
        if (strip.intersect(context.dirtyRects[i], part) && part.width() > 0 && part.height() > 0)
            image->tileImage(picture.get(), part);
    }
}

ktUI::WindowLayoutItem* TpToolPane::findButton(int buttonId) {
    return findButtonIn(rootLayout(), buttonId);
}

void TpToolPane::setToolSelected(int buttonId, bool selected) {
    // An id that is not in the table has flags 0, passes this test and then ends at the null
    // button below.
    if (getToolButtonTable().flags(buttonId) & TpToolButtonTable::ToolButtonMomentary)
        return;
    ktUI::WindowLayoutItem* button = findButton(buttonId);
    if (!button || !button->rep())
        return;
    button->rep()->setState(selected ? ktUI::WindowLayoutItemRep::Pressed
                                     : ktUI::WindowLayoutItemRep::Normal);
    invalidateItem(button, true, false);
}

void TpToolPane::setToolEnabled(int buttonId, bool enabled) {
    if (!(getToolButtonTable().flags(buttonId) & TpToolButtonTable::ToolButtonDisableable))
        return;
    ktUI::WindowLayoutItem* button = findButton(buttonId);
    // The comparison is true when the button already is in the wanted state, for example enabled
    // true and isDisabled() false; returning then saves a repaint.
    if (!button || !button->rep() || button->rep()->isDisabled() == !enabled)
        return;
    button->rep()->setDisabled(!enabled);
    invalidateItem(button, true, false);
}

// Changes the look on button-down. An unselected button becomes Pressed; a selected one goes back
// to Normal unless it has the stays-checked flag, so a second press on Select releases it while
// Line stays on.
bool TpToolPane::pressTool(ktUI::WindowLayoutItem* item) {
    const int id = toolButtonIdOf(item);
    if (id < 0)
        return false;
    // Recorded before the momentary test, because onPress() needs the button even when its look
    // does not change.
    pressedTool_ = item;
    const int flags = getToolButtonTable().flags(id);
    if (flags & TpToolButtonTable::ToolButtonMomentary)
        return true;
    ktUI::WindowLayoutItemRep* rep = item->rep();
    if (!rep)
        return false;
    if (rep->state() != ktUI::WindowLayoutItemRep::Pressed) {
        rep->setState(ktUI::WindowLayoutItemRep::Pressed);
        // Forgetting the hover lets a later move over this button be judged afresh. If it stayed
        // recorded, a button released by a second press would not get its Over look, since
        // hoverTool() ignores the item it already holds.
        hoveredTool_ = nullptr;
    } else if (!(flags & TpToolButtonTable::ToolButtonStaysChecked)) {
        rep->setState(ktUI::WindowLayoutItemRep::Normal);
    }
    return true;
}

// Moves the Over look from the previous button to this one; a null item just clears it. The result
// is true only when a new button took the look.
bool TpToolPane::hoverTool(ktUI::WindowLayoutItem* item) {
    ktUI::WindowLayoutItem* hovered = hoveredTool_;
    if (item && item == hovered)
        return false;
    if (hovered) {
        const int id = toolButtonIdOf(hovered);
        if (id < 0)
            return false;
        ktUI::WindowLayoutItemRep* rep = hovered->rep();
        const bool disabledKeeps =
            (getToolButtonTable().flags(id) & TpToolButtonTable::ToolButtonDisableable) &&
            rep->state() == ktUI::WindowLayoutItemRep::Disabled;
        // Only the Over look is taken back; a button that was selected or disabled while hovered
        // keeps that state.
        if (rep->state() == ktUI::WindowLayoutItemRep::Over && !disabledKeeps) {
            rep->setState(ktUI::WindowLayoutItemRep::Normal);
            invalidateItem(hovered, true, false);
        }
    }
    if (!item || toolButtonIdOf(item) < 0 || !item->rep()) {
        hoveredTool_ = nullptr;
        return false;
    }
    ktUI::WindowLayoutItemRep* rep = item->rep();
    // Selected and disabled buttons do not show Over, and are not remembered either, so leaving
    // them later changes nothing.
    if (rep->state() == ktUI::WindowLayoutItemRep::Pressed ||
        rep->state() == ktUI::WindowLayoutItemRep::Disabled) {
        hoveredTool_ = nullptr;
        return false;
    }
    rep->setState(ktUI::WindowLayoutItemRep::Over);
    hoveredTool_ = item;
    invalidateItem(item, true, false);
    return true;
}

bool TpToolPane::trackItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item) {
    if (TpPane::trackItem(event, item))
        return true;
    // A press that lands on no tool button makes pressTool() return false and is handled as a
    // hover, which clears the old Over look.
    if (event && event->isDown() && pressTool(item))
        invalidateItem(item, true, false);
    else
        (void)hoverTool(item);
    return true;
}

bool TpToolPane::leaveItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item) {
    // The item being left does not matter here, since hoverTool() works from hoveredTool_.
    if (!TpPane::leaveItem(event, item))
        (void)hoverTool(nullptr);
    return true;
}

// The close button has first claim on the press. Otherwise the button recorded by pressTool() is
// reported with the state it has after its look was changed, so "selected" means the outcome of
// this press.
bool TpToolPane::onPress(ktUI::MouseEvent& event) {
    if (pressCloseButton(event))
        return true;
    const int id = toolButtonIdOf(pressedTool_);
    if (id < 0 || !pressedTool_->rep())
        return false;
    if (TpToolPaneController* c = controller())
        c->onToolPressed(id, pressedTool_->rep()->state() == ktUI::WindowLayoutItemRep::Pressed);
    return true;
}

bool TpToolPane::onDoublePress(ktUI::MouseEvent& event) {
    const int id = toolButtonIdOf(pressedTool_);
    if (id >= 0)
        if (TpToolPaneController* c = controller(); c && c->onToolDoublePressed(id))
            return true;
    // Double presses the controller declines count as a further ordinary press, so quick clicks on
    // Undo each run the command.
    return onPress(event);
}
