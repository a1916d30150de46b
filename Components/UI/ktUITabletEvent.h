#pragma once

#include "Components/UI/ktUIPositionEvent.h"

namespace ktUI {

/// A packet of the pen: its phase (press, move, release), the device and
/// the end of the pen in use, tilt, pressure and rotation. A press and a
/// release always count as down. The accepted mark starts false at every
/// construction and copy.
class TabletEvent : public PositionEvent {
public:
    enum Phase : int { Press = 1, Move = 2, Release = 3 };
    enum Device : int {
        NoDevice = 1,
        Stylus = 2,
        Puck = 3,
        Airbrush = 4,
        FourDMouse = 5,
        RotationStylus = 6,
    };
    enum Pointer : int { Pen = 1, Eraser = 2, Cursor = 3 };

    TabletEvent(int phase, int device, int pointer, const ktLinear::Point2d& local,
                const ktLinear::Point2d& window, const ktLinear::Point2d& screen,
                const ktLinear::Vector2d& tilt, double pressure, double rotation, bool down,
                int clickCount, int modifiers);
    /// Copies all but the accepted mark.
    TabletEvent(const TabletEvent& other);
    TabletEvent& operator=(const TabletEvent& other);
    ~TabletEvent() override;

    /// The handler's handleTablet.
    bool accept(Handler& handler) override;
    /// Below level 4 the short form (local position only); from level 4 with
    /// the window and screen positions.
    void dump(int level) const override;

    bool isInitialPress() const override;
    bool isFinalRelease() const override;
    /// A release becomes a move.
    void releaseToMotion() override;
    bool isDown() const override;
    bool isTabletEvent() const override;

    int phase() const { return phase_; }
    int device() const { return device_; }
    int pointer() const { return pointer_; }
    const ktLinear::Vector2d& tilt() const { return tilt_; }
    double pressure() const { return pressure_; }
    double rotation() const { return rotation_; }
    int clickCount() const { return clickCount_; }
    bool isAccepted() const { return accepted_; }
    void setAccepted(bool accepted) { accepted_ = accepted; }

    /// "eTabletPress" ...; null outside the table.
    static const char* phaseName(int phase);
    static const char* deviceName(int device);
    static const char* pointerName(int pointer);

private:
    ktLinear::Vector2d tilt_;
    double pressure_;
    double rotation_;
    int phase_;
    int device_;
    int pointer_;
    bool down_;
    int clickCount_;
    bool accepted_ = false;
};

} // namespace ktUI
