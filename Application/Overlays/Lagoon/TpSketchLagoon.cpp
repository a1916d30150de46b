// The lagoon: its layout texts and their readers, its construction,
// layout, drawing and the changes the rest of the program asks of it.
#include "Application/Overlays/Lagoon/TpSketchLagoon.h"
#include "Application/Overlays/Lagoon/TpSketchLagoonPrivate.h"

#include "Application/Actions/TpChangeColorAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Overlays/Lagoon/TpColorIndicatorLagoonOverlay.h"
#include "Application/Overlays/Lagoon/TpHighResolutionImages.h"
#include "Application/Overlays/Lagoon/TpLagoonCompositor.h"
#include "Application/Overlays/Lagoon/TpMMLagoonOverlay.h"
#include "Application/Overlays/Lagoon/TpToolIndicatorLagoonOverlay.h"
#include "Application/Overlays/Lagoon/ktWinHotSpotOverlay.h"
#include "Application/Overlays/MarkingMenu/TpLagoonMMData.h"
#include "Application/Overlays/MarkingMenu/TpMM.h"
#include "Application/Overlays/MarkingMenu/TpMMDefinition.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/Base/Utility/ktUndoManager.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Memory/ktColorPixelValue.h"

#include <algorithm>
#include <cstdio>
#include <string>

// The order must agree with the hot spot constants such as kUndo: applyFullLayout passes each name
// together with its array index, and setHotSpot picks the overlay by that index.
const char16_t* const TpSketchLagoon::kHotSpotNames[kHotSpotCount] = {
    u"MM0", u"MM1",          u"MM2",      u"MM3",     u"MM4",        u"MM5",
    u"MM6", u"Notification", u"CurColor", u"CurTool", u"UndoButton", u"RedoButton",
};

// Blanks inside the parentheses are part of the texts.
const char16_t* const TpSketchLagoon::kRightHandedLayout =
    u"Hotspot[MM0]=(55, 131,26);Hotspot[MM1]=(96, 111, 35);Hotspot[MM2]=(131,87);"
    u"Hotspot[MM3]=(159,56);Hotspot[MM4]=(179,18);Hotspot[MM5]=(6,  141,20);"
    u"Hotspot[CurColor]=(17, 60,15);Hotspot[CurTool]=(16, 87,15);"
    u"Hotspot[Notification]=(16, 16,15);Hotspot[UndoButton]=(94, 16,15);"
    u"Hotspot[RedoButton]=(128,16,13)";
// MM5 has no entry here and MM6 has none in the right-handed text, so the nub of the unused hand
// gets neither a position nor a region. Entries with two numbers, such as MM2, take the default
// radius of readHotSpot.
const char16_t* const TpSketchLagoon::kLeftHandedLayout =
    u"Hotspot[MM0]=(196,131,26);Hotspot[MM1]=(154,111, 35);Hotspot[MM2]=(120,87);"
    u"Hotspot[MM3]=(92, 56);Hotspot[MM4]=(73, 18);Hotspot[MM6]=(245,141,20);"
    u"Hotspot[CurColor]=(235,60,15);Hotspot[CurTool]=(234,87,15);"
    u"Hotspot[Notification]=(234, 16,15);Hotspot[UndoButton]=(120,16,15);"
    u"Hotspot[RedoButton]=(154,16,13)";
// The folded layout lists just the nub itself and the undo and redo buttons; hot spots missing
// here have no region while folded.
const char16_t* const TpSketchLagoon::kRightHandedNubLayout =
    u"Offset[MM5]=(0,0);Hotspot[MM5]=(6,  141, 20);Hotspot[UndoButton]=(94, 16,15);"
    u"Hotspot[RedoButton]=(128,16,13)";
const char16_t* const TpSketchLagoon::kLeftHandedNubLayout =
    u"Offset[MM6]=(0,0);Hotspot[MM6]=(245,141, 20);Hotspot[UndoButton]=(120,16,15);"
    u"Hotspot[RedoButton]=(154,16,13)";

namespace {

// The numbers after the first "<KEYWORD>[<NAME>]=" of the text, read as a
// formatted scan of "(%u,%u[,%u])" reads them; the count read, or -1
// without the entry. The text is upper-cased by the caller, the pattern
// here.
int scanLayoutEntry(const ktString::IString& text, const char* keyword,
                    const ktString::IString& name, bool three, unsigned* values) {
    // For "HOTSPOT" and "MM0" the pattern is "HOTSPOT[MM0]=". The closing bracket and equals sign
    // keep a name from matching a longer one that starts the same way.
    std::string pattern = std::string(keyword) + "[" + name.asUTF8() + "]=";
    for (char& c : pattern)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    const std::string haystack = text.asUTF8();
    const size_t at = haystack.find(pattern);
    if (at == std::string::npos)
        return -1;
    // The search starts at the match, so it finds the equals sign that ends the pattern, provided
    // the name holds none. The numbers begin right after it, at the parenthesis.
    const size_t equals = haystack.find('=', at);
    const char* numbers = haystack.c_str() + equals + 1;
    // %u skips blanks before a number, so "(6,  141,20)" reads as three values. A blank before a
    // comma would stop the scan early. An entry such as "(131,87)" gives 2 with the three-number
    // format, because the second comma finds a parenthesis instead.
    return three ? std::sscanf(numbers, "(%u,%u,%u)", &values[0], &values[1], &values[2])
                 : std::sscanf(numbers, "(%u,%u)", &values[0], &values[1]);
}

} // namespace

bool TpSketchLagoon::readHotSpot(const ktString::IString& text, const ktString::IString& name,
                                 int32_t& x, int32_t& y, int32_t& r) {
    unsigned v[3] = {0, 0, 0};
    const int read = scanLayoutEntry(text, "HOTSPOT", name, true, v);
    // Two numbers are enough, since the radius is optional. On failure x, y and r keep what the
    // caller had in them, unlike in readOffset.
    if (read < 2)
        return false;
    x = static_cast<int32_t>(v[0]);
    y = static_cast<int32_t>(v[1]);
    // A missing radius becomes 25, so MM2 of the right-handed layout reads as (131, 87, 25).
    r = read == 3 ? static_cast<int32_t>(v[2]) : 25;
    return true;
}

// Gives the same entry for the double-size picture set. Doubling comes after the default radius is
// filled in, so MM0 at (55, 131, 26) becomes (110, 262, 52) and a missing radius becomes 50.
bool TpSketchLagoon::readHotSpotScaled(const ktString::IString& text, const ktString::IString& name,
                                       int32_t& x, int32_t& y, int32_t& r) {
    if (!readHotSpot(text, name, x, y, r))
        return false;
    x *= 2;
    y *= 2;
    r *= 2;
    return true;
}

bool TpSketchLagoon::readOffset(const ktString::IString& text, const ktString::IString& name,
                                int32_t& x, int32_t& y) {
    // Cleared before the scan so that a caller may ignore the result: without an entry the offset
    // is (0, 0).
    x = 0;
    y = 0;
    unsigned v[2] = {0, 0};
    if (scanLayoutEntry(text, "OFFSET", name, false, v) != 2)
        return false;
    x = static_cast<int32_t>(v[0]);
    y = static_cast<int32_t>(v[1]);
    return true;
}

bool TpSketchLagoon::readOffsetScaled(const ktString::IString& text, const ktString::IString& name,
                                      int32_t& x, int32_t& y) {
    // On failure both values are already zero, so there is nothing to double.
    if (!readOffset(text, name, x, y))
        return false;
    x *= 2;
    y *= 2;
    return true;
}

// ---------------------------------------------------------------------------
// The lagoon itself

TpLagoonCommands& lagoonCommands() {
    // Built at the first call and shared by every caller afterwards, so changes made through the
    // returned reference are seen by the others.
    static TpLagoonCommands commands;
    return commands;
}

namespace {

// Set 0 holds the normal pictures and set 1 the high-resolution ones. The same numbering indexes
// the two-entry arrays of compositors, buttons and hot regions.
ilImageRef lagoonPicture(int32_t set, const char16_t* name) {
    if (set == 0)
        return ktResourceManager::instance()->loadImage(name);
    return loadHighResolutionImage(name);
}

ktString::IString menuDefinitionName(int32_t index) {
    return ktString::IString(("MM" + std::to_string(index)).c_str(), ktString::UTF8);
}

// Changes a to z and leaves other characters alone, matching what scanLayoutEntry does to its
// pattern. Both sides must be folded alike or no entry would be found.
ktString::IString upperCased(const char16_t* text) {
    std::u16string out(text);
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return ktString::IString(out.c_str());
}

bool namesAPicture(const TpMMDefinition& definition) {
    for (const ktString::IString& name : definition.overlayImages)
        if (!name.isEmpty())
            return true;
    return false;
}

// Returns a reference into the preferences, so setLeftHanded can store a new value by assigning to
// the call.
bool& leftHandedPreference() {
    return userPreferenceBool(u"Left Handed", false);
}

} // namespace

// The order of the steps matters. The compositors come first because overlays are added to them,
// and the undo, redo and colour overlays of both sets must exist before setCurrentColor, which
// redraws and so may already update the undo buttons.
TpSketchLagoon::TpSketchLagoon(TpSketchViewController* viewController)
    : viewController_(viewController) {
    static const char16_t* const kBackgrounds[4] = {u"SketchLagoon.png", u"SketchLagoon_L.png",
                                                    u"Nub.png", u"Nub_L.png"};
    for (int32_t set = 0; set < 2; ++set) {
        ilImageRef pictures[4];
        for (int32_t i = 0; i < 4; ++i)
            pictures[i] = lagoonPicture(set, kBackgrounds[i]);
        compositors_[set] = new TpLagoonCompositor(
            pictures[0].get(), pictures[1].get(), pictures[2].get(), pictures[3].get(), 0, nullptr);
    }
    // Must be read before the menu overlays are built, because that step hides the nub of the
    // other hand.
    leftHanded_ = leftHandedPreference();
    buildMarkingMenuOverlays();
    for (int32_t set = 0; set < 2; ++set) {
        ilImageRef undo[4], redo[4];
        static const char16_t* const kUndoNames[4] = {u"undo_button.png", u"undo_button_dim.png",
                                                      u"undo_button_over.png",
                                                      u"undo_button_press.png"};
        static const char16_t* const kRedoNames[4] = {u"redo_button.png", u"redo_button_dim.png",
                                                      u"redo_button_over.png",
                                                      u"redo_button_press.png"};
        for (int32_t i = 0; i < 4; ++i) {
            undo[i] = lagoonPicture(set, kUndoNames[i]);
            redo[i] = lagoonPicture(set, kRedoNames[i]);
        }
        undoButtons_[set] =
            new TpMMLagoonOverlay(0, 0, undo[0].get(), undo[1].get(), undo[2].get(), undo[3].get());
        redoButtons_[set] =
            new TpMMLagoonOverlay(0, 0, redo[0].get(), redo[1].get(), redo[2].get(), redo[3].get());
        // Both buttons start dimmed; connectUndoState brings them in line with the undo manager
        // once there is one.
        undoButtons_[set]->setState(TpLagoonOverlay::kDisabled);
        redoButtons_[set]->setState(TpLagoonOverlay::kDisabled);

        notificationButtons_[set] = new TpToolIndicatorLagoonOverlay(0, 0);
        ilImageRef bell = lagoonPicture(set, u"Notification.png");
        ilImageRef bellOver = lagoonPicture(set, u"Notification_over.png");
        notificationButtons_[set]->setImage(bell.get());
        notificationButtons_[set]->setOverImageCopy(bellOver.get());
        // Stays hidden until setNotificationAvailable reports something to show.
        notificationButtons_[set]->setState(TpLagoonOverlay::kHidden);

        if (set == 0)
            colorIndicators_[set] = new TpColorIndicatorLagoonOverlay(
                0, 0, u"CurrentColour.png", u"CurrentColour_over.png", u"CurrentColourMask.png",
                u"CurrentColourTransparency.png", u"CurrentColourTransparency_over.png");
        else
            colorIndicators_[set] = new TpColorIndicatorLagoonOverlay(
                0, 0, highResolutionName(u"CurrentColour.png"),
                highResolutionName(u"CurrentColour_over.png"),
                highResolutionName(u"CurrentColourMask.png"),
                highResolutionName(u"CurrentColourTransparency.png"),
                highResolutionName(u"CurrentColourTransparency_over.png"));
    }
    // Without a view controller the lagoon starts with opaque black.
    const ktColor start = viewController_ ? viewController_->lagoonColor() : ktColor(0, 0, 0, 1);
    setCurrentColor(start);
    // The application's colour and the recording start from what the
    // lagoon shows.
    ktActionManager::instance().perform(new TpChangeColorAction(currentColor(), nullptr), true);
    for (int32_t set = 0; set < 2; ++set) {
        toolIndicators_[set] = new TpToolIndicatorLagoonOverlay(0, 0);
        ilImageRef pencil = lagoonPicture(set, u"modeIndicator_pencil.png");
        ilImageRef back = lagoonPicture(set, u"currentTool_over.png");
        toolIndicators_[set]->setImage(pencil.get());
        toolIndicators_[set]->setOverImageCopy(back.get());
        compositors_[set]->setLeftHanded(leftHanded_);
        compositors_[set]->addOverlay(notificationButtons_[set]);
        compositors_[set]->addOverlay(colorIndicators_[set]);
        compositors_[set]->addOverlay(toolIndicators_[set]);
        compositors_[set]->addOverlay(undoButtons_[set]);
        compositors_[set]->addOverlay(redoButtons_[set]);
    }
    // The overlays were created at (0, 0); this first layout moves them to their places and hands
    // the finished picture to the view.
    updateFromView();
}

TpSketchLagoon::~TpSketchLagoon() {
    // The stored pointer is compared with the current manager before it is used, so a manager that
    // has been replaced or is gone is not touched.
    if (undoConnection_ && undoSource_ && ktUndo::Manager::instance() == undoSource_)
        undoSource_->changed.disconnect(undoConnection_);
    undoConnection_ = nullptr;
    // The view was given a picture that belongs to a compositor, so it has to let go of it before
    // the compositors are deleted below.
    if (viewController_)
        if (TpLayerStackView* view = viewController_->layerStackView())
            view->setLagoonImage(nullptr, TpOverlayPosition{});
    removeMarkingMenuOverlays();
    for (int32_t set = 0; set < 2; ++set) {
        TpLagoonOverlay* own[5] = {notificationButtons_[set], colorIndicators_[set],
                                   undoButtons_[set], redoButtons_[set], toolIndicators_[set]};
        for (TpLagoonOverlay* overlay : own) {
            // The compositor merely points to its overlays, so each one is taken out before it is
            // deleted.
            compositors_[set]->removeOverlay(overlay);
            delete overlay;
        }
    }
    // Removes the hot spot circles from the compositors, so it has to run while those still exist.
    clearHotSpots();
    for (TpLagoonCompositor* compositor : compositors_)
        delete compositor;
}

// A menu the saved definitions lack (the menus show the factory menu of its
// index then) or one that names no picture takes the factory menu's
// pictures and tooltip: a hot spot never goes invisible or silent.
TpMMDefinition lagoonMenuDefinition(int32_t index) {
    const TpMMDefinition& saved = savedMarkingMenu(menuDefinitionName(index));
    // Both conditions must hold. A saved menu with eight commands but nothing except empty picture
    // names still falls back to the factory menu, and the replacement is the whole definition, not
    // single pictures.
    if (saved.commands.size() == 8 && namesAPicture(saved))
        return saved;
    TpMMDefinition factory;
    TpMM::fillFactoryDefinition(index, factory);
    return factory;
}

// Asked afresh on each call, so after a change of display the next redraw uses the other set. Both
// sets are kept up to date at all times for this reason.
int32_t TpSketchLagoon::currentSet() const {
    return isHighResolutionDisplay() ? 1 : 0;
}

ilImage* TpSketchLagoon::image() {
    return compositors_[currentSet()]->image();
}

// Gives null for an index outside the list, also while the list is empty between removal and
// rebuilding. Callers must check the result.
TpMMLagoonOverlay* TpSketchLagoon::menuOverlay(int32_t set, int32_t index) const {
    const auto& list = menuOverlays_[set];
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return nullptr;
    return list[static_cast<size_t>(index)];
}

void TpSketchLagoon::buildMarkingMenuOverlays() {
    // Index 5 is the right-handed nub and 6 the left-handed one. The one not in use starts hidden,
    // the same rule that applyHandStates applies when the hand changes.
    const int32_t otherNub = leftHanded_ ? 5 : 6;
    for (int32_t set = 0; set < 2; ++set) {
        for (int32_t k = 0; k < 7; ++k) {
            const TpMMDefinition definition = lagoonMenuDefinition(k);
            ilImageRef pictures[4];
            // A definition may hold fewer than four picture names. States without a name keep a
            // null picture and draw nothing.
            for (size_t i = 0; i < 4 && i < definition.overlayImages.size(); ++i) {
                const ktString::IString& name = definition.overlayImages[i];
                if (name.isEmpty())
                    continue;
                pictures[i] = set == 0 ? ktResourceManager::instance()->loadImage(name)
                                       : loadHighResolutionImage(name);
            }
            auto* overlay = new TpMMLagoonOverlay(0, 0, pictures[0].get(), pictures[1].get(),
                                                  pictures[2].get(), pictures[3].get());
            if (k == otherNub)
                overlay->setState(TpLagoonOverlay::kHidden);
            menuOverlays_[set].push_back(overlay);
        }
        for (TpMMLagoonOverlay* overlay : menuOverlays_[set])
            compositors_[set]->addOverlay(overlay);
    }
}

// Takes each overlay out of its compositor before deleting it, then empties the lists so that
// menuOverlay answers null instead of a dangling pointer.
void TpSketchLagoon::removeMarkingMenuOverlays() {
    for (int32_t set = 0; set < 2; ++set) {
        for (TpMMLagoonOverlay* overlay : menuOverlays_[set]) {
            compositors_[set]->removeOverlay(overlay);
            delete overlay;
        }
        menuOverlays_[set].clear();
    }
}

// The new overlays start at (0, 0), so the layout run by updateFromView has to follow the rebuild.
void TpSketchLagoon::reloadMarkingMenus() {
    removeMarkingMenuOverlays();
    buildMarkingMenuOverlays();
    updateFromView();
}

void TpSketchLagoon::updateFromView() {
    // Without a controller the last known view size stays in use.
    if (viewController_) {
        viewHeight_ = viewController_->viewHeight();
        viewWidth_ = viewController_->viewWidth();
    }
    applyLayout();
    redraw();
}

void TpSketchLagoon::applyLayout() {
    if (nubMode_)
        applyNubLayout();
    else
        applyFullLayout();
}

void TpSketchLagoon::applyFullLayout() {
    const ktString::IString text = upperCased(leftHanded_ ? kLeftHandedLayout : kRightHandedLayout);
    // Neither full layout text has an offset entry for the lagoon, so this gives (0, 0). For the
    // left hand, redraw then replaces the x offset.
    int32_t ox = 0, oy = 0;
    (void)readOffset(text, u"lagoon", ox, oy);
    offsetX_ = static_cast<uint32_t>(ox);
    offsetY_ = static_cast<uint32_t>(oy);
    // Hot spots are added, not replaced, so the old regions and circles must go first or they
    // would pile up with every layout.
    clearHotSpots();
    for (int32_t index = 0; index < kHotSpotCount; ++index)
        (void)setHotSpot(text, kHotSpotNames[index], index);
    for (TpLagoonCompositor* compositor : compositors_) {
        compositor->setLeftHanded(leftHanded_);
        compositor->leaveNubMode();
    }
}

// Switches the compositors to the nub and then rebuilds the hot spots from the shorter text.
// Overlays without an entry there keep the position they had.
void TpSketchLagoon::applyNubLayout() {
    for (TpLagoonCompositor* compositor : compositors_) {
        compositor->setLeftHanded(leftHanded_);
        compositor->enterNubMode();
    }
    const ktString::IString text =
        upperCased(leftHanded_ ? kLeftHandedNubLayout : kRightHandedNubLayout);
    int32_t ox = 0, oy = 0;
    (void)readOffset(text, leftHanded_ ? u"MM6" : u"MM5", ox, oy);
    offsetX_ = static_cast<uint32_t>(ox);
    offsetY_ = static_cast<uint32_t>(oy);
    clearHotSpots();
    // Both nubs are tried, but the text holds the entry of the current hand alone; the other call
    // returns false and changes nothing.
    for (int32_t index : {5, 6, kUndo, kRedo})
        (void)setHotSpot(text, kHotSpotNames[index], index);
}

// Applies one layout entry to both picture sets: it moves the overlay, optionally adds a visible
// circle and registers the clickable region. Coordinates for set 1 are twice those for set 0.
bool TpSketchLagoon::setHotSpot(const ktString::IString& text, const ktString::IString& name,
                                int32_t index) {
    int32_t x[2], y[2], r[2];
    // Both sizes are read before anything is changed, so a missing entry leaves the two sets
    // untouched and in step.
    if (!readHotSpot(text, name, x[0], y[0], r[0]) ||
        !readHotSpotScaled(text, name, x[1], y[1], r[1]))
        return false;
    for (int32_t set = 0; set < 2; ++set) {
        TpLagoonOverlay* overlay = nullptr;
        if (index >= 0 && index < 7)
            overlay = menuOverlay(set, index);
        else if (index == kNotification)
            overlay = notificationButtons_[set];
        else if (index == kCurrentColor)
            overlay = colorIndicators_[set];
        else if (index == kCurrentTool)
            overlay = toolIndicators_[set];
        else if (index == kUndo)
            overlay = undoButtons_[set];
        else if (index == kRedo)
            overlay = redoButtons_[set];
        if (overlay)
            overlay->setPosition(x[set], y[set]);
        // These circles are owned by the lagoon and listed in hotSpotOverlays_, from which
        // clearHotSpots later removes and deletes them.
        if (showHotSpots_) {
            ktWinHotSpotOverlay* circle = ktWinHotSpotOverlay::create(x[set], y[set], r[set]);
            compositors_[set]->addOverlay(circle);
            hotSpotOverlays_[set].push_back(circle);
        }
        // Region ids are the index plus one: MM0 is 1 and RedoButton, at index 11, is 12. Code
        // that turns an id back into a hot spot index must subtract one.
        hotRegions_[set].addCircle(index + 1, x[set], y[set], r[set]);
    }
    return true;
}

void TpSketchLagoon::clearHotSpots() {
    for (int32_t set = 0; set < 2; ++set) {
        hotRegions_[set].clear();
        for (ktWinHotSpotOverlay* circle : hotSpotOverlays_[set]) {
            compositors_[set]->removeOverlay(circle);
            delete circle;
        }
        hotSpotOverlays_[set].clear();
    }
}

// Composes the picture for the current display, records its size for hitTest and passes it to the
// view with its position. Connecting to the undo manager first can lead to a nested redraw, which
// ends because the connection is already stored by then.
void TpSketchLagoon::redraw() {
    connectUndoState();
    ilImage* picture = compositors_[currentSet()]->image();
    // Without a picture the size becomes zero, which makes hitTest reject every point.
    width_ = picture ? picture->getWidth() : 0;
    height_ = picture ? picture->getHeight() : 0;
    // The left-handed lagoon sits at the right edge of the view: a view 1000 wide and a picture
    // 250 wide give an offset of 750. It depends on the picture width, so it is worked out here
    // and not in the layout.
    if (leftHanded_)
        offsetX_ = static_cast<uint32_t>(viewWidth_ - width_);
    if (!viewController_)
        return;
    TpLayerStackView* view = viewController_->layerStackView();
    // Remembers which view received the picture, with 0 for none, so that followView can tell when
    // another view has taken its place.
    drawnIn_ = view ? view->serial() : 0;
    if (!view)
        return;
    // While hidden the view gets a null image, but size and offset stay current for the moment the
    // lagoon is shown again.
    view->setLagoonImage(hidden_ ? nullptr : picture,
                         TpOverlayPosition{static_cast<int32_t>(offsetX_),
                                           static_cast<int32_t>(offsetY_)});
}

void TpSketchLagoon::setHidden(bool hidden) {
    if (hidden_ == hidden)
        return;
    hidden_ = hidden;
    // The hover is dropped before redrawing, so no hot spot stays hovered while the lagoon is out
    // of sight.
    if (hidden_)
        setHoveredHotSpot(kNone);
    redraw();
}

void TpSketchLagoon::followView() {
    if (!viewController_)
        return;
    const TpLayerStackView* view = viewController_->layerStackView();
    // Compares serial numbers, so repeated calls cost little: redraw stores the new serial and the
    // next call finds nothing to do.
    if ((view ? view->serial() : 0) != drawnIn_)
        redraw();
}

// Tests the drawn shape and not just the rectangle, so transparent parts of the picture do not
// count as hits. Coordinates are in picture pixels, with y counted from the bottom row because the
// pixel rows are stored bottom first.
bool TpSketchLagoon::hitTest(int32_t x, int32_t y) {
    if (hidden_ || x < 0 || y < 0 || x >= width_ || y >= height_)
        return false;
    ilImage* picture = compositors_[currentSet()]->image();
    const uint8_t* pixels = TpLagoonOverlay::pixelsOf(picture);
    // width_ and height_ date from the last redraw, while the picture is fetched now and may
    // differ in size, so the bounds are checked again before the pixels are read.
    if (!pixels || x >= picture->getWidth() || y >= picture->getHeight())
        return false;
    // Four bytes per pixel and no gaps between rows. In a picture 250 wide, point (10, 2) starts
    // at (2 * 250 + 10) * 4 = 2040, with its alpha at 2043.
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(picture->getWidth()) +
                       static_cast<size_t>(x)) *
                      4;
    // An alpha of 25 or less, about a tenth of full opacity, counts as outside, so faint edges do
    // not catch the pointer.
    return pixels[at + 3] > 25;
}

void TpSketchLagoon::setCurrentColor(const ktColor& colour) {
    const uint32_t packed = packColorForDisplay(colour);
    // Compares packed values, so a change too small to alter any of the 8-bit channels is dropped
    // and does not reach the view controller either.
    if (colorIndicators_[0] && packed == colorIndicators_[0]->color())
        return;
    // The controller receives the unrounded colour, while the indicators keep the packed one.
    if (viewController_)
        viewController_->setLagoonColor(colour);
    for (TpColorIndicatorLagoonOverlay* indicator : colorIndicators_)
        indicator->setColor(packed);
    redraw();
}

// Unpacks the colour from the first indicator, so the result has 8-bit precision and can differ
// slightly from what was passed to setCurrentColor.
ktColor TpSketchLagoon::currentColor() const {
    const uint32_t packed = colorIndicators_[0] ? colorIndicators_[0]->color() : 0;
    auto byte = [&](int shift) {
        return std::clamp(static_cast<float>((packed >> shift) & 0xFF) * (1.0f / 255.0f), 0.0f,
                          1.0f);
    };
    // The packing's own order: red and blue change places in the display's.
    const bool blueFirst = displayByteOrder();
    // With blue in the low byte, red is taken from bit 16: 0xFF102030 gives red 16/255, green
    // 32/255, blue 48/255 and full alpha. In the other order red and blue swap places.
    return ktColor(byte(blueFirst ? 16 : 0), byte(8), byte(blueFirst ? 0 : 16), byte(24));
}

void TpSketchLagoon::setCurrentTool(const ktString::IString& imageName) {
    // Both sets are updated, each from its own source: the plain resource for set 0 and the
    // high-resolution picture for set 1.
    toolIndicators_[0]->setImageByName(imageName);
    ilImageRef doubled = loadHighResolutionImage(imageName);
    toolIndicators_[1]->setImage(doubled.get());
    redraw();
}

void TpSketchLagoon::setCurrentToolImages(ilImage* normal, ilImage* doubled) {
    toolIndicators_[0]->setImage(normal);
    toolIndicators_[1]->setImage(doubled);
    redraw();
}

void TpSketchLagoon::setNotificationAvailable(bool available) {
    notificationAvailable_ = available;
    // While folded the button stays hidden, but the flag set above is kept, and setNubMode uses it
    // to show the button on unfolding.
    const int32_t state = nubMode_ || !available ? TpLagoonOverlay::kHidden : 0;
    for (TpToolIndicatorLagoonOverlay* button : notificationButtons_)
        button->setState(state);
    applyLayout();
    redraw();
}

void TpSketchLagoon::setShowHotSpots(bool on) {
    showHotSpots_ = on;
    // Circles are created and removed as part of the layout, so it has to run again for the new
    // setting to show.
    applyLayout();
    redraw();
}

// Shows the nub of the current hand and hides the other, in both sets. The zero used as a state
// here is kNormal.
void TpSketchLagoon::applyHandStates() {
    for (int32_t set = 0; set < 2; ++set) {
        TpMMLagoonOverlay* right = menuOverlay(set, 5);
        TpMMLagoonOverlay* left = menuOverlay(set, 6);
        if (right)
            right->setState(leftHanded_ ? TpLagoonOverlay::kHidden : 0);
        if (left)
            left->setState(leftHanded_ ? 0 : TpLagoonOverlay::kHidden);
    }
}

void TpSketchLagoon::setLeftHanded(bool left) {
    if (left == leftHanded_)
        return;
    // The member has to change first, because applyHandStates, applyLayout and redraw below all
    // read it to choose nub, layout text and offset.
    leftHanded_ = left;
    leftHandedPreference() = left;
    for (TpLagoonCompositor* compositor : compositors_)
        compositor->setLeftHanded(left);
    applyHandStates();
    applyLayout();
    redraw();
}

void TpSketchLagoon::setNubMode(bool nub) {
    if (nub == nubMode_)
        return;
    nubMode_ = nub;
    // Written through the returned reference, so the controller's own flag follows the lagoon.
    if (viewController_)
        viewController_->isNub() = nub;
    const int32_t c = nub ? TpLagoonOverlay::kHidden : 0;
    for (int32_t set = 0; set < 2; ++set) {
        if (nub) {
            undoButtons_[set]->setState(TpLagoonOverlay::kHidden);
            redoButtons_[set]->setState(TpLagoonOverlay::kHidden);
        } else {
            // Uses the last known undo state. It may be out of date, since the lagoon does not
            // follow the undo manager while folded; the redraw at the end connects again and
            // corrects it.
            undoButtons_[set]->setState(canUndo_ ? 0 : TpLagoonOverlay::kDisabled);
            redoButtons_[set]->setState(canRedo_ ? 0 : TpLagoonOverlay::kDisabled);
        }
        for (TpMMLagoonOverlay* overlay : menuOverlays_[set])
            overlay->setState(c);
        colorIndicators_[set]->setState(c);
        toolIndicators_[set]->setState(c);
        // Without a pending notification the button is already hidden and must stay so when
        // unfolding.
        if (notificationAvailable_)
            notificationButtons_[set]->setState(c);
    }
    // Unfolded, the other hand's nub is hidden again.
    if (!nub)
        applyHandStates();
    applyLayout();
    redraw();
}

void TpSketchLagoon::connectUndoState() {
    // At most one connection exists at a time, which lets redraw call this freely. Without an undo
    // manager it does nothing and the next redraw tries again.
    if (undoConnection_)
        return;
    ktUndo::Manager* manager = ktUndo::Manager::instance();
    if (!manager)
        return;
    undoSource_ = manager;
    undoConnection_ = ktRTB::connect(manager->changed,
                                     ktRTB::makeFunction(this, &TpSketchLagoon::onUndoStateChanged),
                                     connections_);
    // Called directly so the buttons match the manager's present state without waiting for its
    // next change. The connection is stored beforehand, so a redraw started from here does not
    // connect a second time.
    onUndoStateChanged(true);
}

void TpSketchLagoon::onUndoStateChanged(bool alive) {
    // With alive false the pointers are just dropped, and the manager is neither read nor
    // disconnected from. A later redraw can then connect to a new one.
    if (!alive) {
        undoConnection_ = nullptr;
        undoSource_ = nullptr;
        return;
    }
    ktUndo::Manager* manager = undoSource_;
    if (!manager)
        return;
    if (nubMode_) {
        // The hidden buttons wait: the first redraw after unfolding connects
        // again and refreshes them.
        if (undoConnection_)
            manager->changed.disconnect(undoConnection_);
        undoConnection_ = nullptr;
        undoSource_ = nullptr;
        return;
    }
    canUndo_ = manager->canUndo();
    canRedo_ = manager->canRedo();
    bool changed = false;
    // Touches a button only when its state really differs and notes that in changed, so a signal
    // that alters nothing causes no redraw. It would also overwrite a hidden state, which is why
    // the folded case returns earlier.
    auto follow = [&](TpMMLagoonOverlay* button, bool can) {
        const int32_t want = can ? 0 : TpLagoonOverlay::kDisabled;
        if (button->state() != want) {
            button->setState(want);
            changed = true;
        }
    };
    for (int32_t set = 0; set < 2; ++set) {
        follow(undoButtons_[set], canUndo_);
        follow(redoButtons_[set], canRedo_);
    }
    if (changed)
        redraw();
}
