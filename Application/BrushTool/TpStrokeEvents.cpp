/*
 * Implements the events of a brush stroke and of the hover preview, and their conversion to and
 * from value dictionaries. A down event carries a snapshot of brush and colour; point events hold
 * an absolute position, which delta events then move on step by step. Point and delta events work
 * in integers (1/256 units, 16-bit pressure codes, milliseconds), while down and up events keep
 * real numbers. Reading lays the dictionary over an event that already has values, so a missing
 * number leaves its field as it was. The factory functions registered at the end create the empty
 * events to be filled that way.
 */
#include "Application/BrushTool/TpStrokeEvents.h"

#include "Application/Actions/TpActionParameters.h"
#include "Application/Actions/TpEventFactory.h"
#include "Application/Actions/TpPreviewDeltaEvent.h"
#include "Application/BrushTool/Model/BrushDefinitions.h"
#include "Application/BrushTool/TpBrushSelection.h"

#include "Components/Base/OS/ktDebugOutput.h"
#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Values/ktNumberValue.h"
#include "Components/Base/Values/ktStringValue.h"
#include "Components/PaintCore/Manager/PaintManager.h"

#include <algorithm>
#include <cmath>

using ktString::IString;
namespace K = TpBrushParameterKeys;
namespace P = TpActionParameters;

namespace {

// trunc(value x scale) as a 64-bit integer, saturated; 0 for NaN.
int64_t truncatedProduct(double value, double scale) {
    // Truncation goes toward zero, so 1.999 x 256 = 511.744 gives 511 and -1.999 gives -511.
    const double product = std::trunc(value * scale);
    // NaN must be caught first: both range tests below are false for it, and converting it to an
    // integer is undefined.
    if (std::isnan(product))
        return 0;
    // The limit lies a little under 2^63 (about 9.223e18), so whatever passes both tests fits the
    // cast; infinities are caught here too.
    if (product >= 9.2e18)
        return INT64_MAX;
    if (product <= -9.2e18)
        return INT64_MIN;
    return static_cast<int64_t>(product);
}

int32_t toFixed(float coordinate) {
    // A coordinate becomes a count of 1/256 units: 10.5 gives 2688. Results outside 32 bits stop
    // at the nearest limit instead of wrapping to the other side of the canvas.
    const int64_t fixed = truncatedProduct(coordinate, 256.0);
    return fixed > INT32_MAX   ? INT32_MAX
           : fixed < INT32_MIN ? INT32_MIN
                               : static_cast<int32_t>(fixed);
}

// The low 16 bits of trunc(pressure x 65535).
uint16_t pressureToCode(float pressure) {
    // Meant for pressures from 0 to 1: 1.0 gives 65535 and 0.5 gives 32767. A larger value wraps
    // rather than saturates, so 1.5 gives 98302, which is kept as 32766.
    return static_cast<uint16_t>(static_cast<uint64_t>(truncatedProduct(pressure, 65535.0)));
}

// The low 32 bits of trunc(seconds x 1000).
uint32_t milliseconds(double seconds) {
    // The step through 64 unsigned bits makes the wrap well defined for negative and very long
    // times. 1.5 seconds gives 1500; the count starts again at 0 after 2^32 ms, about 49.7 days.
    return static_cast<uint32_t>(static_cast<uint64_t>(truncatedProduct(seconds, 1000.0)));
}

// What a recording may ask of the brush: a stamp wider than the largest
// brush the program offers, or a position beyond what a point event can
// hold, would have the paint core allocate or walk without bound.
constexpr float kLargestRadius = 255.0f;
// This is 2^23 - 1. Times 256 it is 2147483392, just inside a signed 32-bit value, while one unit
// more would be 2^31 and no longer fit `toFixed` without saturating.
constexpr float kFarthestPosition = 8388607.0f;

// A number of the file that is not finite leaves the field as it was.
bool readFinite(const ktNumberValue* value, float& field) {
    // Read into a copy, so that a value turned down by the test below has not yet overwritten the
    // field.
    float read = field;
    if (!readNumberAsFloat(value, read) || !std::isfinite(read))
        return false;
    field = read;
    return true;
}

bool readFinite(const ktDictionary& d, const char16_t* key, float& field) {
    return readFinite(d.getNumber(key), field);
}

void readPosition(const ktDictionary& d, const char16_t* key, float& field) {
    // An infinite position is ignored and the old one kept, whereas a finite one that is too far
    // out is pulled back to the limit.
    if (readFinite(d, key, field))
        field = std::clamp(field, -kFarthestPosition, kFarthestPosition);
}

// The number kinds of the values: real, signed, unsigned and bool.
void setReal(ktDictionary& d, const char16_t* key, float value) {
    P::writeFloat(d, key, value);
}
void setSigned(ktDictionary& d, const char16_t* key, int32_t value) {
    P::writeInt(d, key, value);
}
void setUnsigned(ktDictionary& d, const char16_t* key, uint32_t value) {
    P::writeUnsigned(d, key, value);
}
void setBool(ktDictionary& d, const char16_t* key, bool value) {
    P::writeBool(d, key, value);
}

// The brush snapshot of a down event.
ktDictionary* writeBrush(const TpBrushParameters& p, const ktColor& color) {
    // The keys written here are the ones `readBrush` looks up, so a new field has to be added to
    // both. The caller receives a reference and must release it, as `getValues` of the down event
    // does.
    ktDictionary* d = P::startDictionary(nullptr);
    setReal(*d, K::red, color.red);
    setReal(*d, K::green, color.green);
    setReal(*d, K::blue, color.blue);
    setReal(*d, K::alpha, color.alpha);
    setReal(*d, K::spacingBias, p.spacingBias);
    setReal(*d, K::spacingNoise, p.spacingNoise);
    setReal(*d, K::rotationJitter, p.rotationJitter);
    setBool(*d, K::useMarkerBlend, p.useMarkerBlend);
    setBool(*d, K::useStrokeTimer, p.useStrokeTimer);
    setBool(*d, K::rotateToStroke, p.rotateToStroke);
    setBool(*d, K::scaleSaturation, p.scaleSaturation);
    setSigned(*d, K::profile, p.profile);
    setSigned(*d, K::stampBlendStyle, p.stampBlendStyle);
    setReal(*d, K::colorJitterH, p.colorJitterH);
    setReal(*d, K::colorJitterS, p.colorJitterS);
    setReal(*d, K::colorJitterL, p.colorJitterL);
    setReal(*d, K::minRadius, p.minRadius);
    setReal(*d, K::maxRadius, p.maxRadius);
    setReal(*d, K::minOpacity, p.minOpacity);
    setReal(*d, K::maxOpacity, p.maxOpacity);
    setReal(*d, K::squish, p.squish);
    setReal(*d, K::angle, p.angle);
    setReal(*d, K::paintOpacity, p.paintOpacity);
    setBool(*d, K::smear, p.smear);
    setReal(*d, K::wetness, p.wetness);
    setReal(*d, K::strength, p.strength);
    setReal(*d, K::blending, p.blending);
    setSigned(*d, K::mediaType, p.mediaType);
    // Written as unsigned and cast back in `readBrush`, which carries negative ids through: -1 is
    // stored as 4294967295 and read as -1 again.
    setUnsigned(*d, K::cmdId, static_cast<uint32_t>(p.cmdId));

    ktDictionary* subParameters = new ktDictionary;
    int32_t number = 0;
    for (auto it = p.metaParameters.begin(); it != p.metaParameters.end(); ++it) {
        const TpBrushMetaParameter& meta = it.value();
        auto* entry = new ktDictionary;
        entry->set(K::metaName, new ktStringValue(it.key()));
        setReal(*entry, K::metaValue, meta.value);
        setReal(*entry, K::metaMinValue, meta.minValue);
        setReal(*entry, K::metaMaxValue, meta.maxValue);
        setReal(*entry, K::metaStepValue, meta.stepValue);
        IString key;
        // Numbering starts at 1, since the number is raised before the key is formatted;
        // `readBrush` builds its keys the same way.
        key.format(K::subParameterFormat, ++number);
        subParameters->set(key, entry);
    }
    d->set(K::subParameters, subParameters);
    // The stored count is one more than the number of entries, an exclusive upper bound for the
    // reader: three parameters have the keys 1 to 3 and the count 4.
    setSigned(*d, K::subParameterCount, number + 1);

    // Name and icon go in as a pair when either is set, so one of them may be stored as an empty
    // string.
    if (!p.personalizedName.isEmpty() || !p.personalizedIcon.isEmpty()) {
        d->set(K::personalizedName, new ktStringValue(p.personalizedName));
        d->set(K::personalizedIcon, new ktStringValue(p.personalizedIcon));
        setBool(*d, K::useTextureIcon, p.useTextureIcon);
    }
    // The type says how the named texture is used, so without a name neither is written.
    if (!p.customBrushName.isEmpty()) {
        d->set(K::customBrushType, new ktStringValue(p.customBrushType));
        d->set(K::customBrushName, new ktStringValue(p.customBrushName));
    }
    return d;
}

// Lays the recorded brush over the set and colour passed in. For a down event these are the
// snapshot taken when it was constructed, so a number absent from an incomplete recording comes
// from the brush current at that time.
void readBrush(const ktDictionary& d, TpBrushParameters& p, ktColor& color) {
    // The components start from the present colour, so one that is missing or not finite keeps its
    // value while the others change.
    float r = color.red, g = color.green, b = color.blue, a = color.alpha;
    (void)readFinite(d, K::red, r);
    (void)readFinite(d, K::green, g);
    (void)readFinite(d, K::blue, b);
    (void)readFinite(d, K::alpha, a);
    color.set(r, g, b, a);
    (void)readFinite(d, K::spacingBias, p.spacingBias);
    (void)readFinite(d, K::spacingNoise, p.spacingNoise);
    (void)readFinite(d, K::rotationJitter, p.rotationJitter);
    (void)P::readBool(d, K::useMarkerBlend, p.useMarkerBlend);
    (void)P::readBool(d, K::useStrokeTimer, p.useStrokeTimer);
    (void)P::readBool(d, K::rotateToStroke, p.rotateToStroke);
    (void)P::readBool(d, K::scaleSaturation, p.scaleSaturation);
    (void)P::readInt(d, K::profile, p.profile);
    (void)P::readInt(d, K::stampBlendStyle, p.stampBlendStyle);
    (void)readFinite(d, K::colorJitterH, p.colorJitterH);
    (void)readFinite(d, K::colorJitterS, p.colorJitterS);
    (void)readFinite(d, K::colorJitterL, p.colorJitterL);
    (void)readFinite(d, K::minRadius, p.minRadius);
    (void)readFinite(d, K::maxRadius, p.maxRadius);
    (void)readFinite(d, K::minOpacity, p.minOpacity);
    (void)readFinite(d, K::maxOpacity, p.maxOpacity);
    (void)readFinite(d, K::squish, p.squish);
    (void)readFinite(d, K::angle, p.angle);
    (void)readFinite(d, K::paintOpacity, p.paintOpacity);
    (void)P::readBool(d, K::smear, p.smear);
    (void)readFinite(d, K::wetness, p.wetness);
    (void)readFinite(d, K::strength, p.strength);
    (void)readFinite(d, K::blending, p.blending);
    // Runs whether or not the radii were in the dictionary; a recorded radius of 1000 becomes 255
    // and a negative one 0.
    p.minRadius = std::clamp(p.minRadius, 0.0f, kLargestRadius);
    p.maxRadius = std::clamp(p.maxRadius, 0.0f, kLargestRadius);
    (void)P::readInt(d, K::mediaType, p.mediaType);
    uint32_t command = static_cast<uint32_t>(p.cmdId);
    if (P::readUnsigned(d, K::cmdId, command))
        p.cmdId = static_cast<int32_t>(command);

    // Entries 1 .. Count - 1; one that is not all there is passed over.
    const ktDictionary* subParameters = d.getDictionary(K::subParameters);
    const ktNumberValue* count = d.getNumber(K::subParameterCount);
    if (subParameters && count) {
        // "Count" comes from the recording: never look past the entries
        // that are there (a huge count would spin for minutes).
        const int32_t entries = std::min(count->asInt(), subParameters->count() + 1);
        // With three entries and a count of a million the bound is 4, so the keys 1 to 3 are
        // tried. A count of 1 or less, negative ones included, reads nothing.
        for (int32_t i = 1; i < entries; ++i) {
            IString key;
            key.format(K::subParameterFormat, i);
            const ktDictionary* entry = subParameters->getDictionary(key);
            // An incomplete entry does not end the loop; the numbers after it are still tried.
            if (!entry || !entry->contains(K::metaName))
                continue;
            TpBrushMetaParameter meta;
            const ktNumberValue* value = entry->getNumber(K::metaValue);
            const ktNumberValue* low = entry->getNumber(K::metaMinValue);
            const ktNumberValue* high = entry->getNumber(K::metaMaxValue);
            const ktNumberValue* step = entry->getNumber(K::metaStepValue);
            // The four numbers are fetched before one is used, so a parameter does not enter the
            // set with part of its range left at defaults.
            if (!value || !low || !high || !step)
                continue;
            meta.value = value->asFloat();
            meta.minValue = low->asFloat();
            meta.maxValue = high->asFloat();
            meta.stepValue = step->asFloat();
            // Keyed by name: a recorded parameter replaces the one of that name in the set,
            // parameters the recording does not mention stay, and of two entries with the same
            // name the later wins.
            p.metaParameters[entry->getString(K::metaName)] = meta;
        }
        (void)limitMetaParameters(p);
    }

    // Unlike the numbers, the four strings are assigned without asking whether they are present. A
    // texture or name from the starting snapshot therefore does not carry over into a brush
    // recorded without one.
    p.personalizedName = d.getString(K::personalizedName);
    p.personalizedIcon = d.getString(K::personalizedIcon);
    (void)P::readBool(d, K::useTextureIcon, p.useTextureIcon);
    p.customBrushType = d.getString(K::customBrushType);
    p.customBrushName = d.getString(K::customBrushName);
}

// The colour of the paint parameters, which the brush tool sets before
// every stroke and every hover preview.
ktColor paintManagerColor() {
    return thePaintManager().getPaintParams()->color;
}

} // namespace

// Down ---------------------------------------------------------------------------

TpStrokeDownEvent::TpStrokeDownEvent()
    : parameters_(currentBrushParameters()), color_(paintManagerColor()) {}

// Brush and colour are copied at construction, so choosing another brush later does not change
// this event. The colour comes from the paint manager and not from the brush selection, which
// means it has to be set there before the event is made.
TpStrokeDownEvent::TpStrokeDownEvent(float x, float y, uint32_t flags)
    : x_(x), y_(y), flags_(flags), parameters_(currentBrushParameters()),
      color_(paintManagerColor()) {}

TpStrokeDownEvent::~TpStrokeDownEvent() = default;

void TpStrokeDownEvent::print(ktDebugTools::ktDebugOutput& output) const {
    output.print("\tStroke Down{ x=%f, y=%f, time=%f }\n", static_cast<double>(x_),
                 static_cast<double>(y_), static_cast<double>(timeStamp_));
}

ktDictionary* TpStrokeDownEvent::getValues() const {
    ktDictionary* values = P::startDictionary(nullptr);
    // Position and time are stored as real numbers here, in contrast to the fixed-point integers
    // of the point event.
    setReal(*values, u"x", x_);
    setReal(*values, u"y", y_);
    setUnsigned(*values, u"flags", flags_);
    setReal(*values, u"timeStamp", timeStamp_);
    ktDictionary* brush = writeBrush(parameters_, color_);
    values->set(u"parameters", brush);
    // `values` now holds the brush dictionary, so the reference obtained from `writeBrush` is
    // given up; the one to `values` passes to the caller.
    brush->unref();
    return values;
}

// Values are taken over one by one: a null dictionary changes nothing, and a partial one changes
// the fields it has.
void TpStrokeDownEvent::setValues(ktDictionary* values) {
    if (!values)
        return;
    readPosition(*values, u"x", x_);
    readPosition(*values, u"y", y_);
    if (ktNumberValue* n = values->getNumber(u"flags"))
        flags_ = n->asUInt();
    (void)readFinite(values->getNumber(u"timeStamp"), timeStamp_);
    // Without a brush dictionary the event keeps the whole snapshot it was constructed with.
    if (const ktDictionary* brush = values->getDictionary(u"parameters"))
        readBrush(*brush, parameters_, color_);
}

// Delta --------------------------------------------------------------------------

TpStrokeDeltaEvent::TpStrokeDeltaEvent(int dx, int dy, float pressure, int dt)
    : dx_(static_cast<int16_t>(dx)), dy_(static_cast<int16_t>(dy)),
      pressure_(pressureToCode(pressure)), dt_(static_cast<uint16_t>(dt)) {}

TpStrokeDeltaEvent::~TpStrokeDeltaEvent() = default;

void TpStrokeDeltaEvent::print(ktDebugTools::ktDebugOutput& output) const {
    // The pressure code is turned back into a share of 1 for display, while dx and dy are shown as
    // the stored 1/256 units.
    output.print("\tTpStrokeDeltaEvent{ dx=%d, dy=%d, pressure=%f dt=%d}\n", dx_, dy_,
                 static_cast<double>(pressure_ / 65535.0f), dt_);
}

ktDictionary* TpStrokeDeltaEvent::getValues() const {
    ktDictionary* values = P::startDictionary(nullptr);
    // The stored integers are written as they are, so no rounding creeps in over a long chain of
    // deltas. A dx of 128 is half a unit of position; being 16 bits wide, one delta reaches just
    // under 128 units either way.
    setSigned(*values, u"dx", dx_);
    setSigned(*values, u"dy", dy_);
    setUnsigned(*values, u"pressure", pressure_);
    setUnsigned(*values, u"dt", dt_);
    return values;
}

void TpStrokeDeltaEvent::setValues(ktDictionary* values) {
    if (!values)
        return;
    // The number is read back at the field's own 16-bit width, the range a delta can hold.
    if (ktNumberValue* n = values->getNumber(u"dx"))
        dx_ = n->asShort();
    if (ktNumberValue* n = values->getNumber(u"dy"))
        dy_ = n->asShort();
    if (ktNumberValue* n = values->getNumber(u"pressure"))
        pressure_ = n->asUShort();
    if (ktNumberValue* n = values->getNumber(u"dt"))
        dt_ = n->asUShort();
}

// Point ----------------------------------------------------------------------------

TpStrokePointEvent::TpStrokePointEvent(float x, float y, float pressure) {
    // The time starts at 0; a caller that has one sets it with `setTimeStamp` or uses `setPoint`
    // itself.
    setPoint(x, y, pressure, 0.0);
}

TpStrokePointEvent::~TpStrokePointEvent() = default;

void TpStrokePointEvent::print(ktDebugTools::ktDebugOutput& output) const {
    // Dividing by 256 shows the position in the units the constructor takes: a stored 2688 prints
    // as 10.5.
    output.print("\tTpStrokePointEvent{ x=%f, y=%f, pressure=%f time=%d}\n", x_ / 256.0, y_ / 256.0,
                 static_cast<double>(pressure_ / 65535.0f), static_cast<int>(timeMs_));
}

ktDictionary* TpStrokePointEvent::getValues() const {
    ktDictionary* values = P::startDictionary(nullptr);
    // Position and pressure are stored as their integer codes, so 10.5 is written as 2688;
    // `setValues` takes them back without scaling. The time alone is converted, to seconds.
    setSigned(*values, u"x", x_);
    setSigned(*values, u"y", y_);
    setUnsigned(*values, u"pressure", pressure_);
    // In double precision: the milliseconds read back exactly.
    values->set(u"timeStamp", new ktNumberValue(timeStamp()));
    return values;
}

void TpStrokePointEvent::setValues(ktDictionary* values) {
    if (!values)
        return;
    if (ktNumberValue* n = values->getNumber(u"x"))
        x_ = n->asInt();
    if (ktNumberValue* n = values->getNumber(u"y"))
        y_ = n->asInt();
    if (ktNumberValue* n = values->getNumber(u"pressure"))
        pressure_ = n->asUShort();
    // Goes through the setter because the dictionary holds seconds and the field milliseconds.
    if (ktNumberValue* n = values->getNumber(u"timeStamp"))
        setTimeStamp(n->asDouble());
}

void TpStrokePointEvent::setTimeStamp(double seconds) {
    timeMs_ = milliseconds(seconds);
}

double TpStrokePointEvent::timeStamp() const {
    // The float 0.001f is slightly more than 0.001, and that surplus matters because
    // `milliseconds` truncates. 7 ms becomes 0.00700000033 s, then 7.00000033, and is cut back to
    // 7; a factor slightly too small would give 6. This holds while the surplus stays under one
    // millisecond.
    return static_cast<double>(timeMs_) * static_cast<double>(0.001f);
}

void TpStrokePointEvent::setPoint(float x, float y, float pressure, double seconds) {
    // The real coordinates are truncated to 1/256 units and limited to 32 bits here; pressure and
    // time are passed on unconverted for `setFixedPoint` to encode.
    setFixedPoint(toFixed(x), toFixed(y), pressure, seconds);
}

// For callers that already have 1/256 units: the position is stored untouched, whereas pressure
// and seconds are still expected as real numbers.
void TpStrokePointEvent::setFixedPoint(int32_t x, int32_t y, float pressure, double seconds) {
    x_ = x;
    y_ = y;
    pressure_ = pressureToCode(pressure);
    timeMs_ = milliseconds(seconds);
}

// Moves this point on to the next sample. Position and time are added, but the pressure is
// replaced, since a delta carries the full pressure code and not a difference. From x 2688 (10.5)
// at 100 ms, a delta with dx 128 and dt 8 leads to 2816 (11.0) at 108 ms. Each step builds on the
// one before, so a skipped delta would shift the points after it.
void TpStrokePointEvent::addDelta(const TpStrokeDeltaEvent& delta) {
    x_ += delta.dx();
    y_ += delta.dy();
    timeMs_ += delta.dt();
    pressure_ = delta.pressureCode();
}

// Leaves the pressure as it is, which for a preview point constructed from a position is 0.
void TpStrokePointEvent::addPreviewDelta(const TpPreviewDeltaEvent& delta) {
    x_ += delta.dx();
    y_ += delta.dy();
    timeMs_ += delta.dt();
}

// Preview point -----------------------------------------------------------------------

TpPreviewPointEvent::TpPreviewPointEvent(float x, float y) : TpStrokePointEvent(x, y, 0.0f) {}

TpPreviewPointEvent::~TpPreviewPointEvent() = default;

void TpPreviewPointEvent::print(ktDebugTools::ktDebugOutput& output) const {
    // Pressure is left out of the line; position and time are read from the fields inherited from
    // the point event.
    output.print("\tTpPreviewPointEvent{ x=%f, y=%f, time=%d}\n", x_ / 256.0, y_ / 256.0,
                 static_cast<int>(timeMs_));
}

// Up ------------------------------------------------------------------------------

TpStrokeUpEvent::TpStrokeUpEvent(float x, float y) : x_(x), y_(y) {}

TpStrokeUpEvent::~TpStrokeUpEvent() = default;

void TpStrokeUpEvent::print(ktDebugTools::ktDebugOutput& output) const {
    output.print("\tStroke Up{ x=%f, y=%f, time=%f }\n", static_cast<double>(x_),
                 static_cast<double>(y_), static_cast<double>(timeStamp_));
}

// An up event holds no brush; the down event that opened the stroke carries it.
ktDictionary* TpStrokeUpEvent::getValues() const {
    ktDictionary* values = P::startDictionary(nullptr);
    setReal(*values, u"x", x_);
    setReal(*values, u"y", y_);
    setReal(*values, u"timeStamp", timeStamp_);
    return values;
}

void TpStrokeUpEvent::setValues(ktDictionary* values) {
    if (!values)
        return;
    // Limited in the same way as the position of a down event, so a recorded end point also fits
    // the fixed-point range.
    readPosition(*values, u"x", x_);
    readPosition(*values, u"y", y_);
    (void)readFinite(values->getNumber(u"timeStamp"), timeStamp_);
}

// Registration ------------------------------------------------------------------------

void registerStrokeEvents() {
    (void)TpEventFactory::registerEventClass(
        TpStrokeDeltaEvent::kTypeId, []() -> ktActionEvent* { return new TpStrokeDeltaEvent; });
    (void)TpEventFactory::registerEventClass(
        TpStrokePointEvent::kTypeId, []() -> ktActionEvent* { return new TpStrokePointEvent; });
    (void)TpEventFactory::registerEventClass(
        TpPreviewPointEvent::kTypeId, []() -> ktActionEvent* { return new TpPreviewPointEvent; });
    (void)TpEventFactory::registerEventClass(
        TpStrokeDownEvent::kTypeId, []() -> ktActionEvent* { return new TpStrokeDownEvent; });
    (void)TpEventFactory::registerEventClass(
        TpStrokeUpEvent::kTypeId, []() -> ktActionEvent* { return new TpStrokeUpEvent; });
}
