#pragma once

#include "Application/Actions/TpActionEvent.h"

#include <cstdint>

/// One scroll step of the scroll action, as the scrolling tool reports it
/// and takes it back on replay: the scroll bar's orientation, the part hit
/// and the new position. Keeps its time stamp, so replay waits for it.
/// Keys: "orientation" (int), "hitPart" (int), "position" (float),
/// "timeStamp" (double).
class TpScrollEvent : public TpActionEvent {
public:
    static constexpr uint16_t kTypeId = 1;

    TpScrollEvent() = default;
    /// The time stamp starts at 0.
    TpScrollEvent(int32_t orientation, int32_t hitPart, float position);
    ~TpScrollEvent() override;

    void print(ktDebugTools::ktDebugOutput& output) const override;
    uint16_t typeId() const override { return kTypeId; }
    const char* name() const override { return "Scroll"; }
    ktDictionary* getValues() const override;
    void setValues(ktDictionary* values) override;
    void setTimeStamp(double seconds) override { timeStamp_ = seconds; }
    double timeStamp() const override { return timeStamp_; }
    bool isPreview() const override { return false; }

    int32_t orientation() const { return orientation_; }
    int32_t hitPart() const { return hitPart_; }
    float position() const { return position_; }

private:
    int32_t orientation_ = 0;
    int32_t hitPart_ = 0;
    float position_ = 0.0f;
    double timeStamp_ = 0.0;
};
