#pragma once

#include "Application/Actions/TpActionEvent.h"

#include <cstdint>

/// A hover movement recorded by the brush between strokes: the pen moved
/// by (dx, dy) in 1/256 pixel from the previous hover point in dt
/// milliseconds. Only previews; keeps no time stamp. Keys: "dx", "dy"
/// (short, read clamped to -32768..32767), "dt" (unsigned short, read
/// clamped to 0..65535).
class TpPreviewDeltaEvent : public TpActionEvent {
public:
    static constexpr uint16_t kTypeId = 30;

    TpPreviewDeltaEvent() = default;
    TpPreviewDeltaEvent(int16_t dx, int16_t dy, uint16_t dt);
    ~TpPreviewDeltaEvent() override;

    void print(ktDebugTools::ktDebugOutput& output) const override;
    uint16_t typeId() const override { return kTypeId; }
    const char* name() const override { return "PreviewDelta"; }
    ktDictionary* getValues() const override;
    void setValues(ktDictionary* values) override;
    /// Ignored: the time stamp is always 0.
    void setTimeStamp(double) override {}
    double timeStamp() const override { return 0.0; }
    bool isPreview() const override { return true; }

    int16_t dx() const { return dx_; }
    int16_t dy() const { return dy_; }
    uint16_t dt() const { return dt_; }

private:
    int16_t dx_ = 0;
    int16_t dy_ = 0;
    uint16_t dt_ = 0;
};
