/*
 * Tests how the sketch view controller hands pen, scroll and tooltip input on, and the small state
 * it keeps. Stub receivers and hooks write their names to gTrace, and gTakers decides which of
 * them claim an event, so a test can compare the exact road an event took from the gesture hook
 * through the receivers to the tool manager's signals. The receivers, hooks, tool manager and tool
 * services are shared by the whole program, so they are reset around the tests. A Controller
 * subclass replaces the window with fixed offsets and recorded output.
 */
#include "Application/Document/TpSketchViewController.h"

#include "CanvasTestSupport.h"

#include "Application/Document/TpCanvasCursor.h"
#include "Application/Document/TpCanvasHooks.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpTool.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Window/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <string>
#include <vector>

namespace {

// What reached whom, in order.
std::vector<std::string> gTrace;
// Which receivers take the event.
std::vector<std::string> gTakers;

// Logs before it decides, so the trace also names receivers that were asked and declined. A name
// missing from the trace means that the controller never asked that receiver.
bool takes(const char* name) {
    gTrace.push_back(name);
    for (const std::string& t : gTakers)
        if (t == name)
            return true;
    return false;
}

// A drawing tool (id 17) that can be switched on.
class DrawingTool : public TpTool {
public:
    using TpTool::TpTool;
    // The id must not clash with another registered tool; the flood fill test uses 6.
    int id() const override { return 17; }
    const char* name() const override { return "LineTool"; }
    // This answer is what makes the controller refuse the pen on a text layer; the FloodFill stub
    // below does not override it and its press goes through.
    bool isDrawingTool() const override { return true; }
};

// Stands at the end of the road: its entries in the trace show that the tool manager's signals
// were emitted. SetUp connects the four pen handlers, while scroll is connected by the one test
// that needs it.
class Listener {
public:
    void down(const TpPenEvent&) { gTrace.push_back("penDown"); }
    void drag(const TpPenEvent&) { gTrace.push_back("penDrag"); }
    void move(const TpPenEvent&) { gTrace.push_back("penMove"); }
    void up(const TpPenEvent&) { gTrace.push_back("penUp"); }
    void scroll(const TpScrollBarMessage&) { gTrace.push_back("scroll"); }
    ktRTB::Signal tracking;
};

// A view controller whose window sits at (100, 50) on the screen.
class Controller : public TpSketchViewController {
public:
    // Moves whole pixels only and leaves the direction of y alone. The rounding and the
    // upside-down y axis checked further down therefore come from the controller itself.
    void clientToScreen(int32_t& x, int32_t& y) const override {
        x += 100;
        y += 50;
    }
    void screenToClient(int32_t& x, int32_t& y) const override {
        x -= 100;
        y -= 50;
    }
    // A null file stands for the arrow. Logging it as "arrow" keeps it apart from an empty string,
    // which means that no cursor was set since the last clear.
    void showCursor(const char16_t* file) override {
        cursor = file ? std::u16string(file) : std::u16string(u"arrow");
    }
    // A null text means that the tooltip is taken down, logged as "(hidden)", so shows and hides
    // share one ordered list.
    void presentTooltip(const ktString::IString* text) override {
        presented.push_back(text ? std::string(text->asUTF8()) : std::string("(hidden)"));
    }
    std::u16string cursor;
    std::vector<std::string> presented;
};

class SketchViewControllerTest : public testing::Test {
protected:
    // Starts from empty receiver and hook tables, so nothing left by another test can answer.
    // Receivers that return takes(...) can end the road; those that only push a name, such as
    // eyeDropper and polyline, have no say in it.
    void SetUp() override {
        gTrace.clear();
        gTakers.clear();
        penReceivers() = TpPenReceivers();
        canvasHooks() = TpCanvasHooks();
        TpPenReceivers& r = penReceivers();
        r.lagoonDown = [](const TpPenEvent&) { return takes("lagoon"); };
        r.lagoonDrag = [](const TpPenEvent&) { return takes("lagoon"); };
        r.lagoonUp = [](const TpPenEvent&) { return takes("lagoon"); };
        r.lagoonHover = [](const TpPenEvent&) { return takes("lagoon"); };
        // The eye dropper works in two steps: this one asks whether it is picking, and only on yes
        // does eyeDropperDown or eyeDropperDrag get the event. A taken press thus logs "picking"
        // and then "eyeDropper".
        r.eyeDropperPicking = [] { return takes("picking"); };
        r.eyeDropperDown = [](const TpPenEvent&) { gTrace.push_back("eyeDropper"); };
        r.eyeDropperDrag = [](const TpPenEvent&) { gTrace.push_back("eyeDropper"); };
        r.openMarkingMenu = [](int32_t n, const TpPenEvent&) {
            gTrace.push_back("markingMenu" + std::to_string(n));
        };
        r.snapGuideDown = [](const TpPenEvent&) { return takes("snapGuide"); };
        r.snapGuideDrag = [](const TpPenEvent&) { return takes("snapGuide"); };
        r.symmetryDown = [](const TpPenEvent&) { return takes("symmetry"); };
        r.symmetryDrag = [](const TpPenEvent&) { return takes("symmetry"); };
        r.brushPadDown = [](const TpPenEvent&) { return takes("brushPad"); };
        r.brushPadDrag = [](const TpPenEvent&) { return takes("brushPad"); };
        r.brushPadUp = [](const TpPenEvent&) { return takes("brushPad"); };
        r.colorPadDown = [](const TpPenEvent&) { return takes("colorPad"); };
        r.colorPadDrag = [](const TpPenEvent&) { return takes("colorPad"); };
        r.colorPadUp = [](const TpPenEvent&) { return takes("colorPad"); };
        r.shapeToolDown = [](const TpPenEvent&) { return takes("shapeTool"); };
        r.shapeToolDrag = [](const TpPenEvent&) { return takes("shapeTool"); };
        r.polylineHover = [](const TpPenEvent&) { gTrace.push_back("polyline"); };
        canvasHooks().suspendGestures = [] { gTrace.push_back("suspendGestures"); };
        canvasHooks().resumeGestures = [] { gTrace.push_back("resumeGestures"); };

        TpSketchToolManager& tools = TpSketchToolManager::instance();
        ktRTB::connect(tools.penDown, ktRTB::makeFunction(&listener, &Listener::down),
                       listener.tracking);
        ktRTB::connect(tools.penDrag, ktRTB::makeFunction(&listener, &Listener::drag),
                       listener.tracking);
        ktRTB::connect(tools.penMove, ktRTB::makeFunction(&listener, &Listener::move),
                       listener.tracking);
        ktRTB::connect(tools.penUp, ktRTB::makeFunction(&listener, &Listener::up),
                       listener.tracking);
        // The height of 100 matters for the coordinate test, where y is counted from the bottom of
        // the view.
        controller.setViewSize(200, 100);
    }
    // The stubs write to this file's globals and the tools were made for one test, so both are
    // cleared from the shared objects here.
    void TearDown() override {
        penReceivers() = TpPenReceivers();
        canvasHooks() = TpCanvasHooks();
        TpSketchToolManager::instance().deleteAllTools();
    }
    // The stack is kept in a member so that the text layer stays in place until the fixture is
    // destroyed, not just until this helper returns.
    void textLayerCurrent() {
        canvas = std::make_unique<canvastest::CanvasStack>(16, 16);
        canvas->addTextLayer();
    }
    // The tool is created with new and registered with the manager; the tests do not delete it
    // themselves, and TearDown has the manager delete its tools.
    void drawingToolOnTextLayer() {
        auto* tool = new DrawingTool(&TpSketchToolManager::instance());
        TpSketchToolManager::instance().registerTool(tool);
        tool->setActive();
        textLayerCurrent();
    }
    std::unique_ptr<canvastest::CanvasStack> canvas;
    Listener listener;
    Controller controller;
    // One event serves all the tests, since the stubs never look at its contents.
    TpPenEvent event{10.0f, 20.0f, 1.0f, 0u, TpPenEvent::Mouse};
};

TEST_F(SketchViewControllerTest, PressesPassTheReceiversInOrderAndATakerEndsTheRoad) {
    // The full road of a press, in order. Gestures are suspended before anyone is asked, so this
    // entry leads the trace even when the first receiver takes the press.
    const std::vector<std::string> all = {"suspendGestures", "lagoon",    "picking",
                                          "snapGuide",       "symmetry",  "brushPad",
                                          "colorPad",        "shapeTool", "penDown"};
    controller.penDown(event);
    EXPECT_EQ(gTrace, all) << "nobody takes it: the tools get it";

    // The trace is the complete expected log, which proves both who was asked and who was left out
    // after the taker.
    struct Case {
        const char* taker;
        std::vector<std::string> trace;
    } cases[] = {
        {"lagoon", {"suspendGestures", "lagoon"}},
        {"picking", {"suspendGestures", "lagoon", "picking", "eyeDropper"}},
        {"snapGuide", {"suspendGestures", "lagoon", "picking", "snapGuide"}},
        {"symmetry", {"suspendGestures", "lagoon", "picking", "snapGuide", "symmetry"}},
        // The pads are the exception: the tools still get the press (and
        // the shape tool does not).
        {"brushPad",
         {"suspendGestures", "lagoon", "picking", "snapGuide", "symmetry", "brushPad", "penDown"}},
        {"colorPad",
         {"suspendGestures", "lagoon", "picking", "snapGuide", "symmetry", "brushPad", "colorPad",
          "penDown"}},
        {"shapeTool",
         {"suspendGestures", "lagoon", "picking", "snapGuide", "symmetry", "brushPad", "colorPad",
          "shapeTool"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taker);
        gTrace.clear();
        // A single taker at a time shows where the road ends for that receiver. Those before it
        // are still logged, because they were asked and declined.
        gTakers = {c.taker};
        controller.penDown(event);
        EXPECT_EQ(gTrace, c.trace);
    }
}

// The pads are drawn over the lagoon: where one lies, the lagoon beneath
// is passed over, even when it would take the press.
TEST_F(SketchViewControllerTest, APadOverTheLagoonTakesThePressBeforeIt) {
    // The lagoon is set as a taker as well, so its absence from the trace shows that it was not
    // asked at all. The brush pad declines, the colour pad takes the press, the shape tool is
    // skipped, and the tools still get penDown.
    penReceivers().padCovers = [](const TpPenEvent&) { return true; };
    gTakers = {"lagoon", "colorPad"};
    controller.penDown(event);
    EXPECT_EQ(gTrace, (std::vector<std::string>{"suspendGestures", "picking", "snapGuide",
                                                "symmetry", "brushPad", "colorPad", "penDown"}));
}

// Nor does the lagoon see a hover there: it would roll over and name a
// button that a press does not reach. It lets go of what it had hovered.
TEST_F(SketchViewControllerTest, APadOverTheLagoonTakesTheHoverFromIt) {
    // Called in place of the hover when a pad covers the point, so that the lagoon can drop its
    // highlight.
    penReceivers().lagoonLeft = [] { gTrace.push_back("lagoonLeft"); };
    struct Case {
        const char* name;
        bool onPad;
        std::vector<std::string> trace;
    } cases[] = {
        {"over a pad", true, {"lagoonLeft", "polyline", "penMove"}},
        {"over the lagoon alone", false, {"lagoon"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gTrace.clear();
        gTakers = {"lagoon"};
        // The unary plus turns each lambda into a plain function pointer. Without it the two
        // branches would have different closure types and the conditional would not compile.
        penReceivers().padCovers = c.onPad ? +[](const TpPenEvent&) { return true; }
                                           : +[](const TpPenEvent&) { return false; };
        controller.penMove(event);
        EXPECT_EQ(gTrace, c.trace);
    }
}

TEST_F(SketchViewControllerTest, DragsMovesAndReleasesTakeTheirRoads) {
    // A drag asks the same receivers as a press but does not suspend gestures again; the press has
    // done that already.
    controller.penDrag(event);
    EXPECT_EQ(gTrace, (std::vector<std::string>{"lagoon", "picking", "snapGuide", "symmetry",
                                                "brushPad", "colorPad", "shapeTool", "penDrag"}));
    gTrace.clear();
    gTakers = {"brushPad"};
    controller.penDrag(event);
    EXPECT_EQ(gTrace.back(), "penDrag") << "a pad's drag still reaches the tools";

    gTrace.clear();
    gTakers = {};
    // A hover has a short road: the pads, the snap guide and the symmetry tool are not asked, and
    // the polyline merely looks on before the tools get penMove.
    controller.penMove(event);
    EXPECT_EQ(gTrace, (std::vector<std::string>{"lagoon", "polyline", "penMove"}));
    gTrace.clear();
    gTakers = {"lagoon"};
    controller.penMove(event);
    EXPECT_EQ(gTrace, std::vector<std::string>{"lagoon"}) << "over the lagoon: its own";

    // A release: the pads see it even when the lagoon took it; the tools
    // only when it did not.
    gTrace.clear();
    gTakers = {"lagoon"};
    controller.penUp(event);
    // There is no penUp here because the lagoon took the release. Gestures resume last in either
    // case, which balances the suspend done by the press.
    EXPECT_EQ(gTrace,
              (std::vector<std::string>{"lagoon", "brushPad", "colorPad", "resumeGestures"}));
    gTrace.clear();
    gTakers = {"brushPad"};
    controller.penUp(event);
    // A pad that takes the release stops neither the other pad nor the tools, so the trace holds
    // both pads and penUp.
    EXPECT_EQ(gTrace, (std::vector<std::string>{"lagoon", "brushPad", "colorPad", "penUp",
                                                "resumeGestures"}));
}

// Two separate rules are checked in turn: with tool 6 current the brush pad is left out while the
// colour pad is still asked, and with a text layer current the colour pad is left out too.
TEST_F(SketchViewControllerTest, FloodFillAndTheLentResizeToolKeepPadsAway) {
    struct FloodFill : TpTool {
        using TpTool::TpTool;
        int id() const override { return 6; }
        const char* name() const override { return "FloodFillTool"; }
    };
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    tools.registerTool(new FloodFill(&tools));
    // Selects the tool by the number its id() returns, so it has to be registered first.
    tools.setCurrentTool(6);
    controller.penDown(event);
    EXPECT_EQ(std::count(gTrace.begin(), gTrace.end(), "brushPad"), 0);
    EXPECT_EQ(std::count(gTrace.begin(), gTrace.end(), "colorPad"), 1);
    gTrace.clear();
    // The flood fill tool stays current, so the text layer is all that changes between the two
    // presses.
    textLayerCurrent();
    controller.penDown(event);
    EXPECT_EQ(std::count(gTrace.begin(), gTrace.end(), "colorPad"), 0)
        << "no pad sees a press on a text layer";
    EXPECT_EQ(gTrace.back(), "penDown") << "without a drawing tool the brush decides";
}

TEST_F(SketchViewControllerTest, ADrawingToolOnATextLayerGetsTheRefusalCursorAndNoSignal) {
    drawingToolOnTextLayer();
    gTakers = {};
    // Runs press, drag, hover and release in turn on the same controller, as one stroke would.
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        gTrace.clear();
        // Cleared so that each step has to set the refusal cursor anew; otherwise the value left
        // by the press would let the later steps pass.
        controller.cursor.clear();
        switch (step) {
        case 0:
            controller.penDown(event);
            break;
        case 1:
            controller.penDrag(event);
            break;
        case 2:
            controller.penMove(event);
            break;
        default:
            controller.penUp(event);
            break;
        }
        // Only the four tool signals are ruled out; other entries, such as the gesture hooks, may
        // still appear in the trace.
        for (const char* signal : {"penDown", "penDrag", "penMove", "penUp"})
            EXPECT_EQ(std::count(gTrace.begin(), gTrace.end(), signal), 0) << signal;
        EXPECT_EQ(controller.cursorKind(), TpCanvasCursor::Refusal);
        EXPECT_EQ(controller.cursor, u"dont.cur");
    }
}

TEST_F(SketchViewControllerTest, TheMarkingMenuRequestTakesTheNextPressAndClearsAtRelease) {
    // The request does not open anything yet. It waits for the next press, which then goes to the
    // menu and not to the tools.
    controller.requestMarkingMenu(4);
    EXPECT_TRUE(controller.isMarkingMenuRequested());
    controller.penDown(event);
    EXPECT_EQ(gTrace.back(), "markingMenu4");
    EXPECT_EQ(std::count(gTrace.begin(), gTrace.end(), "penDown"), 0);
    // Without this release the request would still be allowed to stand; after it the next press
    // must reach the tools again.
    controller.penUp(event);
    EXPECT_FALSE(controller.isMarkingMenuRequested());
    gTrace.clear();
    controller.penDown(event);
    EXPECT_EQ(gTrace.back(), "penDown");
    // The right button opens the stored menu at once.
    gTrace.clear();
    controller.requestMarkingMenu(9);
    // A request for 9 is stored as 6, and the stored number is what the right button hands to the
    // menu.
    EXPECT_EQ(controller.markingMenuNumber(), 6);
    controller.rightButtonDown(event);
    // The trace holds nothing else: this path neither suspends gestures nor asks the receivers.
    EXPECT_EQ(gTrace, std::vector<std::string>{"markingMenu6"});
}

TEST_F(SketchViewControllerTest, WhileBusyNothingIsEmitted) {
    {
        // The scope takes no controller, yet this controller reports busy, so the flag is shared
        // by the class. The inner braces end the scope and with it the busy state.
        TpSketchViewController::BusyScope busy;
        EXPECT_TRUE(controller.isBusy());
        controller.penDown(event);
        controller.penDrag(event);
        controller.penMove(event);
        controller.penUp(event);
    }
    EXPECT_FALSE(controller.isBusy());
    // Being busy stops the receivers and the signals but not the gesture hooks. Press and release
    // still suspend and resume, so the pair stays balanced.
    EXPECT_EQ(gTrace, (std::vector<std::string>{"suspendGestures", "resumeGestures"}));
    static int refreshed = 0;
    canvasHooks().refreshPanes = [] { ++refreshed; };
    // setBusy returns the earlier state: false when the flag is first set, then true when it is
    // cleared. The refresh count stands at 1 after both calls, so setting the flag adds none.
    EXPECT_FALSE(controller.setBusy(true));
    EXPECT_TRUE(controller.setBusy(false));
    EXPECT_EQ(refreshed, 1) << "clearing the flag refreshes the panes";
}

TEST_F(SketchViewControllerTest, ScrollBarMovesGoToTheScrollToolWhenOneListens) {
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    ktRTB::connect(tools.scrollBarChanged, ktRTB::makeFunction(&listener, &Listener::scroll),
                   listener.tracking);
    // The second argument is the kind. Of 6, 7 and 0 only the first lies in the accepted range,
    // hence a single "scroll" in the trace.
    controller.scrollBarMoved(TpScrollBarMessage(0, 6, 0.5f));
    controller.scrollBarMoved(TpScrollBarMessage(0, 7, 0.5f));
    controller.scrollBarMoved(TpScrollBarMessage(0, 0, 0.5f));
    EXPECT_EQ(gTrace, std::vector<std::string>{"scroll"}) << "kinds outside 1..6 go nowhere";
    // The tool manager is a singleton and outlives the fixture, so the connection made for this
    // test is removed before the listener goes away.
    tools.scrollBarChanged.disconnectAll();
}

TEST_F(SketchViewControllerTest, ScreenAndViewCoordinates) {
    // The window's client area starts at (100, 50) and is 100 rows high.
    struct Case {
        float sx, sy;
        float vx, vy;
    } toView[] = {
        {100, 50, 0, 100},                           // the top-left pixel is row 100
        {100, 149, 0, 1},                            // the bottom row
        {110.5f, 60.4f, 11, 90},                     // halves away from zero
        {99.5f, 49.5f, 0, 100},  {90, 40, -10, 110}, // outside the window
    };
    // Rounding comes first, in screen coordinates: 99.5 becomes 100 and then 100 - 100 = 0,
    // whereas subtracting first would give -0.5 and round to -1. Then y is turned over: screen row
    // 149 is client row 99, and 100 - 99 = 1.
    for (const Case& c : toView) {
        SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy);
        float x = c.sx, y = c.sy;
        controller.screenToView(x, y);
        EXPECT_EQ(x, c.vx);
        EXPECT_EQ(y, c.vy);
    }
    struct Back {
        float vx, vy;
        float sx, sy;
    } toScreen[] = {
        {0, 100, 100, 50}, {0, 0, 100, 150}, {10.5f, 20.5f, 111, 129}, {-2.5f, 0, 97, 150}};
    // The way back also rounds before it turns y over: 20.5 becomes 21, then 100 - 21 + 50 = 129.
    // Turning first would give 79.5, round to 80 and end at 130. Negative halves go away from zero
    // as well, so -2.5 becomes -3 and lands at 97.
    for (const Back& c : toScreen) {
        SCOPED_TRACE(testing::Message() << c.vx << "," << c.vy);
        float x = c.vx, y = c.vy;
        controller.viewToScreen(x, y);
        EXPECT_EQ(x, c.sx);
        EXPECT_EQ(y, c.sy);
    }
}

TEST(TpCanvasCursor, KindsNameTheirCursorFiles) {
    using namespace TpCanvasCursor;
    // A null file is expected for the arrow and equally for numbers that name no kind, such as 12,
    // -1 and 99, so an unknown kind falls back to the arrow and is not an error.
    struct Case {
        int32_t kind;
        const char16_t* file;
    } cases[] = {{Pan, u"pan.cur"},
                 {Move, u"move.cur"},
                 {Rotate, u"rotate.cur"},
                 {Scale, u"scale.cur"},
                 {Zoom, u"zoom.cur"},
                 {Arrow, nullptr},
                 {EyeDropper, u"eyedropper.cur"},
                 {Refusal, u"dont.cur"},
                 {FloodFill, u"floodfill.cur"},
                 {WarpMove, u"warpmove.cur"},
                 {WarpRotate, u"warprotate.cur"},
                 {Select, u"cursor_select.cur"},
                 {Lasso, u"cursor_lasso.cur"},
                 {Resize, u"cursor_resize.cur"},
                 {Crop, u"cursor_crop.cur"},
                 {12, nullptr},
                 {-1, nullptr},
                 {99, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const char16_t* file = fileOf(c.kind, 1, false);
        // Null needs a branch of its own, because building a std::u16string from a null pointer is
        // undefined.
        if (!c.file)
            EXPECT_EQ(file, nullptr);
        else
            EXPECT_EQ(std::u16string(file), std::u16string(c.file));
    }
    // The brush cursor follows "Show Brush Cursor".
    EXPECT_EQ(std::u16string(fileOf(Brush, 1, true)), u"brush.cur");
    // The second argument is the setting: 1 gives the brush cursor and 0 the empty one.
    EXPECT_EQ(std::u16string(fileOf(Brush, 0, false)), u"empty.cur");
    // With setting 2 the last argument decides: false shows the brush cursor, true hides it.
    EXPECT_EQ(std::u16string(fileOf(Brush, 2, false)), u"brush.cur");
    EXPECT_EQ(std::u16string(fileOf(Brush, 2, true)), u"empty.cur");
}

TEST_F(SketchViewControllerTest, TooltipsRunOnTheVirtualClock) {
    // With a virtual clock the delays are exact and the test does not have to wait in real time.
    platUseVirtualClock(true);
    // Advancing the clock is not enough: the messages that fall due must also be taken from the
    // queue and dispatched before the controller can act on them. The loop runs until the queue is
    // empty.
    auto pump = [](uint64_t ms) {
        platAdvanceVirtualClock(ms);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    };
    const ktString::IString hello(u"Hello"), other(u"Other");

    controller.showTooltip(hello);
    // Tests both sides of the delay: after 1499 ms nothing is shown, and one more millisecond
    // completes the 1500.
    pump(1499);
    EXPECT_FALSE(controller.isTooltipShown());
    pump(1);
    EXPECT_TRUE(controller.isTooltipShown());
    EXPECT_EQ(controller.presented, std::vector<std::string>{"Hello"});
    // Shown: a new text shows at once, the same text does nothing.
    controller.showTooltip(other);
    // The repeated call must leave no second "Other" in the list.
    controller.showTooltip(other);
    EXPECT_EQ(controller.presented, (std::vector<std::string>{"Hello", "Other"}));

    // Hidden after 500 ms; a show meanwhile cancels the hide at once.
    controller.hideTooltip(false);
    // One millisecond short of the hide delay, so the tooltip is still up when the next show
    // arrives.
    pump(499);
    EXPECT_TRUE(controller.isTooltipShown());
    controller.showTooltip(hello);
    EXPECT_EQ(controller.presented.back(), "Hello");
    // Well past the 500 ms of the earlier hide, so a timer that was still running would have fired
    // by now.
    pump(1000);
    EXPECT_TRUE(controller.isTooltipShown()) << "the hide was cancelled";
    controller.hideTooltip(false);
    pump(500);
    EXPECT_FALSE(controller.isTooltipShown());
    EXPECT_EQ(controller.presented.back(), "(hidden)");

    // A hide before the show timer ran cancels the show.
    controller.presented.clear();
    controller.showTooltip(hello);
    pump(1000);
    controller.hideTooltip(false);
    // Together with the 1000 ms before the hide this passes the 1500 ms show delay. The list stays
    // empty: a tooltip that never appeared is not reported as hidden either.
    pump(2000);
    EXPECT_FALSE(controller.isTooltipShown());
    EXPECT_TRUE(controller.presented.empty());
    // At once: shown, then gone without waiting.
    controller.showTooltip(hello);
    pump(1500);
    // True skips the hide delay, so the result is checked without pumping the clock again.
    controller.hideTooltip(true);
    EXPECT_FALSE(controller.isTooltipShown());
    EXPECT_EQ(controller.presented, (std::vector<std::string>{"Hello", "(hidden)"}));
    // Gives the real clock back for the tests that follow.
    platUseVirtualClock(false);
}

TEST_F(SketchViewControllerTest, SmallStateTheToolsShare) {
    // The lagoon colour is opaque, and white becomes black for good.
    controller.setLagoonColor(ktColor(0.2f, 0.3f, 0.4f, 0.5f));
    EXPECT_EQ(controller.lagoonColor(), ktColor(0.2f, 0.3f, 0.4f, 1.0f));
    controller.setLagoonColor(ktColor(1, 1, 1, 0.5f));
    // White turns black even though its alpha was 0.5, so the stored colour is opaque black. The
    // second read shows that asking for the colour does not change it.
    EXPECT_EQ(controller.lagoonColor(), ktColor(0, 0, 0, 1));
    EXPECT_EQ(controller.lagoonColor(), ktColor(0, 0, 0, 1));

    // The symmetry state is read through static functions and is not tied to this controller. The
    // test compares with the value it found, and toggling twice leaves that value in place.
    const bool x = TpSketchViewController::isSymmetryXOn();
    controller.toggleSymmetryX();
    EXPECT_NE(TpSketchViewController::isSymmetryXOn(), x);
    controller.toggleSymmetryX();
    EXPECT_EQ(TpSketchViewController::isSymmetryXOn(), x);
    const bool y = TpSketchViewController::isSymmetryYOn();
    controller.toggleSymmetryY();
    EXPECT_NE(TpSketchViewController::isSymmetryYOn(), y);
    controller.toggleSymmetryY();

    controller.setNuvexSelection(12, 3);
    EXPECT_EQ(controller.initialNuvexId(), 12);
    EXPECT_EQ(controller.initialNuvexGroupId(), 3);

    EXPECT_EQ(controller.displayScale(), 1.0f);
    // A view of zero size must still give a usable scale, so 1 is expected here and not 0.
    controller.setViewSize(0, 0);
    EXPECT_EQ(controller.displayScale(), 1.0f) << "a view without width";
    EXPECT_EQ(controller.logicalWidth(), 0);

    EXPECT_FALSE(controller.holdDisplay(true));
    EXPECT_TRUE(controller.holdUpdates(false));

    // The flip signals follow the pen's end.
    controller.setPenFlipped(true);
    EXPECT_TRUE(controller.isPenFlipped());
    controller.setPenFlipped(false);
    EXPECT_FALSE(controller.isPenFlipped());
}

TEST_F(SketchViewControllerTest, TheBrushWarningsShowTheirTexts) {
    // Drops earlier entries, so a text found below must come from one of the three warnings.
    platClearAutoAnswerLog();
    controller.warnLockedTransparency();
    controller.warnWhiteMarker();
    controller.warnEmptyLayerForBlur();
    std::string log;
    // The lines are joined because the test does not care in which entry, or where within it, a
    // warning text stands.
    for (const std::string& line : platAutoAnswerLog())
        log += line;
    EXPECT_NE(log.find("The Transparency of the active layer is locked."), std::string::npos);
    EXPECT_NE(log.find("A white marker or felt tip pen is invisible."), std::string::npos);
    EXPECT_NE(log.find("Blur / Sharpen: Layer is empty."), std::string::npos);
}

} // namespace

// A preview box kept from one view never widens the first redraw of the
// next: a new or a closed view controller starts the tools' redraws with
// the whole view.
TEST(TpSketchViewControllerTools, AChangeOfViewStartsTheToolsRedrawsAfresh) {
    // Static, so that the service lambdas can reach it without a capture, and cleared because a
    // static keeps its contents if the test runs again in the same process.
    static std::vector<std::string> redraws;
    redraws.clear();
    toolServices().redrawWholeView = [] { redraws.push_back("whole"); };
    // Only the corner is logged. That is enough to tell whether the previous box was joined to the
    // new one.
    toolServices().invalidateViewBox = [](const ImageBox& box) {
        redraws.push_back(std::to_string(box.x) + "," + std::to_string(box.y));
    };
    // Belongs to no manager and is declared outside the block, so the same tool lives through the
    // opening and closing of both controllers.
    struct Probe : TpTool {
        Probe() : TpTool(nullptr) {}
        int id() const override { return 99; }
        const char* name() const override { return "Probe"; }
    } probe;
    {
        TpSketchViewController first;
        probe.invalidateRect(ImageBox(0, 0, 0, 4, 4, 1));
        // This redraw must cover the old box as well as the new one, with a margin of 3: the
        // corner comes from the earlier box at 0, and 0 - 3 = -3.
        probe.invalidateRect(ImageBox(20, 20, 0, 4, 4, 1));
        {
            // Opening a second controller forgets the box at 20, so the next redraw is the whole
            // view. The one after it joins 50 and 60 and starts at 50 - 3 = 47.
            TpSketchViewController second;
            probe.invalidateRect(ImageBox(50, 50, 0, 4, 4, 1));
            probe.invalidateRect(ImageBox(60, 60, 0, 4, 4, 1));
        }
        // Closing the second controller resets the redraws too, even though the first one is still
        // open, so this is "whole" again and not a corner at 57.
        probe.invalidateRect(ImageBox(70, 70, 0, 4, 4, 1));
    }
    EXPECT_EQ(redraws, (std::vector<std::string>{"whole", "-3,-3", "whole", "47,47", "whole"}));
    // The services are shared and their lambdas write to this test's list, so the table is emptied
    // again.
    toolServices() = TpToolServices();
}
