/*
 * Checks that stroke events keep their positions, pressures, times and brush settings when they
 * are built, changed, written to a dictionary, read back and printed. Most tests follow one path:
 * make an event, take its dictionary with getValues(), feed that or a hand-built dictionary to
 * setValues() of a second event, and compare the two. A down event copies the current brush and
 * paint colour when it is constructed, and both are process-wide. Tests therefore set them before
 * making the event, and those that change the brush put template 1 back before they end.
 */
#include "Application/BrushTool/TpStrokeEvents.h"

#include "Application/Actions/TpEventFactory.h"
#include "Application/Actions/TpPreviewDeltaEvent.h"
#include "Application/BrushTool/TpBrushSelection.h"

#include "Components/Base/OS/ktDebugOutput.h"
#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Values/ktNumberValue.h"
#include "Components/Base/Values/ktStringValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

using ktString::IString;
namespace K = TpBrushParameterKeys;

namespace {

/// A dictionary reference released at the end of the scope.
struct Values {
    // Takes over a reference the caller already holds and adds none, so it fits the result of
    // getValues(). Without an argument it makes an empty dictionary with one reference.
    explicit Values(ktDictionary* given = nullptr) : d(given ? given : fresh()) {}
    // Gives back just the one reference held here. A dictionary nested in another one is released
    // this way too, so the tests rely on the outer dictionary holding its own reference.
    ~Values() { d->unref(); }
    static ktDictionary* fresh() {
        auto* dictionary = new ktDictionary;
        dictionary->ref();
        return dictionary;
    }
    ktDictionary* d;
};

} // namespace

TEST(TpStrokePointEvent, PositionsPressuresAndTimesAsStored) {
    const struct {
        // Positions are stored in 1/256 pixel and cut toward zero: 1.999 * 256 = 511.744 gives
        // 511, and -0.001 * 256 = -0.256 gives 0, where rounding down would give -1.
        float x;
        int32_t fixed;
    } positions[] = {{-0.75f, -192}, {-0.001f, 0}, {1.999f, 511}, {0.0f, 0}, {100.5f, 25728}};
    for (const auto& c : positions) {
        SCOPED_TRACE(c.x);
        TpStrokePointEvent point(c.x, c.x, 0.0f);
        EXPECT_EQ(point.x(), c.fixed);
        EXPECT_EQ(point.y(), c.fixed);
    }
    EXPECT_EQ(TpStrokePointEvent(0, 0, 1.0f).pressureCode(), 65535);
    // The code is the pressure times 65535 with the fraction dropped: 0.5 gives 32767.5, stored as
    // 32767.
    EXPECT_EQ(TpStrokePointEvent(0, 0, 0.5f).pressureCode(), 32767);

    TpStrokePointEvent timed;
    // Seconds become whole milliseconds, so 1234.5 ms is stored as 1234.
    timed.setTimeStamp(1.2345);
    EXPECT_EQ(timed.timeMs(), 1234u);
    // The way back multiplies by the float 0.001f widened to double, which is not exactly 0.001.
    // The exact comparison holds only because the expected value is computed the same way.
    EXPECT_EQ(timed.timeStamp(), 1234 * static_cast<double>(0.001f));
    Values written(timed.getValues());
    TpStrokePointEvent read;
    read.setValues(written.d);
    EXPECT_EQ(read.timeMs(), 1234u);

    // This is 4294967296 ms, exactly 2^32, the first time that no longer fits the 32-bit field.
    timed.setTimeStamp(4294967.296);
    EXPECT_EQ(timed.timeMs(), 0u); // wraps modulo 2^32
    timed.setTimeStamp(4294967.297);
    EXPECT_EQ(timed.timeMs(), 1u);
}

TEST(TpStrokePointEvent, DeltasMoveTheDecodedPoint) {
    TpStrokePointEvent point;
    // The coordinates here are already in 1/256 pixel and are not scaled again; the time is still
    // in seconds, so 2.0 becomes 2000 ms.
    point.setFixedPoint(1000, -1000, 0.25f, 2.0);
    // Offsets and time are added: 1000 - 256 = 744, -1000 + 512 = -488 and 2000 + 16 = 2016 ms.
    // The pressure ends at the delta's 65535, whatever the point had before.
    point.addDelta(TpStrokeDeltaEvent(-256, 512, 1.0f, 16));
    EXPECT_EQ(point.x(), 744);
    EXPECT_EQ(point.y(), -488);
    EXPECT_EQ(point.pressureCode(), 65535);
    EXPECT_EQ(point.timeMs(), 2016u);
    point.addPreviewDelta(TpPreviewDeltaEvent(1, 2, 4));
    EXPECT_EQ(point.x(), 745);
    EXPECT_EQ(point.y(), -486);
    EXPECT_EQ(point.pressureCode(), 65535); // a preview delta has no pressure
    EXPECT_EQ(point.timeMs(), 2020u);
}

TEST(TpStrokeDeltaEvent, ReadingClampsAndKeepsMissingFields) {
    Values values;
    // The offsets are 16-bit, so 40000 must stop at 32767 and not wrap to a negative step. The
    // negative dt stops at 0, which keeps time from running backwards.
    values.d->set(u"dx", new ktNumberValue(int32_t(40000)));
    values.d->set(u"dy", new ktNumberValue(int32_t(-40000)));
    values.d->set(u"dt", new ktNumberValue(int32_t(-5)));
    TpStrokeDeltaEvent delta;
    delta.setValues(values.d);
    EXPECT_EQ(delta.dx(), 32767);
    EXPECT_EQ(delta.dy(), -32768);
    EXPECT_EQ(delta.dt(), 0);
    // The dictionary has no pressure entry, so the default of the new event stays.
    EXPECT_EQ(delta.pressureCode(), 0);

    // Deltas carry only a time difference; setting an absolute time on either kind leaves
    // timeStamp() at 0.
    delta.setTimeStamp(3.0);
    EXPECT_EQ(delta.timeStamp(), 0.0);
    TpPreviewDeltaEvent preview(1, 1, 1);
    preview.setTimeStamp(3.0);
    EXPECT_EQ(preview.timeStamp(), 0.0);

    // Unlike reading, which clamps, the constructor wraps dt: 70000 - 65536 = 4464, and that value
    // then survives the round trip.
    TpStrokeDeltaEvent full(-3, 4, 0.5f, 70000); // dt narrowed to 16 bits
    Values written(full.getValues());
    TpStrokeDeltaEvent read;
    read.setValues(written.d);
    EXPECT_EQ(read.dx(), -3);
    EXPECT_EQ(read.dy(), 4);
    EXPECT_EQ(read.pressureCode(), 32767);
    EXPECT_EQ(read.dt(), static_cast<uint16_t>(70000));
}

TEST(TpStrokeDownEvent, SnapshotsTheBrushAndRoundTripsIt) {
    TpBrushParameters brush = brushTemplate(1);
    brush.maxRadius = 12.5f;
    brush.smear = true;
    // The four numbers are value, minimum, maximum and step, in that order.
    brush.metaParameters[IString(u"size")] = TpBrushMetaParameter{12.5f, 1.0f, 50.0f, 0.5f};
    brush.metaParameters[IString(u"opacity")] = TpBrushMetaParameter{0.5f, 0.0f, 1.0f, 0.1f};
    brush.metaParameters[IString(u"flow")] = TpBrushMetaParameter{0.25f, 0.0f, 1.0f, 0.05f};
    brush.customBrushName = IString(u"grain");
    brush.customBrushType = IString(u"texture");
    // Must come before the down event is made, since its constructor takes the snapshot.
    setCurrentBrushParameters(brush);
    setCurrentPaintColor(ktColor(1.0f, 0.0f, 0.25f, 1.0f));

    TpStrokeDownEvent down(10.5f, -2.0f, 1);
    down.setTimeStamp(0.5);
    Values written(down.getValues());
    ktDictionary* snapshot = written.d->getDictionary(u"parameters");
    ASSERT_NE(snapshot, nullptr);
    // The stored count is one more than the number of entries: three meta parameters give 4, and
    // the entries are numbered from Parameter1 to Parameter3.
    EXPECT_EQ(snapshot->getNumber(K::subParameterCount)->asInt(), 4);
    EXPECT_NE(snapshot->getDictionary(K::subParameters)->getDictionary(u"Parameter3"), nullptr);
    EXPECT_FALSE(snapshot->contains(K::personalizedName));
    EXPECT_FALSE(snapshot->contains(K::personalizedIcon));
    EXPECT_FALSE(snapshot->contains(K::useTextureIcon));
    EXPECT_TRUE(snapshot->contains(K::customBrushName));

    // Read into an event made while another brush is current.
    setCurrentBrushParameters(brushTemplate(1));
    setCurrentPaintColor(ktColor(0, 0, 0, 1));
    TpStrokeDownEvent read;
    // Shows that the new event starts from the template now current, so the 12.5 expected after
    // setValues() can only come from the dictionary.
    EXPECT_FLOAT_EQ(read.parameters().maxRadius, 1.7f);
    read.setValues(written.d);
    EXPECT_FLOAT_EQ(read.x(), 10.5f);
    EXPECT_FLOAT_EQ(read.y(), -2.0f);
    EXPECT_EQ(read.flags(), 1u);
    EXPECT_FLOAT_EQ(static_cast<float>(read.timeStamp()), 0.5f);
    EXPECT_FLOAT_EQ(read.parameters().maxRadius, 12.5f);
    EXPECT_TRUE(read.parameters().smear);
    EXPECT_EQ(read.parameters().metaParameters.size(), 3);
    TpBrushParameters readBrush = read.parameters();
    EXPECT_FLOAT_EQ(readBrush.metaParameters[IString(u"flow")].stepValue, 0.05f);
    EXPECT_EQ(std::string(read.parameters().customBrushName.asUTF8()), "grain");
    EXPECT_FLOAT_EQ(read.color().red, 1.0f);
    EXPECT_FLOAT_EQ(read.color().blue, 0.25f);
}

TEST(TpStrokeDownEvent, AbsentPersonalisationEmptiesTheTextsAndKeepsTheIconChoice) {
    TpBrushParameters named = brushTemplate(1);
    named.personalizedName = IString(u"Mine");
    named.personalizedIcon = IString(u"mine.png");
    named.useTextureIcon = false;
    setCurrentBrushParameters(named);
    TpStrokeDownEvent event; // snapshot with the personalisation

    Values values;
    Values brush;
    // A count of 1 stands for no entries, and the personalisation keys are left out on purpose.
    brush.d->set(K::subParameterCount, new ktNumberValue(int32_t(1)));
    values.d->set(u"parameters", brush.d);
    event.setValues(values.d);
    EXPECT_TRUE(event.parameters().personalizedName.isEmpty());
    EXPECT_TRUE(event.parameters().personalizedIcon.isEmpty());
    // The false comes from the snapshot taken at construction; a missing key leaves the flag
    // alone, while the two missing texts are emptied.
    EXPECT_FALSE(event.parameters().useTextureIcon);

    // A snapshot whose numbered entries are not all there reads what is.
    Values partial;
    Values sub;
    Values entry;
    // The entry has a value but no name, minimum, maximum or step. With the count of 3, Parameter1
    // is incomplete and Parameter2 is absent, so nothing is taken over.
    entry.d->set(K::metaValue, new ktNumberValue(1.0));
    sub.d->set(u"Parameter1", entry.d);
    partial.d->set(K::subParameters, sub.d);
    partial.d->set(K::subParameterCount, new ktNumberValue(int32_t(3)));
    Values outer;
    outer.d->set(u"parameters", partial.d);
    TpStrokeDownEvent tolerant;
    tolerant.setValues(outer.d);
    EXPECT_EQ(tolerant.parameters().metaParameters.size(), 0);
    // Later tests would otherwise snapshot the personalised brush.
    setCurrentBrushParameters(brushTemplate(1));
}

TEST(TpStrokeDownEvent, TheCountOfARecordingReadsOnlyTheEntriesThere) {
    // Only Parameter1 exists. A count of 2 covers it, 1 covers nothing, and zero or negative
    // counts read nothing. INT32_MAX still yields the one entry there.
    const struct {
        int32_t count;
        int32_t read;
    } cases[] = {{2, 1}, {1, 0}, {0, 0}, {-5, 0}, {INT32_MAX, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        Values entry;
        entry.d->set(K::metaName, new ktStringValue(IString(u"size")));
        for (const char16_t* key :
             {K::metaValue, K::metaMinValue, K::metaMaxValue, K::metaStepValue})
            entry.d->set(key, new ktNumberValue(1.0));
        Values sub;
        sub.d->set(u"Parameter1", entry.d);
        Values brush;
        brush.d->set(K::subParameters, sub.d);
        brush.d->set(K::subParameterCount, new ktNumberValue(c.count));
        Values outer;
        outer.d->set(u"parameters", brush.d);
        TpStrokeDownEvent event;
        event.setValues(outer.d); // a huge count must not loop through it
        EXPECT_EQ(event.parameters().metaParameters.size(), c.read);
    }
    setCurrentBrushParameters(brushTemplate(1));
}

TEST(TpStrokeEvents, TheFactoryBuildsThemOnceRegistered) {
    // The factory can be asked for these ids only after this call.
    registerStrokeEvents();
    const struct {
        uint16_t id;
        const char* name;
        bool preview;
    } cases[] = {{28, "StrokeDelta", false},
                 {29, "StrokePoint", false},
                 {31, "PreviewPoint", true},
                 {37, "StrokeDown", false},
                 {38, "StrokeUp", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The caller owns what create() returns, hence the unique_ptr.
        std::unique_ptr<ktActionEvent> event(eventFactory().create(c.id));
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->typeId(), c.id);
        EXPECT_STREQ(event->name(), c.name);
        EXPECT_EQ(event->isPreview(), c.preview);
    }
}

TEST(TpStrokeDownEvent, ValuesNoBrushCanPaintAreKeptInBounds) {
    TpStrokeDownEvent down(5.0f, 6.0f, 0);
    // Starts from a complete, valid dictionary and then spoils single values, so each expectation
    // below depends on one bad number.
    Values values(down.getValues());
    ktDictionary* brush = values.d->getDictionary(u"parameters");
    ASSERT_NE(brush, nullptr);
    brush->set(K::maxRadius, new ktNumberValue(1.0e7));
    brush->set(K::minRadius, new ktNumberValue(-3.0));
    brush->set(K::angle, new ktNumberValue(std::nan("")));
    values.d->set(u"x", new ktNumberValue(std::numeric_limits<double>::infinity()));
    values.d->set(u"y", new ktNumberValue(-1.0e30));
    values.d->set(u"timeStamp", new ktNumberValue(std::nan("")));

    TpStrokeDownEvent read;
    read.setValues(values.d);
    // Finite values out of range are moved to the nearest bound: 1.0e7 to 255 and -3 to 0. Values
    // that are not finite are skipped, and the field keeps what the new event had.
    EXPECT_EQ(read.parameters().maxRadius, 255.0f);
    EXPECT_EQ(read.parameters().minRadius, 0.0f);
    EXPECT_EQ(read.parameters().angle, currentBrushParameters().angle); // passed over
    EXPECT_EQ(read.x(), 0.0f);                                          // passed over
    // The bound is 2^23 - 1 pixels; times 256 that is 2147483392, which still fits a signed 32-bit
    // position.
    EXPECT_EQ(read.y(), -8388607.0f);
    EXPECT_EQ(read.timeStamp(), 0.0);
}

namespace {

/// What `print` writes for the event through a channel, enabled or not,
/// read back from the channel's file.
std::string strokeTraceOf(const ktActionEvent& event, bool enabled = true) {
    // The process id keeps test processes running side by side from sharing a file.
    const std::string path = testing::TempDir() + "stroke_trace_" + std::to_string(::getpid());
    {
        // The inner block ends the channel's life before the file is opened for reading.
        ktDebugTools::ktDebugOutput output("test", path.c_str());
        output.setEnabled(enabled);
        event.print(output);
    }
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    // Calls within one process reuse the same path, so the file is removed to give the next call a
    // clean start.
    std::remove(path.c_str());
    return text.str();
}

} // namespace

TEST(TpStrokeEvents, TraceLinesShowTheStoredValues) {
    TpStrokeDownEvent down(10.5f, -2.0f, 1);
    down.setTimeStamp(0.25);
    TpStrokeUpEvent up(3.25f, 4.0f);
    up.setTimeStamp(1.5);
    // Positions of points print as stored: truncated to 1/256 pixel.
    TpStrokePointEvent point(-0.75f, 1.999f, 0.5f);
    // Points print whole milliseconds (1234), while down and up events print seconds. The preview
    // time of 0.0109 s is 10.9 ms and prints as 10.
    point.setTimeStamp(1.2345);
    TpPreviewPointEvent preview(2.5f, -0.001f);
    preview.setTimeStamp(0.0109);
    const TpStrokeDeltaEvent fullDelta(-256, 512, 1.0f, 16);
    const TpStrokeDeltaEvent halfDelta(3, -4, 0.5f, 0);
    const struct {
        const char* what;
        // The table holds references, so the events above must live until the loop is done.
        const ktActionEvent& event;
        // The fractions show the stored codes: 511 / 256 = 1.996094 and 32767 / 65535 = 0.499992.
        // The preview's -0.001 is stored as 0 and prints without a minus sign.
        const char* line;
    } cases[] = {
        {"down", down, "\tStroke Down{ x=10.500000, y=-2.000000, time=0.250000 }\n"},
        {"up", up, "\tStroke Up{ x=3.250000, y=4.000000, time=1.500000 }\n"},
        {"full pressure delta", fullDelta,
         "\tTpStrokeDeltaEvent{ dx=-256, dy=512, pressure=1.000000 dt=16}\n"},
        {"half pressure delta", halfDelta,
         "\tTpStrokeDeltaEvent{ dx=3, dy=-4, pressure=0.499992 dt=0}\n"},
        {"point", point,
         "\tTpStrokePointEvent{ x=-0.750000, y=1.996094, pressure=0.499992 "
         "time=1234}\n"},
        {"preview point", preview, "\tTpPreviewPointEvent{ x=2.500000, y=0.000000, time=10}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(strokeTraceOf(c.event), c.line);
        // A disabled channel must leave no text; a missing or empty file reads back as an empty
        // string.
        EXPECT_EQ(strokeTraceOf(c.event, false), "");
    }
}

TEST(TpStrokePointEvent, ValuesKeepNegativePositionsAndTheirCodes) {
    const struct {
        const char* what;
        // The extremes must come back exactly. INT32_MAX has no exact float form, so a detour
        // through float pixels would change it.
        int32_t x, y;
        float pressure;
        bool preview;
    } cases[] = {
        {"point left of and below the canvas", -192, -70000, 1.0f, false},
        {"point at the origin", 0, 0, 0.0f, false},
        {"preview far out", INT32_MIN, INT32_MAX, 0.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TpStrokePointEvent> original(c.preview ? new TpPreviewPointEvent
                                                               : new TpStrokePointEvent);
        // 65.536 s is 65536 ms, one more than 16 bits can hold, so a time cut to 16 bits would
        // read back as 0.
        original->setFixedPoint(c.x, c.y, c.pressure, 65.536);
        Values written(original->getValues());
        std::unique_ptr<TpStrokePointEvent> read(c.preview ? new TpPreviewPointEvent
                                                           : new TpStrokePointEvent);
        read->setValues(written.d);
        EXPECT_EQ(read->x(), c.x);
        EXPECT_EQ(read->y(), c.y);
        EXPECT_EQ(read->pressureCode(), original->pressureCode());
        EXPECT_EQ(read->timeMs(), 65536u);
    }
}
