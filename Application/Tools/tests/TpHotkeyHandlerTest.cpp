/*
 * Drives TpHotkeyHandler through held keys and command keys and compares what it causes with two
 * logs. Tool activations and deactivations go to toolLog, while commands, menus, pad arming and
 * other service calls go to serviceLog through recording lambdas. The fixture installs tool
 * factories and services, builds a manager, hands it to the handler class and empties both logs.
 * Tests then call holdBegin, holdEnd, cancelHold or commandKey and compare log contents, the lent
 * tool and the hold state.
 */
#include "Application/Tools/TpHotkeyHandler.h"

#include "ToolTestSupport.h"

#include "Application/Tools/TpToolServices.h"

#include "Components/Base/Values/ktUserPreference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace ToolTestSupport;

namespace {

// A tool lent by a held key: unlike the stand-ins it is not "active" (in
// the middle of its operation) merely because it was activated.
class LentTool : public TpTool {
public:
    // The key is the held-key type that lends this tool. The factories below pair id 9 with type
    // 1, id 5 with type 2 and id 4 with type 3.
    LentTool(TpSketchToolManager* manager, int id, int key) : TpTool(manager), id_(id) {
        setTemporaryKey(key);
    }
    // Logs and reports success without calling setActive, so a later holdEnd is not refused. A
    // test that wants a busy tool calls setActive itself.
    bool activate() override {
        toolLog().push_back("activate " + std::to_string(id_));
        return true;
    }
    bool deactivate() override {
        toolLog().push_back("deactivate " + std::to_string(id_));
        return true;
    }
    int id() const override { return id_; }
    const char* name() const override { return "LentTool"; }

private:
    int id_;
};

TpTool* makeLentEyeDropper(TpSketchToolManager* m) {
    return new LentTool(m, 9, 1);
}
TpTool* makeLentPanZoom(TpSketchToolManager* m) {
    return new LentTool(m, 5, 2);
}
TpTool* makeLentTransform(TpSketchToolManager* m) {
    return new LentTool(m, 4, 3);
}

// The log is a local static, so it is built on first use and shared by the service lambdas and the
// tests. It outlives each test, which is why the fixture clears it.
std::vector<std::string>& serviceLog() {
    static std::vector<std::string> log;
    return log;
}

void note(const std::string& line) {
    serviceLog().push_back(line);
}

// Both are read by the documentPageUpIsPrevious lambda at the time of the call, so a test can
// change the answer after the services are installed.
bool gHasDocument = true;
bool gPageUpIsPrevious = false;

// Replaces each service used here with a lambda that writes one short line, so a test can compare
// exact calls, arguments and order as plain strings.
void installRecordingServices() {
    TpToolServices& s = toolServices();
    s.executeCommand = [](int32_t id) { note("command " + std::to_string(id)); };
    // The cast drops any fraction, so 10.0 logs as "rotate 10" and -5.0 as "rotate -5".
    s.rotateView = [](float degrees) { note("rotate " + std::to_string(int(degrees))); };
    s.requestMarkingMenu = [](int32_t n) { note("menu " + std::to_string(n)); };
    s.withdrawMarkingMenuRequest = [] { note("menu off"); };
    s.armBrushPad = [](int32_t type) { note("arm " + std::to_string(type)); };
    s.disarmBrushPad = [] { note("disarm"); };
    s.stepBrushSize = [](bool larger) { note(larger ? "size up" : "size down"); };
    s.selectNeighbourLayer = [](bool above) { note(above ? "layer above" : "layer below"); };
    s.toggleFloatingPanels = [] { note("panels"); };
    // The preference is written even when the answer is false. A handler that ignored the return
    // value would therefore still find a usable preference and send a command, which the page key
    // test would notice.
    s.documentPageUpIsPrevious = [](bool& previous) {
        previous = gPageUpIsPrevious;
        return gHasDocument;
    };
}

class HotkeyHandler : public ToolManagerFixture {
protected:
    // Factories and services are set before the manager is built, so it can use them from the
    // start. The logs are cleared afterwards, so entries made during construction do not count in
    // a test.
    void SetUp() override {
        ToolManagerFixture::SetUp();
        TpSketchToolManager::setToolFactory(9, &makeLentEyeDropper);
        TpSketchToolManager::setToolFactory(5, &makeLentPanZoom);
        TpSketchToolManager::setToolFactory(4, &makeLentTransform);
        installRecordingServices();
        tools = std::make_unique<TestToolManager>();
        TpHotkeyHandler::setToolManager(tools.get());
        toolLog().clear();
        serviceLog().clear();
        gHasDocument = true;
        gPageUpIsPrevious = false;
    }
    // The handler's static manager pointer is cleared before the manager is destroyed, so it does
    // not dangle. The diagonal-line flag lives outside the fixture and would otherwise stay set
    // for the next test if a hold failed to end.
    void TearDown() override {
        TpHotkeyHandler::setToolManager(nullptr);
        tools.reset();
        setDiagonalLineKeyHeld(false);
        serviceLog().clear();
        ToolManagerFixture::TearDown();
    }
    // Gives -1 when no tool is lent, which cannot be mistaken for the lent ids 4, 5 and 9.
    int lentId() const { return tools->temporaryTool() ? tools->temporaryTool()->id() : -1; }

    std::unique_ptr<TestToolManager> tools;
    TpHotkeyHandler handler;
};

} // namespace

TEST_F(HotkeyHandler, SpacePutsTheLineToolAsideAndLendsPanZoomUntilItComesUp) {
    ASSERT_TRUE(tools->findTool(17)->activate());
    toolLog().clear();

    // Setting aside runs from the top down: line tool 17 goes first, then current tool 0, and only
    // then does tool 5 start. The release below mirrors this order, with 5 ending before 0 and 17
    // return.
    handler.holdBegin(2);
    // The brush is suspended under the lent tool and resumed after it.
    EXPECT_EQ(toolLog(), (std::vector<std::string>{"deactivate 17", "deactivate 0", "activate 5"}));
    EXPECT_EQ(lentId(), 5);
    EXPECT_EQ(handler.heldType(), 2);

    toolLog().clear();
    handler.holdEnd(2);
    EXPECT_EQ(toolLog(), (std::vector<std::string>{"deactivate 5", "activate 0", "activate 17"}));
    EXPECT_EQ(lentId(), -1);
    EXPECT_TRUE(tools->isCurrentTool(0));
    EXPECT_FALSE(handler.isHolding());
    EXPECT_EQ(handler.heldType(), -1);
}

TEST_F(HotkeyHandler, AHeldSpaceBlocksVButIsEndedByIt) {
    handler.holdBegin(2);
    ASSERT_EQ(lentId(), 5);
    handler.holdBegin(3);
    EXPECT_EQ(lentId(), -1) << "the cancelled Space hold ended its tool";
    EXPECT_FALSE(handler.isHolding());
    EXPECT_EQ(tools->standIn(0)->isActive(), true);
}

TEST_F(HotkeyHandler, CancellingSpaceOrVBringsBackTheDrawingToolPutAside) {
    for (int32_t type : {2, 3}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(tools->findTool(17)->activate());
        handler.holdBegin(type);
        ASSERT_FALSE(tools->standIn(17)->isActive());
        // Cancelling has to restore tool 17 by itself, because after a lost focus the key-up may
        // not arrive.
        EXPECT_TRUE(handler.cancelHold());
        EXPECT_TRUE(tools->standIn(17)->isActive()) << "no key-up is needed";
        // A key-up that still comes changes nothing.
        toolLog().clear();
        handler.holdEnd(type);
        EXPECT_TRUE(tools->standIn(17)->isActive());
        // Checking the tool's state is not enough, since a second activation would leave it active
        // too. Counting the log entries shows that the late key-up did not activate it again.
        EXPECT_EQ(std::count(toolLog().begin(), toolLog().end(), "activate 17"), 0);
        (void)tools->findTool(17)->deactivate();
    }
}

TEST_F(HotkeyHandler, AHeldAltGivesWayToSpace) {
    handler.holdBegin(1);
    ASSERT_EQ(lentId(), 9);
    // Unlike V during Space, Space during a type 1 hold is not dropped: tool 9 is replaced by tool
    // 5 in one step and the held type becomes 2.
    handler.holdBegin(2);
    EXPECT_EQ(lentId(), 5);
    EXPECT_EQ(handler.heldType(), 2);
}

TEST_F(HotkeyHandler, ACommandKeyDuringAHoldEndsTheHoldAndIsDropped) {
    handler.holdBegin(2);
    // The first press is spent on ending the hold, so no service is called. The same key pressed
    // again, with nothing held, reaches command 503.
    handler.commandKey(24);
    EXPECT_FALSE(handler.isHolding());
    EXPECT_EQ(lentId(), -1);
    EXPECT_TRUE(serviceLog().empty());
    handler.commandKey(24);
    EXPECT_EQ(serviceLog(), (std::vector<std::string>{"command 503"}));
}

TEST_F(HotkeyHandler, ReleasingSpaceDuringAPanDragKeepsTheToolLent) {
    handler.holdBegin(2);
    ktTool* pan = tools->temporaryTool();
    ASSERT_NE(pan, nullptr);
    pan->setActive(); // a drag is under way
    EXPECT_TRUE(handler.isToolBusy());
    // The refused release leaves both the tool and the hold in place, so the hold has to be ended
    // again once the drag is over.
    handler.holdEnd(2);
    EXPECT_EQ(lentId(), 5);
    EXPECT_TRUE(handler.isHolding());
    pan->setInactive();
    handler.holdEnd(2);
    EXPECT_EQ(lentId(), -1);
}

TEST_F(HotkeyHandler, HeldKeysActOnTheirKeyDownAndUp) {
    // The columns down and up are the service lines expected from holdBegin and holdEnd. For the
    // marking menu types the number is the handler's argument, so type 6 asks for menu 5 and type
    // 7 for menu 0.
    struct Case {
        int32_t type;
        std::vector<std::string> down, up;
    };
    const Case cases[] = {
        {4, {"arm 4"}, {"disarm"}},
        {13, {"arm 13"}, {"disarm"}},
        {14, {"arm 14"}, {"disarm"}},
        {6, {"menu 5"}, {"menu off"}},
        {7, {"menu 0"}, {"menu off"}},
        {11, {"menu 4"}, {"menu off"}},
        {5, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        serviceLog().clear();
        handler.holdBegin(c.type);
        EXPECT_EQ(serviceLog(), c.down);
        // Type 5 calls no service; its effect is this flag, set on key-down and cleared on key-up.
        // Comparing with the type also proves that the other held keys leave the flag alone.
        EXPECT_EQ(diagonalLineKeyHeld(), c.type == 5);
        serviceLog().clear();
        handler.holdEnd(c.type);
        EXPECT_EQ(serviceLog(), c.up);
        EXPECT_FALSE(diagonalLineKeyHeld());
        EXPECT_FALSE(handler.isHolding());
    }
}

// Cancelling a hold (focus lost, window minimised) also runs its key-up
// action: otherwise the pad stays armed, strokes stay diagonal lines or the
// marking menu keeps waiting for the pen.
TEST_F(HotkeyHandler, CancellingAHoldEndsItsToolAndRunsItsKeyUpAction) {
    // The answer is what cancelHold returns. It does not tell whether a tool was lent: type 1
    // answers false although its tool is ended, and type 4 answers true although it lends none.
    struct Case {
        int32_t type;
        bool answer;
        std::vector<std::string> actions;
    };
    const Case cases[] = {
        {1, false, {}},
        {2, true, {}},
        {3, true, {}},
        {4, true, {"disarm"}},
        {5, true, {}},
        {6, false, {"menu off"}},
        {9, false, {"menu off"}},
        {11, false, {"menu off"}},
        {13, true, {"disarm"}},
        {14, true, {"disarm"}},
    };
    EXPECT_FALSE(handler.cancelHold()) << "nothing held";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        handler.holdBegin(c.type);
        ASSERT_TRUE(handler.isHolding());
        // Drops the key-down line, such as "arm 4", so that only what the cancellation does is
        // compared.
        serviceLog().clear();
        EXPECT_EQ(handler.cancelHold(), c.answer);
        EXPECT_EQ(serviceLog(), c.actions);
        EXPECT_FALSE(handler.isHolding());
        EXPECT_EQ(lentId(), -1);
        EXPECT_FALSE(diagonalLineKeyHeld());
    }
}

TEST_F(HotkeyHandler, HoldsWaitWhileAToolIsBusy) {
    handler.holdBegin(1);
    ASSERT_EQ(lentId(), 9);
    tools->temporaryTool()->setActive(); // a pick runs
    handler.holdEnd(1);
    EXPECT_EQ(lentId(), 9);
    // Type 16 would log "rotate 10" with nothing held. Here it ends the hold even though the lent
    // tool is still active, and the rotation is dropped.
    handler.commandKey(16);
    EXPECT_FALSE(handler.isHolding()) << "a command key cancels the stuck hold";
    EXPECT_TRUE(serviceLog().empty());
    EXPECT_EQ(lentId(), -1);
}

TEST_F(HotkeyHandler, CommandKeysReachTheirCommands) {
    // An empty list means that the key type is accepted without calling any recorded service, as
    // for 15, 29 and 46.
    struct Case {
        int32_t type;
        std::vector<std::string> actions;
    };
    const Case cases[] = {
        {16, {"rotate 10"}},
        {17, {"rotate -10"}},
        {18, {"rotate -5"}},
        {19, {"rotate 5"}},
        {20, {"size down"}},
        {21, {"size up"}},
        {22, {"layer below"}},
        {23, {"layer above"}},
        {24, {"command 503"}},
        {35, {"panels"}},
        {36, {"command 604"}},
        {37, {"command 637"}},
        {38, {"command 605"}},
        {39, {"command 606"}},
        {40, {"command 607"}},
        {41, {"command 540"}},
        {44, {"command 505"}},
        {45, {"command 506"}},
        {15, {}},
        {29, {}},
        {46, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        serviceLog().clear();
        handler.commandKey(c.type);
        EXPECT_EQ(serviceLog(), c.actions);
    }
}

TEST_F(HotkeyHandler, PageKeysLeafByTheDocumentsPreference) {
    // Without the preference, type 33 gives command 585 and type 34 gives 587; with it the two
    // swap. Without a document neither sends anything, whatever the preference says.
    struct Case {
        bool document, pageUpIsPrevious;
        int32_t type;
        std::vector<std::string> actions;
    };
    const Case cases[] = {
        {true, false, 33, {"command 585"}},
        {true, false, 34, {"command 587"}},
        {true, true, 33, {"command 587"}},
        {true, true, 34, {"command 585"}},
        {false, true, 33, {}},
        {false, false, 34, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.document ? " document" : " none") +
                     (c.pageUpIsPrevious ? " previous" : " next"));
        gHasDocument = c.document;
        gPageUpIsPrevious = c.pageUpIsPrevious;
        serviceLog().clear();
        handler.commandKey(c.type);
        EXPECT_EQ(serviceLog(), c.actions);
    }
}

TEST_F(HotkeyHandler, EscapeClosesTheSnapGuideAndEnterFinishesCropAndPolyline) {
    // Static, because the service lambda below has no captures and can name only variables of
    // static storage. It is assigned separately so that a repeated run takes the tool of the new
    // manager.
    static ktTool* guide = nullptr;
    guide = tools->findTool(13);
    ASSERT_TRUE(guide->activate());
    toolServices().activeSnapTool = [] { return guide; };
    // Claims a crop rectangle for tool 16 alone, so the Enter key has exactly one tool to pass to
    // applyCrop, and the log shows which one it was.
    toolServices().holdsCropRectangle = [](ktTool* t) { return t->id() == 16; };
    toolServices().applyCrop = [](ktTool* t) { note("crop " + std::to_string(t->id())); };
    toolLog().clear();
    // Type 42 deactivates the guide through the tool itself, which is why the result shows in the
    // tool log and the service log stays empty.
    handler.commandKey(42);
    EXPECT_EQ(toolLog(), (std::vector<std::string>{"deactivate 13"}));
    EXPECT_TRUE(serviceLog().empty());
    handler.commandKey(43);
    EXPECT_EQ(serviceLog(), (std::vector<std::string>{"crop 16"}));
}
