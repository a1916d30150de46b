/*
 * Checks the action events in three respects: their values survive a trip through a dictionary,
 * the event factory maps type ids to classes, and print writes fixed text. The round trip follows
 * one path, from getValues through a new event made by type id to setValues. The factory's
 * registrations are shared by the whole process, so a test that adds an id has to remove it again.
 * Printed text is captured through a temporary trace file.
 */
#include "Application/Actions/TpEventFactory.h"
#include "Application/Actions/TpPreviewDeltaEvent.h"
#include "Application/Actions/TpScrollEvent.h"
#include "Application/Actions/TpSelectEvent.h"
#include "Application/Actions/TpSimpleFloatEvent.h"
#include "Application/Actions/tests/ActionsTestSupport.h"

#include "Components/Base/OS/ktDebugOutput.h"
#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Values/ktNumberValue.h"
#include "Components/Base/Values/ktStringValue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using actionstest::DictionaryRef;

namespace {

// A missing or non-numeric key gives -99999, a value no case below expects, so the comparison
// fails instead of dereferencing null.
double numberAt(const ktDictionary& values, const char16_t* key) {
    const ktNumberValue* n = values.getNumber(key);
    return n ? n->asDouble() : -99999.0;
}

/// What `print` writes for the event, read back from a trace file.
std::string printed(const ktActionEvent& event) {
    // The process id keeps test processes running side by side from sharing a file. Calls within
    // one process reuse the path, which works because each call removes the file at the end.
    const std::string path = testing::TempDir() + "event_trace_" + std::to_string(::getpid());
    {
        // The inner block destroys the output before the file is read, so nothing is left waiting
        // in a buffer.
        ktDebugTools::ktDebugOutput output("test", path.c_str());
        output.setEnabled(true);
        event.print(output);
    }
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    return text.str();
}

} // namespace

TEST(TpActionEvents, ValuesRoundTripPerClass) {
    struct Case {
        const char* what;
        std::function<ktActionEvent*()> make;
        std::vector<std::pair<const char16_t*, double>> values;
        // The time stamp expected in the copy. Every original gets 0.75, but only the scroll event
        // writes a timeStamp key, so the other copies stay at 0.
        double timeStampBack;
    };
    const std::vector<Case> cases = {
        {"scroll",
         [] { return new TpScrollEvent(1, 5, 12.5f); },
         {{u"orientation", 1}, {u"hitPart", 5}, {u"position", 12.5}, {u"timeStamp", 0.75}},
         0.75},
        {"simple float",
         [] { return new TpSimpleFloatEvent(-3, 10.5f, -2.25f); },
         {{u"type", -3}, {u"x", 10.5}, {u"y", -2.25}},
         0.0},
        {"select",
         [] { return new TpSelectEvent(9, 1.0f, 2.0f); },
         {{u"type", 9}, {u"x", 1}, {u"y", 2}},
         0.0},
        {"preview delta",
         [] { return new TpPreviewDeltaEvent(-256, 512, 65535); },
         {{u"dx", -256}, {u"dy", 512}, {u"dt", 65535}},
         0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ktActionEvent> original(c.make());
        original->setTimeStamp(0.75);
        DictionaryRef values(original->getValues());
        ASSERT_NE(values.dictionary, nullptr);
        EXPECT_EQ(values->refCount(), 1);
        // An exact count also catches surplus keys, for instance a timeStamp written by an event
        // that should leave it out.
        EXPECT_EQ(values->count(), static_cast<int32_t>(c.values.size()));
        for (const auto& [key, expected] : c.values)
            EXPECT_DOUBLE_EQ(numberAt(*values.dictionary, key), expected);

        // The new event comes from the type id alone, so its fields hold defaults until setValues
        // fills them.
        std::unique_ptr<ktActionEvent> copy(eventFactory().create(original->typeId()));
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy->name(), original->name());
        copy->setValues(values.dictionary);
        DictionaryRef again(copy->getValues());
        for (const auto& [key, expected] : c.values)
            EXPECT_DOUBLE_EQ(numberAt(*again.dictionary, key), expected);
        EXPECT_DOUBLE_EQ(copy->timeStamp(), c.timeStampBack);
        EXPECT_EQ(copy->isPreview(), original->typeId() == TpPreviewDeltaEvent::kTypeId);
    }
}

TEST(TpActionEvents, ReadingClampsToTheFieldRanges) {
    auto values = new ktDictionary;
    values->ref();
    // Out-of-range numbers must stop at the nearest limit rather than wrap. Cut to 8 bits, 300
    // would become 44, but 127 is expected; in 16 bits, -40000 would become 25536 and -5 would
    // become 65531, where -32768 and 0 are expected.
    values->set(u"type", new ktNumberValue(int32_t{300}));
    values->set(u"dx", new ktNumberValue(int32_t{-40000}));
    values->set(u"dt", new ktNumberValue(int32_t{-5}));
    TpSimpleFloatEvent simple;
    // One dictionary serves both events, since each reads its own keys and ignores the rest.
    simple.setValues(values);
    EXPECT_EQ(simple.type(), 127);
    TpPreviewDeltaEvent delta;
    delta.setValues(values);
    EXPECT_EQ(delta.dx(), -32768);
    EXPECT_EQ(delta.dt(), 0);
    values->unref();
}

TEST(TpActionEvents, MissingKeysKeepTheFields) {
    auto values = new ktDictionary;
    values->ref();
    values->set(u"x", new ktNumberValue(4.0f));
    values->set(u"type", new ktStringValue(u"7"));
    TpSimpleFloatEvent fresh;
    fresh.setValues(values);
    EXPECT_FLOAT_EQ(fresh.x(), 4.0f);
    EXPECT_FLOAT_EQ(fresh.y(), 0.0f);
    EXPECT_EQ(fresh.type(), 0) << "a text is not a number";
    // Starts from fields that are not zero, which shows that missing keys leave the old values in
    // place; the fresh event alone could not tell that from a reset to 0.
    TpSimpleFloatEvent used(1, 2.0f, 3.0f);
    used.setValues(values);
    EXPECT_EQ(used.type(), 1);
    EXPECT_FLOAT_EQ(used.y(), 3.0f);
    values->unref();
}

TEST(TpActionEvents, FactoryKnowsOnlyItsTypeIds) {
    for (uint16_t id : {1, 3, 22, 30}) {
        SCOPED_TRACE(id);
        std::unique_ptr<ktActionEvent> event(eventFactory().create(id));
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->typeId(), id);
    }
    // The stroke events come from the brush tool; until it registers them
    // they are unknown, like every other id.
    for (uint16_t id : {0, 2, 23, 28, 29, 31, 37, 38, 65535}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(eventFactory().create(id), nullptr);
    }
}

TEST(TpActionEvents, StrokeEventsJoinTheFactory) {
    auto makeStroke = []() -> ktActionEvent* { return new TpSimpleFloatEvent(5, 0, 0); };
    // An id the factory already owns is refused, so a later registration cannot replace a built-in
    // class.
    EXPECT_FALSE(TpEventFactory::registerEventClass(22, makeStroke)) << "own ids stay";
    ASSERT_TRUE(TpEventFactory::registerEventClass(37, makeStroke));
    std::unique_ptr<ktActionEvent> made(eventFactory().create(37));
    ASSERT_NE(made, nullptr);
    // A default-made event has type 0, so the 5 proves that makeStroke was the function called.
    EXPECT_EQ(static_cast<TpSimpleFloatEvent*>(made.get())->type(), 5);
    // Registering null removes the entry. Without this step id 37 would stay known, and
    // FactoryKnowsOnlyItsTypeIds would fail if it ran later in the same process.
    EXPECT_TRUE(TpEventFactory::registerEventClass(37, nullptr));
    EXPECT_EQ(eventFactory().create(37), nullptr);
}

TEST(TpActionEvents, PrintedLines) {
    EXPECT_EQ(printed(TpScrollEvent(1, 5, 0.5f)),
              "\tTpScrollEvent{int orientation = 1, int hitPart = 5, float position = 0.500000}\n");
    // The type field is a char but prints as a number, here -2, not as a character.
    EXPECT_EQ(printed(TpSimpleFloatEvent(-2, 1.5f, 2.0f)),
              "\tTpSimpleFloatEvent{char type = -2, float x = 1.500000, float y = 2.000000}\n");
    EXPECT_EQ(printed(TpSelectEvent(4, 1.0f, 2.0f)),
              "\tTpSelectEvent(TpSimpleFloatEvent) {char TpSimpleFloatEvent::type = 4, float "
              "TpSimpleFloatEvent::x = 1.000000, float TpSimpleFloatEvent::y = 2.000000}\n");
    // The dt field is printed divided by 1000, so 1500 appears as 1.500000, while getValues
    // returns it undivided.
    EXPECT_EQ(printed(TpPreviewDeltaEvent(3, -4, 1500)),
              "\tTpPreviewDeltaEvent{ dx=3, dy=-4, dt=1.500000}\n");
}

TEST(TpActionEvents, NothingPrintedWhileDisabled) {
    const std::string path = testing::TempDir() + "event_trace_off_" + std::to_string(::getpid());
    {
        // Output is off unless setEnabled turns it on. The test expects no file at all, not just
        // an empty one, so merely constructing the output must not create it.
        ktDebugTools::ktDebugOutput output("test", path.c_str());
        TpScrollEvent(1, 2, 3.0f).print(output);
    }
    EXPECT_FALSE(std::ifstream(path).good());
}
