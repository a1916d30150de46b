#pragma once

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/UI/ktUIWindowLayout.h"

class ilImage;

namespace ktUI {

class Color;
class Image;
class MouseEvent;

/// A straight line with a draggable mark choosing an integer in a range.
/// Its parts live in its own layout tree and are made on first use: the
/// line (a layout with the slider's orientation) and the mark inside it.
/// The slider lays them out only when layoutParts (or applyDefaultLook) is
/// called; a later change of its size needs another call.
///
/// Pointer input: a press on the line jumps the mark to the pointer; a
/// press anywhere on the slider starts tracking, and the drag that follows
/// moves the mark. `pressed` fires with true on the press and false on the
/// release; `valueChanged` only when a gesture changed the value, never for
/// setValue.
///
/// Degenerate setups stay safe: an empty range or a line no longer than
/// the mark keeps the mark at the line's start and leaves the value alone
/// under the pointer; a step of 0 or 1 does not snap.
/// Threads: UI thread only.
class Slider : public WindowLayout {
public:
    Slider(const ktString::CString& name, int orientation);
    ~Slider() override;

    ktRTB::SignalOf<Slider*, bool> pressed;
    ktRTB::SignalOf<Slider*, int> valueChanged;

    /// Ordered, so (100, 0) is the range 0..100; the value is not clamped
    /// again.
    void setRange(int a, int b, int step);
    void range(int& minimum, int& maximum) const {
        minimum = minimum_;
        maximum = maximum_;
    }
    int step() const { return step_; }
    int value() const { return value_; }
    /// Snaps toward zero to a multiple of the step, then clamps.
    void setValue(int value);

    WindowLayout* lineItem();
    WindowLayoutItem* markItem();
    void setLineColor(Color* color);
    void setMarkColors(Color* normal, Color* over, Color* pressed, Color* disabled);
    void setMarkImages(Image* normal, Image* over, Image* pressed, Image* disabled);
    void setMarkImages(::ilImage* normal, ::ilImage* over, ::ilImage* pressed, ::ilImage* disabled);
    void setDisabled(bool disabled);
    bool isEnabled() const;
    bool isDirty() const { return dirty_; }

    virtual void applyDefaultLook();
    /// Sizes the line and the mark from the slider's size and places them.
    virtual void layoutParts();
    /// Places the mark again when the value or the layout changed.
    virtual void refresh();

    bool visitUpdate(WindowUpdateContext& context) override;
    bool onMouse(MouseEvent& event) override;

protected:
    virtual WindowLayout* createLine();
    virtual WindowLayoutItem* createMark();
    virtual void placeMark();
    virtual WindowLayoutItem* partAt(MouseEvent& event);
    virtual bool track(WindowLayoutItem* part, bool buttonHeld);
    virtual void setMarkState(int state);
    virtual bool toLocal(ktLinear::Point2d& point) const;
    virtual void paintPart(WindowUpdateContext& context, WindowLayoutItem* part);

private:
    int travel() const;
    bool valueAt(const MouseEvent& event, int& value) const;

    int minimum_ = 0;
    int maximum_ = 100;
    int step_ = 1;
    int value_ = 100;
    WindowLayoutItem* tracked_ = nullptr;
    WindowLayout* line_ = nullptr;
    WindowLayoutItem* mark_ = nullptr;
    ktLinear::Point2d origin_{0.0, 0.0};
    bool originKnown_ = false;
    bool dirty_ = false;
    bool pressOnLine_ = false;
};

} // namespace ktUI
