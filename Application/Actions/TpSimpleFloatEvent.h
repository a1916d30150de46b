#pragma once

#include "Application/Actions/TpActionEvent.h"

#include <cstdint>

/// One pen input of a layer-stack action: the kind of input (0 pen down,
/// 1 pen up, 2 drag, 3 begin, 4 end, 5 commit, 7 paste, 8 select all,
/// 9 crop) and a point in canvas (layer-stack) coordinates. Keeps no time
/// stamp: replay applies it without waiting. Keys: "type" (8-bit number,
/// read clamped to -128..127), "x" and "y" (float).
class TpSimpleFloatEvent : public TpActionEvent {
public:
    static constexpr uint16_t kTypeId = 22;

    TpSimpleFloatEvent() = default;
    TpSimpleFloatEvent(int8_t type, float x, float y);
    ~TpSimpleFloatEvent() override;

    void print(ktDebugTools::ktDebugOutput& output) const override;
    uint16_t typeId() const override { return kTypeId; }
    const char* name() const override { return "SimpleFloat"; }
    ktDictionary* getValues() const override;
    void setValues(ktDictionary* values) override;
    /// Ignored: the time stamp is always 0.
    void setTimeStamp(double) override {}
    double timeStamp() const override { return 0.0; }
    bool isPreview() const override { return false; }

    int8_t type() const { return type_; }
    float x() const { return x_; }
    float y() const { return y_; }

private:
    int8_t type_ = 0;
    float x_ = 0.0f;
    float y_ = 0.0f;
};
