/*
 * Checks the input events of ktUI as plain values: they are built from literal arguments and then
 * asked what they are, printed, copied or handed to a handler. Several tests run a table of cases
 * through one loop, with SCOPED_TRACE naming the row that fails. A mouse event gets its kind from
 * two numbers, the button that changed and the buttons held afterwards, and a tablet event can be
 * turned into a mouse event that answers by the same rule. The event clock is shared by all
 * events, so the test that replaces its counter clears it again at the end.
 */
#include "Components/Base/OS/ktOSStopwatch.h"
#include "Components/UI/ktUIHandler.h"
#include "Components/UI/ktUIKeyEvent.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUITabletEvent.h"
#include "Components/UI/ktUILogChannels.h"
#include "Components/UI/ktUIWheelEvent.h"
#include "Components/UI/tests/ktUITestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ktUI::MouseEvent;

namespace {

// The three points differ from each other and the modifiers are 0. buttons is the mask held after
// the change, so mouse(1, 1) is a press and mouse(1, 0) a release.
MouseEvent mouse(int button, int buttons, int clickCount = 0) {
    return MouseEvent({1, 2}, {3, 4}, {5, 6}, button, buttons, clickCount, 0);
}

// eventTestCounter returns this value, so a test moves time by assigning to it and gets exact
// differences without sleeping.
int64_t gEventCounter = 0;
int64_t eventTestCounter() {
    return gEventCounter;
}

} // namespace

// A changed button that is in the held mask means a press, one that is missing from it a release,
// and 0 means that no button changed. A press is initial when the mask holds nothing else, and a
// release is final when the mask is empty. For example, Right with Left | Right is a further
// press, while Left with Right still held is a release that leaves the pointer down.
TEST(ktUIMouseEvent, ClassifiesByTheChangedButtonAndTheButtonsHeld) {
    using B = ktUI::MouseButton;
    struct Case {
        int button, buttons;
        const char* kind;
        // The flags overlap: an initial press is also a button press, and a final release also a
        // button release. Code that branches on them has to ask for the narrower one first. down
        // is true in the rows where buttons is not 0, the drag included.
        bool initialPress, finalRelease, buttonPress, buttonRelease, down;
    };
    const Case cases[] = {
        {B::Left, B::Left, "initialPress", true, false, true, false, true},
        {B::Right, B::Left | B::Right, "buttonPress", false, false, true, false, true},
        {B::Left, B::Right, "buttonRelease", false, false, false, true, true},
        {B::Right, 0, "finalRelease", false, true, false, true, false},
        {0, B::Left, "drag", false, false, false, false, true},
        {0, 0, "motion", false, false, false, false, false},
        {B::Extra2, B::Extra2 | B::Middle, "buttonPress", false, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const MouseEvent e = mouse(c.button, c.buttons);
        EXPECT_STREQ(e.kindWord(), c.kind);
        EXPECT_EQ(e.isInitialPress(), c.initialPress);
        EXPECT_EQ(e.isFinalRelease(), c.finalRelease);
        EXPECT_EQ(e.isButtonPress(), c.buttonPress);
        EXPECT_EQ(e.isButtonRelease(), c.buttonRelease);
        EXPECT_EQ(e.isDown(), c.down);
        EXPECT_TRUE(e.isMouseEvent());
        EXPECT_FALSE(e.isTabletEvent());
    }
    // The click count alone tells these events apart: 2 is a double click, 3 a triple one, and 0
    // is not a double click.
    EXPECT_TRUE(mouse(1, 1, 2).isDoubleClick());
    EXPECT_TRUE(mouse(1, 1, 3).isTripleClick());
    EXPECT_FALSE(mouse(1, 1, 0).isDoubleClick());
}

// The conversion moves the released button into the held mask and clears the changed one: (Right,
// 0) becomes (0, Right), which reads as a drag. Afterwards the event no longer reports a release,
// so whoever needs to know must ask before converting.
TEST(ktUIMouseEvent, OnlyAFinalReleaseTurnsIntoMotion) {
    MouseEvent release = mouse(ktUI::MouseButton::Right, 0);
    release.releaseToMotion();
    EXPECT_EQ(release.button(), 0);
    EXPECT_EQ(release.buttons(), ktUI::MouseButton::Right);
    EXPECT_STREQ(release.kindWord(), "drag");
    // The rows are an initial press, a release with another button still held, a motion and a
    // drag, and each must keep both numbers. The first element spells out std::pair because the
    // list type is deduced from it; bare braces alone would give nothing to deduce.
    for (auto [button, buttons] : {std::pair{1, 1}, {1, 4}, {0, 0}, {0, 2}}) {
        MouseEvent e = mouse(button, buttons);
        e.releaseToMotion();
        EXPECT_EQ(e.button(), button);
        EXPECT_EQ(e.buttons(), buttons);
    }
}

TEST(ktUITabletEvent, PressAndReleaseAreAlwaysDown) {
    using T = ktUI::TabletEvent;
    struct Case {
        int phase;
        // downGiven is what the constructor is told, down what the event reports. A press or a
        // release overrides the argument with true, while a move hands it through.
        bool downGiven, down, initial, final;
    };
    const Case cases[] = {{T::Press, false, true, true, false},
                          {T::Release, false, true, false, true},
                          {T::Move, false, false, false, false},
                          {T::Move, true, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(T::phaseName(c.phase));
        // After the two device values come the local, window and screen points, then tilt,
        // pressure, rotation, down, click count and modifiers. Many neighbours share a type, so
        // swapped arguments would still compile.
        T e(c.phase, T::Stylus, T::Pen, {1, 1}, {1, 1}, {1, 1}, {10, -20}, 0.5, 0, c.downGiven, 1,
            0);
        EXPECT_EQ(e.isDown(), c.down);
        EXPECT_EQ(e.isInitialPress(), c.initial);
        EXPECT_EQ(e.isFinalRelease(), c.final);
        EXPECT_TRUE(e.isTabletEvent());
    }
    T release(T::Release, T::Stylus, T::Eraser, {0, 0}, {0, 0}, {0, 0}, {0, 0}, 1, 0, false, 0, 0);
    // For a tablet event the same conversion works on the phase, here from Release to Move.
    release.releaseToMotion();
    EXPECT_EQ(release.phase(), T::Move);
    // Set before copying, so that the check on the copy means something: the copy constructor
    // starts with the flag cleared, while other data such as the eraser pointer comes along.
    release.setAccepted(true);
    const T copy(release);
    EXPECT_TRUE(release.isAccepted());
    EXPECT_FALSE(copy.isAccepted());
    EXPECT_EQ(copy.pointer(), T::Eraser);
}

// The two directions are not inverses. 65536 has no name and is still found by the spelling
// Escape, and DEL and Delete both lead to 65543. Case is ignored in a spelling, so "a" gives 65,
// the code of eKeyA, while 97 has no name.
TEST(ktUIKeyEvent, NamesAndCodesBothWays) {
    struct Case {
        int code;
        const char* name;     // null: no name
        const char* spelling; // for keyFromName, null: skip
    };
    // F1 and F24 sit 23 apart, at 65556 and 65579, and 65580, just past them, has no name.
    const Case cases[] = {
        {65556, "eKeyF1", "F1"},
        {65579, "eKeyF24", "f24"},
        {65543, "eKeyDelete", "DEL"},
        {65543, "eKeyDelete", "Delete"},
        {65537, "eKeyTab", "tab"},
        {65555, "eKeyPageDown", "PageDown"},
        {65536, nullptr, "Escape"},
        {32, "eKeySpace", " "},
        {32, "eKeySpace", "SPACE"},
        {65, "eKeyA", "a"},
        {48, "eKey0", "0"},
        {126, "eKeyAsciiTilde", "~"},
        {34, "eKeyQuoteDbl", "quotedbl"},
        {97, nullptr, nullptr},
        {0, "eKeyNone", nullptr},
        {-1, "eKeyUnknown", nullptr},
        {65580, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        if (c.name) {
            EXPECT_STREQ(ktUI::keyName(c.code, false), c.name);
            // The short form drops the prefix eKey, which is 4 characters long, so c.name + 4
            // points at the rest: eKeyF1 gives F1.
            EXPECT_STREQ(ktUI::keyName(c.code, true), c.name + 4);
        } else {
            EXPECT_EQ(ktUI::keyName(c.code, false), nullptr);
        }
        if (c.spelling) {
            EXPECT_EQ(ktUI::keyFromName(c.spelling), c.code) << c.spelling;
        }
    }
    // Rejected spellings include the long form with its prefix, a number past F24, two letters in
    // a row and a character outside ASCII. The answer -1 is also the code of eKeyUnknown.
    for (const char* unknown : {"", "eKeyF1", "f25", "aa", "Ω"})
        EXPECT_EQ(ktUI::keyFromName(unknown), -1) << unknown;
}

// The second argument of keyText asks for lower case: 65 gives A or a, while 48 gives 0 both ways.
// Having a text does not make a key printable, as Del and F1 show, so the two must be asked
// separately. 31 and 127 still count as printable, 128 does not.
TEST(ktUIKeyEvent, TextPrintabilityAndShiftedPartners) {
    struct Case {
        int code;
        const char16_t* text;      // upper case asked for
        const char16_t* lowerText; // lower case asked for
        bool printable;
    };
    const Case cases[] = {
        {65, u"A", u"a", true},         {90, u"Z", u"z", true},
        {32, u" ", u" ", true},         {48, u"0", u"0", true},
        {126, u"~", u"~", true},        {91, u"[", u"[", true},
        {65543, u"Del", u"Del", false}, {65556, u"F1", u"F1", false},
        {65579, u"F24", u"F24", false}, {65536, u"", u"", false},
        {65538, u"", u"", false},       {31, u"", u"", true},
        {127, u"", u"", true},          {128, u"", u"", false},
        {0, u"", u"", false},           {-1, u"", u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ktUI::keyText(c.code, false), ktString::IString(c.text));
        EXPECT_EQ(ktUI::keyText(c.code, true), ktString::IString(c.lowerText));
        EXPECT_EQ(ktUI::isPrintableKey(c.code), c.printable);
    }

    // Each key of the US layout: its plain character and its shifted one
    // give each other.
    const std::u16string plain = u"1234567890-=[]\\;',./`";
    const std::u16string shifted = u"!@#$%^&*()_+{}|:\"<>?~";
    // The loop runs to the length of plain and indexes both strings, so unequal lengths must end
    // the test here. ASSERT_EQ returns, where EXPECT_EQ would carry on and read past the end of a
    // shorter string. Equal indexes form a pair: at 10, '-' goes with '_'.
    ASSERT_EQ(plain.size(), shifted.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ktUI::shiftedPartner(plain[i]), shifted[i]);
        EXPECT_EQ(ktUI::shiftedPartner(shifted[i]), plain[i]);
    }
    // Characters without a partner come back unchanged. Letters are among them, so a does not
    // become A and a caller has to handle case itself.
    for (char16_t same : {u'a', u'A', u' ', u'\u00e9', u'\0'})
        EXPECT_EQ(ktUI::shiftedPartner(same), same) << int(same);
}

// The pen acts as button 1: a press gives (1, 1), a release (1, 0), and a move changes no button
// and holds 1 or 0 depending on down. A release reports itself as down, yet its mouse event must
// hold no button, so buttons cannot simply follow isDown.
TEST(ktUIMouseEvent, ATabletEventAsTheMouseWouldGiveIt) {
    using T = ktUI::TabletEvent;
    struct Case {
        const char* label;
        int phase;
        bool down;
        int button, buttons;
        const char* kind;
    };
    const Case cases[] = {
        {"press", T::Press, true, 1, 1, "initialPress"},
        {"move with the pen down", T::Move, true, 0, 1, "drag"},
        {"move in the air", T::Move, false, 0, 0, "motion"},
        {"release", T::Release, false, 1, 0, "finalRelease"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Six different coordinates, so that a mixed-up point shows in the position checks below.
        const T tablet(c.phase, T::Stylus, T::Pen, {3, 4}, {5, 6}, {7, 8}, {10, -20}, 0.5, 0,
                       c.down, 2, 3);
        const ktUI::MouseEvent mouse(tablet);
        EXPECT_EQ(mouse.button(), c.button);
        EXPECT_EQ(mouse.buttons(), c.buttons);
        EXPECT_STREQ(mouse.kindWord(), c.kind);
        EXPECT_EQ(mouse.clickCount(), 2);
        EXPECT_EQ(mouse.modifiers(), 3);
        EXPECT_EQ(mouse.position().x, 3);
        EXPECT_EQ(mouse.position().y, 4);
        EXPECT_EQ(mouse.windowPosition().x, 5);
        EXPECT_EQ(mouse.windowPosition().y, 6);
        EXPECT_EQ(mouse.screenPosition().x, 7);
        EXPECT_EQ(mouse.screenPosition().y, 8);
        EXPECT_TRUE(mouse.isMouseEvent());
    }
}

TEST(ktUIInputEvent, DumpsOfEachKind) {
    using ktUI::TabletEvent;
    // Tilt prints as whole numbers cut toward zero, so 10.7 and -3.2 become 10 and -3. down is
    // passed as false and prints as true, because this is a press.
    TabletEvent pen(TabletEvent::Press, TabletEvent::Stylus, TabletEvent::Pen, {1, 2}, {3, 4},
                    {5, 6}, {10.7, -3.2}, 0.5, 90, false, 1, 0);
    std::vector<std::string> lines;
    {
        UITest::LogCapture trace(ktUI::kEventLogChannel);
        // 5.25 lies exactly between two values of one decimal and prints as 5.2, the even
        // neighbour.
        MouseEvent press({1, 2}, {3, 4}, {5.25, 6}, 1, 1, 2, ktUI::Modifier::Shift);
        press.dump(4);
        ktUI::WheelEvent wheel(-15, true, {1, 2}, {3, 4}, {5, 6}, 4, ktUI::Modifier::Ctrl);
        wheel.dump(4);
        // The last argument is the repeat count, which the dump prints near the front. The text
        // prints with its character code, 97, apart from the key code 65.
        ktUI::KeyEvent key(true, ktString::IString(u"a"), 65, 0, 0, 2);
        key.dump(4);
        ktUI::KeyEvent shift(false, ktString::IString(), 65543, 1, 1, 0);
        shift.dump(4);
        // At level 3 the pen's line leaves out the window and screen points; level 4 adds them.
        pen.dump(3);
        pen.dump(4);
        // Copied out before the scope ends, since the captured lines go away with the capture.
        lines = trace.lines;
    }
    // With the channel off nothing is written.
    UITest::LogCapture other(ktUI::kToolkitLogChannel);
    // Level 5 is above the one that gave the full line, so the silence comes from the channel and
    // not from too low a level.
    pen.dump(5);
    EXPECT_TRUE(other.lines.empty());
    const std::vector<std::string> expected = {
        "MouseEvent: initialPress local (1.0, 2.0) window (3.0, 4.0) screen (5.2, 6.0) btn 1 btns "
        "1 clickCount 2 modifiers 1 click 0:0\n",
        "WheelEvent: delta -15.000 vertical true local (1.0, 2.0) window (3.0, 4.0) screen (5.0, "
        "6.0) btns 4 modifiers 2\n",
        "KeyEvent: press true repeat 2 text 'a' (97) name eKeyA (65) modifier 0 modifiers 0\n",
        "KeyEvent: press false repeat 0 text <none> name eKeyDelete (65543) modifier 1 "
        "modifiers 1\n",
        "TabletEvent: eTabletPress eTabletStylus eTabletPen local (1.0, 2.0) tilt (10, -3) "
        "pressure 0.500000 rotation 90.000000 accepted false down true modifiers 0 clickCount 1 "
        "click 0:0\n",
        "TabletEvent: eTabletPress eTabletStylus eTabletPen local (1.0, 2.0) window (3.0, 4.0) "
        "screen (5.0, 6.0) tilt (10, -3) pressure 0.500000 rotation 90.000000 accepted false down "
        "true modifiers 0 clickCount 1 click 0:0\n",
    };
    EXPECT_EQ(lines, expected);
}

TEST(ktUIInputEvent, AcceptDispatchesOnTheKind) {
    struct Recorder : ktUI::Handler {
        std::vector<std::string> calls;
        bool handleTablet(ktUI::TabletEvent&) override { return note("tablet"); }
        bool handleWheel(ktUI::WheelEvent&) override { return note("wheel"); }
        bool handleMouse(MouseEvent&) override { return note("mouse"); }
        bool handleKey(ktUI::KeyEvent&) override { return note("key"); }
        // Odd calls answer true and even ones false, because the size is read after the push: 1
        // gives true, 2 gives false. The alternation shows that accept returns the handler's own
        // answer and not a fixed value.
        bool note(const char* what) {
            calls.push_back(what);
            return calls.size() % 2 == 1;
        }
    } recorder;
    MouseEvent m = mouse(0, 0);
    ktUI::WheelEvent w(15, false, {0, 0}, {0, 0}, {0, 0}, 0, 0);
    ktUI::KeyEvent k(true, ktString::IString(), 32, 0, 0, 0);
    ktUI::TabletEvent t(2, 2, 1, {0, 0}, {0, 0}, {0, 0}, {0, 0}, 0, 0, false, 0, 0);
    std::vector<ktUI::Event*> events = {&m, &w, &k, &t};
    std::vector<bool> answers;
    for (ktUI::Event* e : events)
        answers.push_back(e->accept(recorder));
    EXPECT_EQ(recorder.calls, std::vector<std::string>({"mouse", "wheel", "key", "tablet"}));
    EXPECT_EQ(answers, std::vector<bool>({true, false, true, false}));
    // The base handler takes nothing.
    ktUI::Handler none;
    EXPECT_FALSE(m.accept(none));
    EXPECT_FALSE(t.accept(none));
}

// The first event built after restartClock becomes time zero, so a counter of 5,000,000,000 reads
// as 0. The counter is in nanoseconds: 1,500,000,000 more makes 1.5 seconds. The copy is built at
// that later moment but keeps its source's time.
TEST(ktUIInputEvent, TimestampsCountFromTheFirstEventInSeconds) {
    gEventCounter = 5'000'000'000;
    // The counter has to be replaced and the clock restarted before the first event is built,
    // since an event takes its time on construction.
    ktOS::setCounterForTesting(eventTestCounter);
    ktUI::Event::restartClock();
    const MouseEvent first = mouse(0, 0);
    gEventCounter += 1'500'000'000;
    const ktUI::KeyEvent later(true, ktString::IString(), 32, 0, 0, 0);
    const MouseEvent copy(first);
    EXPECT_EQ(first.timestamp(), 0.0);
    EXPECT_DOUBLE_EQ(later.timestamp(), 1.5);
    EXPECT_EQ(copy.timestamp(), 0.0);
    // Both settings outlive the test. Left in place, later events would read gEventCounter and
    // measure from this test's first event.
    ktOS::setCounterForTesting(nullptr);
    ktUI::Event::restartClock();

    EXPECT_STREQ(ktUI::modifierName(0), "None");
    EXPECT_STREQ(ktUI::modifierName(8), "Meta");
    // 3 is Shift and Ctrl together, 1 | 2. A combination has no name of its own and gives null, so
    // a caller must check before printing it.
    EXPECT_EQ(ktUI::modifierName(3), nullptr);
    const MouseEvent mods({0, 0}, {0, 0}, {0, 0}, 0, 0, 0,
                          ktUI::Modifier::Ctrl | ktUI::Modifier::Meta);
    EXPECT_TRUE(mods.hasCtrl());
    EXPECT_TRUE(mods.hasMeta());
    EXPECT_FALSE(mods.hasShift());
    EXPECT_FALSE(mods.hasAlt());
}
