#pragma once

#include "Application/Overlays/Pads/TpViewGroup.h"

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktString.h"

#include <memory>
#include <vector>

class EventCompressHelper;

/// A round puck floating over the canvas (the colour pad, the brush resize
/// pad): a rim by which the pen drags it (kept on the canvas), a centre, a
/// close button, a default place when shown, and one overlay image on the
/// canvas. Regions of a point relative to the pad's position: 3 close
/// button (radius 10 about (82, 84)), 1 rim (the corner towards (92, 94),
/// or 26 to 47 from (46, 49)), 2 outside (beyond 47), 0 centre.
///
/// Pen events pass through an `EventCompressHelper`, so drags may arrive
/// later from its timer; the pad then answers from whether it holds the pen
/// (its press), not from the last event it processed.
///
/// Ownership: owns its children and its compressor. Threads: UI thread.
class TpPadView : public TpViewGroup {
public:
    static constexpr int32_t kCentre = 0;
    static constexpr int32_t kRim = 1;
    static constexpr int32_t kOutside = 2;
    static constexpr int32_t kCloseButton = 3;

    explicit TpPadView(const TpViewPosition& position);
    TpPadView(const TpViewPosition& position, int32_t id);
    ~TpPadView() override;

    bool hitTest(const TpPenEvent& event) override;
    bool onHover(const TpPenEvent& event) override;
    bool onPenDrag(const TpPenEvent& event) override;
    bool onPenDown(const TpPenEvent& event) override;
    bool onPenUp(const TpPenEvent& event) override;
    void beginHotkeyMode() override;
    void endHotkeyMode() override { hotkeyMode_ = false; }
    void releaseImages() override;
    int32_t width() override;
    int32_t height() override;
    void render() override;
    void applyOpacity(float effectiveOpacity) override;

    virtual bool containsPoint(const TpPenEvent& event) { return hitTest(event); }
    virtual void handlePenDown(const TpPenEvent& event);
    virtual void handlePenDrag(const TpPenEvent& event);
    virtual void handlePenUp(const TpPenEvent& event);
    virtual void connectPenEvents(bool connect);
    virtual void toggleShown();
    virtual void beginMove(const TpPenEvent& event);
    virtual void onMoved(const TpPenEvent& event) { (void)event; }
    virtual void endMove(const TpPenEvent& event);
    virtual void onOverlayImageChanged(ilImage* image) { (void)image; }
    virtual std::vector<ktString::IString> padImageNames() = 0;
    virtual void onCenterPressed() {}
    virtual void composeImages(int32_t state) { (void)state; }

    bool loadImages();
    TpViewPosition defaultPlacement();
    TpViewPosition clampToCanvas(const TpViewPosition& p);
    TpViewPosition keepOnCanvas();
    static int32_t regionAt(int32_t a, int32_t b);

    bool isHotkeyMode() const { return hotkeyMode_; }
    bool isMoving() const { return moving_; }
    bool handled() const { return handled_; }
    EventCompressHelper& eventCompressor() const { return *eventCompressor_; }
    ilImage* imageOfState(int32_t state) const { return images_[static_cast<size_t>(state)].get(); }
    int32_t shownImage() const { return shownImage_; }

protected:
    /// Whether the pad holds the pen: pressed in its centre or on its rim,
    /// arming its close button, or lent through the hotkey.
    bool holdsPen() const;
    void onScaleChanged();

    ktRTB::Signal connections_;
    ilImageRef baseImage_;
    ilImageRef overImage_;
    int32_t pressRegion_ = kOutside;
    int32_t lastPenX_ = -1;
    int32_t lastPenY_ = -1;
    bool hotkeyMode_ = false;
    bool closeArmed_ = false;
    bool handled_ = false;
    int32_t shownImage_ = 0;
    std::array<ilImageRef, 5> images_;
    std::unique_ptr<EventCompressHelper> eventCompressor_;
    bool moving_ = false;
    bool penHeld_ = false;
    ktRTB::Connection* scaleConnection_ = nullptr;
    void* scaleSource_ = nullptr;
};
