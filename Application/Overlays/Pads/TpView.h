#pragma once

#include "Application/Tools/TpPenEvent.h"

#include "Components/Base/Values/ktPreferenceResetEventHandler.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <array>
#include <cstdint>

class TpViewGroup;
class TpLayerStackView;

/// A point of an on-canvas view in canvas-view units (x from the left, y
/// upward from the bottom), absolute rather than relative to a parent.
struct TpViewPosition {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const TpViewPosition&) const = default;
};

/// The base of the views that float over the canvas (the pads and their
/// parts). They are not windows: a view with something to show hands one
/// image to the canvas view's overlay list, and the pen reaches it because
/// the canvas view controller offers its events to the pads before the
/// tools. States: 0 hidden, 1 normal, 2 rolled over, 3 pressed in the
/// centre, 4 pressed on the rim (the last two for pads only).
///
/// Ownership: a view belongs to its parent group, a root to its user.
/// Threads: UI thread.
class TpView : public ktPreferenceResetEventHandler {
public:
    static constexpr int32_t kPressedFlag = 0x4000;

    TpView(const TpViewPosition& position, int32_t id);
    virtual ~TpView();
    TpView(const TpView&) = delete;
    TpView& operator=(const TpView&) = delete;

    void onPreferencesReset(int32_t mask) override { (void)mask; }
    void onPreferencesResetDone(int32_t mask) override { (void)mask; }

    virtual bool hitTest(const TpPenEvent& event) = 0;
    virtual bool onHover(const TpPenEvent& event);
    virtual bool onPenDrag(const TpPenEvent& event);
    /// Sets the pressed flag; false.
    virtual bool onPenDown(const TpPenEvent& event);
    /// A pressed view is tapped: `onClick`; false.
    virtual bool onPenUp(const TpPenEvent& event);
    virtual void beginHotkeyMode() {}
    virtual void endHotkeyMode() {}
    virtual void releaseImages() {}
    /// Brings the view's image on the canvas in step with its state.
    virtual void update();
    virtual void setPosition(const TpViewPosition& position);
    virtual int32_t width() { return -1; }
    virtual int32_t height() { return -1; }
    virtual void render() {}
    virtual void onShownChanged(bool shown) { (void)shown; }
    virtual void applyOpacity(float effectiveOpacity) { (void)effectiveOpacity; }
    virtual void onClick(const TpPenEvent& event) { (void)event; }

    bool isShown() const { return state_ > 0; }
    /// Nothing when already so; else state 1 or 0, `update`, then
    /// `onShownChanged`.
    void setShown(bool shown);
    void setOpacity(float opacity);
    /// Answers the previous value; a change dims the view to 0.3 or back.
    bool setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    float effectiveOpacity() const { return opacity_ * enableFactor_; }
    float opacity() const { return opacity_; }
    TpViewPosition position() const { return TpViewPosition{x_, y_}; }
    TpViewPosition center();
    int32_t id() const { return id_; }
    void setId(int32_t id) { id_ = id; }
    TpViewGroup* parent() const { return parent_; }
    void setParent(TpViewGroup* parent) { parent_ = parent; }
    bool isPressed() const { return (flags_ & kPressedFlag) != 0; }
    /// Whether its overlay went last to the current canvas view (or to
    /// none when there is none).
    bool drawnInCanvasView() const;
    void setPressed(bool pressed);
    bool isVisible() const { return visible_ && isShown(); }
    void setVisible(bool visible) { visible_ = visible; }
    int32_t state() const { return state_; }
    void setState(int32_t state) { state_ = state; }

    /// A pen coordinate as the views count it: + 0.5, toward zero.
    static int32_t rounded(float v) { return static_cast<int32_t>(v + 0.5f); }
    /// The current view controller's display scale (1 without one).
    static float displayScale();
    /// The current view controller's canvas view, or null.
    static TpLayerStackView* canvasView();

protected:
    /// Keeps the canvas view's overlay for this view in step with its state
    /// (`shownImage` is the state whose image the canvas shows, 0 none):
    /// added when none shows, moved when the state keeps its image, the
    /// image swapped in place when the state changes it, removed when
    /// hidden. Answers +1 when an overlay was added, -1 when one was
    /// removed, else 0.
    int32_t synchronizeOverlay(int32_t& shownImage, const std::array<ilImageRef, 5>& images);
    /// Removes from the canvas view whichever of the images it shows.
    static void removeOverlays(const std::array<ilImageRef, 5>& images);

    int32_t x_;
    int32_t y_;
    TpViewGroup* parent_ = nullptr;
    int32_t state_ = 0;
    int32_t id_;
    float opacity_ = 1.0f;
    bool enabled_ = true;
    float enableFactor_ = 1.0f;
    bool visible_ = true;
    int32_t flags_ = 0;
    /// The serial of the canvas view the overlay went to last (0: none).
    uint64_t drawnIn_ = 0;
};
