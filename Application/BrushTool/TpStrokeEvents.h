#pragma once

#include "Application/Actions/TpActionEvent.h"

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Values/TpBrushParameters.h"

#include <cstdint>

class TpPreviewDeltaEvent;

/// The events of a brush stroke, as recorded and replayed. A down event
/// opens a stroke with a snapshot of the brush (its parameter set and its
/// colour); point and delta events carry the drag samples, a delta relative
/// to the decoded position before it; an up event ends the stroke. Preview
/// points and preview deltas (`TpPreviewDeltaEvent`) carry hover samples.
///
/// Positions are canvas coordinates of the current layer stack: floats in
/// down and up events, 1/256 pixel (truncated toward zero) in point events.
/// Pressures are stored as pressure x 65535, truncated. Numbers read from a
/// recording are clamped to each field's range, never refused; absent keys
/// leave a field as it was.
///
/// Ownership: the action that holds an event deletes it.
/// Threads: UI thread.

/// Stroke down (37): "x", "y", "flags" (the modifier bits of the pen), the
/// time stamp, and "parameters", the brush snapshot.
class TpStrokeDownEvent : public TpActionEvent {
public:
    static constexpr uint16_t kTypeId = 37;

    /// At (0, 0) with the current brush and colour.
    TpStrokeDownEvent();
    TpStrokeDownEvent(float x, float y, uint32_t flags);
    ~TpStrokeDownEvent() override;

    void print(ktDebugTools::ktDebugOutput& output) const override;
    uint16_t typeId() const override { return kTypeId; }
    const char* name() const override { return "StrokeDown"; }
    ktDictionary* getValues() const override;
    /// Without "parameters" the snapshot stays the one taken when the
    /// event was made.
    void setValues(ktDictionary* values) override;
    void setTimeStamp(double seconds) override { timeStamp_ = static_cast<float>(seconds); }
    double timeStamp() const override { return timeStamp_; }
    bool isPreview() const override { return false; }

    float x() const { return x_; }
    float y() const { return y_; }
    uint32_t flags() const { return flags_; }
    const TpBrushParameters& parameters() const { return parameters_; }
    void setParameters(const TpBrushParameters& parameters) { parameters_ = parameters; }
    const ktColor& color() const { return color_; }
    void setColor(const ktColor& color) { color_ = color; }

private:
    float x_ = 0.0f;
    float y_ = 0.0f;
    float timeStamp_ = 0.0f;
    uint32_t flags_ = 0;
    TpBrushParameters parameters_;
    ktColor color_;
};

/// Stroke delta (28): "dx", "dy" (1/256 pixel, read clamped to 16 bits),
/// "pressure" and "dt" (milliseconds), both unsigned 16 bits. No time stamp
/// of its own: the time travels in `dt`.
class TpStrokeDeltaEvent : public TpActionEvent {
public:
    static constexpr uint16_t kTypeId = 28;

    TpStrokeDeltaEvent() = default;
    /// dx, dy and dt narrowed to 16 bits; pressure 0..1 stored x 65535.
    TpStrokeDeltaEvent(int dx, int dy, float pressure, int dt);
    ~TpStrokeDeltaEvent() override;

    void print(ktDebugTools::ktDebugOutput& output) const override;
    uint16_t typeId() const override { return kTypeId; }
    const char* name() const override { return "StrokeDelta"; }
    ktDictionary* getValues() const override;
    void setValues(ktDictionary* values) override;
    void setTimeStamp(double) override {}
    double timeStamp() const override { return 0.0; }
    bool isPreview() const override { return false; }

    int16_t dx() const { return dx_; }
    int16_t dy() const { return dy_; }
    uint16_t pressureCode() const { return pressure_; }
    float pressure() const { return pressure_ / 65535.0f; }
    uint16_t dt() const { return dt_; }

private:
    int16_t dx_ = 0;
    int16_t dy_ = 0;
    uint16_t pressure_ = 0;
    uint16_t dt_ = 0;
};

/// Stroke point (29): "x", "y" (1/256 pixel), "pressure" (the code) and
/// "timeStamp" (seconds, kept as whole milliseconds). Also the decoding
/// state of the stroke recorder, to which deltas are added.
class TpStrokePointEvent : public TpActionEvent {
public:
    static constexpr uint16_t kTypeId = 29;

    TpStrokePointEvent() = default;
    TpStrokePointEvent(float x, float y, float pressure);
    ~TpStrokePointEvent() override;

    void print(ktDebugTools::ktDebugOutput& output) const override;
    uint16_t typeId() const override { return kTypeId; }
    const char* name() const override { return "StrokePoint"; }
    ktDictionary* getValues() const override;
    void setValues(ktDictionary* values) override;
    /// timeMs = the low 32 bits of trunc(seconds x 1000).
    void setTimeStamp(double seconds) override;
    /// timeMs x 0.001 (in single precision).
    double timeStamp() const override;
    bool isPreview() const override { return false; }

    /// Canvas pixels to 1/256 pixel, truncated toward zero.
    void setPoint(float x, float y, float pressure, double seconds);
    /// Positions already in 1/256 pixel.
    void setFixedPoint(int32_t x, int32_t y, float pressure, double seconds);
    void addDelta(const TpStrokeDeltaEvent& delta);
    void addPreviewDelta(const TpPreviewDeltaEvent& delta);

    int32_t x() const { return x_; }
    int32_t y() const { return y_; }
    uint16_t pressureCode() const { return pressure_; }
    float pressure() const { return pressure_ / 65535.0f; }
    uint32_t timeMs() const { return timeMs_; }

protected:
    int32_t x_ = 0;
    int32_t y_ = 0;
    uint16_t pressure_ = 0;
    uint32_t timeMs_ = 0;
};

/// Preview point (31): a hover sample, as a point without pressure.
class TpPreviewPointEvent : public TpStrokePointEvent {
public:
    static constexpr uint16_t kTypeId = 31;

    TpPreviewPointEvent() = default;
    TpPreviewPointEvent(float x, float y);
    ~TpPreviewPointEvent() override;

    void print(ktDebugTools::ktDebugOutput& output) const override;
    uint16_t typeId() const override { return kTypeId; }
    const char* name() const override { return "PreviewPoint"; }
    bool isPreview() const override { return true; }
};

/// Stroke up (38): "x", "y" and the time stamp.
class TpStrokeUpEvent : public TpActionEvent {
public:
    static constexpr uint16_t kTypeId = 38;

    TpStrokeUpEvent() = default;
    TpStrokeUpEvent(float x, float y);
    ~TpStrokeUpEvent() override;

    void print(ktDebugTools::ktDebugOutput& output) const override;
    uint16_t typeId() const override { return kTypeId; }
    const char* name() const override { return "StrokeUp"; }
    ktDictionary* getValues() const override;
    void setValues(ktDictionary* values) override;
    void setTimeStamp(double seconds) override { timeStamp_ = static_cast<float>(seconds); }
    double timeStamp() const override { return timeStamp_; }
    bool isPreview() const override { return false; }

    float x() const { return x_; }
    float y() const { return y_; }

private:
    float x_ = 0.0f;
    float y_ = 0.0f;
    float timeStamp_ = 0.0f;
};

/// Makes the event factory build the five stroke events from recordings.
void registerStrokeEvents();
