#pragma once

// Stand-ins for the native side of the toolkit, shared by its tests: a
// factory that records what the portable objects ask of it, panel and
// cursor implementations that record their calls, and a timer
// implementation over the thread timers of the platform layer (so timers
// run on its virtual clock).

#include "Components/Base/OS/ktTimer.h"
#include "Components/UI/ktUIFactory.h"
#include "Components/UI/ktUIToolkitImpl.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace UITest {

class RecordingFactory;

/// Records every call as a word in the factory's log ("create", "show",
/// ...). runModal calls onRunModal (which usually calls the panel's
/// endModal) and answers the result endModal gave.
class RecordingPanelImpl : public ktUI::ToolkitPanelWindowImpl {
public:
    RecordingPanelImpl(ktUI::PanelWindow* panel, RecordingFactory* factory);

    void create() override;
    void show() override;
    int runModal() override;
    void endModal(int result) override;
    void hide() override;
    void close() override;
    void setMinimized(bool minimized) override;
    void setGeometry(const ktUI::Rectangle& rectangle) override;
    void redraw() override;
    void updateToolTips() override;
    void invalidate(bool erase, const ktUI::Rectangle& rectangle) override;
    /// Native screen points have y down from the top of a screen of the
    /// factory's screenHeight.
    void toScreen(ktLinear::Point2d& point) override;
    void workArea(ktUI::Rectangle& area) override;
    void workAreaSize(int& width, int& height) override;
    void update() override;

    std::function<void()> onRunModal;

private:
    void note(const std::string& word);

    RecordingFactory* factory_;
    int modalResult_ = 0;
};

/// A toolkit timer implementation over ktTimer: it fires from the thread's
/// message loop, on the virtual clock when the test switched it on.
class ThreadTimerImpl : public ktUI::ToolkitTimerImpl {
public:
    ThreadTimerImpl(ktUI::Timer* timer, RecordingFactory* factory);
    ~ThreadTimerImpl() override;

    void start() override;
    void stop() override;

private:
    void ticked();

    RecordingFactory* factory_;
    std::unique_ptr<ktTimer> native_;
    ktRTB::Signal tracking_;
};

/// Loads as the factory says; records load, apply and restore.
class RecordingCursorImpl : public ktUI::ToolkitCursorImpl {
public:
    RecordingCursorImpl(ktUI::Cursor* cursor, RecordingFactory* factory);

    bool load() override;
    void apply() override;
    void restore() override;

private:
    RecordingFactory* factory_;
};

/// The global factory of a test. Each create operation can be switched off
/// to act as a factory without support for that kind.
class RecordingFactory : public ktUI::Factory {
public:
    RecordingFactory();
    ~RecordingFactory() override;

    ktUI::ToolkitPanelWindowImpl* createPanelWindowImpl(ktUI::PanelWindow* panel) override;
    ktUI::ToolkitTimerImpl* createTimerImpl(ktUI::Timer* timer) override;
    ktUI::ToolkitCursorImpl* createCursorImpl(ktUI::Cursor* cursor) override;
    void setMainWindow(ktUI::FakeMainWindow* window) override;
    ktUI::Window* mainWindow() override;

    /// Deletes a panel implementation as the native side does when its
    /// window is gone.
    void destroyPanelImpl(RecordingPanelImpl* impl);
    RecordingPanelImpl* lastPanelImpl() const;

    bool makesPanels = true;
    bool makesTimers = true;
    bool makesCursors = true;
    bool cursorsLoad = true;
    int screenHeight = 1000;
    std::vector<std::string> log;
    /// The milliseconds each native timer start asked for.
    std::vector<int> timerMilliseconds;
    int createdTimers = 0;
    int createdCursors = 0;

private:
    std::vector<std::unique_ptr<RecordingPanelImpl>> panels_;
    ktUI::FakeMainWindow* mainWindow_ = nullptr;
};

/// Installs a new recording factory as the global one for its lifetime.
class ScopedFactory {
public:
    ScopedFactory();
    ~ScopedFactory();
    RecordingFactory* operator->() const { return factory_.get(); }
    RecordingFactory* get() const { return factory_.get(); }

private:
    kt::RefPtr<RecordingFactory> factory_;
};

} // namespace UITest
