#pragma once

#include "Application/Overlays/MarkingMenu/ktHotRegion.h"
#include "Application/Tools/TpPenEvent.h"

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktString.h"

#include <array>
#include <cstdint>
#include <vector>

class ilImage;
class TpColorIndicatorLagoonOverlay;
class TpLagoonCompositor;
class TpMMLagoonOverlay;
class TpLayerStackView;
class TpSketchViewController;
class TpToolIndicatorLagoonOverlay;
class ktWinHotSpotOverlay;
namespace ktRTB {
class Connection;
}
namespace ktUndo {
class Manager;
}

/// What the lagoon's buttons reach: the marking menus and the command
/// dispatcher. Empty entries go to the marking-menu tool of the process's
/// tool manager; tests put stand-ins here.
struct TpLagoonCommands {
    /// Opens lagoon menu `index` at a screen point and answers the command
    /// picked (-1 for none); 0 when there is no such menu.
    int32_t (*openMenu)(int32_t index, float screenX, float screenY) = nullptr;
    void (*executeCommand)(int32_t commandId) = nullptr;
};
TpLagoonCommands& lagoonCommands();

/// The lagoon: the picture in a corner of the canvas with its twelve hot
/// spots (seven marking-menu buttons, the colour and tool indicators, the
/// notification button and the undo and redo buttons). Where each hot spot
/// lies is written in a small layout text of entries such as
/// "Hotspot[MM2]=(131,87)" (centre x, y from the picture's bottom-left,
/// radius 25 unless given) and "Offset[MM5]=(0,0)"; the readers below take
/// a text that the caller has upper-cased and a name.
///
/// The lagoon draws nothing itself: two compositors (the ordinary pictures
/// and the double-resolution ones) compose its picture, which the canvas
/// view shows in the lower-left corner for a right-handed user and the
/// lower-right one for a left-handed user; it answers the pen over that
/// picture before anything else on the canvas. Collapsed to its nub, only
/// the nub's button shows.
///
/// Ownership: made by the program for the canvas view controller and
/// deleted before it; owns its compositors and overlays.
/// Threads: UI thread.
class TpSketchLagoon {
public:
    /// Indices of the hot spots.
    static constexpr int32_t kNotification = 7;
    static constexpr int32_t kCurrentColor = 8;
    static constexpr int32_t kCurrentTool = 9;
    static constexpr int32_t kUndo = 10;
    static constexpr int32_t kRedo = 11;
    /// No hot spot rolled over.
    static constexpr int32_t kNone = 9999;

    explicit TpSketchLagoon(TpSketchViewController* viewController);
    ~TpSketchLagoon();
    TpSketchLagoon(const TpSketchLagoon&) = delete;
    TpSketchLagoon& operator=(const TpSketchLagoon&) = delete;

    /// The pen over the canvas; true when the lagoon took the event (it
    /// goes no further then).
    bool onPenHover(const TpPenEvent& event);
    /// The pointer left the canvas: no hot spot stays hovered (its tip
    /// goes after the usual delay).
    void onPointerLeft();
    bool onPenDown(const TpPenEvent& event);
    bool onPenUp(const TpPenEvent& event);
    /// While the lagoon holds a press, the drags are its own.
    bool onPenDrag(const TpPenEvent& event);

    /// Whether the picture's pixel (lagoon pixels, y upward) is opaque
    /// enough to belong to the lagoon (alpha 26 or more).
    bool hitTest(int32_t x, int32_t y);
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t offsetX() const { return static_cast<int32_t>(offsetX_); }
    int32_t offsetY() const { return static_cast<int32_t>(offsetY_); }
    bool isPenDown() const { return penDown_; }
    int32_t hoveredHotSpot() const { return hoveredHotSpot_; }
    /// The composed picture of the current set.
    ilImage* image();

    void setCurrentColor(const ktColor& colour);
    ktColor currentColor() const;
    void setCurrentTool(const ktString::IString& imageName);
    void setCurrentToolImages(ilImage* normal, ilImage* doubled);
    void setNotificationAvailable(bool available);
    void setShowHotSpots(bool on);
    bool showsHotSpots() const { return showHotSpots_; }
    void setLeftHanded(bool left);
    bool isLeftHanded() const { return leftHanded_; }
    void setNubMode(bool nub);
    bool isNubMode() const { return nubMode_; }
    /// A hidden lagoon leaves the canvas and takes no pen events (all the
    /// floating panels hidden at once hide it too).
    void setHidden(bool hidden);
    bool isHidden() const { return hidden_; }

    /// After the canvas view was made or resized.
    void updateFromView();
    /// After the marking-menu definitions were edited.
    void reloadMarkingMenus();
    void redraw();
    /// Redraws when the view controller shows another canvas view than the
    /// one the picture went to (a picture made or opened since).
    void followView();
    void connectUndoState();
    void onUndoStateChanged(bool alive);

    /// The overlays of a set (0 ordinary, 1 double resolution), for the
    /// tests and the preferences' preview.
    TpMMLagoonOverlay* menuOverlay(int32_t set, int32_t index) const;
    TpMMLagoonOverlay* undoButton(int32_t set) const { return undoButtons_[set]; }
    TpMMLagoonOverlay* redoButton(int32_t set) const { return redoButtons_[set]; }
    TpToolIndicatorLagoonOverlay* notificationButton(int32_t set) const {
        return notificationButtons_[set];
    }
    TpColorIndicatorLagoonOverlay* colorIndicator(int32_t set) const {
        return colorIndicators_[set];
    }
    TpToolIndicatorLagoonOverlay* toolIndicator(int32_t set) const { return toolIndicators_[set]; }

    /// The hot spots by index, in the order the layouts are applied.
    static constexpr int32_t kHotSpotCount = 12;
    static const char16_t* const kHotSpotNames[kHotSpotCount];

    /// The four layouts the program carries: the full lagoon and the nub,
    /// for a right-handed and a left-handed user.
    static const char16_t* const kRightHandedLayout;
    static const char16_t* const kLeftHandedLayout;
    static const char16_t* const kRightHandedNubLayout;
    static const char16_t* const kLeftHandedNubLayout;

    /// The first "HOTSPOT[name]=" entry with two or three numbers: true
    /// with its centre and radius (25 when not given); false, leaving the
    /// outputs as they are, when there is none.
    static bool readHotSpot(const ktString::IString& text, const ktString::IString& name,
                            int32_t& x, int32_t& y, int32_t& r);
    /// The same, doubled, for the double-resolution pictures.
    static bool readHotSpotScaled(const ktString::IString& text, const ktString::IString& name,
                                  int32_t& x, int32_t& y, int32_t& r);
    /// The first "OFFSET[name]=" entry with exactly two numbers; the
    /// outputs are 0 when there is none.
    static bool readOffset(const ktString::IString& text, const ktString::IString& name, int32_t& x,
                           int32_t& y);
    static bool readOffsetScaled(const ktString::IString& text, const ktString::IString& name,
                                 int32_t& x, int32_t& y);

private:
    int32_t currentSet() const;
    void buildMarkingMenuOverlays();
    void removeMarkingMenuOverlays();
    void applyLayout();
    void applyFullLayout();
    void applyNubLayout();
    bool setHotSpot(const ktString::IString& text, const ktString::IString& name, int32_t index);
    void clearHotSpots();
    void applyHandStates();
    void localPosition(const TpPenEvent& event, int32_t& x, int32_t& y) const;
    void setHoveredHotSpot(int32_t index);
    void setPressedHotSpot(int32_t index);
    void resetHotSpotState();
    /// Gives the hot spot's overlays of both sets their state of a kind
    /// (0 resting, 2 rolled over, 3 pressed).
    void setHotSpotState(int32_t index, int32_t kind);
    int32_t runMenu(int32_t index, const TpPenEvent& event);
    void runCommand(int32_t commandId);

    ktRTB::Signal connections_;
    std::array<TpLagoonCompositor*, 2> compositors_{};
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint32_t offsetX_ = 0;
    uint32_t offsetY_ = 0;
    int32_t viewHeight_ = 0;
    int32_t viewWidth_ = 0;
    int32_t hoveredHotSpot_ = kNone;
    int32_t deferredCommand_ = 0;
    TpSketchViewController* viewController_;
    // The serial of the canvas view the picture went to last (0: none).
    uint64_t drawnIn_ = 0;
    bool leftHanded_ = false;
    bool nubMode_ = false;
    bool hidden_ = false;
    bool showHotSpots_ = false;
    bool penDown_ = false;
    std::array<ktHotRegion, 2> hotRegions_;
    bool canUndo_ = false;
    bool canRedo_ = false;
    bool notificationAvailable_ = false;
    ktRTB::Connection* undoConnection_ = nullptr;
    ktUndo::Manager* undoSource_ = nullptr;
    std::vector<int32_t> itemPositions_{4, 2, 0, 14, 12, 10, 8, 6};
    std::array<std::vector<TpMMLagoonOverlay*>, 2> menuOverlays_;
    std::array<TpColorIndicatorLagoonOverlay*, 2> colorIndicators_{};
    std::array<TpToolIndicatorLagoonOverlay*, 2> toolIndicators_{};
    std::array<TpToolIndicatorLagoonOverlay*, 2> notificationButtons_{};
    std::array<TpMMLagoonOverlay*, 2> undoButtons_{};
    std::array<TpMMLagoonOverlay*, 2> redoButtons_{};
    std::array<std::vector<ktWinHotSpotOverlay*>, 2> hotSpotOverlays_;
};
