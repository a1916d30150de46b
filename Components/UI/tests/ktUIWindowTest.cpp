/*
 * Checks a window's life from realize to close, its geometry, scaling, hit tests and dump, and how
 * it behaves once its implementation is gone. Most tests build a panel on a recording factory; the
 * implementation's calls, the panel's hooks and its signals all land in the factory's one log, so
 * that comparing the list checks their order as well as their presence. The factory is declared
 * before the panel in each test, since the panel keeps a plain pointer to it and writes into its
 * log. Tests clear the log after open() when the realize steps would get in the way.
 */
#include "Components/UI/ktUIWindow.h"

#include "Components/UI/ktUIDumpFile.h"
#include "Components/UI/ktUIFakeMainWindow.h"
#include "Components/UI/ktUILogChannels.h"
#include "Components/UI/ktUIMessage.h"
#include "Components/UI/ktUIPanelWindow.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIWindowManager.h"
#include "Components/UI/tests/ktUITestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// Writes the signals of a window into a log. A separate object, so that
/// the window's disconnection of its own handlers leaves it connected.
struct SignalLog {
    std::vector<std::string>* log = nullptr;
    ktRTB::Signal tracking;
    // The target is stored before the first connection, because every handler writes through it
    // without a null check. The caller keeps ownership of the list, which must outlive the
    // connections.
    void listen(ktUI::Window* w, std::vector<std::string>* into) {
        log = into;
        ktRTB::connect(w->realized,
                       ktRTB::makeFunction<ktUI::Window*, SignalLog>(this, &SignalLog::onRealized),
                       tracking);
        ktRTB::connect(w->geometryChanged,
                       ktRTB::makeFunction<ktUI::Window*, SignalLog>(this, &SignalLog::onGeometry),
                       tracking);
        ktRTB::connect(w->implementationDestroyed,
                       ktRTB::makeFunction<ktUI::Window*, SignalLog>(this, &SignalLog::onImplGone),
                       tracking);
        ktRTB::connect(
            w->scaleChanged,
            ktRTB::makeFunction<ktUI::Window*, float, SignalLog>(this, &SignalLog::onScale),
            tracking);
    }
    // Registration is looked up while the signal runs, so the entry tells whether the window
    // manager already knew the window at that moment.
    void onRealized(ktUI::Window* w) {
        log->push_back(ktUI::WindowManager::instance().isRegistered(w) ? "realized(registered)"
                                                                       : "realized");
    }
    void onGeometry(ktUI::Window*) { log->push_back("geometryChanged"); }
    void onImplGone(ktUI::Window*) { log->push_back("implementationDestroyed"); }
    // std::to_string prints six decimals, so a scale of 2 reads "scaleChanged 2.000000".
    void onScale(ktUI::Window*, float s) { log->push_back("scaleChanged " + std::to_string(s)); }
};

/// A panel whose hooks and signals write into the factory's log, so that
/// the order of a realize shows in one list.
class TracingPanel : public ktUI::PanelWindow {
public:
    // Connecting in the constructor body means both members exist by then, and that signals sent
    // during a later open() are caught.
    explicit TracingPanel(UITest::RecordingFactory* f) : factory(f) {
        signals.listen(this, &f->log);
    }

    // The plain "initialize" is what the realize test expects: this hook runs before the window is
    // registered, while the realized signal comes after.
    void initialize() override {
        factory->log.push_back(ktUI::WindowManager::instance().isRegistered(this)
                                   ? "initialize(registered)"
                                   : "initialize");
    }
    // The longer text needs all three: the window passed is this one, it is shown, and it is
    // created. If a change to realize breaks one of them, the log comparison fails.
    void didRealize(ktUI::Window* w) override {
        factory->log.push_back(w == this && isShown() && isCreated() ? "didRealize(shown)"
                                                                     : "didRealize");
    }
    void scaleFactorChanged() override { factory->log.push_back("scaleHook"); }
    // Logs first, then leaves the answer to the base class, which asks the position algorithms;
    // the return value stays that of an ordinary panel.
    bool onGeometryChanged(ktUI::Window* w) override {
        factory->log.push_back("onGeometryChanged");
        return ktUI::PanelWindow::onGeometryChanged(w);
    }

    UITest::RecordingFactory* factory;
    SignalLog signals;
};

/// Records the walks of the position algorithms; refuses moves on request.
class RecordingPosAlg : public ktUI::IWindowPosAlg {
public:
    RecordingPosAlg(std::vector<std::string>* log, const char* name) : log_(log), name_(name) {}
    // Logs the delta as it arrives, before adding addX, so the next algorithm's entry shows what
    // this one passed on. The cast to int drops any fraction. The delta is changed even when the
    // move is refused.
    bool adjustMove(ktUI::Window*, double& dx, double& dy) override {
        log_->push_back(name_ + " adjust " + std::to_string(int(dx)) + "," +
                        std::to_string(int(dy)));
        dx += addX;
        return !refuse;
    }
    bool windowMoved(ktUI::Window*) override {
        log_->push_back(name_ + " moved");
        return handles;
    }
    double addX = 0;
    bool refuse = false;
    // The answer of windowMoved; true ends the walk, so later algorithms hear nothing of the move.
    bool handles = false;

private:
    std::vector<std::string>* log_;
    std::string name_;
};

struct GeometryListener : ktUI::Entity {
    std::vector<int> kinds;
    void heard(ktUI::Message& m) { kinds.push_back(m.kind()); }
};

} // namespace

TEST(ktUIWindow, RealizeRunsItsStepsInOrder) {
    UITest::ScopedFactory factory;
    kt::RefPtr<TracingPanel> panel(new TracingPanel(factory.get()));
    EXPECT_FALSE(panel->isShown());
    panel->open();
    // The "create" entry comes from the factory's side and the others from the panel. Registration
    // falls between initialize and the realized signal, and didRealize comes last, with the window
    // already shown.
    EXPECT_EQ(factory->log,
              std::vector<std::string>(
                  {"initialize", "create", "realized(registered)", "didRealize(shown)"}));
    EXPECT_TRUE(panel->isShown());
    EXPECT_TRUE(panel->isCreated());
    EXPECT_NE(panel->implementation(), nullptr);
    EXPECT_TRUE(ktUI::WindowManager::instance().isRegistered(panel.get()));
    // Drops the test's reference; a count of 0 then shows that the destroyed window has left the
    // manager's register.
    panel.reset();
    EXPECT_EQ(ktUI::WindowManager::instance().count(), 0);
}

TEST(ktUIWindow, GeometryGoesToTheRootLayoutAndThroughTheImplementation) {
    UITest::ScopedFactory factory;
    kt::RefPtr<TracingPanel> panel(new TracingPanel(factory.get()));
    kt::RefPtr<GeometryListener> listener(new GeometryListener);
    panel->rootLayout()->connectMessages(listener.get(), &GeometryListener::heard);

    // Without an implementation only the root layout moves.
    panel->setGeometry(ktUI::Rectangle(10, 20, 300, 200));
    ktUI::Rectangle frame;
    panel->frame(frame);
    EXPECT_EQ(frame, ktUI::Rectangle(10, 20, 300, 200));
    EXPECT_EQ(listener->kinds, std::vector<int>({ktUI::MessageKind::Geometry}));
    // With no implementation there is neither a setGeometry entry nor a signal, although the
    // layout's listener has heard the change.
    EXPECT_TRUE(factory->log.empty());

    panel->open();
    factory->log.clear();
    panel->setGeometry(ktUI::Rectangle(11, 21, 300, 200));
    // The implementation is set first; the window's own handler then runs ahead of the outside
    // listener.
    EXPECT_EQ(factory->log,
              std::vector<std::string>({"setGeometry", "onGeometryChanged", "geometryChanged"}));

    // Closing ends the window's own routing of geometry changes.
    factory->log.clear();
    panel->close();
    EXPECT_FALSE(panel->isCreated());
    panel->setGeometry(ktUI::Rectangle(12, 22, 300, 200));
    // The implementation still takes the geometry and the signal still goes out; only
    // onGeometryChanged is missing, since close() ended that connection but not the log's separate
    // one.
    EXPECT_EQ(factory->log, std::vector<std::string>({"close", "setGeometry", "geometryChanged"}));
}

TEST(ktUIWindow, PositionAlgorithmsAreAskedInOrder) {
    UITest::ScopedFactory factory;
    kt::RefPtr<TracingPanel> panel(new TracingPanel(factory.get()));
    std::vector<std::string> log;
    kt::RefPtr<RecordingPosAlg> first(new RecordingPosAlg(&log, "first"));
    kt::RefPtr<RecordingPosAlg> second(new RecordingPosAlg(&log, "second"));
    panel->positionAlgorithms().append(first.get());
    // A null entry must be passed over: the walks below reach the second algorithm behind it.
    panel->positionAlgorithms().append(nullptr);
    panel->positionAlgorithms().append(second.get());

    first->addX = 5;
    double dx = 10, dy = -3;
    EXPECT_TRUE(panel->constrainMove(dx, dy));
    EXPECT_EQ(dx, 15);
    // The first turns 10 into 15 and the second receives 15, so corrections add up along the list.
    EXPECT_EQ(log, std::vector<std::string>({"first adjust 10,-3", "second adjust 15,-3"}));

    log.clear();
    first->refuse = true;
    // dx still holds 15 from the walk before. The refusal ends the walk, so the second algorithm
    // is never asked.
    EXPECT_FALSE(panel->constrainMove(dx, dy));
    EXPECT_EQ(log, std::vector<std::string>({"first adjust 15,-3"}));

    log.clear();
    first->handles = true;
    EXPECT_TRUE(panel->onGeometryChanged(panel.get()));
    EXPECT_EQ(log, std::vector<std::string>({"first moved"}));
    log.clear();
    first->handles = false;
    // With nobody handling the move, both are asked and the list answers false.
    EXPECT_FALSE(panel->positionAlgorithms().windowMoved(panel.get()));
    EXPECT_EQ(log, std::vector<std::string>({"first moved", "second moved"}));
}

TEST(ktUIWindow, ScaleFactorChangesOnlyBeyondTheFloatTolerance) {
    UITest::ScopedFactory factory;
    kt::RefPtr<TracingPanel> panel(new TracingPanel(factory.get()));
    // As a float this is the next value above 1, so an exact comparison would see a change; the
    // tolerance keeps the old factor, and neither the hook nor the signal runs.
    panel->setScaleFactor(1.0000001f);
    EXPECT_EQ(panel->scaleFactor(), 1.0f);
    EXPECT_TRUE(factory->log.empty());
    panel->setScaleFactor(2.0f);
    EXPECT_EQ(panel->scaleFactor(), 2.0f);
    EXPECT_EQ(factory->log, std::vector<std::string>({"scaleHook", "scaleChanged 2.000000"}));

    struct Case {
        int v, device, back;
    };
    // The scale is still 2 here. The results are those of adding a half and cutting towards zero:
    // 3 / 2 gives 1.5, then 2; 7 / 2 gives 3.5, then 4; -3 * 2 gives -6, then -5.5, cut to -5.
    // Another rounding would show in the negative row.
    const Case cases[] = {{0, 0, 0}, {3, 6, 2}, {7, 14, 4}, {-3, -5, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(panel->toDevicePixels(c.v), c.device);
        EXPECT_EQ(panel->fromDevicePixels(c.v), c.back);
    }
}

TEST(ktUIWindow, ItemAtHitTestsTheRoundedPoint) {
    UITest::ScopedFactory factory;
    kt::RefPtr<TracingPanel> panel(new TracingPanel(factory.get()));
    ktUI::RootWindowLayout* root = panel->rootLayout();
    root->setSize(20, 20);
    kt::RefPtr<ktUI::WindowLayoutItem> cell(new ktUI::WindowLayoutItem("cell"));
    // One pixel in size, so a point hits only if it rounds to exactly (2, 8).
    cell->setGeometry(ktUI::Rectangle(2, 8, 1, 1));
    root->append(cell.get());
    struct Case {
        double x, y;
        bool hit;
    };
    // 2.4 and 1.6 both round to 2, while 2.5 goes up to 3 and 8.5 to 9, past the cell. A miss
    // gives null rather than the root layout.
    const Case cases[] = {
        {2.4, 7.6, true}, {1.6, 8.4, true}, {2.5, 8, false}, {2, 8.5, false}, {1.4, 8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(panel->itemAt({c.x, c.y}), c.hit ? cell.get() : nullptr);
    }
}

TEST(ktUIWindow, AfterItsImplementationEndsTheWindowCarriesOnAlone) {
    UITest::ScopedFactory factory;
    UITest::LogCapture trace(ktUI::kToolkitLogChannel);
    // A reference, not a copy, so lines captured later in the test show up in it.
    const std::vector<std::string>& lines = trace.lines;

    kt::RefPtr<TracingPanel> panel(new TracingPanel(factory.get()));
    panel->open();
    panel->setMinimized(true, true);
    EXPECT_TRUE(panel->isMinimized());
    EXPECT_TRUE(panel->isMinimizedBySystem());
    factory->log.clear();
    // Ends the implementation from outside, as opposed to the window closing it; the window must
    // drop its pointer and send one signal.
    factory->destroyPanelImpl(factory->lastPanelImpl());
    EXPECT_EQ(panel->implementation(), nullptr);
    EXPECT_EQ(factory->log, std::vector<std::string>({"implementationDestroyed"}));
    char expected[64];
    // The address must be that of the Window base, as a derived pointer may differ from it. The 31
    // characters of text, a 64-bit address, the newline and the terminator fit in 64 bytes.
    std::snprintf(expected, sizeof expected, "Window toolkit impl destroyed: %p\n",
                  static_cast<void*>(static_cast<ktUI::Window*>(panel.get())));
    EXPECT_EQ(lines, std::vector<std::string>({expected}));

    // Shown state is the window's own and still follows show() and hide(). The minimized state is
    // not: both flags now read false, and setMinimized cannot raise them again.
    panel->show();
    EXPECT_TRUE(panel->isShown());
    EXPECT_FALSE(panel->isMinimized());
    EXPECT_FALSE(panel->isMinimizedBySystem());
    panel->setMinimized(true, false);
    EXPECT_FALSE(panel->isMinimized());
    panel->close();
    // Unlike a close with a live implementation, this one leaves the window created.
    EXPECT_TRUE(panel->isCreated());
    ktUI::Rectangle area;
    EXPECT_FALSE(panel->workArea(area));
    int w = 0, h = 0;
    EXPECT_FALSE(panel->workAreaSize(w, h));
    panel->hide();
    EXPECT_FALSE(panel->isShown());
}

TEST(ktUIWindow, ConversionsAndRepaintsGoThroughTheImplementation) {
    UITest::ScopedFactory factory;
    kt::RefPtr<TracingPanel> panel(new TracingPanel(factory.get()));
    panel->open();
    factory->log.clear();
    // The default headless monitor: 1920 x 1080.
    ktLinear::Point2d p(5, 40);
    EXPECT_TRUE(panel->toScreen(p));
    EXPECT_EQ(p.x, 5);
    // Screen y runs the other way from window y, so 40 becomes 1040 while x stays.
    EXPECT_EQ(p.y, 1080 - 40);
    int w = 0, h = 0;
    EXPECT_TRUE(panel->workAreaSize(w, h));
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    panel->invalidate(true, ktUI::Rectangle(0, 0, 1, 1));
    panel->update();
    panel->redraw();
    panel->updateToolTips();
    panel->hide();
    panel->show();
    panel->setMinimized(true, false);
    // One entry for each call from invalidate on, in call order; toScreen and workAreaSize leave
    // none.
    EXPECT_EQ(factory->log,
              std::vector<std::string>({"invalidate", "update", "redraw", "updateToolTips", "hide",
                                        "show", "minimize"}));
}

TEST(ktUIWindow, DumpAddsTheFrameAndTheImplementation) {
    UITest::ScopedFactory factory;
    kt::RefPtr<TracingPanel> panel(new TracingPanel(factory.get()));
    panel->open();
    panel->setGeometry(ktUI::Rectangle(1, 2, 3, 4));
    const std::string path = testing::TempDir() + "ui-window-dump.txt";
    ktUI::DumpFile file;
    ASSERT_TRUE(file.open(path.c_str()));
    EXPECT_TRUE(panel->dump(file, 0, "panel"));
    EXPECT_FALSE(panel->dump(file, 0, "panel"));
    // Closed before reading, so that buffered text has reached the disk.
    file.close();
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // An assertion rather than an expectation, because the checks below index all six lines. Those
    // holding addresses or a template argument are searched in pieces; the origin and size lines
    // are fixed and compared whole.
    ASSERT_EQ(lines.size(), 6u);
    // The count of 1 is the test's own pointer: another reference held during the dump would
    // change this text.
    EXPECT_NE(lines[0].find("\"panel\" (refs = 1"), std::string::npos);
    EXPECT_NE(lines[1].find("00002: | Rectangle 0x"), std::string::npos);
    EXPECT_NE(lines[1].find(" frame:"), std::string::npos);
    EXPECT_EQ(lines[2], "00003: |   Origin = (1.000000, 2.000000)");
    EXPECT_EQ(lines[3], "00004: |   Size = (3.000000, 4.000000)");
    EXPECT_NE(lines[4].find("00005: | ToolkitImpl UITest::RecordingWindowImpl<"),
              std::string::npos);
    EXPECT_NE(lines[4].find("> (ptr = 0x"), std::string::npos);
    EXPECT_NE(lines[5].find("written on line 1"), std::string::npos);
}
